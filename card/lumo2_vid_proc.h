#pragma once
// CLumo2VidProc: the most derived class of the device chain, with per-processor shortcuts for
// the control panel. Constructing one opens the device (local, no host); destroying it closes
// the device. Its own operations are non-virtual.

#include "signals/test_pattern.h"

class CLumo2VidProc : public CKIVOTestPattern {
 public:
  CLumo2VidProc(uint16_t boardNumber = 0, bool displayErrorMessage = false, uint16_t boardType = 0)
      : CKIVOTestPattern(boardNumber, displayErrorMessage, boardType, nullptr) {}
  ~CLumo2VidProc() override = default;
};
