// The AFD fields of the VANC grabber (register 167) and of the SDI 1 and 2 inserters (171,
// 172). Each is one masked access of the field its row names.

#include "card/card_accessors.h"
#include "hardware/register_map.h"

namespace {

// A field is its mask in register position, then the shift that brings it down to bit 0.
constexpr RegisterField kBits0To3{0xF, 0};
// Read as a number for the grabber but as a flag for the inserters.
constexpr RegisterField kBit4{0x10, 4};
constexpr RegisterField kBit7{0x80, 7};
// Two bits, so values run from 0 to 3: a register word of 0x2000 gives (0x2000 & 0x3000) >> 12 =
// 2.
constexpr RegisterField kBits12And13{0x3000, 12};
// Eleven bits: 0x7FF0000 >> 16 = 0x7FF, so the largest value that fits is 2047.
constexpr RegisterField kBits16To26{0x7FF0000, 16};

}  // namespace

// clang-format off
KIVO_CARD_FIELD(AFDGrabberBit24,           bool,     kRegAFDVANCGrabber,      BitField(24), WriteFlag,         ReadFlag)
KIVO_CARD_FIELD(AFDGrabberBit28,           bool,     kRegAFDVANCGrabber,      BitField(28), WriteFlag,         ReadFlag)
KIVO_CARD_FIELD(AFDGrabberBit25,           bool,     kRegAFDVANCGrabber,      BitField(25), WriteFlag,         ReadFlag)
KIVO_CARD_FIELD(AFDGrabberBit29,           bool,     kRegAFDVANCGrabber,      BitField(29), WriteFlag,         ReadFlag)
KIVO_CARD_FIELD_GETTERS(GetAFDGrabberBits0To3, uint32_t, kRegAFDVANCGrabber,  kBits0To3,                       ReadField)
KIVO_CARD_FIELD_GETTERS(GetAFDGrabberBit4, uint32_t, kRegAFDVANCGrabber,      kBit4,                           ReadField)
KIVO_CARD_FIELD_GETTERS(GetAFDGrabberBit7, bool,     kRegAFDVANCGrabber,      kBit7,                           ReadFlag)
KIVO_CARD_FIELD(AFDInserterSDI1Bits12And13, uint32_t, kRegAFDVANCInserterSDI1, kBits12And13, WriteCheckedField, ReadField)
KIVO_CARD_FIELD(AFDInserterSDI2Bits12And13, uint32_t, kRegAFDVANCInserterSDI2, kBits12And13, WriteCheckedField, ReadField)
KIVO_CARD_FIELD(AFDInserterSDI1Bit4,        bool,     kRegAFDVANCInserterSDI1, kBit4,        WriteFlag,         ReadFlag)
KIVO_CARD_FIELD(AFDInserterSDI2Bit4,        bool,     kRegAFDVANCInserterSDI2, kBit4,        WriteFlag,         ReadFlag)
KIVO_CARD_FIELD(AFDInserterSDI1Bits0To3,    uint32_t, kRegAFDVANCInserterSDI1, kBits0To3,    WriteCheckedField, ReadField)
KIVO_CARD_FIELD(AFDInserterSDI2Bits0To3,    uint32_t, kRegAFDVANCInserterSDI2, kBits0To3,    WriteCheckedField, ReadField)
KIVO_CARD_FIELD(AFDInserterSDI1Bits16To26,  uint32_t, kRegAFDVANCInserterSDI1, kBits16To26,  WriteCheckedField, ReadField)
KIVO_CARD_FIELD(AFDInserterSDI2Bits16To26,  uint32_t, kRegAFDVANCInserterSDI2, kBits16To26,  WriteCheckedField, ReadField)
// clang-format on
