#pragma once
// kivosrc: a live source that captures raw video from a card channel through its
// auto-circulation ring. It offers first the video format detected on the SDI input the
// channel's crosspoint routes to it, else the one the channel is programmed with (the others
// the device supports after it) and the channel's frame-buffer format first among the
// pixel formats; the negotiated caps are programmed into the channel. Each buffer is stamped
// with the time the card captured it, on the pipeline clock.
// Properties: board (0), host ("" for this computer), channel (1-8, default 2), and the base
// source's num-buffers.

#include <gst/base/gstpushsrc.h>

G_BEGIN_DECLS

#define KIVO_TYPE_SRC (kivo_src_get_type())
G_DECLARE_FINAL_TYPE(KivoSrc, kivo_src, KIVO, SRC, GstPushSrc)

G_END_DECLS
