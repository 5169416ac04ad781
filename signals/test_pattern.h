#pragma once
// CKIVOTestPattern: the test-signal level of the device chain (test patterns rendered in any
// frame-buffer format and delivered to the card).

#include "signals/status.h"

class CKIVOTestPattern : public CKIVOStatus {
 public:
  CKIVOTestPattern(uint16_t boardNumber = 0, bool displayErrorMessage = false,
                   uint16_t boardType = 0, const char* hostName = nullptr)
      : CKIVOStatus(boardNumber, displayErrorMessage, boardType, hostName) {}
  ~CKIVOTestPattern() override = default;
};
