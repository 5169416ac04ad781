// The field operations of card/convert/: one definition per row of convert_fields.inc, each one
// masked access of the field its row names (the design values then run the design switch).

#include "kivo/card/field_accessors.h"
#include "kivo/hardware/register_map.h"

namespace {

constexpr CardField Converter(uint32_t mask, uint32_t shift) {
  return FieldOf(kRegConversionControl, mask, shift);
}
constexpr CardField DownConverter2(uint32_t mask, uint32_t shift) {
  return FieldOf(kRegFS1DownConverter2Control, mask, shift);
}
constexpr uint32_t FrameSyncRegister(bool selector) {
  return selector ? kRegFrameSync2Control : kRegFrameSync1Control;
}
constexpr CardField ReferenceSelect(uint32_t mask, uint32_t shift) {
  return FieldOf(kRegFS1ReferenceSelect, mask, shift);
}

// A value the driver keeps (a virtual register, whole).
constexpr CardField Kept(uint32_t reg) { return {reg, kWholeRegister}; }

// Writes a kept value that can call for another FPGA design, then runs the design switch;
// answers the write's result.
bool WriteAndSwitchDesign(CKIVOCard& card, CardField field, uint32_t value) {
  const bool written = WriteField(card, field, value);
  card.SwitchDesignForFormat(KIVO_FORMAT_UNKNOWN);
  return written;
}

constexpr CardField Control(uint32_t bit) { return BitOf(kRegFS1I2CControl, bit); }
constexpr RegisterField kLowByte{0xFF, 0};
constexpr RegisterField kHighByte{0xFF00, 8};
constexpr CardField Low(uint32_t reg) { return {reg, kLowByte}; }
constexpr CardField High(uint32_t reg) { return {reg, kHighByte}; }

}  // namespace

#include "kivo/card/convert/convert_fields.inc"
