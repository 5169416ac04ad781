#pragma once
// Copies a picture line by line between a GStreamer video frame (its own line stride) and the
// card's raster (CardRaster: lines of lineBytes, back to back). Each line moves the bytes both
// sides hold; card bytes past a shorter GStreamer line are left as zero.

#include <gst/video/video.h>

#include <cstdint>
#include <vector>

#include "gstreamer/kivo_caps.h"

namespace kivo::gst {

// Plane 0 of `frame` where it holds the card's raster as it is (lines of the raster's line
// bytes, back to back, at least the raster's lines), so that a transfer can move the frame
// straight between the buffer and the card: its first byte, with the bytes the mapping holds
// from there in `bytes`. Null when the layout differs.
uint8_t* CardLayoutOf(const GstVideoFrame& frame, const CardRaster& raster, uint64_t& bytes);

// Fills `card` (resized to the raster's bytes) from plane 0 of `frame`.
void CopyToCard(const GstVideoFrame& frame, const CardRaster& raster, std::vector<uint8_t>& card);
// Fills plane 0 of `frame` from the `bytes` bytes at `card`; lines they lack stay as they were.
void CopyFromCard(const uint8_t* card, uint64_t bytes, const CardRaster& raster,
                  GstVideoFrame& frame);

}  // namespace kivo::gst
