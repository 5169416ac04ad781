// Video processors and mixers: the shared crosspoint, split and pan controls, each processor's
// control register, mixer coefficient and flat matte value, and the fields of the control
// registers by processor index. Every operation is one register access.

#include <optional>

#include "kivo/card/card.h"
#include "kivo/hardware/device_table.h"
#include "kivo/hardware/register_map.h"
#include "kivo/hardware/register_tables.h"

namespace {

// The control register of processor `index`, or nothing when the device has fewer processors.
std::optional<uint32_t> MixerControlRegister(int32_t deviceID, uint16_t index) {
  if (index >= DeviceCountMixers(static_cast<uint32_t>(deviceID))) return std::nullopt;
  return kVidProcControlRegs[index];
}

}  // namespace

// ---- Whole registers ---------------------------------------------------------------------------

bool CKIVOCard::SetVidProcXptControl(uint32_t value) {
  return WriteRegister(RegVidProcXptControl, value);
}
bool CKIVOCard::GetVidProcXptControl(uint32_t* value) {
  return value && GetVidProcXptControl(*value);
}
bool CKIVOCard::GetVidProcXptControl(uint32_t& value) {
  return ReadRegister(RegVidProcXptControl, &value);
}

bool CKIVOCard::SetSplitControl(uint32_t value) { return WriteRegister(RegSplitControl, value); }
bool CKIVOCard::GetSplitControl(uint32_t* value) { return value && GetSplitControl(*value); }
bool CKIVOCard::GetSplitControl(uint32_t& value) { return ReadRegister(RegSplitControl, &value); }

bool CKIVOCard::GetLineCount(uint32_t* value) { return value && GetLineCount(*value); }
bool CKIVOCard::GetLineCount(uint32_t& value) { return ReadRegister(RegLineCount, &value); }

bool CKIVOCard::SetPanControl(uint32_t value) { return WriteRegister(RegPanControl, value); }
bool CKIVOCard::GetPanControl(uint32_t* value) { return value && GetPanControl(*value); }
bool CKIVOCard::GetPanControl(uint32_t& value) { return ReadRegister(RegPanControl, &value); }

bool CKIVOCard::SetVidProc1Control(uint32_t value) {
  return WriteRegister(RegVidProc1Control, value);
}
bool CKIVOCard::GetVidProc1Control(uint32_t* value) { return value && GetVidProc1Control(*value); }
bool CKIVOCard::GetVidProc1Control(uint32_t& value) {
  return ReadRegister(RegVidProc1Control, &value);
}
bool CKIVOCard::SetVidProc2Control(uint32_t value) {
  return WriteRegister(kRegVidProc2Control, value);
}
bool CKIVOCard::GetVidProc2Control(uint32_t* value) { return value && GetVidProc2Control(*value); }
bool CKIVOCard::GetVidProc2Control(uint32_t& value) {
  return ReadRegister(kRegVidProc2Control, &value);
}
bool CKIVOCard::SetVidProc3Control(uint32_t value) {
  return WriteRegister(kRegVidProc3Control, value);
}
bool CKIVOCard::GetVidProc3Control(uint32_t* value) { return value && GetVidProc3Control(*value); }
bool CKIVOCard::GetVidProc3Control(uint32_t& value) {
  return ReadRegister(kRegVidProc3Control, &value);
}
bool CKIVOCard::SetVidProc4Control(uint32_t value) {
  return WriteRegister(kRegVidProc4Control, value);
}
bool CKIVOCard::GetVidProc4Control(uint32_t* value) { return value && GetVidProc4Control(*value); }
bool CKIVOCard::GetVidProc4Control(uint32_t& value) {
  return ReadRegister(kRegVidProc4Control, &value);
}

bool CKIVOCard::SetMixer1Coefficient(uint32_t value) {
  return WriteRegister(RegMixer1Coefficient, value);
}
bool CKIVOCard::GetMixer1Coefficient(uint32_t* value) {
  return value && GetMixer1Coefficient(*value);
}
bool CKIVOCard::GetMixer1Coefficient(uint32_t& value) {
  return ReadRegister(RegMixer1Coefficient, &value);
}
bool CKIVOCard::SetMixer2Coefficient(uint32_t value) {
  return WriteRegister(kRegMixer2Coefficient, value);
}
bool CKIVOCard::GetMixer2Coefficient(uint32_t* value) {
  return value && GetMixer2Coefficient(*value);
}
bool CKIVOCard::GetMixer2Coefficient(uint32_t& value) {
  return ReadRegister(kRegMixer2Coefficient, &value);
}
bool CKIVOCard::SetMixer3Coefficient(uint32_t value) {
  return WriteRegister(kRegMixer3Coefficient, value);
}
bool CKIVOCard::GetMixer3Coefficient(uint32_t* value) {
  return value && GetMixer3Coefficient(*value);
}
bool CKIVOCard::GetMixer3Coefficient(uint32_t& value) {
  return ReadRegister(kRegMixer3Coefficient, &value);
}
bool CKIVOCard::SetMixer4Coefficient(uint32_t value) {
  return WriteRegister(kRegMixer4Coefficient, value);
}
bool CKIVOCard::GetMixer4Coefficient(uint32_t* value) {
  return value && GetMixer4Coefficient(*value);
}
bool CKIVOCard::GetMixer4Coefficient(uint32_t& value) {
  return ReadRegister(kRegMixer4Coefficient, &value);
}

bool CKIVOCard::SetFlatMatteValue(uint32_t value) {
  return WriteRegister(RegFlatMatteValue, value);
}
bool CKIVOCard::GetFlatMatteValue(uint32_t* value) { return value && GetFlatMatteValue(*value); }
bool CKIVOCard::GetFlatMatteValue(uint32_t& value) {
  return ReadRegister(RegFlatMatteValue, &value);
}
bool CKIVOCard::SetFlatMatte2Value(uint32_t value) {
  return WriteRegister(kRegFlatMatte2Value, value);
}
bool CKIVOCard::GetFlatMatte2Value(uint32_t* value) { return value && GetFlatMatte2Value(*value); }
bool CKIVOCard::GetFlatMatte2Value(uint32_t& value) {
  return ReadRegister(kRegFlatMatte2Value, &value);
}
bool CKIVOCard::SetFlatMatte3Value(uint32_t value) {
  return WriteRegister(kRegFlatMatte3Value, value);
}
bool CKIVOCard::GetFlatMatte3Value(uint32_t* value) { return value && GetFlatMatte3Value(*value); }
bool CKIVOCard::GetFlatMatte3Value(uint32_t& value) {
  return ReadRegister(kRegFlatMatte3Value, &value);
}
bool CKIVOCard::SetFlatMatte4Value(uint32_t value) {
  return WriteRegister(kRegFlatMatte4Value, value);
}
bool CKIVOCard::GetFlatMatte4Value(uint32_t* value) { return value && GetFlatMatte4Value(*value); }
bool CKIVOCard::GetFlatMatte4Value(uint32_t& value) {
  return ReadRegister(kRegFlatMatte4Value, &value);
}

// ---- Control register fields by processor index ------------------------------------------------

bool CKIVOCard::SetMixerControlBit13(uint16_t index, bool flag) {
  const auto reg = MixerControlRegister(_boardID, index);
  return reg &&
         WriteRegister(*reg, flag ? 1 : 0, kVidProcBit13Field.mask, kVidProcBit13Field.shift);
}
bool CKIVOCard::GetMixerControlBit13(uint16_t index, bool* flag) {
  return flag && GetMixerControlBit13(index, *flag);
}
bool CKIVOCard::GetMixerControlBit13(uint16_t index, bool& flag) {
  const auto reg = MixerControlRegister(_boardID, index);
  return reg && ReadVidProcField(*this, *reg, kVidProcBit13Field, flag);
}

bool CKIVOCard::SetMixerForegroundControl(uint16_t index, VidProcLayerControl control) {
  const auto reg = MixerControlRegister(_boardID, index);
  return reg &&
         WriteRegister(*reg, control, kVidProcForegroundField.mask, kVidProcForegroundField.shift);
}
bool CKIVOCard::GetMixerForegroundControl(uint16_t index, VidProcLayerControl* control) {
  return control && GetMixerForegroundControl(index, *control);
}
bool CKIVOCard::GetMixerForegroundControl(uint16_t index, VidProcLayerControl& control) {
  control = static_cast<VidProcLayerControl>(3);
  const auto reg = MixerControlRegister(_boardID, index);
  return reg && ReadVidProcField(*this, *reg, kVidProcForegroundField, control);
}

bool CKIVOCard::SetMixerBackgroundControl(uint16_t index, VidProcLayerControl control) {
  const auto reg = MixerControlRegister(_boardID, index);
  return reg &&
         WriteRegister(*reg, control, kVidProcBackgroundField.mask, kVidProcBackgroundField.shift);
}
bool CKIVOCard::GetMixerBackgroundControl(uint16_t index, VidProcLayerControl* control) {
  return control && GetMixerBackgroundControl(index, *control);
}
bool CKIVOCard::GetMixerBackgroundControl(uint16_t index, VidProcLayerControl& control) {
  control = static_cast<VidProcLayerControl>(3);
  const auto reg = MixerControlRegister(_boardID, index);
  return reg && ReadVidProcField(*this, *reg, kVidProcBackgroundField, control);
}

bool CKIVOCard::SetMixerMode(uint16_t index, VidProcMode mode) {
  const auto reg = MixerControlRegister(_boardID, index);
  return reg && WriteRegister(*reg, mode, kVidProcModeField.mask, kVidProcModeField.shift);
}
bool CKIVOCard::GetMixerMode(uint16_t index, VidProcMode* mode) {
  return mode && GetMixerMode(index, *mode);
}
bool CKIVOCard::GetMixerMode(uint16_t index, VidProcMode& mode) {
  mode = static_cast<VidProcMode>(4);
  const auto reg = MixerControlRegister(_boardID, index);
  return reg && ReadVidProcField(*this, *reg, kVidProcModeField, mode);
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

// ---- Processor 1 bits 11-12 --------------------------------------------------------------------

bool CKIVOCard::SetVidProc1ControlBits11_12(uint32_t value) {
  return WriteRegister(RegVidProc1Control, value, kVidProcBits11_12Field.mask,
                       kVidProcBits11_12Field.shift);
}
bool CKIVOCard::GetVidProc1ControlBits11_12(uint32_t* value) {
  return value && GetVidProc1ControlBits11_12(*value);
}
bool CKIVOCard::GetVidProc1ControlBits11_12(uint32_t& value) {
  return ReadVidProcField(*this, RegVidProc1Control, kVidProcBits11_12Field, value);
}
