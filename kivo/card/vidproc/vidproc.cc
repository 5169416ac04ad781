// Video processors and mixers: the shared crosspoint, split and pan controls, each processor's
// control register, mixer coefficient and flat matte value, and the fields of the control
// registers by processor index (by hand here; the rest one definition per row of
// vidproc_fields.inc). Every operation is one register access.

#include <optional>

#include "kivo/card/field_accessors.h"
#include "kivo/hardware/device_table.h"
#include "kivo/hardware/register_map.h"
#include "kivo/hardware/register_tables.h"

namespace {

// The control register of processor `index`, or nothing when the device has fewer processors.
std::optional<uint32_t> MixerControlRegister(int32_t deviceID, uint16_t index) {
  if (index >= DeviceCountMixers(static_cast<uint32_t>(deviceID))) return std::nullopt;
  return kVidProcControlRegs[index];
}

// Writes `value` into `field` of processor `index`'s control register; false without an access
// when the device has fewer processors.
bool WriteMixerField(CKIVOCard& card, int32_t deviceID, uint16_t index, VidProcField field,
                     uint32_t value) {
  const auto reg = MixerControlRegister(deviceID, index);
  return reg && card.WriteRegister(*reg, value, field.mask, field.shift);
}

// Reads that field into `out`, which keeps its value when the read is refused or fails.
template <typename T>
bool ReadMixerField(CKIVOCard& card, int32_t deviceID, uint16_t index, VidProcField field, T& out) {
  const auto reg = MixerControlRegister(deviceID, index);
  return reg && ReadVidProcField(card, *reg, field, out);
}

}  // namespace

// ---- Control register fields by processor index ------------------------------------------------

bool CKIVOCard::SetMixerControlBit13(uint16_t index, bool flag) {
  return WriteMixerField(*this, _boardID, index, kVidProcBit13Field, flag ? 1 : 0);
}
bool CKIVOCard::GetMixerControlBit13(uint16_t index, bool* flag) {
  return flag && GetMixerControlBit13(index, *flag);
}
bool CKIVOCard::GetMixerControlBit13(uint16_t index, bool& flag) {
  return ReadMixerField(*this, _boardID, index, kVidProcBit13Field, flag);
}

bool CKIVOCard::SetMixerForegroundControl(uint16_t index, VidProcLayerControl control) {
  return WriteMixerField(*this, _boardID, index, kVidProcForegroundField, control);
}
bool CKIVOCard::GetMixerForegroundControl(uint16_t index, VidProcLayerControl* control) {
  return control && GetMixerForegroundControl(index, *control);
}
bool CKIVOCard::GetMixerForegroundControl(uint16_t index, VidProcLayerControl& control) {
  control = static_cast<VidProcLayerControl>(3);
  return ReadMixerField(*this, _boardID, index, kVidProcForegroundField, control);
}

bool CKIVOCard::SetMixerBackgroundControl(uint16_t index, VidProcLayerControl control) {
  return WriteMixerField(*this, _boardID, index, kVidProcBackgroundField, control);
}
bool CKIVOCard::GetMixerBackgroundControl(uint16_t index, VidProcLayerControl* control) {
  return control && GetMixerBackgroundControl(index, *control);
}
bool CKIVOCard::GetMixerBackgroundControl(uint16_t index, VidProcLayerControl& control) {
  control = static_cast<VidProcLayerControl>(3);
  return ReadMixerField(*this, _boardID, index, kVidProcBackgroundField, control);
}

bool CKIVOCard::SetMixerMode(uint16_t index, VidProcMode mode) {
  return WriteMixerField(*this, _boardID, index, kVidProcModeField, mode);
}
bool CKIVOCard::GetMixerMode(uint16_t index, VidProcMode* mode) {
  return mode && GetMixerMode(index, *mode);
}
bool CKIVOCard::GetMixerMode(uint16_t index, VidProcMode& mode) {
  mode = static_cast<VidProcMode>(4);
  return ReadMixerField(*this, _boardID, index, kVidProcModeField, mode);
}

bool CKIVOCard::GetMixerBit27Clear(uint16_t index, bool* flag) {
  return flag && GetMixerBit27Clear(index, *flag);
}
bool CKIVOCard::GetMixerBit27Clear(uint16_t index, bool& flag) {
  const auto reg = MixerControlRegister(_boardID, index);
  uint32_t control = 0;
  if (!reg || !ReadRegister(*reg, &control)) return false;
  flag = (control & kVidProcBit27) == 0;
  return true;
}

#include "kivo/card/vidproc/vidproc_fields.inc"
