#include "card/card.h"

#include "card/device_table.h"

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
  // Channel 1's frame geometry (register 0, bits 3-6) and frame-buffer format (register 1,
  // bits 1-4 and bit 6 as the fifth bit).
  uint32_t geometry = 0, formatLow = 0, formatHigh = 0;
  ReadRegister(0, &geometry, 0x78, 3);
  ReadRegister(1, &formatLow, 0x1E, 1);
  ReadRegister(1, &formatHigh, 0x40, 6);
  const uint32_t format = ((formatHigh & 1) << 4) | (formatLow & 0xF);
  const auto id = static_cast<uint32_t>(GetDeviceID());
  frameBufferSize = DeviceFrameBufferSize(id, geometry, format);
  numFrameBuffers = DeviceCountFrames(id, geometry, format);
}
