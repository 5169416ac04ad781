#include "kivo/hardware/input_status_layout.h"

#include <iterator>

#include "kivo/hardware/register_map.h"
#include "kivo/hardware/register_tables.h"

namespace {

// SDI inputs report in pairs: the first of a pair in bits 0-7, 28 and 30, the second in bits
// 8-15, 29 and 31.
constexpr InputStatusSlice kSDIFirstSlices[] = {
    {kInputRate, 0, 3, 0},  {kInputRate, 3, 1, 28},       {kInputCode, 0, 3, 4},
    {kInputCode, 3, 1, 30}, {kInputProgressive, 0, 1, 7},
};
constexpr InputStatusSlice kSDISecondSlices[] = {
    {kInputRate, 0, 3, 8},  {kInputRate, 3, 1, 29},        {kInputCode, 0, 3, 12},
    {kInputCode, 3, 1, 31}, {kInputProgressive, 0, 1, 15},
};
constexpr InputStatusLayout kSDIInputs[] = {
    {RegInputStatus, kSDIFirstSlices},    {RegInputStatus, kSDISecondSlices},
    {kRegInputStatus2, kSDIFirstSlices},  {kRegInputStatus2, kSDISecondSlices},
    {kRegInput56Status, kSDIFirstSlices}, {kRegInput56Status, kSDISecondSlices},
    {kRegInput78Status, kSDIFirstSlices}, {kRegInput78Status, kSDISecondSlices},
};

constexpr InputStatusSlice kReferenceSlices[] = {
    {kInputRate, 0, 4, 16}, {kInputCode, 0, 3, 20}, {kInputProgressive, 0, 1, 23}};
constexpr InputStatusLayout kReference{RegInputStatus, kReferenceSlices};

constexpr InputStatusSlice kHDMI1Slices[] = {
    {kInputLocked, 0, 1, 0}, {kInputCode, 0, 3, 24}, {kInputRate, 0, 4, 28}};
constexpr InputStatusSlice kHDMI2Slices[] = {
    {kInputLocked, 0, 1, 0}, {kInputCode, 0, 4, 4}, {kInputRate, 0, 4, 28}};
constexpr InputStatusLayout kHDMI1{kRegHDMIInputStatus, kHDMI1Slices};
constexpr InputStatusLayout kHDMI2{kRegHDMIInputStatus, kHDMI2Slices};

constexpr InputStatusSlice kAnalogSlices[] = {
    {kInputLocked, 0, 1, 0}, {kInputSD50Hz, 0, 1, 15}, {kInputSDLocked, 0, 1, 16},
    {kInputSD625, 0, 1, 18}, {kInputCode, 0, 3, 24},   {kInputRate, 0, 4, 28},
};
constexpr InputStatusLayout kAnalog{RegAnalogInputStatus, kAnalogSlices};

// Shift of each input's group in its 3G status register (kSDIInput3GStatusRegs).
constexpr uint32_t k3GGroupShifts[] = {0, 8, 0, 8, 0, 8, 16, 24};

constexpr uint32_t LowBits(uint32_t width) { return width >= 32 ? ~0u : (1u << width) - 1; }

}  // namespace

const InputStatusLayout* SDIInputStatusLayout(uint32_t input) {
  return input < std::size(kSDIInputs) ? &kSDIInputs[input] : nullptr;
}
const InputStatusLayout& ReferenceStatusLayout() { return kReference; }
const InputStatusLayout& HDMIStatusLayout(uint32_t hdmiGeneration) {
  return hdmiGeneration == 1 ? kHDMI1 : kHDMI2;
}
const InputStatusLayout& AnalogStatusLayout() { return kAnalog; }

std::optional<SDIInput3GGroup> SDIInput3GStatusGroup(uint32_t input) {
  if (input >= RegisterTableEntries(kSDIInput3GStatusRegs)) return std::nullopt;
  return SDIInput3GGroup{kSDIInput3GStatusRegs[input], k3GGroupShifts[input]};
}

InputStatusFieldBits InputStatusFieldPosition(const InputStatusLayout& layout,
                                              InputStatusField field) {
  for (const InputStatusSlice& s : layout.slices)
    if (s.field == field && s.fieldShift == 0)
      return {LowBits(s.width) << s.registerShift, s.registerShift};
  return {0, 0};
}

InputStatusFields DecodeInputStatus(const InputStatusLayout& layout, uint32_t word) {
  InputStatusFields fields;
  for (const InputStatusSlice& s : layout.slices)
    fields[s.field] |= ((word >> s.registerShift) & LowBits(s.width)) << s.fieldShift;
  return fields;
}

InputStatusBits EncodeInputStatus(const InputStatusLayout& layout,
                                  const InputStatusFields& fields) {
  InputStatusBits out{0, 0};
  for (const InputStatusSlice& s : layout.slices) {
    out.mask |= LowBits(s.width) << s.registerShift;
    out.bits |= ((fields[s.field] >> s.fieldShift) & LowBits(s.width)) << s.registerShift;
  }
  return out;
}
