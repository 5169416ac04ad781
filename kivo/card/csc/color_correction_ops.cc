// Colour-correction fields of the older register layout (registers 68 and 69) and the
// processing amplifier of frame store 1 (registers 84-86): stored and read back as they are.

#include "kivo/card/card_fields.h"

namespace {

// In these constants the shift is the position of the mask's lowest set bit, so 0x60000 with 17 is
// a two-bit field of 0-3.
constexpr RegisterField kBits17And18{0x60000, 17};
constexpr RegisterField kBits0To9{0x3FF, 0};
constexpr RegisterField kBit29{0x20000000, 29};
// Two 12-bit values share a register, in bits 0-11 and 16-27; bits 12-15 and 28-31 belong to
// neither.
constexpr RegisterField kLow12{0xFFF, 0};
constexpr RegisterField kHigh12{0xFFF0000, 16};

uint32_t ColorCorrectionRegister(bool selector) { return selector ? 69 : 68; }

// Keeps register and field together, so that a setter and its getter, given the same constant,
// cannot address different bits.
struct ProcAmpField {
  uint32_t reg;
  RegisterField field;
};
// The low half of a register comes before its high half: kC1CR is bits 0-11 of register 85 and
// kC2CB bits 16-27 of the same register.
constexpr ProcAmpField kC1Y{84, kLow12}, kC1CB{84, kHigh12}, kC1CR{85, kLow12}, kC2CB{85, kHigh12},
    kC2CR{86, kLow12}, kOffsetY{86, kHigh12};

bool SetProcAmp(CKIVOCard& card, ProcAmpField f, uint32_t value) {
  return WriteCheckedField(card, f.reg, f.field, value);
}
bool GetProcAmp(CKIVOCard& card, ProcAmpField f, uint32_t& value) {
  return ReadField(card, f.reg, f.field, value);
}

}  // namespace

bool CKIVOCard::SetColorCorrectionBits17And18(bool selector, uint32_t value) {
  return WriteCheckedField(*this, ColorCorrectionRegister(selector), kBits17And18, value);
}
bool CKIVOCard::GetColorCorrectionBits17And18(bool selector, uint32_t& value) {
  return ReadField(*this, ColorCorrectionRegister(selector), kBits17And18, value);
}
bool CKIVOCard::SetColorCorrectionBits0To9(bool selector, uint32_t value) {
  return WriteCheckedField(*this, ColorCorrectionRegister(selector), kBits0To9, value);
}
bool CKIVOCard::GetColorCorrectionBits0To9(bool selector, uint32_t& value) {
  return ReadField(*this, ColorCorrectionRegister(selector), kBits0To9, value);
}
// Takes no selector, as the field is bit 29 of register 68 alone. In LUT layout 1
// SetLUTHostAccessBank writes the same bit, 1 for banks 4-7 and 0 for the others, so a write here
// also changes how the host bank is addressed.
bool CKIVOCard::SetColorCorrectionBit29(uint32_t value) {
  return WriteCheckedField(*this, 68, kBit29, value);
}
bool CKIVOCard::GetColorCorrectionBit29(uint32_t& value) {
  return ReadField(*this, 68, kBit29, value);
}

// Values are raw 12-bit field contents with no scaling: 0x123 for C1CB stands in register 84 as
// 0x1230000.
bool CKIVOCard::SetFS1ProcAmpC1Y(uint32_t value) { return SetProcAmp(*this, kC1Y, value); }
bool CKIVOCard::SetFS1ProcAmpC1CB(uint32_t value) { return SetProcAmp(*this, kC1CB, value); }
bool CKIVOCard::SetFS1ProcAmpC1CR(uint32_t value) { return SetProcAmp(*this, kC1CR, value); }
bool CKIVOCard::SetFS1ProcAmpC2CB(uint32_t value) { return SetProcAmp(*this, kC2CB, value); }
bool CKIVOCard::SetFS1ProcAmpC2CR(uint32_t value) { return SetProcAmp(*this, kC2CR, value); }
bool CKIVOCard::SetFS1ProcAmpOffsetY(uint32_t value) { return SetProcAmp(*this, kOffsetY, value); }
bool CKIVOCard::GetFS1ProcAmpC1Y(uint32_t& value) { return GetProcAmp(*this, kC1Y, value); }
bool CKIVOCard::GetFS1ProcAmpC1CB(uint32_t& value) { return GetProcAmp(*this, kC1CB, value); }
bool CKIVOCard::GetFS1ProcAmpC1CR(uint32_t& value) { return GetProcAmp(*this, kC1CR, value); }
bool CKIVOCard::GetFS1ProcAmpC2CB(uint32_t& value) { return GetProcAmp(*this, kC2CB, value); }
bool CKIVOCard::GetFS1ProcAmpC2CR(uint32_t& value) { return GetProcAmp(*this, kC2CR, value); }
bool CKIVOCard::GetFS1ProcAmpOffsetY(uint32_t& value) { return GetProcAmp(*this, kOffsetY, value); }
