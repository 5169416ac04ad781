// The fields of the reference select register (95).

#include "kivo/card/field_accessors.h"
#include "kivo/hardware/register_map.h"

namespace {

// Fixes the register so that a row gives only its bits. The shift has to be the position of the
// mask's lowest set bit: 0xFF0000 with 16 makes a field of 0-255.
constexpr CardField ReferenceSelect(uint32_t mask, uint32_t shift) {
  return FieldOf(kRegFS1ReferenceSelect, mask, shift);
}

}  // namespace

// clang-format off
KIVO_FIELD_OPS(FS1ReferenceSelectBits0To3,   uint32_t, ReferenceSelect(0xF, 0),         WriteCheckedField)
KIVO_FLAG_OPS(FS1ReferenceSelectBit14,                 ReferenceSelect(0x4000, 14))
KIVO_FIELD_OPS(FS1ReferenceSelectBit15,      uint32_t, ReferenceSelect(0x8000, 15),     WriteCheckedField)
KIVO_FIELD_OPS(FS1ReferenceSelectBits16To23, uint32_t, ReferenceSelect(0xFF0000, 16),   WriteCheckedField)
KIVO_FIELD_OPS(FS1ReferenceSelectBits24To31, uint32_t, ReferenceSelect(0xFF000000, 24), WriteCheckedField)
// clang-format on

bool CKIVOCard::SetFS1ReferenceSelectBit11(uint32_t value) {
  // Bit 11 gets a setter but no getter here; 0x800 is 1 << 11, so the field holds 0 or 1.
  return WriteCheckedField(*this, ReferenceSelect(0x800, 11), value);
}
