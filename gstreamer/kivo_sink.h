#pragma once
// kivosink: a video sink that plays raw video out of a card channel. It opens the card from NULL
// to READY, offers the caps the channel can carry (kivo_caps.h; only the `mode` format unless it
// is "auto"), programs the channel's video and frame-buffer format from the negotiated caps,
// routes the channel to its output connector (transmitting, with the format's standard) and
// hands each buffer, when the pipeline clock reaches it, to the channel's auto-circulation ring.
// Properties: board (0), host ("" for this computer), channel (1-8, default 1), mode ("auto"),
// output ("" for the SDI output of the channel's number), ring (frames, default 8).
// Frames go on air four frames after their time (the margin the ring keeps against scheduling
// delays), which is the sink's render delay; max-lateness is three frames, the lateness that
// still makes the vertical. Each buffer's timecode meta goes into the output's RP188 registers
// as its frame goes on air. On a local card the sink offers a clock on the channel's verticals
// (card_clock.h). At end of stream it waits for the ring to play out and posts an element
// message "kivosink-stats" with received (buffers handed to the ring), played (frames the card
// put on air) and dropped (verticals without a frame while playing). Any error and any stop
// aborts the ring.

#include <gst/video/gstvideosink.h>

G_BEGIN_DECLS

#define KIVO_TYPE_SINK (kivo_sink_get_type())
G_DECLARE_FINAL_TYPE(KivoSink, kivo_sink, KIVO, SINK, GstVideoSink)

G_END_DECLS
