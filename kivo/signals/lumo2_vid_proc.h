#pragma once
// CLumo2VidProc: the most derived class of the device chain, with per-processor shortcuts for
// the control panel. Constructing one opens the device (local, no host); destroying it closes
// the device. Its own operations are non-virtual.
//
// For processor n = 1-4 the shortcuts reach control register 9, 247, 485 or 488 without checking
// the device's processor count. SetMixer1Coefficient ... SetMixer4Coefficient are the card's own
// operations, inherited unchanged.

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

  // The mode field (bits 24-25). Getters leave `mode` untouched on failure; the pointer forms
  // answer false for null.
  bool SetVidProc1Mode(VidProcMode mode);
  bool GetVidProc1Mode(VidProcMode* mode);
  bool GetVidProc1Mode(VidProcMode& mode);
  bool SetVidProc2Mode(VidProcMode mode);
  bool GetVidProc2Mode(VidProcMode* mode);
  bool GetVidProc2Mode(VidProcMode& mode);
  bool SetVidProc3Mode(VidProcMode mode);
  bool GetVidProc3Mode(VidProcMode* mode);
  bool GetVidProc3Mode(VidProcMode& mode);
  bool SetVidProc4Mode(VidProcMode mode);
  bool GetVidProc4Mode(VidProcMode* mode);
  bool GetVidProc4Mode(VidProcMode& mode);

  // The foreground (background false: bits 20-21) or background (true: bits 22-23) control.
  bool SetVidProc1LayerControl(bool background, VidProcLayerControl control);
  bool GetVidProc1LayerControl(bool background, VidProcLayerControl* control);
  bool GetVidProc1LayerControl(bool background, VidProcLayerControl& control);
  bool SetVidProc2LayerControl(bool background, VidProcLayerControl control);
  bool GetVidProc2LayerControl(bool background, VidProcLayerControl* control);
  bool GetVidProc2LayerControl(bool background, VidProcLayerControl& control);
  bool SetVidProc3LayerControl(bool background, VidProcLayerControl control);
  bool GetVidProc3LayerControl(bool background, VidProcLayerControl* control);
  bool GetVidProc3LayerControl(bool background, VidProcLayerControl& control);
  bool SetVidProc4LayerControl(bool background, VidProcLayerControl control);
  bool GetVidProc4LayerControl(bool background, VidProcLayerControl* control);
  bool GetVidProc4LayerControl(bool background, VidProcLayerControl& control);

  // The mixer coefficient (65536 = all foreground); 0 when the read fails. The card's pointer
  // and reference getters stay available beside these.
  using CKIVOCard::GetMixer1Coefficient;
  using CKIVOCard::GetMixer2Coefficient;
  using CKIVOCard::GetMixer3Coefficient;
  using CKIVOCard::GetMixer4Coefficient;
  uint32_t GetMixer1Coefficient();
  uint32_t GetMixer2Coefficient();
  uint32_t GetMixer3Coefficient();
  uint32_t GetMixer4Coefficient();

 private:
  // Processor n's mode and layer control accesses (n = 1-4).
  bool SetMode(int n, VidProcMode mode);
  bool GetMode(int n, VidProcMode* mode);
  bool SetLayerControl(int n, bool background, VidProcLayerControl control);
  bool GetLayerControl(int n, bool background, VidProcLayerControl* control);
};
