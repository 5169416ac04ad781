// The video format of a channel: standard, frame rate, SMPTE 372 and the progressive-picture
// flag in their registers, the format they describe, and the per-channel-format mode.

#include <optional>

#include "kivo/card/field_accessors.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/register_map.h"
#include "kivo/hardware/register_tables.h"
#include "kivo/video/video_format_lookup.h"
#include "kivo/video/video_format_table.h"
#include "kivo/video/video_names.h"

namespace {

// Fields of a channel's global control register.
constexpr RegisterField kRateLowField{0x7, 0};
constexpr RegisterField kStandardField{0x380, 7};
constexpr RegisterField kSmpte372Field{0x8000, 15};
constexpr RegisterField kRateHighField{0x400000, 22};
// Bit 16 of register 267.
constexpr RegisterField kMultiFormatField{0x10000, 16};

constexpr uint32_t kVirtualRegisterProgressive = 10260;
constexpr uint32_t kVirtualRegisterKeepDesign = 10270;
constexpr uint32_t kNeutralOutputTiming = 0x08001000;
// The quad formats program all four channels of a group.
constexpr uint32_t kFirstQuadFormat = 80;
constexpr uint32_t kLastQuadFormat = 109;

// What GetVideoFormat reports when the fields name no format, by standard.
constexpr const char* kUnsupportedRateTexts[] = {
    "Unsupported standard 1080 frame rate requested.", "Unsupported 720 frame rate requested.",
    "Unsupported 525 frame rate requested.",           "Unsupported 625 frame rate requested.",
    "Unsupported 1080p frame rate requested.",         "Unsupported 2K frame rate requested.",
};
constexpr const char* kUnsupportedStandardText = "Unsupported video standard requested.";

bool WriteGlobalField(CKIVOCard& card, uint32_t channel, RegisterField field, uint32_t value) {
  return WriteChannelField(card, kGlobalControlRegs, channel, field, value);
}

}  // namespace

// The rows, after the fields they name.
#include "kivo/card/format/format_fields.inc"

// ---- Frame rate -----------------------------------------------------------------------------

bool CKIVOCard::SetFrameRate(KIVOFrameRate rate, uint32_t channel) {
  const bool low = WriteFormatField(*this, channel, kRateLowField, rate & 7);
  const bool high = WriteFormatField(*this, channel, kRateHighField, (rate >> 3) & 1);
  return low && high;
}
bool CKIVOCard::GetFrameRate(KIVOFrameRate& rate, uint32_t channel) {
  rate = KIVO_FRAMERATE_UNKNOWN;
  uint32_t low = 0, high = 0;
  if (!ReadFormatField(*this, channel, kRateLowField, low) ||
      !ReadFormatField(*this, channel, kRateHighField, high))
    return false;
  rate = static_cast<KIVOFrameRate>((high << 3) | low);
  return true;
}

// ---- Standard tests and sizes ---------------------------------------------------------------

bool CKIVOCard::IsProgressiveStandard(bool& progressive, uint32_t channel) {
  progressive = false;
  KIVOStandard standard = KIVO_STANDARD_UNKNOWN;
  uint32_t smpte372 = 0;
  if (!GetStandard(standard, channel) || !GetSmpte372(smpte372, channel)) return false;
  progressive = standard == KIVO_STANDARD_720 || standard == KIVO_STANDARD_1080p || smpte372 != 0;
  return true;
}

bool CKIVOCard::IsSDStandard(bool& standardDefinition, uint32_t channel) {
  standardDefinition = false;
  KIVOStandard standard = KIVO_STANDARD_UNKNOWN;
  if (!GetStandard(standard, channel)) return false;
  standardDefinition = standard == KIVO_STANDARD_525 || standard == KIVO_STANDARD_625;
  return true;
}

bool CKIVOCard::GetNumberActiveLines(uint32_t& lines) {
  KIVOStandard standard = KIVO_STANDARD_UNKNOWN;
  const bool read = GetStandard(standard, 0);
  lines = read ? GetStandardActiveRaster(standard).lines : 0;
  return lines != 0;
}

bool CKIVOCard::GetActiveFrameDimensions(KIVOFrameDimensions& dimensions, uint32_t channel) {
  dimensions = {};
  if (!IsFlashProgramBit9Set()) return false;
  KIVOStandard standard = KIVO_STANDARD_UNKNOWN;
  KIVOFrameGeometry geometry = KIVO_FG_UNKNOWN;
  GetStandard(standard, channel);
  GetFrameGeometry(geometry, channel);
  const KIVORaster raster = GetStandardActiveRaster(standard);
  if (raster.lines == 0) {
    DisplayError(kUnsupportedStandardText);
    return false;
  }
  dimensions = {raster.width, raster.lines};
  if (standard == KIVO_STANDARD_1080 || standard == KIVO_STANDARD_1080p) {
    if (geometry == KIVO_FG_2048x1080 || geometry == KIVO_FG_4x2048x1080) dimensions.width = 2048;
    if (geometry == KIVO_FG_4x1920x1080 || geometry == KIVO_FG_4x2048x1080)
      dimensions = {dimensions.width * 2, 2160};
  }
  return true;
}

// ---- Video format ---------------------------------------------------------------------------

bool CKIVOCard::GetVideoFormat(KIVOVideoFormat& format, uint32_t channel) {
  KIVOStandard standard = KIVO_STANDARD_UNKNOWN;
  KIVOFrameGeometry geometry = KIVO_FG_UNKNOWN;
  KIVOFrameRate rate = KIVO_FRAMERATE_UNKNOWN;
  uint32_t smpte372 = 0, progressive = 0;
  GetStandard(standard, channel);
  GetFrameGeometry(geometry, channel);
  GetFrameRate(rate, channel);
  GetSmpte372(smpte372, channel);
  GetProgressivePicture(progressive);
  if (GetVideoFormatFromState(&format, rate, geometry, standard, smpte372, progressive != 0))
    return true;
  DisplayError(standard < kNumStandards ? kUnsupportedRateTexts[standard]
                                        : kUnsupportedStandardText);
  return false;
}

bool CKIVOCard::SetVideoFormat(KIVOVideoFormat format, bool keepTiming, bool keepIfUnchanged,
                               uint32_t channel) {
  uint32_t keepDesign = 0;
  if (ReadRegister(kVirtualRegisterKeepDesign, &keepDesign) && keepDesign == 1) keepTiming = true;
  const auto resolved = FormatChannel(*this, channel);
  if (!resolved) return true;  // no such channel: nothing to program
  channel = *resolved;

  int32_t horizontal = 0, vertical = 0;
  if (keepTiming) {
    GetHorizontalTimingOffset(horizontal);
    GetVerticalTimingOffset(vertical);
  }
  KIVOStandard currentStandard = KIVO_STANDARD_UNKNOWN;
  KIVOFrameRate currentRate = KIVO_FRAMERATE_UNKNOWN;
  GetStandard(currentStandard, channel);
  GetFrameRate(currentRate, channel);

  SwitchDesignForFormat(format);

  const KIVOStandard standard = GetStandardForFormat(format);
  const KIVOFrameRate rate = GetRegisterFrameRateForFormat(format);
  const uint32_t smpte372 = IsVideoFormatSMPTE372(format) ? 1 : 0;
  if (!keepIfUnchanged || currentStandard != standard || currentRate != rate) {
    SetStandard(standard, channel);
    SetFrameGeometry(GetFrameGeometryForFormat(format), keepTiming, channel);
    SetFrameRate(rate, channel);
    SetSmpte372(smpte372, channel);
    if (format >= kFirstQuadFormat && format <= kLastQuadFormat) {
      // Each field goes to the four channels of the group before the next field.
      const uint32_t first = channel < 4 ? 0 : 4;
      for (uint32_t c = first; c < first + 4; ++c)
        WriteGlobalField(*this, c, kStandardField, standard);
      for (uint32_t c = first; c < first + 4; ++c) {
        WriteGlobalField(*this, c, kRateLowField, rate & 7);
        WriteGlobalField(*this, c, kRateHighField, (rate >> 3) & 1);
      }
      for (uint32_t c = first; c < first + 4; ++c)
        WriteGlobalField(*this, c, kSmpte372Field, smpte372);
    }
  }
  SetProgressivePicture(IsVideoFormatProgressivePicture(format) ? 1 : 0);

  if (keepTiming) {
    SetHorizontalTimingOffset(horizontal);
    SetVerticalTimingOffset(vertical);
  } else {
    WriteOutputTimingControl(kNeutralOutputTiming, channel);
  }
  return true;
}

// ---- Per-channel-format mode ----------------------------------------------------------------

bool CKIVOCard::SetMultiFormatMode(bool on) {
  if (!DeviceSupportsPerChannelFormats(static_cast<uint32_t>(_boardID))) return false;
  return WriteFlag(*this, kRegGlobalControl2, kMultiFormatField, on);
}
bool CKIVOCard::GetMultiFormatMode(bool& on) {
  on = false;
  if (!DeviceSupportsPerChannelFormats(static_cast<uint32_t>(_boardID))) return false;
  return ReadFlag(*this, kRegGlobalControl2, kMultiFormatField, on);
}

bool CKIVOCard::IsMultiFormatActive() {
  bool on = false;
  return GetMultiFormatMode(on) && on;
}
