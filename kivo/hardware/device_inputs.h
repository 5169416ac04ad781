#pragma once
// The video inputs a device of the family can have: SDI inputs 1-8, an HDMI input, an analog
// input and the reference connector, with the names kivoctl and the simulated card use. Pure
// functions of the device ID (capabilities in device_caps.h).

#include <cstdint>
#include <optional>
#include <string_view>

enum DeviceInput : uint32_t {
  kDeviceInputSDI1 = 0,  // SDI inputs 1-8 are 0-7
  kDeviceInputHDMI = 8,
  kDeviceInputAnalog = 9,
  kDeviceInputReference = 10,
};
inline constexpr uint32_t kNumDeviceInputs = 11;
inline constexpr uint32_t kNumDeviceSDIInputs = 8;

// "sdi1" ... "sdi8", "hdmi", "analog", "reference"; empty above 10.
std::string_view DeviceInputName(uint32_t input);
// The input of a name (any case; "ref" for the reference too); nothing for another text.
std::optional<uint32_t> DeviceInputFromName(std::string_view name);
// True when the device has the input: its SDI inputs, an HDMI or analog input where it has that
// receiver, and the reference on every known device.
bool DeviceHasInput(uint32_t deviceId, uint32_t input);

// The input whose picture the output crosspoint `source` carries (an SDI input, either link,
// the HDMI input in any form, the analog input); nothing for any other crosspoint.
std::optional<uint32_t> DeviceInputOfCrosspoint(uint32_t source);
