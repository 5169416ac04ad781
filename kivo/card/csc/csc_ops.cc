// The colour-space converters: coefficients (standard and extended layouts), the extended
// block's mode and the automatic set-up (the single-bit fields are rows of csc_fields.inc).
// Each CSC has five consecutive coefficient registers from its 1/2 register, each holding two
// coefficients.

#include "kivo/card/card_fields.h"
#include "kivo/card/csc/csc_widgets.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/register_tables.h"

namespace {

// How a pair of coefficients sits in one register.
struct CoefficientLayout {
  RegisterField first;
  RegisterField second;
  uint32_t limit;                  // largest coefficient value
  uint32_t (*pack)(uint32_t v);    // first coefficient -> its field value
  uint32_t (*unpack)(uint32_t r);  // its field value -> first coefficient
};

uint32_t Same(uint32_t v) { return v; }
// The extended layout keeps the upper eleven bits of the first coefficient where the standard
// layout keeps it (bits 0-10) and its two low bits in bits 11-12.
uint32_t PackExtended(uint32_t v) { return ((v & 3) << 11) | (v >> 2); }
uint32_t UnpackExtended(uint32_t r) { return ((r & 0x7FF) << 2) | ((r >> 11) & 3); }

constexpr CoefficientLayout kStandardLayout{{0x7FF, 0}, {0x7FF0000, 16}, 0x7FF, Same, Same};
constexpr CoefficientLayout kExtendedLayout{
    {0x1FFF, 0}, {0x7FFC000, 14}, 0x1FFF, PackExtended, UnpackExtended};

constexpr uint32_t kCoefficientRegisters = 5;

// The mode field of a CSC's extended block register.
constexpr RegisterField kModeField{0x30000000, 0};

bool SetCoefficients(CKIVOCard& card, const CoefficientLayout& layout,
                     const uint32_t (&c)[kCSCCoefficientCount], uint32_t csc) {
  const auto first = ChannelRegister(kCSCoefficients1_2Regs, csc);
  if (!first) return false;
  for (uint32_t v : c)
    if (v > layout.limit) return false;
  for (uint32_t r = 0; r < kCoefficientRegisters; ++r) {
    if (!WriteField(card, *first + r, layout.first, layout.pack(c[2 * r])) ||
        !WriteField(card, *first + r, layout.second, c[2 * r + 1]))
      return false;
  }
  return true;
}

bool GetCoefficients(CKIVOCard& card, const CoefficientLayout& layout,
                     uint32_t (&c)[kCSCCoefficientCount], uint32_t csc) {
  const auto first = ChannelRegister(kCSCoefficients1_2Regs, csc);
  if (!first) return false;
  for (uint32_t r = 0; r < kCoefficientRegisters; ++r) {
    uint32_t low = 0, high = 0;
    if (!ReadField(card, *first + r, layout.first, low) ||
        !ReadField(card, *first + r, layout.second, high))
      return false;
    c[2 * r] = layout.unpack(low);
    c[2 * r + 1] = high;
  }
  return true;
}

}  // namespace

bool CKIVOCard::SetCSCCoefficients(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, uint32_t c5,
                                   uint32_t c6, uint32_t c7, uint32_t c8, uint32_t c9, uint32_t c10,
                                   uint32_t csc) {
  return SetCoefficients(*this, kStandardLayout, {c1, c2, c3, c4, c5, c6, c7, c8, c9, c10}, csc);
}
bool CKIVOCard::GetCSCCoefficients(uint32_t (*coefficients)[10], uint32_t csc) {
  return coefficients && GetCSCCoefficients(*coefficients, csc);
}
bool CKIVOCard::GetCSCCoefficients(uint32_t (&coefficients)[10], uint32_t csc) {
  return GetCoefficients(*this, kStandardLayout, coefficients, csc);
}
bool CKIVOCard::SetCSCCoefficientsExtended(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                           uint32_t c5, uint32_t c6, uint32_t c7, uint32_t c8,
                                           uint32_t c9, uint32_t c10, uint32_t csc) {
  return SetCoefficients(*this, kExtendedLayout, {c1, c2, c3, c4, c5, c6, c7, c8, c9, c10}, csc);
}
bool CKIVOCard::GetCSCCoefficientsExtended(uint32_t (*coefficients)[10], uint32_t csc) {
  return coefficients && GetCSCCoefficientsExtended(*coefficients, csc);
}
bool CKIVOCard::GetCSCCoefficientsExtended(uint32_t (&coefficients)[10], uint32_t csc) {
  return GetCoefficients(*this, kExtendedLayout, coefficients, csc);
}

bool CKIVOCard::SetCSCMode(KIVOCSCMode mode, uint32_t csc) {
  const uint32_t id = GetDeviceID();
  if (DeviceCountCSCs(id) == 0 || csc >= kCSCCount) return false;
  if (!DeviceHasExtendedCSCRegisters(id)) return mode == kCSCModeField0;
  // Mode 3 governs a group of four and is set on the group's first CSC.
  if (mode == kCSCModeGroup && csc % 4 != 0) return false;
  if (mode < kCSCModeField0 || mode > kCSCModeGroup) return false;
  constexpr uint32_t kModeBits[] = {0, 0, 0x20000000, 0x30000000};
  return WriteChannelField(*this, kCSCBlockRegs, csc, kModeField, kModeBits[mode]);
}

KIVOCSCMode CKIVOCard::GetCSCMode(uint32_t csc) {
  const uint32_t id = GetDeviceID();
  if (DeviceCountCSCs(id) == 0) return kCSCModeNone;
  if (!DeviceHasExtendedCSCRegisters(id)) return kCSCModeField0;
  if (csc >= kCSCCount) return kCSCModeNone;
  uint32_t group = 0, own = 0;
  if (!ReadChannelField(*this, kCSCBlockRegs, csc / 4 * 4, kModeField, group)) return kCSCModeNone;
  if (group == 0x30000000) return kCSCModeGroup;
  if (!ReadChannelField(*this, kCSCBlockRegs, csc, kModeField, own)) return kCSCModeNone;
  return (own & 0x20000000) ? kCSCModeBit29 : kCSCModeField0;
}

bool CKIVOCard::UpdateCSCSetup(KIVOVideoFormat format, bool force) {
  const uint32_t id = GetDeviceID();
  uint32_t modeWord = 0;
  if (GetVirtualRegister10270(modeWord) && modeWord == 1) force = true;
  if (!force || !DeviceHasConfigurableCSCs(id)) return true;
  uint32_t mode = 1;
  if (!ReadRegister(10042, &mode)) mode = 1;
  if (format == KIVO_FORMAT_UNKNOWN) GetVideoFormat(format, 0);
  const bool sd = mode == 0 ? IsSDVideoFormatCode(format) : mode != 2;
  uint32_t videoRange = 0;
  if (!ReadRegister(10045, &videoRange)) videoRange = 0;
  bool ok = true;
  for (uint32_t csc = 0; csc < kCSCCount; ++csc)
    if (DeviceHasCSC(id, csc)) ok = SetCSCSDMatrixSelect(sd, csc) && ok;
  for (uint32_t csc = 0; csc < kCSCCount; ++csc)
    if (DeviceHasCSC(id, csc)) ok = SetCSCCoefficients34Bit31(videoRange != 0, csc) && ok;
  return ok;
}
