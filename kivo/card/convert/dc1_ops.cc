// Bits 0-3 of the DC1 register (354), each a flag.

#include "kivo/card/field_accessors.h"
#include "kivo/hardware/register_map.h"

// clang-format off
KIVO_FLAG_OPS(DC1Bit0, BitOf(kRegDC1, 0))
KIVO_FLAG_OPS(DC1Bit1, BitOf(kRegDC1, 1))
KIVO_FLAG_OPS(DC1Bit2, BitOf(kRegDC1, 2))
KIVO_FLAG_OPS(DC1Bit3, BitOf(kRegDC1, 3))
// clang-format on
