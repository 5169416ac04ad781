#pragma once
// Value types of the format converter operations of CKIVOCard.

#include <cstdint>

// A conversion the format converter performs, 0-30 (conversion_modes.h gives each mode's
// formats, converter fields and FPGA design); 37 stands for no mode.
enum KIVOConversionMode : uint32_t {
  KIVO_CONVERSION_MODE_NONE = 37,
};
constexpr uint32_t kNumConversionModes = 31;  // modes 0-30
