// The AFD fields of the VANC grabber (register 167) and of the SDI 1 and 2 inserters (171,
// 172). Each is one masked access of the field its row names.

#include "kivo/card/field_accessors.h"
#include "kivo/hardware/register_map.h"

namespace {

// Pairs a field with the grabber's register. The field constants carry no register, so one
// constant such as kBit4 can serve the grabber and both inserters.
constexpr CardField Grabber(RegisterField f) { return {kRegAFDVANCGrabber, f}; }
constexpr CardField Inserter1(RegisterField f) { return {kRegAFDVANCInserterSDI1, f}; }
// Differs from Inserter1 only in the register, so an SDI 2 row must use this one while naming the
// same field as its SDI 1 row.
constexpr CardField Inserter2(RegisterField f) { return {kRegAFDVANCInserterSDI2, f}; }

// Each constant holds the mask in register position, then the shift; the two must agree. This one
// holds values 0 to 15.
constexpr RegisterField kBits0To3{0xF, 0};
constexpr RegisterField kBit4{0x10, 4};
constexpr RegisterField kBit7{0x80, 7};
// Two bits, so values 0 to 3: a value of 2 is stored as 0x2000.
constexpr RegisterField kBits12And13{0x3000, 12};
// Eleven bits, 0x7FF moved up by 16, so values 0 to 2047.
constexpr RegisterField kBits16To26{0x7FF0000, 16};

}  // namespace

// clang-format off
KIVO_FLAG_OPS(AFDGrabberBit24,                         Grabber(BitField(24)))
KIVO_FLAG_OPS(AFDGrabberBit28,                         Grabber(BitField(28)))
KIVO_FLAG_OPS(AFDGrabberBit25,                         Grabber(BitField(25)))
KIVO_FLAG_OPS(AFDGrabberBit29,                         Grabber(BitField(29)))
KIVO_FIELD_GETTERS(GetAFDGrabberBits0To3, uint32_t,    Grabber(kBits0To3))
KIVO_FIELD_GETTERS(GetAFDGrabberBit4, uint32_t,        Grabber(kBit4))
KIVO_FLAG_GETTERS(GetAFDGrabberBit7,                   Grabber(kBit7))
KIVO_FIELD_OPS(AFDInserterSDI1Bits12And13, uint32_t,   Inserter1(kBits12And13), WriteCheckedField)
KIVO_FIELD_OPS(AFDInserterSDI2Bits12And13, uint32_t,   Inserter2(kBits12And13), WriteCheckedField)
KIVO_FLAG_OPS(AFDInserterSDI1Bit4,                     Inserter1(kBit4))
KIVO_FLAG_OPS(AFDInserterSDI2Bit4,                     Inserter2(kBit4))
KIVO_FIELD_OPS(AFDInserterSDI1Bits0To3, uint32_t,      Inserter1(kBits0To3), WriteCheckedField)
KIVO_FIELD_OPS(AFDInserterSDI2Bits0To3, uint32_t,      Inserter2(kBits0To3), WriteCheckedField)
KIVO_FIELD_OPS(AFDInserterSDI1Bits16To26, uint32_t,    Inserter1(kBits16To26), WriteCheckedField)
KIVO_FIELD_OPS(AFDInserterSDI2Bits16To26, uint32_t,    Inserter2(kBits16To26), WriteCheckedField)
// clang-format on
