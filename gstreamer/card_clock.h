#pragma once
// KivoClock: a GstClock that runs on a card channel's verticals, which both elements offer to
// the pipeline when their card is one of this computer (a served card's verticals are timed by
// another computer's clock). It is the monotonic clock calibrated by GStreamer's regression over
// observations of the channel's verticals, one frame period per vertical (half of one in an
// interlaced format, a vertical per field), which the element makes once a frame: it follows
// the card's rate and never goes back; before the first observations it is the monotonic clock.

#include <gst/gst.h>

#include <cstdint>

G_BEGIN_DECLS

#define KIVO_TYPE_CLOCK (kivo_clock_get_type())
G_DECLARE_FINAL_TYPE(KivoClock, kivo_clock, KIVO, CLOCK, GstSystemClock)

G_END_DECLS

// A new clock named `name`. Caller owns the reference.
GstClock* kivo_clock_new(const char* name);
// The time between two verticals of the channel's format, once it is programmed; the next
// observation starts counting again.
void kivo_clock_set_vertical_period(GstClock* clock, GstClockTime period);
// Vertical `vertical` of the channel (the driver's count) came at monotonic time `atNs`.
void kivo_clock_observe(GstClock* clock, uint64_t vertical, uint64_t atNs);
