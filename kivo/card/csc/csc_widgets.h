#pragma once
// Facts the automatic CSC and LUT set-ups share: which CSCs and LUTs a device has (exactly those
// whose widget it has) and which formats take the SD matrix and SD curves.

#include <cstdint>

#include "kivo/card/csc/csc_types.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/video/video_types.h"

inline constexpr uint32_t kCSCWidgets[kCSCCount] = {4, 5, 56, 57, 61, 80, 81, 82};
inline constexpr uint32_t kLUTWidgets[kLUTCount] = {6, 7, 50, 51, 62, 83, 84, 85};

// True when the device has CSC / LUT `index` (0-7).
inline bool DeviceHasCSC(uint32_t deviceID, uint32_t csc) {
  return csc < kCSCCount && DeviceHasWidget(deviceID, kCSCWidgets[csc]);
}
inline bool DeviceHasLUT(uint32_t deviceID, uint32_t lut) {
  return lut < kLUTCount && DeviceHasWidget(deviceID, kLUTWidgets[lut]);
}

// The SD formats (525 and 625 lines): 32-37.
inline bool IsSDVideoFormatCode(KIVOVideoFormat format) { return format >= 32 && format <= 37; }
