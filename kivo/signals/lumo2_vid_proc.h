#pragma once
// CLumo2VidProc: the most derived class of the device chain, with per-processor shortcuts for
// the control panel. Constructing one opens the device (local, no host); destroying it closes
// the device. Its own operations are non-virtual.
//
// For processor n = 1-4 the shortcuts (lumo2_vid_proc_shortcuts.inc) reach control register 9,
// 247, 485 or 488 without checking the device's processor count. SetMixer1Coefficient ...
// SetMixer4Coefficient are the card's own operations, inherited unchanged.

#include "kivo/signals/test_pattern.h"

class CLumo2VidProc : public CKIVOTestPattern {
 public:
  CLumo2VidProc(uint16_t boardNumber = 0, bool displayErrorMessage = false, uint16_t boardType = 0)
      : CKIVOTestPattern(boardNumber, displayErrorMessage, boardType, false, nullptr, 0) {}
  // The same for a card on the device server `hostName` (local when null or empty).
  CLumo2VidProc(uint16_t boardNumber, bool displayErrorMessage, uint16_t boardType,
                const char* hostName)
      : CKIVOTestPattern(boardNumber, displayErrorMessage, boardType, false, hostName, 0) {}
  ~CLumo2VidProc() override = default;

  // The shortcuts of each processor, one row per processor (lumo2_vid_proc_shortcuts.inc).
#define KIVO_VIDPROC_SHORTCUTS(n)                                                  \
  bool SetVidProc##n##Mode(VidProcMode mode);                                      \
  bool GetVidProc##n##Mode(VidProcMode* mode);                                     \
  bool GetVidProc##n##Mode(VidProcMode& mode);                                     \
  bool SetVidProc##n##LayerControl(bool background, VidProcLayerControl control);  \
  bool GetVidProc##n##LayerControl(bool background, VidProcLayerControl* control); \
  bool GetVidProc##n##LayerControl(bool background, VidProcLayerControl& control); \
  using CKIVOCard::GetMixer##n##Coefficient;                                       \
  uint32_t GetMixer##n##Coefficient();
#include "kivo/signals/lumo2_vid_proc_shortcuts.inc"

 private:
  // Processor n's mode and layer control accesses (n = 1-4).
  bool SetMode(int n, VidProcMode mode);
  bool GetMode(int n, VidProcMode* mode);
  bool SetLayerControl(int n, bool background, VidProcLayerControl control);
  bool GetLayerControl(int n, bool background, VidProcLayerControl* control);
};
