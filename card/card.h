#pragma once
// CKIVOCard: the card register model. Constructing a card opens the device (locally, or on the
// host named by `hostName`); destroying it closes the device. Every register family of the card
// is a block of virtual operations below, each block in the slot order of its family; the
// operations of a family are defined in the card/ source file named after it.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "device/win_driver_interface.h"

class CKIVOCard : public CKIVOWinDriverInterface {
 public:
  // Opens board `boardNumber` (local when hostName is null or empty). Never fails: ask IsOpen().
  // `boardType` is accepted and ignored.
  CKIVOCard(uint16_t boardNumber = 0, bool displayErrorMessage = false, uint16_t boardType = 0,
            const char* hostName = nullptr);
  // Closes the device when it is open.
  ~CKIVOCard() override;

  using CKIVOWinDriverInterface::Open;
  // Open(boardNumber, false, 0, null).
  bool Open(uint16_t boardNumber);

  // ---- Device identity (card_identity.cc) ----------------------------------------------------
  // The device ID read afresh from register 50; -1 when not open or the read fails. Warns on
  // standard error when it differs from the ID stored at open.
  virtual int32_t GetDeviceID();

  // ---- Register batches (register_batch.cc) --------------------------------------------------

  // ---- Video processors and mixers (vidproc.cc) ---------------------------------------------

 private:
  // Brings frameBufferSize and numFrameBuffers up to date from the card's current settings.
  void RefreshFrameMemory();
};
