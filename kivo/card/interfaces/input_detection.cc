// Detection of the video format arriving on every input and on the reference connector. Each
// detector reads its receiver's status register, decodes the fields (input_status_layout.h) and
// looks the format up (video_format_lookup.h). A failed read gives format 0. The fixed-input
// forms (GetSDIIn1VideoFormat...) are rows of sdi_format_fields.inc.

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <span>

#include "kivo/card/card_fields.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/input_status_layout.h"
#include "kivo/video/video_format_lookup.h"

namespace {

// Frame rate and standard of the old one-byte status: by code (bits 4-6), bit 7 and rate.
constexpr uint32_t kAnyBit7 = 2;
struct StatusByteRow {
  uint32_t code, bit7, rate;
  KIVOVideoFormat format;
};
constexpr StatusByteRow kStatusByteRows[] = {
    {1, kAnyBit7, 4, KIVO_FORMAT_525_5994},  {1, kAnyBit7, 6, KIVO_FORMAT_525_2400},
    {1, kAnyBit7, 7, KIVO_FORMAT_525_2398},  {2, kAnyBit7, 5, KIVO_FORMAT_625_5000},
    {3, kAnyBit7, 1, KIVO_FORMAT_720p_6000}, {3, kAnyBit7, 2, KIVO_FORMAT_720p_5994},
    {3, kAnyBit7, 8, KIVO_FORMAT_720p_50},   {4, 1, 3, KIVO_FORMAT_1080p_3000},
    {4, 1, 4, KIVO_FORMAT_1080p_2997},       {4, 1, 5, KIVO_FORMAT_1080p_2500},
    {4, 1, 6, KIVO_FORMAT_1080p_2400},       {4, 1, 7, KIVO_FORMAT_1080p_2398},
    {4, 0, 3, KIVO_FORMAT_1080i_6000},       {4, 0, 4, KIVO_FORMAT_1080i_5994},
    {4, 0, 5, KIVO_FORMAT_1080i_5000},       {4, 0, 6, KIVO_FORMAT_1080psf_2400},
    {4, 0, 7, KIVO_FORMAT_1080psf_2398},
};

// The receivers a format query can reach.
enum class Detector { kSDI, kHDMI, kAnalog };

// The fixed forms the per-device numbering of inputs calls.
using SDIDetector = KIVOVideoFormat (CKIVOCard::*)(bool);
constexpr SDIDetector kSDIInDetectors[] = {
    &CKIVOCard::GetSDIIn1VideoFormat, &CKIVOCard::GetSDIIn2VideoFormat,
    &CKIVOCard::GetSDIIn3VideoFormat, &CKIVOCard::GetSDIIn4VideoFormat,
    &CKIVOCard::GetSDIIn5VideoFormat, &CKIVOCard::GetSDIIn6VideoFormat,
    &CKIVOCard::GetSDIIn7VideoFormat, &CKIVOCard::GetSDIIn8VideoFormat,
};

struct SourceRow {
  uint32_t source;
  Detector detector;
  uint32_t sdiInput;
};
constexpr SourceRow kSourceRows[] = {
    {KIVO_INPUTSOURCE_SDI1, Detector::kSDI, 0}, {KIVO_INPUTSOURCE_ANALOG, Detector::kAnalog, 0},
    {KIVO_INPUTSOURCE_SDI2, Detector::kSDI, 1}, {KIVO_INPUTSOURCE_HDMI, Detector::kHDMI, 0},
    {KIVO_INPUTSOURCE_SDI3, Detector::kSDI, 2}, {KIVO_INPUTSOURCE_SDI4, Detector::kSDI, 3},
    {KIVO_INPUTSOURCE_SDI5, Detector::kSDI, 4}, {KIVO_INPUTSOURCE_SDI6, Detector::kSDI, 5},
    {KIVO_INPUTSOURCE_SDI7, Detector::kSDI, 6}, {KIVO_INPUTSOURCE_SDI8, Detector::kSDI, 7},
};

// The older per-device numbering of inputs: the first row of the index whose device list
// holds the device (an empty list holds every device) names the detector.
constexpr uint32_t kHDMIFirstDevices[] = {0x10266400, 0x10266401, 0x10266402, 0x10280300};
constexpr uint32_t kAnalogSecondDevices[] = {0x10352300};
constexpr uint32_t kFourSDIDevices[] = {0x10322950, 0x10402100, 0x10478300,
                                        0x10478350, 0x10518400, 0x10518450};
constexpr uint32_t kHDMIThirdDevices[] = {0x10378800};
struct IndexRow {
  uint32_t index;
  std::span<const uint32_t> devices;
  Detector detector;
  uint32_t sdiInput;
};
constexpr IndexRow kIndexRows[] = {
    {0, {}, Detector::kSDI, 0},
    {1, kHDMIFirstDevices, Detector::kHDMI, 0},
    {1, kAnalogSecondDevices, Detector::kAnalog, 0},
    {1, {}, Detector::kSDI, 1},
    {2, kHDMIFirstDevices, Detector::kAnalog, 0},
    {2, kFourSDIDevices, Detector::kSDI, 2},
    {2, kHDMIThirdDevices, Detector::kHDMI, 0},
    {3, kFourSDIDevices, Detector::kSDI, 3},
    {4, {}, Detector::kSDI, 4},
    {5, {}, Detector::kSDI, 5},
    {6, {}, Detector::kSDI, 6},
    {7, {}, Detector::kSDI, 7},
};

constexpr uint32_t kFirstInputWithRequired3GRead = 4;  // inputs 5-8 always read their 3G group
constexpr uint32_t kHDMIGen1Code1080p60 = 5;

KIVOVideoFormat Detect(CKIVOCard& card, Detector detector, uint32_t sdiInput, bool progressive) {
  switch (detector) {
    case Detector::kSDI: {
      const SDIDetector fixedForm = kSDIInDetectors[sdiInput];
      return (card.*fixedForm)(progressive);
    }
    case Detector::kHDMI:
      return card.GetHDMIInputVideoFormat();
    case Detector::kAnalog:
      return card.GetAnalogInputVideoFormat();
  }
  return KIVO_FORMAT_UNKNOWN;
}

// The fields of the receiver `layout` describes; nothing when the status read fails.
std::optional<InputStatusFields> ReadInputStatus(CKIVOCard& card, const InputStatusLayout& layout) {
  uint32_t word = 0;
  if (!ReadField(card, layout.registerNumber, kWholeRegister, word)) return std::nullopt;
  return DecodeInputStatus(layout, word);
}

// A field of the analog receiver, read on its own.
bool ReadAnalogField(CKIVOCard& card, InputStatusField field, uint32_t& value) {
  const InputStatusLayout& layout = AnalogStatusLayout();
  const InputStatusFieldBits bits = InputStatusFieldPosition(layout, field);
  return ReadField(card, layout.registerNumber, {bits.mask, bits.shift}, value);
}

uint32_t DeviceOf(CKIVOCard& card) { return static_cast<uint32_t>(card.GetDeviceID()); }

}  // namespace

KIVOVideoFormat CKIVOCard::GetVideoFormatFromInputFields(KIVOFrameRate rate, uint32_t scanCode,
                                                         bool progressive) {
  return GetVideoFormatForInput(rate, GetStandardForScanCode(scanCode, progressive), false,
                                scanCode, false);
}

KIVOVideoFormat CKIVOCard::GetVideoFormatFromRateAndStandard(KIVOFrameRate rate,
                                                             KIVOStandard standard) {
  return GetVideoFormatForInput(rate, standard, false, 0, false);
}

KIVOVideoFormat CKIVOCard::GetVideoFormatFromStatusByte(uint32_t status, uint32_t rateBit3) {
  const uint32_t rate = (status & 7) | (rateBit3 << 3);
  const uint32_t code = (status >> 4) & 7;
  const uint32_t bit7 = (status >> 7) & 1;
  for (const StatusByteRow& row : kStatusByteRows)
    if (row.code == code && row.rate == rate && (row.bit7 == kAnyBit7 || row.bit7 == bit7))
      return row.format;
  return KIVO_FORMAT_UNKNOWN;
}

KIVOVideoFormat CKIVOCard::GetInputVideoFormatByIndex(uint32_t index, bool progressive) {
  const uint32_t device = DeviceOf(*this);
  for (const IndexRow& row : kIndexRows) {
    if (row.index != index) continue;
    if (!row.devices.empty() &&
        std::find(row.devices.begin(), row.devices.end(), device) == row.devices.end())
      continue;
    return Detect(*this, row.detector, row.sdiInput, progressive);
  }
  return KIVO_FORMAT_UNKNOWN;
}

KIVOVideoFormat CKIVOCard::GetInputVideoFormat(KIVOInputSource source, bool progressive) {
  for (const SourceRow& row : kSourceRows)
    if (row.source == source) return Detect(*this, row.detector, row.sdiInput, progressive);
  return KIVO_FORMAT_UNKNOWN;
}

KIVOVideoFormat CKIVOCard::GetSDIInputVideoFormat(uint32_t input, bool progressive) {
  const InputStatusLayout* layout = SDIInputStatusLayout(input);
  if (!layout) return KIVO_FORMAT_UNKNOWN;
  const auto fields = ReadInputStatus(*this, *layout);
  if (!fields) return KIVO_FORMAT_UNKNOWN;

  // The level B flag: inputs 1-4 only where the device reports 3G on them (an unreadable group
  // counts as level A); inputs 5-8 always, and an unreadable group gives no format.
  bool levelB = false;
  const SDIInput3GGroup group = *SDIInput3GStatusGroup(input);
  const RegisterField levelBBit = BitField(group.shift + k3GLevelBBit);
  if (input >= kFirstInputWithRequired3GRead) {
    if (!ReadFlag(*this, group.registerNumber, levelBBit, levelB)) return KIVO_FORMAT_UNKNOWN;
  } else if (DeviceSupports3GInput(DeviceOf(*this), input)) {
    ReadFlag(*this, group.registerNumber, levelBBit, levelB);
  }

  const uint32_t scan = (*fields)[kInputCode];
  const KIVOStandard standard = GetStandardForScanCode(scan, (*fields)[kInputProgressive] != 0);
  return GetVideoFormatForInput(static_cast<KIVOFrameRate>((*fields)[kInputRate]), standard, levelB,
                                scan, progressive);
}

KIVOVideoFormat CKIVOCard::GetHDMIInputVideoFormat() {
  const uint32_t generation = DeviceHDMIGeneration(DeviceOf(*this));
  if (generation < 1 || generation > 3) return KIVO_FORMAT_UNKNOWN;
  const auto fields = ReadInputStatus(*this, HDMIStatusLayout(generation));
  if (!fields || !(*fields)[kInputLocked]) return KIVO_FORMAT_UNKNOWN;
  const auto rate = static_cast<KIVOFrameRate>((*fields)[kInputRate]);
  const uint32_t code = (*fields)[kInputCode];
  if (generation == 1) {
    if (code == kHDMIGen1Code1080p60) return KIVO_FORMAT_1080p_6000_A;
    return GetVideoFormatForInput(rate, static_cast<KIVOStandard>(code), false, 0, false);
  }
  return GetVideoFormatForInputCode(rate, code, false, 0, false);
}

KIVOVideoFormat CKIVOCard::GetAnalogInputVideoFormat() {
  const auto fields = ReadInputStatus(*this, AnalogStatusLayout());
  if (!fields || !(*fields)[kInputLocked]) return KIVO_FORMAT_UNKNOWN;
  return GetVideoFormatForInput(static_cast<KIVOFrameRate>((*fields)[kInputRate]),
                                static_cast<KIVOStandard>((*fields)[kInputCode]), false, 0, false);
}

KIVOVideoFormat CKIVOCard::GetAnalogInputSDFormat() {
  const auto fields = ReadInputStatus(*this, AnalogStatusLayout());
  if (!fields || !(*fields)[kInputSDLocked]) return KIVO_FORMAT_UNKNOWN;
  const bool lines625 = (*fields)[kInputSD625] != 0, hz50 = (*fields)[kInputSD50Hz] != 0;
  if (lines625) return hz50 ? KIVO_FORMAT_625_5000 : KIVO_FORMAT_UNKNOWN;
  return hz50 ? KIVO_FORMAT_UNKNOWN : KIVO_FORMAT_525_5994;
}

KIVOVideoFormat CKIVOCard::GetComponentInputVideoFormat() {
  uint32_t sdLocked = 0, rate = 0, locked = 0, code = 0, lines625 = 0;
  const bool readSD = ReadAnalogField(*this, kInputSDLocked, sdLocked);
  const bool readRate = ReadAnalogField(*this, kInputRate, rate);
  const bool readLocked = ReadAnalogField(*this, kInputLocked, locked);
  if (ReadAnalogField(*this, kInputCode, code) && readLocked && locked)
    std::printf("Component Format = %d\n", static_cast<int>(code));
  if (!readSD || !readRate || !readLocked || !sdLocked || !rate || !locked)
    return KIVO_FORMAT_UNKNOWN;
  if (!ReadAnalogField(*this, kInputSD625, lines625)) return KIVO_FORMAT_UNKNOWN;
  return lines625 ? KIVO_FORMAT_625_5000 : KIVO_FORMAT_525_5994;
}

KIVOVideoFormat CKIVOCard::GetReferenceVideoFormat() {
  const auto fields = ReadInputStatus(*this, ReferenceStatusLayout());
  if (!fields) return KIVO_FORMAT_UNKNOWN;
  const uint32_t scan = (*fields)[kInputCode];
  const KIVOStandard standard = GetStandardForScanCode(scan, (*fields)[kInputProgressive] != 0);
  return GetVideoFormatForInput(static_cast<KIVOFrameRate>((*fields)[kInputRate]), standard, false,
                                scan, false);
}
