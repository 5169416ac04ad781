// The LTC inputs: the input switch and reference-port bits of register 95, the two inputs'
// timecode words, and the LTC status control fields of register 233 (numbers 1-8 stored minus
// 1, reachable only in per-channel-format mode).

#include <iterator>

#include "kivo/card/field_accessors.h"
#include "kivo/hardware/register_map.h"

namespace {

constexpr CardField kLTCInputBit = BitOf(kRegFS1ReferenceSelect, 4);
constexpr CardField kReferencePortBit = BitOf(kRegFS1ReferenceSelect, 5);
constexpr CardField kReferenceSelectBit8 = BitOf(kRegFS1ReferenceSelect, 8);
constexpr CardField kStatusBit17 = BitOf(RegStatus, 17);

// Devices whose LTC input needs the reference moved off source 0 before it is switched on.
constexpr int32_t kDevicesMovingReference[] = {0x10478300, 0x10478350};
constexpr KIVOReferenceSource kReferenceBeforeLTC = static_cast<KIVOReferenceSource>(3);

// The timecode registers of LTC inputs 0 and 1.
struct LTCRegisters {
  uint32_t low, high;
};
constexpr LTCRegisters kLTCInputs[] = {
    {kRegLTCAnalogBits0_31, kRegLTCAnalogBits32_63},
    {kRegLTC2InBits0_31, kRegLTC2InBits32_63},
};

// The three-bit status control fields of LTC inputs 0 and 1.
constexpr RegisterField kLowFields[] = {{0x7 << 1, 1}, {0x7 << 9, 9}};
constexpr RegisterField kHighFields[] = {{0x7 << 16, 16}, {0x7 << 20, 20}};

bool MovesReference(int32_t deviceID) {
  for (int32_t id : kDevicesMovingReference)
    if (id == deviceID) return true;
  return false;
}

// Writes the switch: `enable` into bit 4, then its negation into bit 5; true when both writes
// succeeded.
bool WriteLTCSwitch(CKIVOCard& card, bool enable) {
  if (enable && MovesReference(card.GetDeviceID())) {
    KIVOReferenceSource source{};
    if (card.GetReference(source) && source == 0) card.SetReference(kReferenceBeforeLTC);
  }
  const bool input = WriteFlag(card, kLTCInputBit, enable);
  return WriteFlag(card, kReferencePortBit, !enable) && input;
}

// The status control field of `ltc` in `fields`, when the index is valid and per-channel-format
// mode is on.
std::optional<RegisterField> StatusField(CKIVOCard& card, const RegisterField (&fields)[2],
                                         uint32_t ltc) {
  bool multiFormat = false;
  if (ltc >= std::size(fields) || !card.GetMultiFormatMode(multiFormat) || !multiFormat)
    return std::nullopt;
  return fields[ltc];
}

bool ReadStatusField(CKIVOCard& card, const RegisterField (&fields)[2], uint32_t ltc,
                     uint32_t& value) {
  const auto field = StatusField(card, fields, ltc);
  uint32_t stored = 0;
  if (!field || !ReadField(card, kRegLTCStatusControl, *field, stored)) return false;
  value = stored + kLTCStatusFieldMin;
  return true;
}

bool WriteStatusField(CKIVOCard& card, const RegisterField (&fields)[2], uint32_t ltc,
                      uint32_t value) {
  if (value < kLTCStatusFieldMin || value > kLTCStatusFieldMax) return false;
  const auto field = StatusField(card, fields, ltc);
  return field && WriteField(card, kRegLTCStatusControl, *field, value - kLTCStatusFieldMin);
}

}  // namespace

bool CKIVOCard::SetLTCInputEnable(bool enable) { return WriteLTCSwitch(*this, enable); }
bool CKIVOCard::SetLTCOnReferenceInput(bool on) { return WriteLTCSwitch(*this, on); }
bool CKIVOCard::GetLTCOnReferenceInput(bool* on) { return on && GetLTCOnReferenceInput(*on); }
bool CKIVOCard::GetLTCOnReferenceInput(bool& on) {
  bool portBit = false;
  if (!ReadFlag(*this, kReferencePortBit, portBit)) return false;
  on = !portBit;
  return true;
}

#include "kivo/card/timecode/ltc_fields.inc"

bool CKIVOCard::GetLTCInputData(uint32_t ltc, RP188Data* data) {
  return data && GetLTCInputData(ltc, *data);
}
bool CKIVOCard::GetLTCInputData(uint32_t ltc, RP188Data& data) {
  if (ltc >= std::size(kLTCInputs)) return false;
  data.DBB = 0;
  return ReadField(*this, kLTCInputs[ltc].low, kWholeRegister, data.Low) &&
         ReadField(*this, kLTCInputs[ltc].high, kWholeRegister, data.High);
}

bool CKIVOCard::GetLTCStatusControlLowField(uint32_t ltc, uint32_t* value) {
  return value && GetLTCStatusControlLowField(ltc, *value);
}
bool CKIVOCard::GetLTCStatusControlLowField(uint32_t ltc, uint32_t& value) {
  return ReadStatusField(*this, kLowFields, ltc, value);
}
bool CKIVOCard::SetLTCStatusControlLowField(uint32_t ltc, uint32_t value) {
  return WriteStatusField(*this, kLowFields, ltc, value);
}
bool CKIVOCard::GetLTCStatusControlHighField(uint32_t ltc, uint32_t* value) {
  return value && GetLTCStatusControlHighField(ltc, *value);
}
bool CKIVOCard::GetLTCStatusControlHighField(uint32_t ltc, uint32_t& value) {
  return ReadStatusField(*this, kHighFields, ltc, value);
}
bool CKIVOCard::SetLTCStatusControlHighField(uint32_t ltc, uint32_t value) {
  return WriteStatusField(*this, kHighFields, ltc, value);
}
