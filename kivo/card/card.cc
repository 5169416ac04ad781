#include "kivo/card/card.h"

#include "kivo/hardware/device_table.h"

CKIVOCard::CKIVOCard(uint16_t boardNumber, bool displayErrorMessage, uint16_t boardType,
                     const char* hostName) {
  _boardOpened = false;
  if (Open(boardNumber, displayErrorMessage, boardType, hostName)) RefreshFrameMemory();
}

CKIVOCard::~CKIVOCard() {
  if (_boardOpened) Close();
}

bool CKIVOCard::Open(uint16_t boardNumber) { return Open(boardNumber, false, 0, nullptr); }

void CKIVOCard::RefreshFrameMemory() {
  // A frame-buffer size chosen by software is applied again, and the members follow it.
  if (IsFrameBufferSizeOverridden()) {
    KIVOFrameBufferSize size = KIVO_FBSIZE_2MB;
    if (GetFrameBufferSize(0, size) && OverrideFrameBufferSize(size)) return;
    // A size the legacy field cannot hold stays as the card has it.
    GetOverriddenFrameBufferSize(&frameBufferSize, &numFrameBuffers);
    return;
  }
  KIVOFrameGeometry geometry = KIVO_FG_UNKNOWN;
  KIVOFrameBufferFormat format = KIVO_FBF_10BIT_YCBCR;
  GetFrameGeometry(geometry, 0);
  GetFrameBufferFormat(0, format);
  const auto id = static_cast<uint32_t>(GetDeviceID());
  frameBufferSize = DeviceFrameBufferSize(id, geometry, format);
  numFrameBuffers = DeviceCountFrames(id, geometry, format);
}
