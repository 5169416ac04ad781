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

#define KIVO_VIDPROC_SHORTCUTS(n)                                                                  \
  bool CLumo2VidProc::SetVidProc##n##Mode(VidProcMode mode) { return SetMode(n, mode); }           \
  bool CLumo2VidProc::GetVidProc##n##Mode(VidProcMode* mode) { return GetMode(n, mode); }          \
  bool CLumo2VidProc::GetVidProc##n##Mode(VidProcMode& mode) { return GetMode(n, &mode); }         \
  bool CLumo2VidProc::SetVidProc##n##LayerControl(bool background, VidProcLayerControl control) {  \
    return SetLayerControl(n, background, control);                                                \
  }                                                                                                \
  bool CLumo2VidProc::GetVidProc##n##LayerControl(bool background, VidProcLayerControl* control) { \
    return GetLayerControl(n, background, control);                                                \
  }                                                                                                \
  bool CLumo2VidProc::GetVidProc##n##LayerControl(bool background, VidProcLayerControl& control) { \
    return GetLayerControl(n, background, &control);                                               \
  }                                                                                                \
  uint32_t CLumo2VidProc::GetMixer##n##Coefficient() {                                             \
    uint32_t value = 0;                                                                            \
    GetMixer##n##Coefficient(value);                                                               \
    return value;                                                                                  \
  }
#include "kivo/signals/lumo2_vid_proc_shortcuts.inc"
