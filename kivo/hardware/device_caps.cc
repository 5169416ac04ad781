/*
 * Answers what a device can do from one constant table with a row per device ID. The boolean
 * queries test a flag bit through HasCapability, the numeric ones read a column through Count, and
 * formats and widgets are looked up in 128-bit sets; all of them find the row with FindDevice. An
 * ID without a row therefore answers false or 0 instead of failing. Nothing here is mutable, so
 * the order of calls does not matter.
 */
#include "kivo/hardware/device_caps.h"

#include "kivo/hardware/crosspoint_widgets.h"

#include <initializer_list>
#include <iterator>
#include <new>

namespace {

// Boolean capabilities, one bit each.
enum CapabilityBit : uint32_t {
  // Each flag needs a bit of its own, because the rows combine flags with | and HasCapability
  // tests them with &. The combination is a plain uint32_t, which is why the row's flags field has
  // that type and not the enum.
  kPerChannelFormats = 1u << 0,
  kQuadrantRaster = 1u << 1,
  kExtendedControls = 1u << 2,
  kColorCorrection = 1u << 3,
  kExtendedCSCRegisters = 1u << 4,
  kSharesLTCWithReference = 1u << 5,
  kConfigurableCSCs = 1u << 6,
  kTopDownDMA = 1u << 7,
  kMidFlashLayout = 1u << 8,
  kWidgetBased = 1u << 9,
  kFrameBufferSizeControl = 1u << 10,
};

struct DeviceCounts {
  // The rows fill these columns by position, and all share one type, so two swapped values would
  // still compile. A new column belongs at the end, or every row must be changed with it; rows
  // that omit a trailing value get 0 there.
  uint32_t videoOutputs, videoInputs, audioSystems, cscs, luts, serialPorts, formatConverters,
      maxRegisterNumber, lutGeneration, hdmiGeneration, memoryTop, inputs3G;
};

// A set of small numbers (0-127), written as inclusive ranges.
struct NumberSet {
  // Number n lives in bit n % 64 of word n / 64, so 110 is bit 46 of words[1].
  uint64_t words[2] = {0, 0};
  // The range test comes first because it guards the array index: 128 would read words[2]. Larger
  // numbers simply count as absent, so callers may pass unchecked values.
  constexpr bool Has(uint32_t n) const { return n < 128 && (words[n / 64] >> (n % 64)) & 1; }
};
struct Range {
  uint32_t first, last;
};
// Builds the set during compilation for the constexpr tables. {64, 68}, for example, sets bits 0
// to 4 of words[1], which makes it 0x1F. A range that goes past 127 would index outside the array,
// which a constant expression rejects at compile time.
constexpr NumberSet Numbers(std::initializer_list<Range> ranges) {
  NumberSet set;
  for (const Range& r : ranges) {
    // The one is 64 bits wide before the shift, since n % 64 reaches 63 and an int could not be
    // shifted that far.
    for (uint32_t n = r.first; n <= r.last; ++n) set.words[n / 64] |= uint64_t{1} << (n % 64);
  }
  return set;
}

struct DeviceCapabilities {
  // The key of the search in FindDevice, which returns the first match, so a second row with the
  // same ID would never be read.
  uint32_t deviceID;
  uint32_t flags;  // CapabilityBit
  DeviceCounts counts;
  // The formats are indexed by KIVOVideoFormat value and the widgets by widget number. Both sets
  // have the same type, so their order in a row has to be kept with care.
  NumberSet videoFormats;
  NumberSet widgets;
};

// clang-format off
constexpr DeviceCapabilities kDevices[] = {
    // {device ID,
    //  boolean capabilities,
    //  {video outputs, video inputs, audio systems, CSCs, LUTs, serial ports, format converters,
    //   highest register, LUT generation, HDMI generation, memory top, 3G inputs},
    //  supported video formats,
    //  widgets}
    {0x10196500,  // MaravSlate
     0,
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     Numbers({}),
     Numbers({})},
    {0x10244800,  // Pellin
     kSharesLTCWithReference | kWidgetBased,
     {2, 1, 1, 0, 0, 1, 1, 151, 1, 0, 0, 0},
     Numbers({{1, 12}, {15, 17}, {28, 30}, {32, 33}}),
     Numbers({{0, 1}, {10, 10}, {16, 16}, {46, 46}})},
    {0x10266400,  // MaravBasalt
     kColorCorrection | kSharesLTCWithReference | kConfigurableCSCs | kWidgetBased,
     {2, 1, 1, 2, 2, 1, 1, 235, 1, 1, 0, 1},
     Numbers({{1, 30}, {32, 35}}),
     Numbers({{0, 1}, {4, 11}, {16, 17}, {31, 32}, {34, 36}, {38, 38}, {46, 46}})},
    {0x10266401,  // MaravBasaltDVI
     0,
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
     Numbers({}),
     Numbers({})},
    {0x10266402,  // MaravBasaltS
     0,
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
     Numbers({}),
     Numbers({})},
    {0x10280300,  // TarsaLite
     kSharesLTCWithReference | kWidgetBased,
     {1, 1, 1, 0, 0, 1, 1, 235, 1, 1, 0, 0},
     Numbers({{1, 12}, {17, 17}, {28, 30}, {32, 33}}),
     Numbers({{0, 0}, {8, 10}, {16, 16}, {32, 32}, {34, 36}, {39, 39}, {46, 46}})},
    {0x10293000,  // PellinGust
     kConfigurableCSCs | kWidgetBased,
     {2, 2, 2, 2, 0, 2, 1, 255, 1, 0, 0, 2},
     Numbers({{1, 30}, {32, 35}}),
     Numbers({{0, 1}, {4, 5}, {12, 13}, {20, 21}, {38, 38}, {46, 46}, {48, 48}})},
    {0x10294700,  // MaravGale
     kColorCorrection | kConfigurableCSCs | kMidFlashLayout | kWidgetBased | kFrameBufferSizeControl,
     {2, 2, 2, 2, 2, 2, 1, 255, 1, 1, 0, 2},
     Numbers({{1, 30}, {32, 37}, {64, 68}, {110, 114}}),
     Numbers({{0, 1}, {4, 7}, {12, 13}, {20, 21}, {25, 26}, {29, 30}, {32, 32}, {35, 36}, {38, 39}, {46, 46}, {48, 48}})},
    {0x10294900,  // PellinGale
     kSharesLTCWithReference | kConfigurableCSCs | kWidgetBased,
     {2, 1, 1, 2, 0, 1, 1, 251, 1, 0, 0, 1},
     Numbers({{1, 30}, {32, 35}}),
     Numbers({{0, 1}, {4, 5}, {12, 12}, {20, 20}, {38, 38}, {46, 46}})},
    {0x10322950,  // MaravGaleTetra
     kQuadrantRaster | kColorCorrection | kConfigurableCSCs | kTopDownDMA | kMidFlashLayout | kWidgetBased,
     {4, 4, 4, 4, 4, 2, 1, 309, 1, 1, 0x20000000, 4},
     Numbers({{1, 30}, {32, 33}, {80, 93}, {96, 97}, {112, 113}}),
     Numbers({{0, 7}, {12, 15}, {20, 23}, {25, 26}, {29, 30}, {32, 32}, {35, 35}, {38, 39}, {46, 46}, {48, 48}, {50, 57}})},
    {0x10352300,  // MaravQuartz+
     kColorCorrection | kConfigurableCSCs | kMidFlashLayout | kWidgetBased,
     {2, 1, 1, 1, 1, 1, 1, 239, 1, 0, 0, 0},
     Numbers({{1, 17}, {26, 30}, {32, 33}}),
     Numbers({{0, 1}, {4, 4}, {6, 6}, {10, 10}, {16, 17}, {31, 32}, {36, 36}, {38, 39}, {46, 46}})},
    {0x10378800,  // TarsaEdge
     kColorCorrection | kSharesLTCWithReference | kConfigurableCSCs | kMidFlashLayout | kWidgetBased | kFrameBufferSizeControl,
     {2, 2, 2, 2, 2, 1, 1, 255, 1, 1, 0x0C000000, 2},
     Numbers({{1, 30}, {32, 35}}),
     Numbers({{0, 1}, {4, 7}, {12, 13}, {20, 21}, {25, 26}, {29, 30}, {32, 32}, {34, 36}, {38, 39}, {46, 46}})},
    {0x10402100,  // PellinSquall
     kQuadrantRaster | kColorCorrection | kSharesLTCWithReference | kConfigurableCSCs | kTopDownDMA | kMidFlashLayout | kWidgetBased | kFrameBufferSizeControl,
     {4, 4, 4, 4, 4, 2, 1, 313, 1, 0, 0x20000000, 4},
     Numbers({{1, 30}, {32, 33}, {80, 93}, {96, 97}, {112, 113}}),
     Numbers({{0, 7}, {12, 15}, {20, 23}, {25, 26}, {29, 30}, {38, 38}, {46, 46}, {48, 48}, {50, 57}})},
    {0x10416000,  // VSpur
     kMidFlashLayout | kWidgetBased,
     {1, 0, 1, 0, 0, 0, 1, 235, 1, 1, 0, 0},
     Numbers({{1, 17}, {26, 30}, {32, 33}}),
     Numbers({{0, 0}, {16, 16}, {35, 35}, {39, 39}, {46, 46}})},
    {0x10478300,  // TarsaPeak
     kPerChannelFormats | kQuadrantRaster | kExtendedControls | kColorCorrection | kSharesLTCWithReference | kConfigurableCSCs | kTopDownDMA | kWidgetBased | kFrameBufferSizeControl,
     {4, 4, 4, 5, 5, 1, 1, 511, 1, 2, 0x37800000, 5},
     Numbers({{1, 20}, {22, 30}, {32, 33}, {36, 37}, {80, 93}, {96, 97}, {100, 107}, {110, 116}}),
     Numbers({{0, 7}, {12, 15}, {20, 23}, {25, 26}, {29, 30}, {38, 38}, {46, 46}, {48, 48}, {50, 64}, {94, 97}})},
    {0x10478350,  // TarsaPeakMorph
     kExtendedControls | kColorCorrection | kSharesLTCWithReference | kConfigurableCSCs | kTopDownDMA | kWidgetBased | kFrameBufferSizeControl,
     {2, 2, 2, 3, 3, 1, 2, 375, 1, 3, 0x37800000, 5},
     Numbers({{1, 30}, {32, 35}}),
     Numbers({{0, 1}, {4, 7}, {12, 13}, {20, 21}, {25, 26}, {29, 30}, {36, 36}, {38, 39}, {46, 46}, {48, 48}, {60, 63}, {92, 93}})},
    {0x10518400,  // MaravSummit
     kPerChannelFormats | kQuadrantRaster | kExtendedControls | kColorCorrection | kExtendedCSCRegisters | kConfigurableCSCs | kTopDownDMA | kWidgetBased | kFrameBufferSizeControl,
     {4, 4, 4, 5, 5, 1, 1, 511, 1, 2, 0x37800000, 4},
     Numbers({{1, 20}, {22, 30}, {32, 33}, {36, 37}, {64, 68}, {80, 93}, {96, 97}, {100, 107}, {110, 116}}),
     Numbers({{0, 7}, {12, 15}, {20, 23}, {25, 26}, {29, 30}, {32, 32}, {38, 38}, {46, 46}, {48, 48}, {50, 57}, {59, 59}, {61, 62}, {64, 64}, {94, 97}})},
    {0x10518450,  // MaravSummitMorph
     kExtendedControls | kColorCorrection | kConfigurableCSCs | kTopDownDMA | kWidgetBased | kFrameBufferSizeControl,
     {2, 2, 2, 2, 2, 1, 2, 358, 1, 3, 0x37800000, 4},
     Numbers({{1, 30}, {32, 35}}),
     Numbers({{0, 1}, {4, 7}, {12, 13}, {20, 21}, {25, 26}, {29, 30}, {32, 32}, {36, 36}, {38, 39}, {46, 46}, {48, 48}, {63, 63}, {93, 93}})},
    {0x10538200,  // PellinTempest
     kPerChannelFormats | kQuadrantRaster | kExtendedControls | kColorCorrection | kExtendedCSCRegisters | kSharesLTCWithReference | kConfigurableCSCs | kTopDownDMA | kWidgetBased | kFrameBufferSizeControl,
     {8, 8, 8, 8, 8, 1, 1, 511, 2, 0, 0x40000000, 8},
     Numbers({{1, 20}, {22, 30}, {32, 33}, {36, 37}, {64, 68}, {80, 93}, {96, 97}, {100, 107}, {110, 116}}),
     Numbers({{0, 7}, {12, 15}, {20, 23}, {25, 26}, {29, 30}, {38, 38}, {46, 46}, {48, 48}, {50, 57}, {61, 63}, {65, 91}, {94, 97}})},
    {0x10565400,  // PellinMonsoon
     kPerChannelFormats | kQuadrantRaster | kExtendedControls | kColorCorrection | kExtendedCSCRegisters | kSharesLTCWithReference | kConfigurableCSCs | kTopDownDMA | kWidgetBased | kFrameBufferSizeControl,
     {4, 4, 4, 4, 4, 1, 1, 511, 2, 0, 0x40000000, 4},
     Numbers({{1, 20}, {22, 30}, {32, 33}, {36, 37}, {64, 68}, {80, 93}, {96, 97}, {100, 107}, {110, 116}}),
     Numbers({{0, 7}, {12, 15}, {20, 23}, {25, 26}, {29, 30}, {38, 38}, {46, 46}, {48, 48}, {50, 57}, {94, 97}})},
};
// clang-format on

// Format values that are never reported as supported: the unnamed gaps, and 110.
constexpr NumberSet kNeverReportedFormats = Numbers({{31, 31}, {38, 63}, {69, 79}, {110, 110}});
constexpr uint32_t kLastVideoFormat = kNumVideoFormats - 1;

// Returns a pointer into the constant table, valid for the whole run, or null for an ID without a
// row. The rows need no particular order, as the search is linear.
const DeviceCapabilities* FindDevice(uint32_t deviceID) {
  for (const DeviceCapabilities& device : kDevices) {
    if (device.deviceID == deviceID) return &device;
  }
  return nullptr;
}

bool HasCapability(uint32_t deviceID, CapabilityBit bit) {
  const DeviceCapabilities* device = FindDevice(deviceID);
  // The null test has to precede the flag test, and it makes every capability of an unlisted
  // device false.
  return device && (device->flags & bit) != 0;
}

// Takes the column as a pointer to member, so one function serves every numeric query. A result of
// 0 does not show that the ID is unlisted: MaravSlate has a row whose columns are all 0.
uint32_t Count(uint32_t deviceID, uint32_t DeviceCounts::*column) {
  const DeviceCapabilities* device = FindDevice(deviceID);
  return device ? device->counts.*column : 0;
}

}  // namespace

bool DeviceSupportsPerChannelFormats(uint32_t id) { return HasCapability(id, kPerChannelFormats); }
bool DeviceSupportsQuadrantRaster(uint32_t id) { return HasCapability(id, kQuadrantRaster); }
bool DeviceSupportsExtendedControls(uint32_t id) { return HasCapability(id, kExtendedControls); }
bool DeviceSupportsColorCorrection(uint32_t id) { return HasCapability(id, kColorCorrection); }
bool DeviceHasExtendedCSCRegisters(uint32_t id) { return HasCapability(id, kExtendedCSCRegisters); }
bool DeviceSharesLTCWithReference(uint32_t id) {
  return HasCapability(id, kSharesLTCWithReference);
}
bool DeviceHasConfigurableCSCs(uint32_t id) { return HasCapability(id, kConfigurableCSCs); }
bool DeviceSupportsTopDownDMA(uint32_t id) { return HasCapability(id, kTopDownDMA); }
bool DeviceUsesMidFlashLayout(uint32_t id) { return HasCapability(id, kMidFlashLayout); }
bool DeviceIsWidgetBased(uint32_t id) { return HasCapability(id, kWidgetBased); }
bool DeviceSupportsFrameBufferSizeControl(uint32_t id) {
  return HasCapability(id, kFrameBufferSizeControl);
}

uint32_t DeviceCountVideoOutputs(uint32_t id) { return Count(id, &DeviceCounts::videoOutputs); }
uint32_t DeviceCountVideoInputs(uint32_t id) { return Count(id, &DeviceCounts::videoInputs); }
uint32_t DeviceCountAudioSystems(uint32_t id) { return Count(id, &DeviceCounts::audioSystems); }
uint32_t DeviceCountCSCs(uint32_t id) { return Count(id, &DeviceCounts::cscs); }
uint32_t DeviceCountLUTs(uint32_t id) { return Count(id, &DeviceCounts::luts); }
uint32_t DeviceCountSerialPorts(uint32_t id) { return Count(id, &DeviceCounts::serialPorts); }
uint32_t DeviceCountFormatConverters(uint32_t id) {
  return Count(id, &DeviceCounts::formatConverters);
}
// The limit is inclusive. For VSpur, with 235, DeviceCanRouteInput admits a routable field in
// register 235 and refuses one in 236.
uint32_t DeviceMaxRegisterNumber(uint32_t id) {
  return Count(id, &DeviceCounts::maxRegisterNumber);
}
uint32_t DeviceLUTGeneration(uint32_t id) { return Count(id, &DeviceCounts::lutGeneration); }
uint32_t DeviceHDMIGeneration(uint32_t id) { return Count(id, &DeviceCounts::hdmiGeneration); }
uint32_t DeviceMemoryTop(uint32_t id) { return Count(id, &DeviceCounts::memoryTop); }

// The index counts from 0, so PellinGust with two such inputs accepts 0 and 1. The count has a
// column of its own and can differ from the number of video inputs: TarsaPeak lists 4 video inputs
// but 5 here.
bool DeviceSupports3GInput(uint32_t id, uint32_t inputIndex) {
  return inputIndex < Count(id, &DeviceCounts::inputs3G);
}

bool DeviceHasSerialPort(uint32_t id, uint32_t portIndex) {
  // An unlisted device has a count of 0, and no unsigned index is below that, so the answer is
  // false without a separate check.
  return portIndex < DeviceCountSerialPorts(id);
}

// Answers from the device's row alone, without the kNeverReportedFormats filter that
// DeviceSupportedVideoFormats applies.
bool DeviceSupportsVideoFormat(uint32_t id, KIVOVideoFormat format) {
  const DeviceCapabilities* device = FindDevice(id);
  return device && device->videoFormats.Has(format);
}

bool DeviceHasWidget(uint32_t id, uint32_t widget) {
  const DeviceCapabilities* device = FindDevice(id);
  // The sets have room for numbers up to 127, but widgets end at 97. The extra bound makes
  // kNoWidget (98) and everything above it answer false whatever a row holds.
  return device && widget < kNumWidgets && device->widgets.Has(widget);
}

// Replaces the contents of the caller's set. True means that the list is complete, not that it has
// entries: an unlisted device gives an empty set and true. False comes back only when memory runs
// out.
bool DeviceSupportedVideoFormats(uint32_t id, std::set<KIVOVideoFormat>& formats) {
  formats.clear();
  try {
    // Starts at 1, so format value 0 is never part of the list.
    for (uint32_t value = 1; value <= kLastVideoFormat; ++value) {
      const auto format = static_cast<KIVOVideoFormat>(value);
      // The filter is needed because rows may contain filtered values. MaravGale's range {110,
      // 114} includes 110, for example, yet only 111 to 114 of it are listed.
      if (!kNeverReportedFormats.Has(value) && DeviceSupportsVideoFormat(id, format)) {
        formats.insert(format);
      }
    }
  } catch (const std::bad_alloc&) {
    // Drops the formats inserted before the allocation failed, so a caller never sees a partial
    // list.
    formats.clear();
    return false;
  }
  return true;
}
