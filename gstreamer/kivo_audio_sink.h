#pragma once
// kivoaudiosink: an audio sink that plays 48 kHz, 2, 8 or 16 channels, S32LE (24-bit samples in
// the upper bits) through one of a card's audio systems, embedded in an SDI output. A separate
// element beside kivosink, as kivoaudiosrc is beside kivosrc, so that any audio source links to
// it through GStreamer's usual converters. The samples go into the system's output buffer at
// most AudioPlayer::kMarginFrames (40 ms) ahead of the card's play position; that margin is part
// of the latency the sink reports, and of the delay its clock accounts for.
// Properties: board (0), host ("" for this computer), channel (audio system 1-8, default 2),
// output (sdi1-sdi8; empty: the SDI output of the system's number), and those of
// GstAudioBaseSink. The card opens from NULL to READY; a failure posts one error.

#include <gst/audio/gstaudiosink.h>

G_BEGIN_DECLS

#define KIVO_TYPE_AUDIO_SINK (kivo_audio_sink_get_type())
G_DECLARE_FINAL_TYPE(KivoAudioSink, kivo_audio_sink, KIVO, AUDIO_SINK, GstAudioSink)

G_END_DECLS
