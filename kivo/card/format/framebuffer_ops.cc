// Frame buffers of a channel: the pixel format, the slot size (legacy, extended and the
// software override) and the device object's frame size and count that follow them.

#include "kivo/card/card.h"
#include "kivo/card/card_fields.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_table.h"
#include "kivo/hardware/register_map.h"
#include "kivo/hardware/register_tables.h"
#include "kivo/video/video_names.h"

namespace {

// The frame-buffer format is split over the channel control register: bits 0-3 of the format
// in bits 1-4, bit 4 in bit 6.
constexpr RegisterField kFormatLowField{0x1E, 1};
constexpr RegisterField kFormatHighField{0x40, 6};
// Register 1 only: the legacy size field and the override bit.
constexpr RegisterField kLegacySizeField{0x300000, 20};
constexpr RegisterField kSizeOverrideField{0x20000000, 29};
// Register 267: frame-buffer sizes live in registers 498-505.
constexpr RegisterField kExtendedSizeModeField{0x20000, 17};
constexpr RegisterField kExtendedSizeField{0x1F, 0};

constexpr uint32_t kVirtualRegisterKeepDesign = 10270;
// QRez frames cannot be given to the second channel.
constexpr uint32_t kQRezRefusedChannel = 1;
constexpr uint32_t kNumLegacySizes = 4;

// Frames per 8 MB unit of memory, by legacy size: 2, 4, 8 and 16 MB slots.
struct LegacySlot {
  uint32_t bytes;
  uint32_t framesPerUnitTimes2;
};
constexpr LegacySlot kLegacySlots[kNumLegacySizes] = {
    {0x200000, 8}, {0x400000, 4}, {0x800000, 2}, {0x1000000, 1}};

bool InExtendedSizeMode(CKIVOCard& card, bool& extended) {
  return ReadFlag(card, kRegGlobalControl2, kExtendedSizeModeField, extended);
}

// Whether the frame size follows a change from (oldGeometry, oldFormat) to (newGeometry,
// newFormat): no override, a widget-based device, and different DeviceFrameBufferSize values.
// `id` is the device ID stored at open.
bool FrameSizeChanges(CKIVOCard& card, uint32_t id, KIVOFrameGeometry oldGeometry,
                      KIVOFrameBufferFormat oldFormat, KIVOFrameGeometry newGeometry,
                      KIVOFrameBufferFormat newFormat) {
  return !card.IsFrameBufferSizeOverridden() && DeviceIsWidgetBased(id) &&
         DeviceFrameBufferSize(id, oldGeometry, oldFormat) !=
             DeviceFrameBufferSize(id, newGeometry, newFormat);
}

}  // namespace

// ---- Frame-buffer format --------------------------------------------------------------------

bool CKIVOCard::SetFrameBufferFormat(uint32_t channel, KIVOFrameBufferFormat format,
                                     bool keepBitfile) {
  uint32_t keepDesign = 0;
  if (ReadRegister(kVirtualRegisterKeepDesign, &keepDesign) && keepDesign == 1) keepBitfile = true;
  if (format == KIVO_FBF_8BIT_QREZ && channel == kQRezRefusedChannel) return false;
  KIVOFrameGeometry geometry = KIVO_FG_UNKNOWN;
  KIVOFrameBufferFormat oldFormat = KIVO_FBF_UNKNOWN;
  if (!GetGeometryAndFrameBufferFormat(channel, &geometry, &oldFormat)) return false;

  const bool low =
      WriteChannelField(*this, kChannelControlRegs, channel, kFormatLowField, format & 0xF);
  const bool high =
      WriteChannelField(*this, kChannelControlRegs, channel, kFormatHighField, (format >> 4) & 1);
  if (!keepBitfile) SwitchDesignForFormat(KIVO_FORMAT_UNKNOWN);

  // The count can change while the size stays (48-bit RGB on quad rasters), so either counts.
  const auto id = static_cast<uint32_t>(_boardID);
  const bool countChanged = DeviceIsWidgetBased(id) && DeviceCountFrames(id, geometry, oldFormat) !=
                                                           DeviceCountFrames(id, geometry, format);
  if (!GetOverriddenFrameBufferSize(&frameBufferSize, &numFrameBuffers) &&
      (FrameSizeChangesWithFormat(channel, geometry, oldFormat, format) || countChanged)) {
    frameBufferSize = DeviceFrameBufferSize(id, geometry, format);
    numFrameBuffers = DeviceCountFrames(id, geometry, format);
  }
  return low && high;
}

bool CKIVOCard::GetFrameBufferFormat(uint32_t channel, KIVOFrameBufferFormat* format) {
  return format && GetFrameBufferFormat(channel, *format);
}
bool CKIVOCard::GetFrameBufferFormat(uint32_t channel, KIVOFrameBufferFormat& format) {
  uint32_t low = 0, high = 0;
  if (!ReadChannelField(*this, kChannelControlRegs, channel, kFormatLowField, low) ||
      !ReadChannelField(*this, kChannelControlRegs, channel, kFormatHighField, high))
    return false;
  format = static_cast<KIVOFrameBufferFormat>((high << 4) | low);
  return true;
}

bool CKIVOCard::GetLargerFrameBufferFormat(KIVOFrameBufferFormat& format) {
  KIVOFrameBufferFormat first = KIVO_FBF_UNKNOWN, second = KIVO_FBF_UNKNOWN;
  KIVOFrameGeometry geometry = KIVO_FG_UNKNOWN;
  if (!GetFrameBufferFormat(0, first) || !GetFrameBufferFormat(1, second) ||
      !GetFrameGeometry(geometry, 0))
    return false;
  const auto id = static_cast<uint32_t>(_boardID);
  format = DeviceFrameBufferSize(id, geometry, second) > DeviceFrameBufferSize(id, geometry, first)
               ? second
               : first;
  return true;
}

bool CKIVOCard::GetGeometryAndFrameBufferFormat(uint32_t channel, KIVOFrameGeometry* geometry,
                                                KIVOFrameBufferFormat* format) {
  return geometry && format && GetFrameGeometry(*geometry, 0) &&
         GetFrameBufferFormat(channel, *format);
}

bool CKIVOCard::FrameSizeChangesWithFormat(uint32_t /*channel*/, KIVOFrameGeometry geometry,
                                           KIVOFrameBufferFormat oldFormat,
                                           KIVOFrameBufferFormat newFormat) {
  return FrameSizeChanges(*this, static_cast<uint32_t>(_boardID), geometry, oldFormat, geometry,
                          newFormat);
}

bool CKIVOCard::FrameSizeChangesWithGeometry(uint32_t /*channel*/, KIVOFrameGeometry oldGeometry,
                                             KIVOFrameGeometry newGeometry,
                                             KIVOFrameBufferFormat format) {
  return FrameSizeChanges(*this, static_cast<uint32_t>(_boardID), oldGeometry, format, newGeometry,
                          format);
}

// ---- Frame-buffer size ----------------------------------------------------------------------

bool CKIVOCard::IsFrameBufferSizeOverridden() {
  if (!DeviceSupportsFrameBufferSizeControl(static_cast<uint32_t>(_boardID))) return false;
  bool overridden = false;
  return ReadFlag(*this, RegCh1Control, kSizeOverrideField, overridden) && overridden;
}

bool CKIVOCard::OverrideFrameBufferSize(KIVOFrameBufferSize size) {
  if (!DeviceSupportsFrameBufferSizeControl(static_cast<uint32_t>(_boardID))) return false;
  // The legacy field holds only 2, 4, 8 and 16 MB; cutting a larger size down would hand out
  // slots smaller than the frames.
  if (size >= kNumLegacySizes) return false;
  uint32_t control = 0;
  if (!ReadRegister(RegCh1Control, &control)) return false;
  control = (control & ~(kLegacySizeField.mask | kSizeOverrideField.mask)) |
            (size << kLegacySizeField.shift) | kSizeOverrideField.mask;
  if (!WriteRegister(RegCh1Control, control)) return false;
  return GetOverriddenFrameBufferSize(&frameBufferSize, &numFrameBuffers);
}

bool CKIVOCard::GetOverriddenFrameBufferSize(uint32_t* bytes, uint32_t* count) {
  if (!bytes || !count || !IsFrameBufferSizeOverridden()) return false;
  uint32_t control = 0;
  if (!ReadRegister(RegCh1Control, &control)) return false;
  const LegacySlot& slot =
      kLegacySlots[(control & kLegacySizeField.mask) >> kLegacySizeField.shift];
  *bytes = slot.bytes;
  *count = DeviceCountFrameUnits(static_cast<uint32_t>(_boardID)) * slot.framesPerUnitTimes2 / 2;
  KIVOFrameGeometry geometry = KIVO_FG_UNKNOWN;
  GetFrameGeometry(geometry, 0);
  if (geometry == KIVO_FG_4x1920x1080 || geometry == KIVO_FG_4x2048x1080) {
    *bytes *= 4;
    *count /= 4;
  }
  return true;
}

bool CKIVOCard::SetFrameBufferSize(uint32_t /*channel*/, KIVOFrameBufferSize size) {
  bool extended = false;
  if (!InExtendedSizeMode(*this, extended)) return false;
  if (!extended)
    return size < kNumLegacySizes && WriteField(*this, RegCh1Control, kLegacySizeField, size);
  return size < kNumFrameBufferSizes &&
         WriteField(*this, kFrameBufferSizeRegs[0], kExtendedSizeField,
                    GetFrameBufferSizeExtendedCode(size));
}

bool CKIVOCard::GetFrameBufferSize(uint32_t channel, KIVOFrameBufferSize* size) {
  return size && GetFrameBufferSize(channel, *size);
}
bool CKIVOCard::GetFrameBufferSize(uint32_t channel, KIVOFrameBufferSize& size) {
  const auto sizeRegister = ChannelRegister(kFrameBufferSizeRegs, channel);
  bool extended = false;
  if (!sizeRegister || !InExtendedSizeMode(*this, extended)) return false;
  if (extended) {
    uint32_t code = 0;
    if (!ReadField(*this, *sizeRegister, kExtendedSizeField, code)) return false;
    if (code != 0) {
      for (uint32_t s = 0; s < kNumFrameBufferSizes; ++s) {
        if (GetFrameBufferSizeExtendedCode(static_cast<KIVOFrameBufferSize>(s)) == code) {
          size = static_cast<KIVOFrameBufferSize>(s);
          return true;
        }
      }
      return false;  // a code above 16
    }
  }
  uint32_t legacy = 0;
  if (!ReadField(*this, RegCh1Control, kLegacySizeField, legacy)) return false;
  size = static_cast<KIVOFrameBufferSize>(legacy);
  return true;
}
