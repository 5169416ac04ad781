#pragma once
// kivosrc: a live source that captures raw video from a card channel through its
// auto-circulation ring. It opens the card from NULL to READY and routes its `input` connector
// to the channel (none: what the crosspoint routes now). It waits for a signal on that input
// (posting "no-signal"; an error after signal-timeout), then offers the caps of the signal's
// format only, the channel's frame-buffer format first among the pixel formats, and programs
// the negotiated caps into the channel. Before each frame it follows the signal: lost, it waits
// again; back in another format, it posts "signal" and renegotiates. Each buffer is stamped
// with the time the card captured it, on the pipeline clock, with the interlaced and
// top-field-first flags of interlaced formats and a timecode meta from the SDI input's RP188
// timecode. On a local card the source offers a clock on the channel's verticals.
// Properties: board (0), host ("" for this computer), channel (1-8, default 2), mode ("auto":
// follow the input; a format name: an error when the input carries another), input, ring
// (frames, default 16), signal-timeout (ms, default 5000; 0 waits for ever), and the base
// source's num-buffers. Any error and any stop aborts the ring.

#include <gst/base/gstpushsrc.h>

G_BEGIN_DECLS

#define KIVO_TYPE_SRC (kivo_src_get_type())
G_DECLARE_FINAL_TYPE(KivoSrc, kivo_src, KIVO, SRC, GstPushSrc)

G_END_DECLS
