/*
 * Answers which video inputs a device has, translates between input numbers and names, and maps an
 * output crosspoint back to its connector. The lookups scan small constant tables, so nothing is
 * kept between calls. Whether an input exists follows from the capability functions and the device
 * table, except where a local row overrides the SDI count.
 */
#include "kivo/hardware/device_inputs.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>

#include "kivo/hardware/crosspoint_types.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_table.h"

namespace {

// Indexed by DeviceInput value, so the order must follow that enum: entry 8 is the HDMI input and
// entry 10 the reference.
constexpr std::string_view kInputNames[kNumDeviceInputs] = {
    "sdi1", "sdi2", "sdi3", "sdi4", "sdi5", "sdi6", "sdi7", "sdi8", "hdmi", "analog", "reference"};
constexpr std::string_view kReferenceShortName = "ref";
constexpr uint32_t kHDMIInWidgets[] = {34, 92};  // HDMI In, HDMI In (four-link)
constexpr uint32_t kAnalogInWidget = 31;

// Devices whose count table lists no video inputs although the card has SDI inputs: the
// converter card chooses its FPGA design by what arrives on SDI inputs 1 and 2.
struct SDIInputsBeyondCounts {
  uint32_t deviceId;
  uint32_t sdiInputs;
};
constexpr SDIInputsBeyondCounts kSDIInputsBeyondCounts[] = {{DEVICE_ID_MARAV_SLATE, 2}};

uint32_t CountSDIInputs(uint32_t deviceId) {
  // An override row wins over the count table: MARAV Slate answers 2, so "sdi2" exists there and
  // "sdi3" does not.
  for (const SDIInputsBeyondCounts& row : kSDIInputsBeyondCounts)
    if (row.deviceId == deviceId) return row.sdiInputs;
  return DeviceCountVideoInputs(deviceId);
}

// The output crosspoints that carry a connector's picture.
struct ConnectorSource {
  KIVOOutputCrosspointID source;
  uint32_t input;
};
constexpr ConnectorSource kConnectorSources[] = {
    {KIVO_XptSDIIn1, 0},
    {KIVO_XptSDIIn1DS2, 0},
    {KIVO_XptSDIIn2, 1},
    {KIVO_XptSDIIn2DS2, 1},
    {KIVO_XptSDIIn3, 2},
    {KIVO_XptSDIIn3DS2, 2},
    {KIVO_XptSDIIn4, 3},
    {KIVO_XptSDIIn4DS2, 3},
    {KIVO_XptSDIIn5, 4},
    {KIVO_XptSDIIn5DS2, 4},
    {KIVO_XptSDIIn6, 5},
    {KIVO_XptSDIIn6DS2, 5},
    {KIVO_XptSDIIn7, 6},
    {KIVO_XptSDIIn7DS2, 6},
    {KIVO_XptSDIIn8, 7},
    {KIVO_XptSDIIn8DS2, 7},
    {KIVO_XptHDMIIn, kDeviceInputHDMI},
    {KIVO_XptHDMIInRGB, kDeviceInputHDMI},
    {KIVO_XptAnalogIn, kDeviceInputAnalog},
};

}  // namespace

std::optional<uint32_t> DeviceInputOfCrosspoint(uint32_t source) {
  for (const ConnectorSource& row : kConnectorSources)
    if (uint32_t(row.source) == source) return row.input;
  return std::nullopt;
}

std::string_view DeviceInputName(uint32_t input) {
  return input < kNumDeviceInputs ? kInputNames[input] : std::string_view{};
}

std::optional<uint32_t> DeviceInputFromName(std::string_view name) {
  std::string lower(name);
  // tolower is undefined for negative values, so each char passes through unsigned char first.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == kReferenceShortName) return kDeviceInputReference;
  for (uint32_t input = 0; input < kNumDeviceInputs; ++input)
    if (kInputNames[input] == lower) return input;
  return std::nullopt;
}

bool DeviceHasInput(uint32_t deviceId, uint32_t input) {
  if (input < kNumDeviceSDIInputs) return input < CountSDIInputs(deviceId);
  // A receiver widget alone is not enough: the device must also report an HDMI generation. Either
  // of the two widgets will do.
  if (input == kDeviceInputHDMI)
    return DeviceHDMIGeneration(deviceId) != 0 &&
           std::any_of(std::begin(kHDMIInWidgets), std::end(kHDMIInWidgets),
                       [&](uint32_t w) { return DeviceHasWidget(deviceId, w); });
  if (input == kDeviceInputAnalog) return DeviceHasWidget(deviceId, kAnalogInWidget);
  // A nonzero frame unit size marks a device in the table, so unknown IDs have no reference.
  // Inputs above 10 also end here, as false.
  return input == kDeviceInputReference && DeviceFrameUnitSize(deviceId) != 0;
}
