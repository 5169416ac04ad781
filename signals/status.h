#pragma once
// CKIVOStatus: the status-reporting level of the device chain (descriptions of the card, its
// formats and inputs in words). Construction adds nothing to the card level.

#include "card/card.h"

class CKIVOStatus : public CKIVOCard {
 public:
  CKIVOStatus(uint16_t boardNumber = 0, bool displayErrorMessage = false, uint16_t boardType = 0,
              const char* hostName = nullptr)
      : CKIVOCard(boardNumber, displayErrorMessage, boardType, hostName) {}
  ~CKIVOStatus() override = default;
};
