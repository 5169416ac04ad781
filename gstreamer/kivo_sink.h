#pragma once
// kivosink: a video sink that plays raw video out of a card channel. It offers the caps the
// channel can carry (kivo_caps.h), programs the channel's video and frame-buffer format from
// the negotiated caps and hands each buffer, when the pipeline clock reaches it, to the
// channel's auto-circulation ring. Late buffers are dropped and counted by the base sink.
// Properties: board (0), host ("" for this computer), channel (1-8, default 1).
// Frames go on air four frames after their time (the margin the ring keeps against scheduling
// delays); max-lateness is set to three frames, the lateness that still makes the vertical. At end
// of stream it waits for the ring to play out and posts an element message "kivosink-stats" with
// received (buffers handed to the ring), played (frames the card put on air) and dropped (verticals
// without a frame while playing).

#include <gst/video/gstvideosink.h>

G_BEGIN_DECLS

#define KIVO_TYPE_SINK (kivo_sink_get_type())
G_DECLARE_FINAL_TYPE(KivoSink, kivo_sink, KIVO, SINK, GstVideoSink)

G_END_DECLS
