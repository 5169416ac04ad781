// The fields of the rasterizer control register (358).

#include "kivo/card/field_accessors.h"
#include "kivo/hardware/register_map.h"

// clang-format off
KIVO_FLAG_OPS(RasterizerControlBit8,                 BitOf(kRegRasterizerControl, 8))
KIVO_FLAG_OPS(RasterizerControlBit2,                 BitOf(kRegRasterizerControl, 2))
KIVO_FLAG_OPS(RasterizerControlBit4,                 BitOf(kRegRasterizerControl, 4))
KIVO_FIELD_OPS(RasterizerControlBits0And1, uint32_t, FieldOf(kRegRasterizerControl, 0x3, 0), WriteCheckedField)
// clang-format on
