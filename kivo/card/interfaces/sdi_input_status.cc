// SDI input status bits: the 3G status group of each input, its control bit, and the TRS error
// bits. An input index above 7 is refused without an access. The fixed-input forms of the 3G
// bits are rows of sdi_format_fields.inc.

#include <optional>

#include "kivo/card/card_fields.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/input_status_layout.h"
#include "kivo/hardware/register_map.h"

namespace {

constexpr uint32_t kNumSDIInputs = 8;
constexpr uint32_t kTRSHighShift = 16;

// Bit `bit` of input `input`'s 3G status group; nothing above input 7.
std::optional<CardField> GroupBit(uint32_t input, uint32_t bit) {
  const auto group = SDIInput3GStatusGroup(input);
  if (!group) return std::nullopt;
  return CardField{group->registerNumber, BitField(group->shift + bit)};
}

bool ReadGroupBit(CKIVOCard& card, uint32_t input, uint32_t bit, bool& flag) {
  const auto field = GroupBit(input, bit);
  return field && ReadFlag(card, *field, flag);
}

bool HasExtendedControls(CKIVOCard& card) {
  return DeviceSupportsExtendedControls(static_cast<uint32_t>(card.GetDeviceID()));
}

// Bit `bit` of the TRS error register; false when unreadable.
bool TRSBit(CKIVOCard& card, uint32_t bit) {
  bool flag = false;
  return ReadFlag(card, kRegTRSErrorStatus, BitField(bit), flag) && flag;
}

}  // namespace

bool CKIVOCard::GetSDIInput3GStatusFirstBit(uint32_t input, bool* flag) {
  return flag && GetSDIInput3GStatusFirstBit(input, *flag);
}
bool CKIVOCard::GetSDIInput3GStatusFirstBit(uint32_t input, bool& flag) {
  return ReadGroupBit(*this, input, k3GLevelBBit, flag);
}
bool CKIVOCard::GetSDIInput3GStatusSecondBit(uint32_t input, bool* flag) {
  return flag && GetSDIInput3GStatusSecondBit(input, *flag);
}
bool CKIVOCard::GetSDIInput3GStatusSecondBit(uint32_t input, bool& flag) {
  return ReadGroupBit(*this, input, k3GSecondBit, flag);
}

bool CKIVOCard::SetSDIInputControlBit(uint32_t input, bool flag) {
  const auto field = GroupBit(input, k3GInputControlBit);
  return field && HasExtendedControls(*this) && WriteFlag(*this, *field, flag);
}
bool CKIVOCard::GetSDIInputControlBit(uint32_t input, bool* flag) {
  return flag && GetSDIInputControlBit(input, *flag);
}
bool CKIVOCard::GetSDIInputControlBit(uint32_t input, bool& flag) {
  const auto field = GroupBit(input, k3GInputControlBit);
  return field && HasExtendedControls(*this) && ReadFlag(*this, *field, flag);
}

bool CKIVOCard::GetTRSErrorStatusLow(uint32_t input) {
  return input < kNumSDIInputs && TRSBit(*this, input);
}
bool CKIVOCard::GetTRSErrorStatusHigh(uint32_t input) {
  return input < kNumSDIInputs && TRSBit(*this, kTRSHighShift + input);
}
