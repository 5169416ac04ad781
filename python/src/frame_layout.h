#pragma once
// The numpy layout of a frame of a channel, shared by the frame reads and the capture ring.

#include <vector>

#include "kivo/video/format_descriptor.h"
#include "python/src/bindings.h"

namespace kivo::python {

struct FrameLayout {
  KIVOFrameBufferFormat format;
  uint32_t width, lines, pitchWords;
  std::vector<size_t> shape;  // (lines, width[, elements per pixel]) or (lines, pitch words)
  const char* dtype;          // numpy type string
  size_t Bytes() const { return size_t{lines} * pitchWords * 4; }
};

// The layout of `lines` lines of `width` pixels, `pitchWords` 32-bit words each, in `format`.
FrameLayout LayoutOf(KIVOFrameBufferFormat format, uint32_t width, uint32_t lines,
                     uint32_t pitchWords);
// The layout of the frames of channel index `channel`: its frame-buffer format in the card's
// raster. Error when they make no frame or a frame larger than the card's.
FrameLayout ChannelLayout(CKIVOTestPattern& card, uint32_t channel);
// An uninitialised array of the layout.
py::array NewFrameArray(const FrameLayout& layout);

}  // namespace kivo::python
