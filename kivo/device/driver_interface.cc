// The device interface's own operations: construction, the shared open sequence, the local
// multi-register loop, event bookkeeping, frame memory members and the flash header read.
// The remote forms live in driver_interface_remote.cc.

#include "kivo/device/driver_interface.h"

#include "kivo/hardware/device_table.h"

CKIVODriverInterface::CKIVODriverInterface() = default;

bool CKIVODriverInterface::ReadRegister(uint32_t registerNumber, uint32_t& value, uint32_t mask,
                                        uint32_t shift) {
  return ReadRegister(registerNumber, &value, mask, shift);
}

bool CKIVODriverInterface::ReadRegisterMulti(uint32_t count, uint32_t* failedRegisterNumber,
                                             RegisterInfo* registerInfos) {
  if (count > 0 && !registerInfos) return false;
  if (IsRemote()) return ReadRegisterMultiRemote(count, failedRegisterNumber, registerInfos);
  for (uint32_t i = 0; i < count; ++i) {
    RegisterInfo& info = registerInfos[i];
    if (!ReadRegister(info.registerNum, &info.registerValue, info.registerMask,
                      info.registerShift)) {
      if (failedRegisterNumber) *failedRegisterNumber = info.registerNum;
      return false;
    }
  }
  return true;
}

bool CKIVODriverInterface::ConfigureSubscription(bool subscribe, InterruptType type,
                                                 kivo::platform::EventHandle& /*eventHandle*/) {
  if (subscribe && type < kNumInterruptTypes) _eventCounts[type] = 0;
  return true;
}

uint32_t CKIVODriverInterface::ReservedSlotB() { return 0; }

bool CKIVODriverInterface::IsDeviceOpen() { return IsOpen(); }

bool CKIVODriverInterface::IsOpen() { return _boardOpened; }

void CKIVODriverInterface::RefreshMembersOnOpen(uint32_t frameGeometry,
                                                uint32_t frameBufferFormat) {
  const auto id = static_cast<uint32_t>(_boardID);
  frameBufferSize = DeviceFrameBufferSize(id, frameGeometry, frameBufferFormat);
  numFrameBuffers = DeviceCountFrames(id, frameGeometry, frameBufferFormat);
  _frameBufferBase = _frameBufferBase2 = _frameBufferBase3 = 0;
  _registerBase = _registerWindowSize = _spareMappingWord = _auxBase = 0;
}

const char* CKIVODriverInterface::GetHostName() { return _hostName.c_str(); }

int32_t CKIVODriverInterface::GetSpareValue() { return _spareValue; }

uint32_t CKIVODriverInterface::ReservedSlotC(uint32_t /*argument*/) { return 0; }

uint32_t CKIVODriverInterface::GetNumFrameBuffers() { return numFrameBuffers; }

uint32_t CKIVODriverInterface::GetLastFrameBufferIndex() { return GetNumFrameBuffers() - 1; }

uint32_t CKIVODriverInterface::GetFrameBufferByteSize() { return frameBufferSize; }

bool CKIVODriverInterface::SwitchBitfile(uint32_t /*deviceID*/, uint32_t /*bitfile*/) {
  return false;
}

int32_t CKIVODriverInterface::GetRemoteProtocolVersion() { return _remoteProtocolVersion; }

bool CKIVODriverInterface::IsRemote() { return _remoteHandle != -1; }

bool CKIVODriverInterface::DisplayError(const char* /*text*/) { return false; }

bool CKIVODriverInterface::BumpEventCount(InterruptType type) {
  if (type >= kNumInterruptTypes) return false;
  ++_eventCounts[type];
  return true;
}

uint32_t CKIVODriverInterface::ReservedSlotD(uint32_t /*argument*/) { return 1; }

bool CKIVODriverInterface::OpenSequence(uint16_t boardNumber, bool displayErrorMessage,
                                        const char* hostName,
                                        const std::function<void()>& invalidateHandle,
                                        const std::function<bool(uint32_t&)>& openLocal) {
  if (_boardOpened) {
    if (_boardNumber == boardNumber) return true;
    Close();
  }
  _remoteHandle = -1;
  invalidateHandle();
  _displayErrorMessage = displayErrorMessage;

  if (_boardType != BOARDTYPE_KIVO) {
    DisplayError("Open not called with BOARDTYPE_KIVO");
    return false;
  }

  uint32_t slotCode = 0;
  if (hostName && *hostName) {
    if (!OpenRemote(boardNumber, displayErrorMessage, _boardType, hostName)) {
      DisplayError("Failed to open board on remote host.");
      return false;
    }
  } else if (!openLocal(slotCode)) {
    return false;
  }

  _boardOpened = true;
  // A device ID that cannot be read is no device's: the previous board's must not stay.
  uint32_t id = 0;
  _boardID = ReadRegister(50, &id, 0xFFFFFFFF, 0) ? static_cast<int32_t>(id) : -1;

  uint32_t geometry = 0, formatLow = 0, formatHigh = 0;
  ReadRegister(0, &geometry, 0x78, 3);
  ReadRegister(1, &formatLow, 0x1E, 1);
  ReadRegister(1, &formatHigh, 0x40, 6);
  const uint32_t format = ((formatHigh & 1) << 4) | (formatLow & 0xF);

  WriteRegister(10371, slotCode, 0xFFFFFFFF, 0);
  RefreshMembersOnOpen(geometry, format);
  // A remote connection that failed during these reads has been closed, and the object with it.
  return _boardOpened;
}
