/*
 * Computes the power-on state of a simulated card and writes its registers. BootRegisters picks a
 * default video format from the device ID, encodes it once as a global control and a channel
 * control word, stores the same words for each channel that PoweredChannels counts, and hands the
 * design number to BootSimDesign. InstalledBitfile builds the matching bitfile in memory and
 * touches no card.
 */
#include "kivo/sim/sim_boot.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "kivo/hardware/bitfile_format.h"
#include "kivo/hardware/design_names.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/register_tables.h"
#include "kivo/sim/sim_design.h"
#include "kivo/video/video_format_table.h"

namespace kivo::sim {
namespace {

// Fields of a channel's global control and channel control registers that power-up sets.
struct Field {
  uint32_t mask, shift;
};
constexpr Field kRateLow{0x7, 0}, kGeometry{0x78, 3}, kStandard{0x380, 7}, kSmpte372{0x8000, 15},
    kRateHigh{0x400000, 22};
constexpr Field kFormatLow{0x1E, 1}, kFormatHigh{0x40, 6};  // the frame-buffer format
constexpr uint32_t kProgressiveRegister = 10260;
constexpr uint32_t kNeutralOutputTiming = 0x08001000;
constexpr KIVOFrameBufferFormat kPowerOnFrameBufferFormat = KIVO_FBF_8BIT_YCBCR;

// Shifts first and masks after, so bits of a value too wide for its field are dropped instead of
// spilling into a neighbouring field: 9 in kRateLow gives 1.
uint32_t Put(Field field, uint32_t value) { return (value << field.shift) & field.mask; }

KIVOVideoFormat DefaultFormat(uint32_t deviceId) {
  return DeviceSupportsVideoFormat(deviceId, KIVO_FORMAT_1080i_5994) ? KIVO_FORMAT_1080i_5994
                                                                     : KIVO_FORMAT_525_5994;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

}  // namespace

uint32_t PoweredChannels(uint32_t deviceId) {
  const uint32_t connectors =
      std::max(DeviceCountVideoOutputs(deviceId), DeviceCountVideoInputs(deviceId));
  return std::clamp<uint32_t>(connectors, 1, 8);
}

PowerOn PowerOnOfNewCards() {
  const char* blank = std::getenv("KIVO_SIM_BLANK");
  // Only the exact text "0" counts as off: "00" or "false" makes a blank card.
  return blank && *blank && std::strcmp(blank, "0") != 0 ? PowerOn::kBlank : PowerOn::kBooted;
}

std::vector<uint8_t> InstalledBitfile(uint32_t deviceId) {
  std::vector<uint8_t> b(std::begin(kBitfilePrefix), std::end(kBitfilePrefix));
  const std::string texts[4] = {DeviceDesignName(deviceId) + ";UserID=0XFFFFFFFF", kInstalledPart,
                                kInstalledDate, kInstalledTime};
  for (int key = 0; key < 4; ++key) {
    b.push_back(uint8_t('a' + key));
    // The length counts the zero byte pushed after the text: the 8 characters of 12:00:00 give 9,
    // stored as 00 09.
    PutBigEndian(b, uint32_t(texts[key].size() + 1), 2);
    b.insert(b.end(), texts[key].begin(), texts[key].end());
    b.push_back(0);
  }
  // Configuration data: the padding and sync group the part's family starts with, then a
  // pattern standing in for the design.
  constexpr uint32_t kDataBytes = 4096;
  b.push_back('e');
  PutBigEndian(b, kDataBytes, 4);
  const size_t data = b.size();
  b.insert(b.end(), SyncGroupOffsetInData(kInstalledPart), 0xFF);
  b.insert(b.end(), std::begin(kBitfileSyncGroup), std::end(kBitfileSyncGroup));
  // Setting the low bit keeps the seed non-zero, since a zero would stay zero through the shifts
  // and xors. The padding and sync group count towards the 4096 bytes.
  for (uint32_t x = deviceId | 1; b.size() < data + kDataBytes;) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    b.push_back(uint8_t(x));
  }
  return b;
}

void BootRegisters(const SimCardView& card) {
  const uint32_t id = LoadWord(card.header->deviceId);
  const KIVOVideoFormat format = DefaultFormat(id);
  const uint32_t rate = GetRegisterFrameRateForFormat(format);
  // The rate code is split: its low three bits go to bits 0 to 2 and its fourth to bit 22, so code
  // 9 becomes 0x400001.
  const uint32_t global =
      Put(kStandard, GetStandardForFormat(format)) | Put(kGeometry, GetFrameGeometryForFormat(format)) |
      Put(kRateLow, rate & 7) | Put(kRateHigh, (rate >> 3) & 1) |
      Put(kSmpte372, IsVideoFormatSMPTE372(format) ? 1 : 0);
  const uint32_t control =
      Put(kFormatLow, kPowerOnFrameBufferFormat & 0xF) | Put(kFormatHigh, kPowerOnFrameBufferFormat >> 4);
  for (uint32_t channel = 0; channel < PoweredChannels(id); ++channel) {
    StoreWord(card.regs->main[kGlobalControlRegs[channel]], global);
    StoreWord(card.regs->main[kChannelControlRegs[channel]], control);
    StoreWord(card.regs->main[kOutputTimingControlRegs[channel]], kNeutralOutputTiming);
  }
  StoreWord(*card.Register(kProgressiveRegister), IsVideoFormatProgressivePicture(format) ? 1 : 0);
  // BootSimDesign only records the design; LoadSimDesign clears registers and could undo what was
  // programmed above.
  BootSimDesign(card, DeviceBitfileTypeCode(id));
}

}  // namespace kivo::sim
