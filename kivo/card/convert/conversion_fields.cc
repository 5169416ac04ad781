// The fields of the format converter (conversion control, register 131) and of the second down
// converter (register 168).

#include "kivo/card/field_accessors.h"
#include "kivo/hardware/register_map.h"

namespace {

// The mask marks the field's bits in place and the shift is the position of its lowest bit, so the
// two must agree: 0x7000 with 12 is a three-bit field in bits 12-14 holding 0-7. The two rate
// masks differ by a single zero: 0x7800000 covers bits 23-26 and 0x78000000 bits 27-30, which
// leaves bit 31 to its own flag.
constexpr CardField Converter(uint32_t mask, uint32_t shift) {
  return FieldOf(kRegConversionControl, mask, shift);
}
// The five fields defined through this helper have the same masks and shifts as their counterparts
// in the first converter, and only the register differs. A row that names the wrong helper
// therefore still compiles but reaches the other converter's register.
constexpr CardField DownConverter2(uint32_t mask, uint32_t shift) {
  return FieldOf(kRegFS1DownConverter2Control, mask, shift);
}

}  // namespace

// clang-format off
KIVO_FIELD_OPS(ConversionControlBits8To10,   uint32_t,      Converter(0x700, 8),         WriteCheckedField)
KIVO_FIELD_OPS(ConverterOutputStandard,      KIVOStandard,  Converter(0x7000, 12),       WriteCheckedField)
KIVO_FIELD_OPS(ConverterOutputFrameRate,     KIVOFrameRate, Converter(0x78000000, 27),   WriteCheckedField)
KIVO_FIELD_OPS(ConverterInputStandard,       KIVOStandard,  Converter(0x7, 0),           WriteCheckedField)
KIVO_FIELD_OPS(ConverterInputFrameRate,      KIVOFrameRate, Converter(0x7800000, 23),    WriteCheckedField)
KIVO_FIELD_OPS(ConversionControlBit6,        uint32_t,      Converter(0x40, 6),          WriteCheckedField)
KIVO_FIELD_OPS(ConversionControlBits16And17, uint32_t,      Converter(0x30000, 16),      WriteCheckedField)
// Bit 17 alone, so that it never clears bit 16 of the field above.
KIVO_FIELD_OPS(ConversionControlBit17,       uint32_t,      Converter(0x20000, 17),      WriteCheckedField)
KIVO_FIELD_OPS(ConversionControlBits4And5,   uint32_t,      Converter(0x30, 4),          WriteCheckedField)
KIVO_FIELD_OPS(ConversionControlBits20To22,  uint32_t,      Converter(0x700000, 20),     WriteCheckedField)
KIVO_FLAG_OPS(ConversionControlBit31,                       Converter(0x80000000, 31))
KIVO_FIELD_OPS(ConversionControlBit15,       uint32_t,      Converter(0x8000, 15),       WriteCheckedField)
KIVO_FIELD_OPS(DownConverter2Bits12To14,     uint32_t,      DownConverter2(0x7000, 12),   WriteCheckedField)
KIVO_FIELD_OPS(DownConverter2Bits0To2,       uint32_t,      DownConverter2(0x7, 0),       WriteCheckedField)
KIVO_FIELD_OPS(DownConverter2Bits4And5,      uint32_t,      DownConverter2(0x30, 4),      WriteCheckedField)
KIVO_FIELD_OPS(DownConverter2Bits20To22,     uint32_t,      DownConverter2(0x700000, 20), WriteCheckedField)
KIVO_FIELD_OPS(DownConverter2Bit6,           uint32_t,      DownConverter2(0x40, 6),      WriteCheckedField)
// clang-format on
