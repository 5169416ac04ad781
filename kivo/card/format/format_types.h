#pragma once
// Small value types of the format and frame-buffer operations of CKIVOCard.

#include <cstdint>

// Reference source of the outputs' timing, 0-11. Sources 8-11 exist only on devices with more
// than four channels; they are stored as 0-3 with the reference extension bit set.
enum KIVOReferenceSource : uint32_t {};
constexpr uint32_t kNumReferenceSources = 12;

// Active picture size of a channel in pixels and lines.
struct KIVOFrameDimensions {
  uint32_t width = 0;
  uint32_t height = 0;
};
