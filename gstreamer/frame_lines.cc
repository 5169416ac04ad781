// Line-by-line copies between GStreamer frames and the card's raster.

#include "gstreamer/frame_lines.h"

#include <algorithm>
#include <cstring>

namespace kivo::gst {

// Moves pictures between GStreamer frames and the card's raster, whose line lengths may differ.
// CardLayoutOf tells whether a frame already has the raster's layout and can be transferred
// without a copy; otherwise CopyToCard and CopyFromCard go line by line, limited to the shorter
// line and the smaller line count. Only plane 0 is used.
uint8_t* CardLayoutOf(const GstVideoFrame& frame, const CardRaster& raster, uint64_t& bytes) {
  auto* data = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
  // Plane 0 need not start at the mapping's first byte, so the room left is counted from the
  // plane.
  const size_t offset = size_t(data - static_cast<const uint8_t*>(frame.map[0].data));
  if (uint32_t(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0)) != raster.lineBytes ||
      uint32_t(GST_VIDEO_FRAME_HEIGHT(&frame)) < raster.lines ||
      offset + raster.Bytes() > frame.map[0].size)
    return nullptr;
  bytes = frame.map[0].size - offset;
  return data;
}

void CopyToCard(const GstVideoFrame& frame, const CardRaster& raster, std::vector<uint8_t>& card) {
  // Clearing first also removes an earlier picture when the vector is reused.
  card.assign(raster.Bytes(), 0);
  const auto* in = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
  const uint32_t stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
  const uint32_t lines = std::min<uint32_t>(raster.lines, GST_VIDEO_FRAME_HEIGHT(&frame));
  const uint32_t bytes = std::min(raster.lineBytes, stride);
  for (uint32_t y = 0; y < lines; ++y)
    std::memcpy(card.data() + size_t{y} * raster.lineBytes, in + size_t{y} * stride, bytes);
}

void CopyFromCard(const uint8_t* card, uint64_t bytes, const CardRaster& raster,
                  GstVideoFrame& frame) {
  auto* out = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
  const uint32_t stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
  // With 5,120-byte lines, 2,764,800 captured bytes fill 540 lines of a 1,080-line frame. A line
  // length of 0 copies nothing instead of dividing by zero.
  const uint32_t lines = std::min<uint64_t>({raster.lines, uint64_t(GST_VIDEO_FRAME_HEIGHT(&frame)),
                                             raster.lineBytes ? bytes / raster.lineBytes : 0});
  const uint32_t lineBytes = std::min(raster.lineBytes, stride);
  for (uint32_t y = 0; y < lines; ++y)
    std::memcpy(out + size_t{y} * stride, card + size_t{y} * raster.lineBytes, lineBytes);
}

}  // namespace kivo::gst
