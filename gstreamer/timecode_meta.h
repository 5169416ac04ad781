#pragma once
// Between the card's RP188 timecode (KIVOTimecode) and GstVideoTimeCodeMeta. Above 30 frames a
// second the card counts timecode frames in pairs (in fours above 60) and marks the second of a
// pair (the field mark at 30-based rates, binary group 2 at 25-based ones); GStreamer counts
// every frame. Drop-frame counting travels both ways.

#include <gst/video/video.h>

#include <optional>

#include "kivo/video/rp188_timecode.h"

namespace kivo::gst {

// Attaches `tc`, read for a frame of `info`'s rate, to `buffer` as a timecode meta.
void AddTimecodeMeta(GstBuffer* buffer, const GstVideoInfo& info, const KIVOTimecode& tc);
// The card's timecode of `buffer`'s timecode meta; nothing when it has none.
std::optional<KIVOTimecode> TimecodeOfBuffer(GstBuffer* buffer, const GstVideoInfo& info);

}  // namespace kivo::gst
