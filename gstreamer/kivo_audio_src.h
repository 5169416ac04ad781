#pragma once
// kivoaudiosrc: a live source that records the audio an SDI or HDMI input of a card carries,
// through one of the card's audio systems: 48 kHz, 2, 8 or 16 channels, S32LE (24-bit samples
// in the upper bits). A separate element beside kivosrc, so that GStreamer's audio elements
// (queues, converters, sinks) link to it as to any audio source, and a pipeline takes the
// audio of a channel with or without its video. Buffers are stamped on the pipeline clock from
// the sample count, starting at the time recording started, so the audio of a frame and the
// frame (kivosrc stamps capture times) agree to within one buffer.
// Properties: board (0), host ("" for this computer), channel (audio system 1-8, default 2),
// input (sdi1-sdi8 or hdmi; empty: the SDI input of the system's number). The card opens from
// NULL to READY; a failure posts one error.

#include <gst/base/gstpushsrc.h>

G_BEGIN_DECLS

#define KIVO_TYPE_AUDIO_SRC (kivo_audio_src_get_type())
G_DECLARE_FINAL_TYPE(KivoAudioSrc, kivo_audio_src, KIVO, AUDIO_SRC, GstPushSrc)

G_END_DECLS
