// The I2C master: control bits (register 90; bits 2, 3, 6 and 7 report the master's state and
// are read only) and, for each of its two ports, an address register and a data register whose
// low byte is written and whose high byte is read.

#include "kivo/card/field_accessors.h"
#include "kivo/hardware/register_map.h"

namespace {

constexpr CardField Control(uint32_t bit) { return BitOf(kRegFS1I2CControl, bit); }
constexpr RegisterField kLowByte{0xFF, 0};
constexpr RegisterField kHighByte{0xFF00, 8};
constexpr CardField Low(uint32_t reg) { return {reg, kLowByte}; }
constexpr CardField High(uint32_t reg) { return {reg, kHighByte}; }

}  // namespace

#define KIVO_I2C_FIELD(Name, field) KIVO_FIELD_OPS(Name, uint32_t, field, WriteCheckedField)
#define KIVO_I2C_READ(Getter, field) KIVO_FIELD_GETTERS(Getter, uint32_t, field)
#define KIVO_I2C_WRITE(Setter, field) \
  bool CKIVOCard::Setter(uint32_t value) { return WriteCheckedField(*this, field, value); }

// clang-format off
KIVO_I2C_FIELD(FS1I2CControlBit0,      Control(0))
KIVO_I2C_FIELD(FS1I2CControlBit1,      Control(1))
KIVO_I2C_READ(GetFS1I2CControlBit2,    Control(2))
KIVO_I2C_READ(GetFS1I2CControlBit3,    Control(3))
KIVO_I2C_FIELD(FS1I2C1AddressLow,      Low(kRegFS1I2C1Address))
KIVO_I2C_FIELD(FS1I2C1AddressHigh,     High(kRegFS1I2C1Address))
KIVO_I2C_READ(GetFS1I2C1DataHigh,      High(kRegFS1I2C1Data))
KIVO_I2C_WRITE(SetFS1I2C1DataLow,      Low(kRegFS1I2C1Data))
KIVO_I2C_FIELD(FS1I2CControlBit4,      Control(4))
KIVO_I2C_FIELD(FS1I2CControlBit5,      Control(5))
KIVO_I2C_READ(GetFS1I2CControlBit6,    Control(6))
KIVO_I2C_READ(GetFS1I2CControlBit7,    Control(7))
KIVO_I2C_FIELD(FS1I2C2AddressLow,      Low(kRegFS1I2C2Address))
KIVO_I2C_FIELD(FS1I2C2AddressHigh,     High(kRegFS1I2C2Address))
KIVO_I2C_READ(GetFS1I2C2DataHigh,      High(kRegFS1I2C2Data))
KIVO_I2C_WRITE(SetFS1I2C2DataLow,      Low(kRegFS1I2C2Data))
// clang-format on

#undef KIVO_I2C_WRITE
#undef KIVO_I2C_READ
#undef KIVO_I2C_FIELD
