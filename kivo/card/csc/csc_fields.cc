// The colour-conversion family's field operations: one definition per row of csc_fields.inc
// (the colour-correction fields of the older register layout in registers 68 and 69, the CSCs'
// single-bit fields and the processing amplifier of frame store 1 in registers 84-86), each
// one masked access, stored and read back as it is.

#include "kivo/card/field_accessors.h"
#include "kivo/hardware/register_tables.h"

namespace {

constexpr uint32_t kRegCh1ColorCorrection = 68;
constexpr uint32_t kRegCh2ColorCorrection = 69;

constexpr uint32_t ColorCorrectionRegister(bool selector) {
  return selector ? kRegCh2ColorCorrection : kRegCh1ColorCorrection;
}

// A 12-bit processing-amplifier field: the low or the high half of its register.
constexpr CardField ProcAmpLow(uint32_t reg) { return {reg, {0xFFF, 0}}; }
constexpr CardField ProcAmpHigh(uint32_t reg) { return {reg, {0xFFF0000, 16}}; }

}  // namespace

// The rows, after the fields they name.
#include "kivo/card/csc/csc_fields.inc"
