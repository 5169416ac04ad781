#pragma once
// Copies a picture line by line between a GStreamer video frame (its own line stride) and the
// card's raster (CardRaster: lines of lineBytes, back to back). Each line moves the bytes both
// sides hold; card bytes past a shorter GStreamer line are left as zero.

#include <gst/video/video.h>

#include <cstdint>
#include <vector>

#include "gstreamer/kivo_caps.h"

namespace kivo::gst {

// Fills `card` (resized to the raster's bytes) from plane 0 of `frame`.
void CopyToCard(const GstVideoFrame& frame, const CardRaster& raster, std::vector<uint8_t>& card);
// Fills plane 0 of `frame` from `card`; lines `card` lacks stay as they were.
void CopyFromCard(const std::vector<uint8_t>& card, const CardRaster& raster, GstVideoFrame& frame);

}  // namespace kivo::gst
