// Values the driver keeps for the card (virtual registers, whole words). 10020 holds the video
// format on the converter's other side and 10021 which SDI input feeds it; a change of either
// can call for another FPGA design.

#include "kivo/card/field_accessors.h"

namespace {

constexpr CardField Kept(uint32_t reg) { return {reg, kWholeRegister}; }

}  // namespace

#define KIVO_KEPT_VALUE(reg) KIVO_FIELD_OPS(VirtualRegister##reg, uint32_t, Kept(reg), WriteField)
#define KIVO_DESIGN_VALUE(reg)                                \
  bool CKIVOCard::SetVirtualRegister##reg(uint32_t value) {   \
    const bool written = WriteField(*this, Kept(reg), value); \
    SwitchDesignForFormat(KIVO_FORMAT_UNKNOWN);               \
    return written;                                           \
  }                                                           \
  KIVO_FIELD_GETTERS(GetVirtualRegister##reg, uint32_t, Kept(reg))

KIVO_FLAG_OPS(VirtualRegister10374, Kept(10374))
KIVO_DESIGN_VALUE(10021)
KIVO_DESIGN_VALUE(10020)
KIVO_KEPT_VALUE(10200)
KIVO_KEPT_VALUE(10201)
KIVO_KEPT_VALUE(10202)
KIVO_KEPT_VALUE(10203)
KIVO_KEPT_VALUE(10204)
KIVO_KEPT_VALUE(10205)
KIVO_KEPT_VALUE(10206)
KIVO_KEPT_VALUE(10220)
KIVO_KEPT_VALUE(10221)
KIVO_KEPT_VALUE(10222)
KIVO_KEPT_VALUE(10223)
KIVO_KEPT_VALUE(10224)
KIVO_KEPT_VALUE(10226)
KIVO_KEPT_VALUE(10227)

#undef KIVO_DESIGN_VALUE
#undef KIVO_KEPT_VALUE
