// SDI outputs: the standard each transmits, its control bits and the direction of the
// bidirectional connectors. An output index above 7 is refused without an access; a connector
// index above 7 uses connector 0's bit.

#include <iterator>

#include "kivo/card/card_fields.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/register_map.h"
#include "kivo/hardware/register_tables.h"

namespace {

constexpr RegisterField kStandardField{0x7, 0};
// The direction bit of connectors 0-7 in the direction control register; every connector
// number past the table shares connector 0's bit.
constexpr uint32_t kDirectionBits[] = {28, 29, 30, 31, 24, 25, 26, 27};
RegisterField DirectionBit(uint32_t connector) {
  return BitField(connector < std::size(kDirectionBits) ? kDirectionBits[connector]
                                                        : kDirectionBits[0]);
}

// True when the card's device has the extended SDI control bits.
bool HasExtendedControls(CKIVOCard& card) {
  return DeviceSupportsExtendedControls(static_cast<uint32_t>(card.GetDeviceID()));
}

}  // namespace

bool CKIVOCard::SetSDIOutputStandard(uint32_t output, KIVOStandard standard) {
  return WriteChannelField(*this, kSDIOutControlRegs, output, kStandardField, standard);
}
bool CKIVOCard::GetSDIOutputStandard(uint32_t output, KIVOStandard* standard) {
  return standard && GetSDIOutputStandard(output, *standard);
}
bool CKIVOCard::GetSDIOutputStandard(uint32_t output, KIVOStandard& standard) {
  uint32_t value = 0;
  if (!ReadChannelField(*this, kSDIOutControlRegs, output, kStandardField, value)) return false;
  standard = static_cast<KIVOStandard>(value);
  return true;
}

// The fixed-output forms of the standard.
#define KIVO_SDI_OUT_STANDARD(n)                                   \
  bool CKIVOCard::SetSDIOut##n##Standard(KIVOStandard standard) {  \
    return SetSDIOutputStandard(n - 1, standard);                  \
  }                                                                \
  bool CKIVOCard::GetSDIOut##n##Standard(KIVOStandard* standard) { \
    return GetSDIOutputStandard(n - 1, standard);                  \
  }                                                                \
  bool CKIVOCard::GetSDIOut##n##Standard(KIVOStandard& standard) { \
    return GetSDIOutputStandard(n - 1, standard);                  \
  }
KIVO_SDI_OUT_STANDARD(1)
KIVO_SDI_OUT_STANDARD(2)
KIVO_SDI_OUT_STANDARD(3)
KIVO_SDI_OUT_STANDARD(4)
KIVO_SDI_OUT_STANDARD(5)
KIVO_SDI_OUT_STANDARD(6)
KIVO_SDI_OUT_STANDARD(7)
KIVO_SDI_OUT_STANDARD(8)
#undef KIVO_SDI_OUT_STANDARD

bool CKIVOCard::SetSDIDirection(uint32_t connector, bool flag) {
  return WriteFlag(*this, kRegSDIDirectionControl, DirectionBit(connector), flag);
}
bool CKIVOCard::GetSDIDirection(uint32_t connector, bool* flag) {
  return flag && GetSDIDirection(connector, *flag);
}
bool CKIVOCard::GetSDIDirection(uint32_t connector, bool& flag) {
  return ReadFlag(*this, kRegSDIDirectionControl, DirectionBit(connector), flag);
}

// A flag of an output's control register; `extended` ones exist only on devices with the
// extended controls.
#define KIVO_SDI_OUT_FLAG(Name, bit, extended)                                       \
  bool CKIVOCard::Set##Name(uint32_t output, bool flag) {                            \
    if (extended && !HasExtendedControls(*this)) return false;                       \
    return WriteChannelFlag(*this, kSDIOutControlRegs, output, BitField(bit), flag); \
  }                                                                                  \
  bool CKIVOCard::Get##Name(uint32_t output, bool* flag) {                           \
    return flag && Get##Name(output, *flag);                                         \
  }                                                                                  \
  bool CKIVOCard::Get##Name(uint32_t output, bool& flag) {                           \
    if (extended && !HasExtendedControls(*this)) return false;                       \
    return ReadChannelFlag(*this, kSDIOutControlRegs, output, BitField(bit), flag);  \
  }
KIVO_SDI_OUT_FLAG(SDIOutputControlBit3, 3, false)
KIVO_SDI_OUT_FLAG(SDIOutputControlBit24, 24, false)
KIVO_SDI_OUT_FLAG(SDIOutputControlBit25, 25, false)
KIVO_SDI_OUT_FLAG(SDIOutputControlBit23, 23, true)
KIVO_SDI_OUT_FLAG(SDIOutputControlBit22, 22, true)
#undef KIVO_SDI_OUT_FLAG
