// The per-processor shortcuts of CLumo2VidProc: one register access each, on control register
// 9, 247, 485 or 488 for processor 1-4.

#include "kivo/signals/lumo2_vid_proc.h"

#include "kivo/hardware/register_tables.h"

namespace {

uint32_t ControlRegister(int n) { return kVidProcControlRegs[n - 1]; }

VidProcField LayerField(bool background) {
  return background ? kVidProcBackgroundField : kVidProcForegroundField;
}

}  // namespace

bool CLumo2VidProc::SetMode(int n, VidProcMode mode) {
  return WriteRegister(ControlRegister(n), mode, kVidProcModeField.mask, kVidProcModeField.shift);
}
bool CLumo2VidProc::GetMode(int n, VidProcMode* mode) {
  return mode && ReadVidProcField(*this, ControlRegister(n), kVidProcModeField, *mode);
}
bool CLumo2VidProc::SetLayerControl(int n, bool background, VidProcLayerControl control) {
  const VidProcField field = LayerField(background);
  return WriteRegister(ControlRegister(n), control, field.mask, field.shift);
}
bool CLumo2VidProc::GetLayerControl(int n, bool background, VidProcLayerControl* control) {
  return control && ReadVidProcField(*this, ControlRegister(n), LayerField(background), *control);
}

bool CLumo2VidProc::SetVidProc1Mode(VidProcMode mode) { return SetMode(1, mode); }
bool CLumo2VidProc::GetVidProc1Mode(VidProcMode* mode) { return GetMode(1, mode); }
bool CLumo2VidProc::GetVidProc1Mode(VidProcMode& mode) { return GetMode(1, &mode); }
bool CLumo2VidProc::SetVidProc2Mode(VidProcMode mode) { return SetMode(2, mode); }
bool CLumo2VidProc::GetVidProc2Mode(VidProcMode* mode) { return GetMode(2, mode); }
bool CLumo2VidProc::GetVidProc2Mode(VidProcMode& mode) { return GetMode(2, &mode); }
bool CLumo2VidProc::SetVidProc3Mode(VidProcMode mode) { return SetMode(3, mode); }
bool CLumo2VidProc::GetVidProc3Mode(VidProcMode* mode) { return GetMode(3, mode); }
bool CLumo2VidProc::GetVidProc3Mode(VidProcMode& mode) { return GetMode(3, &mode); }
bool CLumo2VidProc::SetVidProc4Mode(VidProcMode mode) { return SetMode(4, mode); }
bool CLumo2VidProc::GetVidProc4Mode(VidProcMode* mode) { return GetMode(4, mode); }
bool CLumo2VidProc::GetVidProc4Mode(VidProcMode& mode) { return GetMode(4, &mode); }

bool CLumo2VidProc::SetVidProc1LayerControl(bool background, VidProcLayerControl control) {
  return SetLayerControl(1, background, control);
}
bool CLumo2VidProc::GetVidProc1LayerControl(bool background, VidProcLayerControl* control) {
  return GetLayerControl(1, background, control);
}
bool CLumo2VidProc::GetVidProc1LayerControl(bool background, VidProcLayerControl& control) {
  return GetLayerControl(1, background, &control);
}
bool CLumo2VidProc::SetVidProc2LayerControl(bool background, VidProcLayerControl control) {
  return SetLayerControl(2, background, control);
}
bool CLumo2VidProc::GetVidProc2LayerControl(bool background, VidProcLayerControl* control) {
  return GetLayerControl(2, background, control);
}
bool CLumo2VidProc::GetVidProc2LayerControl(bool background, VidProcLayerControl& control) {
  return GetLayerControl(2, background, &control);
}
bool CLumo2VidProc::SetVidProc3LayerControl(bool background, VidProcLayerControl control) {
  return SetLayerControl(3, background, control);
}
bool CLumo2VidProc::GetVidProc3LayerControl(bool background, VidProcLayerControl* control) {
  return GetLayerControl(3, background, control);
}
bool CLumo2VidProc::GetVidProc3LayerControl(bool background, VidProcLayerControl& control) {
  return GetLayerControl(3, background, &control);
}
bool CLumo2VidProc::SetVidProc4LayerControl(bool background, VidProcLayerControl control) {
  return SetLayerControl(4, background, control);
}
bool CLumo2VidProc::GetVidProc4LayerControl(bool background, VidProcLayerControl* control) {
  return GetLayerControl(4, background, control);
}
bool CLumo2VidProc::GetVidProc4LayerControl(bool background, VidProcLayerControl& control) {
  return GetLayerControl(4, background, &control);
}

uint32_t CLumo2VidProc::GetMixer1Coefficient() {
  uint32_t value = 0;
  GetMixer1Coefficient(value);
  return value;
}
uint32_t CLumo2VidProc::GetMixer2Coefficient() {
  uint32_t value = 0;
  GetMixer2Coefficient(value);
  return value;
}
uint32_t CLumo2VidProc::GetMixer3Coefficient() {
  uint32_t value = 0;
  GetMixer3Coefficient(value);
  return value;
}
uint32_t CLumo2VidProc::GetMixer4Coefficient() {
  uint32_t value = 0;
  GetMixer4Coefficient(value);
  return value;
}
