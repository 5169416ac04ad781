#pragma once
// The direction of a frame-buffer channel.

#include <cstdint>

enum KIVOMode : uint32_t {
  KIVOModeDisplay = 0,  // the channel plays out its output frame
  KIVOModeCapture = 1,  // the channel records into its input frame
};
