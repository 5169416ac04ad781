// Output timing: the horizontal (low half) and vertical (high half) timing values of the
// timing register, 4096 and 2048 being neutral, and the offsets from them.

#include <algorithm>

#include "kivo/card/card.h"
#include "kivo/card/card_fields.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/register_map.h"
#include "kivo/hardware/register_tables.h"

namespace {

struct TimingAxis {
  uint32_t shift;  // 0 for the low half, 16 for the high half
  int32_t neutral, minimum, maximum;
};
constexpr TimingAxis kHorizontal{0, 4096, 2048, 6144};
constexpr TimingAxis kVertical{16, 2048, 1024, 3072};

// Polls of the line counter while a one-step horizontal move settles, 1 ms apart. The counter
// moves every line, so a few polls are plenty; the bound keeps a stopped counter from hanging.
constexpr int kLineCountPolls = 20;

uint32_t AxisValue(uint32_t word, const TimingAxis& axis) { return (word >> axis.shift) & 0xFFFF; }
uint32_t WithAxisValue(uint32_t word, const TimingAxis& axis, uint32_t value) {
  return (word & ~(0xFFFFu << axis.shift)) | ((value & 0xFFFF) << axis.shift);
}

// Widget-based devices count the offset upwards from neutral, the others downwards.
int32_t OffsetSign(int32_t deviceID) {
  return DeviceIsWidgetBased(static_cast<uint32_t>(deviceID)) ? 1 : -1;
}

// The offset channel index 0's timing word holds on `axis`; `offset` is untouched when the word
// cannot be read.
bool ReadTimingOffset(CKIVOCard& card, const TimingAxis& axis, int32_t deviceID, int32_t& offset) {
  uint32_t word = 0;
  if (!card.ReadOutputTimingControl(&word, 0)) return false;
  offset = OffsetSign(deviceID) * (static_cast<int32_t>(AxisValue(word, axis)) - axis.neutral);
  return true;
}

uint32_t TargetValue(const TimingAxis& axis, int32_t deviceID, int32_t offset) {
  const int64_t target = int64_t{axis.neutral} + int64_t{OffsetSign(deviceID)} * offset;
  return static_cast<uint32_t>(std::clamp<int64_t>(target, axis.minimum, axis.maximum));
}

}  // namespace

bool CKIVOCard::GetTimingOffsetLimits(int32_t* hDefault, int32_t* hMin, int32_t* hMax,
                                      int32_t* vDefault, int32_t* vMin, int32_t* vMax) {
  return hDefault && hMin && hMax && vDefault && vMin && vMax &&
         GetTimingOffsetLimits(*hDefault, *hMin, *hMax, *vDefault, *vMin, *vMax);
}
bool CKIVOCard::GetTimingOffsetLimits(int32_t& hDefault, int32_t& hMin, int32_t& hMax,
                                      int32_t& vDefault, int32_t& vMin, int32_t& vMax) {
  KIVOVideoFormat format = KIVO_FORMAT_UNKNOWN;
  if (!GetVideoFormat(format, 0)) return false;
  hDefault = kHorizontal.neutral;
  hMin = kHorizontal.minimum;
  hMax = kHorizontal.maximum;
  vDefault = kVertical.neutral;
  vMin = kVertical.minimum;
  vMax = kVertical.maximum;
  return true;
}

bool CKIVOCard::GetHorizontalTimingOffset(int32_t& offset) {
  return ReadTimingOffset(*this, kHorizontal, _boardID, offset);
}
bool CKIVOCard::GetVerticalTimingOffset(int32_t& offset) {
  return ReadTimingOffset(*this, kVertical, _boardID, offset);
}

bool CKIVOCard::SetHorizontalTimingOffset(int32_t offset) {
  int32_t limits[6];
  if (!GetTimingOffsetLimits(limits[0], limits[1], limits[2], limits[3], limits[4], limits[5]))
    return false;
  const uint32_t target = TargetValue(kHorizontal, _boardID, offset);
  uint32_t word = 0;
  // Without the current word the vertical half would be overwritten with garbage.
  if (!ReadOutputTimingControl(&word, 0)) return false;
  const uint32_t current = AxisValue(word, kHorizontal);
  if (current == target) return true;
  if (target == current + 1 || target + 1 == current) {
    // A one-step move is made as an overshoot by two, a line later the target.
    const uint32_t overshoot = target == current + 1 ? target + 2 : target - 2;
    WriteOutputTimingControl(WithAxisValue(word, kHorizontal, overshoot), 0);
    uint32_t firstLine = 0, line = 0;
    if (ReadLineCount(firstLine)) {
      for (int poll = 0; poll < kLineCountPolls; ++poll) {
        if (!ReadLineCount(line) || line != firstLine) break;
        SleepMilliseconds(1);
      }
    }
  }
  WriteOutputTimingControl(WithAxisValue(word, kHorizontal, target), 0);
  return true;
}

bool CKIVOCard::SetVerticalTimingOffset(int32_t offset) {
  int32_t limits[6];
  if (!GetTimingOffsetLimits(limits[0], limits[1], limits[2], limits[3], limits[4], limits[5]))
    return false;
  uint32_t word = 0;
  if (!ReadOutputTimingControl(&word, 0)) return false;
  WriteOutputTimingControl(WithAxisValue(word, kVertical, TargetValue(kVertical, _boardID, offset)),
                           0);
  return true;
}

bool CKIVOCard::WriteOutputTimingControl(uint32_t value, uint32_t channel) {
  if (IsMultiFormatActive())
    return WriteChannelField(*this, kOutputTimingControlRegs, channel, kWholeRegister, value);
  const auto id = static_cast<uint32_t>(_boardID);
  if (DeviceSupportsPerChannelFormats(id)) {
    const uint32_t outputs = DeviceCountVideoOutputs(id);
    if (outputs == 2 || outputs == 4 || outputs == 8)
      for (uint32_t c = outputs - 1; c >= 1; --c) WriteRegister(kOutputTimingControlRegs[c], value);
  }
  return WriteRegister(RegOutputTimingControl, value);
}

bool CKIVOCard::ReadOutputTimingControl(uint32_t* value, uint32_t channel) {
  if (!value) return false;
  const auto index = FormatChannel(*this, channel);
  return index && ReadChannelField(*this, kOutputTimingControlRegs, *index, kWholeRegister, *value);
}
