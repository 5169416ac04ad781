// The plain field operations of the connector registers: analog output and input control, SDI
// outputs 1 and 2, HDMI output, 3D and input control and status. Each is one masked access of
// the field its row names.

#include "kivo/card/field_accessors.h"
#include "kivo/hardware/register_map.h"

// A field written and read as a number, a read-only field, a one-bit flag.
#define KIVO_FIELD(Name, reg, mask, shift) \
  KIVO_FIELD_OPS(Name, uint32_t, FieldOf(reg, mask, shift), WriteField)
#define KIVO_READ_FIELD(Name, reg, mask, shift) \
  KIVO_FIELD_GETTERS(Name, uint32_t, FieldOf(reg, mask, shift))
#define KIVO_FLAG(Name, reg, bit) KIVO_FLAG_OPS(Name, FieldOf(reg, 1u << bit, bit))

// clang-format off
KIVO_FIELD(AnalogOutControlBits0To4,       kRegAnalogOutControl,   0x1F,        0)
KIVO_FIELD(AnalogOutControlBits24To31,     kRegAnalogOutControl,   0xFF000000, 24)
KIVO_FIELD(SDIOut1ControlBits24To31,       kRegSDIOut1Control,     0xFF000000, 24)
KIVO_FIELD(SDIOut2ControlBits24To31,       kRegSDIOut2Control,     0xFF000000, 24)
KIVO_FIELD(AnalogOutControlBits16To20,     kRegAnalogOutControl,   0x1F0000,   16)
KIVO_FIELD(SDIOut1ControlBits4And5,        kRegSDIOut1Control,     0x30,        4)
KIVO_FIELD(SDIOut2ControlBits4And5,        kRegSDIOut2Control,     0x30,        4)
KIVO_FIELD(AnalogOutControlBits8And9,      kRegAnalogOutControl,   0x300,       8)
KIVO_FIELD(AnalogInputControlBits0To4,     kRegAnalogInputControl, 0x1F,        0)
KIVO_FLAG(HDMIOut3DControlBit3,            kRegHDMIOut3DControl,                3)
KIVO_FIELD(HDMIOut3DControlBits4To7,       kRegHDMIOut3DControl,   0xF0,        4)
KIVO_READ_FIELD(ReadHDMIInputStatus,       kRegHDMIInputStatus,    0xFFFFFFFF,  0)
KIVO_READ_FIELD(GetHDMIInputStatusBit2,    kRegHDMIInputStatus,    0x4,         2)
KIVO_FIELD(HDMIInputControlBit28,          kRegHDMIInputControl,   0x10000000, 28)
KIVO_FIELD(HDMIOutControlBits0To2,         kRegHDMIOutControl,     0x7,         0)
KIVO_FIELD(HDMIOutControlBits0To3,         kRegHDMIOutControl,     0xF,         0)
KIVO_FIELD(HDMIOutControlBits18And19,      kRegHDMIOutControl,     0xC0000,    18)
KIVO_FIELD(HDMIOutControlBits9To12,        kRegHDMIOutControl,     0x1E00,      9)
KIVO_FIELD(HDMIOutControlBit28,            kRegHDMIOutControl,     0x10000000, 28)
KIVO_FIELD(HDMIOutControlBit29,            kRegHDMIOutControl,     0x20000000, 29)
KIVO_FIELD(HDMIInputControlBits4And5,      kRegHDMIInputControl,   0x30,        4)
KIVO_FIELD(HDMIOutControlBits4And5,        kRegHDMIOutControl,     0x30,        4)
KIVO_FIELD(HDMIOutControlBit8,             kRegHDMIOutControl,     0x100,       8)
KIVO_FIELD(HDMIOutControlBit14,            kRegHDMIOutControl,     0x4000,     14)
KIVO_FIELD(HDMIOutControlBit30,            kRegHDMIOutControl,     0x40000000, 30)
KIVO_READ_FIELD(GetHDMIInputStatusBit11,   kRegHDMIInputStatus,    0x800,      11)
KIVO_READ_FIELD(GetHDMIInputStatusBit10,   kRegHDMIInputStatus,    0x400,      10)
KIVO_FIELD(AnalogOutControlBits8To12,      kRegAnalogOutControl,   0x1F00,      8)
KIVO_FIELD(AnalogOutControlBits13To15,     kRegAnalogOutControl,   0xE000,     13)
KIVO_FIELD(AnalogOutControlBits21To24,     kRegAnalogOutControl,   0x1E00000,  21)
// clang-format on

#undef KIVO_FLAG
#undef KIVO_READ_FIELD
#undef KIVO_FIELD

bool CKIVOCard::SetHDMIOutControlBit7(bool flag) {
  return WriteFlag(*this, FieldOf(kRegHDMIOutControl, 0x80, 7), flag);
}

// Bit 4 of the HDMI input control reads inverted: `cleared` is true when the bit is 0.
bool CKIVOCard::SetHDMIInputControlBit4Cleared(bool cleared) {
  return WriteFlag(*this, FieldOf(kRegHDMIInputControl, 0x10, 4), !cleared);
}
bool CKIVOCard::GetHDMIInputControlBit4Cleared(bool* cleared) {
  return cleared && GetHDMIInputControlBit4Cleared(*cleared);
}
bool CKIVOCard::GetHDMIInputControlBit4Cleared(bool& cleared) {
  bool set = false;
  if (!ReadFlag(*this, FieldOf(kRegHDMIInputControl, 0x10, 4), set)) return false;
  cleared = !set;
  return true;
}
