// The local backend: open and close through the driver port, and the record exchanges of the
// register, DMA, memory-map and interrupt operations.

#include "kivo/device/win_driver_interface.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "kivo/hardware/design_load.h"
#include "kivo/hardware/design_names.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/driver_records.h"
#include "kivo/platform/error_box.h"
#include "kivo/platform/sleep.h"

using namespace kivo;

namespace {

// Interrupt types whose subscriptions Close cancels first, in this order; it cancels any other
// held subscription after them.
constexpr InterruptType kCloseUnsubscribeOrder[] = {
    eOutput1,
    eOutput2,
    eOutput3,
    eOutput4,
    eOutput5,
    eOutput6,
    eOutput7,
    eOutput8,
    eInput1,
    eInput2,
    eInput3,
    eInput4,
    eInput5,
    eInput6,
    eInput7,
    eInput8,
    eChangeEvent,
    eAudio,
    eAudioInWrap,
    eAudioOutWrap,
    eUart1Tx,
    eUart1Rx,
    eHDMIRxV2HotplugDetect,
    eDMA1,
    eDMA2,
    eDMA3,
    eDMA4,
};

}  // namespace

CKIVOWinDriverInterface::CKIVOWinDriverInterface() = default;

CKIVOWinDriverInterface::~CKIVOWinDriverInterface() = default;

uint32_t CKIVOWinDriverInterface::SlotCodeFromInstanceId(const std::string& instanceId) {
  const size_t at = instanceId.find("DB");
  if (at == std::string::npos || instanceId.size() - at < 4) return 0;
  const std::string code = instanceId.substr(at, 4);
  for (uint32_t slot = 1; slot <= 11; ++slot) {
    char name[5];
    std::snprintf(name, sizeof name, "DB%02u", slot);
    // The slot code reads like its text: "DB10" is 0xDB10.
    if (code == name) return 0xDB00 + (slot / 10) * 16 + slot % 10;
  }
  return 0;
}

bool CKIVOWinDriverInterface::Open(uint16_t boardNumber, bool displayErrorMessage,
                                   uint32_t /*boardType*/, const char* hostName) {
  return OpenSequence(
      boardNumber, displayErrorMessage, hostName,
      [this] { _deviceHandle = platform::kInvalidDevice; },
      [this, boardNumber](uint32_t& slotCode) { return OpenLocal(boardNumber, slotCode); });
}

bool CKIVOWinDriverInterface::OpenLocal(uint16_t boardNumber, uint32_t& slotCode) {
  _boardNumber = boardNumber;
  std::memcpy(_propertySetId, kPropertySetId, sizeof _propertySetId);

  platform::DriverPort& port = platform::GetDriverPort();
  auto devices = std::make_unique<std::vector<platform::DeviceInfo>>(port.Enumerate());
  if (boardNumber >= devices->size()) return false;
  const platform::DeviceInfo& device = (*devices)[boardNumber];
  auto detail = std::make_unique<std::string>(device.path);
  slotCode = SlotCodeFromInstanceId(device.instanceId);

  _deviceHandle = port.Open(*detail, _shareMode);
  if (_deviceHandle == platform::kInvalidDevice) return false;
  _deviceInfoSet = std::move(devices);
  _interfaceDetail = std::move(detail);
  return true;
}

bool CKIVOWinDriverInterface::SetShareMode(bool shared) {
  _shareMode = shared;
  return true;
}

bool CKIVOWinDriverInterface::SetSecondFlag(bool flag) {
  _secondFlag = flag;
  return true;
}

bool CKIVOWinDriverInterface::Close() {
  if (IsRemote()) return CloseRemote();
  if (!_boardOpened) return true;

  _interfaceDetail.reset();
  _deviceInfoSet.reset();
  UnmapFrameBuffers();
  for (InterruptType type : kCloseUnsubscribeOrder) ReleaseSubscription(type);
  for (uint32_t type = 0; type < kNumInterruptTypes; ++type)
    ReleaseSubscription(static_cast<InterruptType>(type));
  DmaUnlock();
  UnmapRegisters();
  UnmapAuxMemory();
  if (_deviceHandle != platform::kInvalidDevice) {
    platform::GetDriverPort().Close(_deviceHandle);
    _deviceHandle = platform::kInvalidDevice;
  }
  _remoteHandle = -1;
  _boardOpened = false;
  return true;
}

void CKIVOWinDriverInterface::ReleaseSubscription(InterruptType type) {
  platform::EventHandle& held = _interruptEventHandles[type];
  if (held == platform::kNoEvent) return;
  ConfigureSubscription(false, type, held);
  // The device is going: its event goes too, even when the driver refused the cancellation.
  if (held != platform::kNoEvent) platform::EventClose(held);
  held = platform::kNoEvent;
}

bool CKIVOWinDriverInterface::SendRecord(uint32_t code, void* record, uint32_t size,
                                         uintptr_t* hostAddress, uint32_t* bytesReturned) {
  if (_deviceHandle == platform::kInvalidDevice) return false;
  platform::IoctlBuffer io;
  io.data = record;
  io.size = size;
  io.hostAddress = hostAddress ? *hostAddress : 0;
  const bool ok = platform::GetDriverPort().Ioctl(_deviceHandle, code, io);
  if (hostAddress) *hostAddress = io.hostAddress;
  if (bytesReturned) *bytesReturned = io.bytesReturned;
  return ok;
}

bool CKIVOWinDriverInterface::WriteRegister(uint32_t registerNumber, uint32_t value, uint32_t mask,
                                            uint32_t shift) {
  if (IsRemote()) {
    if (CKIVODriverInterface::WriteRegister(registerNumber, value, mask, shift)) return true;
    DisplayError("KIVOWriteRegisterRemote failed");
    return false;
  }
  RegisterAccessRecord record =
      MakeRegisterAccessRecord(kDirectionSet, registerNumber, value, mask, shift);
  return SendRecord(IoctlCodeForKind(kRecordRegisterAccess), &record, sizeof record);
}

bool CKIVOWinDriverInterface::SendRecordWithOutput(uint32_t code, void* record, uint32_t size,
                                                   void* output, uint32_t outputSize,
                                                   uintptr_t hostAddress) {
  if (_deviceHandle == platform::kInvalidDevice) return false;
  platform::IoctlBuffer io;
  io.data = record;
  io.size = size;
  io.hostAddress = hostAddress;
  io.output = output;
  io.outputSize = outputSize;
  return platform::GetDriverPort().Ioctl(_deviceHandle, code, io);
}

bool CKIVOWinDriverInterface::ReadRegister(uint32_t registerNumber, uint32_t* value, uint32_t mask,
                                           uint32_t shift) {
  if (IsRemote()) {
    if (CKIVODriverInterface::ReadRegister(registerNumber, value, mask, shift)) return true;
    DisplayError("KIVOReadRegisterRemote failed");
    return false;
  }
  if (!value) return false;
  RegisterAccessRecord record =
      MakeRegisterAccessRecord(kDirectionGet, registerNumber, 0, mask, shift);
  if (!SendRecord(IoctlCodeForKind(kRecordRegisterAccess), &record, sizeof record)) {
    DisplayError("ReadRegister failed");
    return false;
  }
  *value = record.value;
  return true;
}

bool CKIVOWinDriverInterface::ClearVirtualRegister10054() {
  return WriteRegister(10054, 0, 0xFFFFFFFF, 0);
}

bool CKIVOWinDriverInterface::DmaTransfer(uint32_t engine, bool toHost, uint32_t frame,
                                          uint32_t* buffer, uint32_t offset, uint32_t bytes,
                                          bool finalFlag) {
  if (IsRemote()) {
    if (DmaTransferRemote(engine, toHost, frame, buffer, offset, bytes, finalFlag)) return true;
    DisplayError("DmaTransfer failed");
    return false;
  }
  DmaTransferRecord record{};
  InitRecordHeader(record.header, kRecordDmaTransfer, toHost ? kDirectionGet : kDirectionSet);
  uintptr_t address = reinterpret_cast<uintptr_t>(buffer);
  record.engine = engine;
  record.hostBuffer = static_cast<uint32_t>(address);
  record.frame = frame;
  record.byteCount = bytes;
  record.frameOffset = offset;
  record.finalFlag = finalFlag ? 1 : 0;
  if (SendRecord(IoctlCodeForKind(kRecordDmaTransfer), &record, sizeof record, &address))
    return true;
  DisplayError("DmaTransfer failed");
  return false;
}

bool CKIVOWinDriverInterface::DmaUnlock() {
  for (uint32_t* buffer : std::vector<uint32_t*>(_lockedBuffers)) DmaBufferUnlock(buffer);
  _lockedBuffers.clear();
  return true;
}

bool CKIVOWinDriverInterface::DmaBufferUnlock(uint32_t* buffer) {
  if (!DmaTransfer(0, false, 0, buffer, 0, 0, true)) return false;
  auto it = std::find(_lockedBuffers.begin(), _lockedBuffers.end(), buffer);
  if (it != _lockedBuffers.end()) _lockedBuffers.erase(it);
  return true;
}

bool CKIVOWinDriverInterface::DmaBufferLock(uint32_t* buffer, uint32_t size) {
  if (!DmaTransfer(0, true, 0, buffer, 0, size, false)) return false;
  _lockedBuffers.push_back(buffer);
  return true;
}

bool CKIVOWinDriverInterface::ConfigureInterrupt(bool enable, InterruptType type) {
  if (type >= kNumInterruptTypes) return false;
  InterruptEnableRecord record{};
  InitRecordHeader(record.header, kRecordInterruptEnable, enable ? kDirectionGet : kDirectionSet);
  record.interruptType = type;
  if (SendRecord(IoctlCodeForKind(kRecordInterruptEnable), &record, sizeof record)) return true;
  DisplayError("ConfigureInterrupt failed");
  return false;
}

bool CKIVOWinDriverInterface::MapMemory(uint8_t memoryKind, uintptr_t& address, uint32_t& size) {
  MemoryMapRecord record{};
  InitRecordHeader(record.header, kRecordMemoryMap, kDirectionGet);
  record.memoryKind = memoryKind;
  uintptr_t answered = 0;
  if (!SendRecord(IoctlCodeForKind(kRecordMemoryMap), &record, sizeof record, &answered))
    return false;
  address = answered;
  size = record.size;
  return true;
}

bool CKIVOWinDriverInterface::UnmapMemory(uint8_t memoryKind, uintptr_t address) {
  MemoryMapRecord record{};
  InitRecordHeader(record.header, kRecordMemoryMap, kDirectionSet);
  record.hostAddress = static_cast<uint32_t>(address);
  record.memoryKind = memoryKind;
  return SendRecord(IoctlCodeForKind(kRecordMemoryMap), &record, sizeof record, &address);
}

bool CKIVOWinDriverInterface::MapFrameBuffers() {
  if (_frameBufferBase != 0) return true;  // already mapped: the mapping stays
  _frameBufferBase = _frameBufferBase2 = _frameBufferBase3 = 0;
  uintptr_t address = 0;
  uint32_t size = 0;
  if (!MapMemory(kMemoryFrameBuffers, address, size)) {
    DisplayError("MapFrameBuffers failed");
    return false;
  }
  _frameBufferBase = _frameBufferBase2 = _frameBufferBase3 = address;
  return true;
}

bool CKIVOWinDriverInterface::UnmapFrameBuffers() {
  if (_frameBufferBase == 0) return true;
  const bool ok = UnmapMemory(kMemoryFrameBuffers, _frameBufferBase);
  _frameBufferBase = _frameBufferBase2 = _frameBufferBase3 = 0;
  if (ok) return true;
  DisplayError("UnmapFrameBuffers failed");
  return false;
}

bool CKIVOWinDriverInterface::MapRegisters() {
  if (_registerBase != 0) return true;  // already mapped: the mapping stays
  _registerBase = _registerWindowSize = 0;
  uintptr_t address = 0;
  uint32_t size = 0;
  if (!MapMemory(kMemoryRegisters, address, size)) return false;
  _registerBase = address;
  _registerWindowSize = size;
  return true;
}

bool CKIVOWinDriverInterface::UnmapRegisters() {
  if (_registerBase == 0) return true;
  const bool ok = UnmapMemory(kMemoryRegisters, _registerBase);
  _registerBase = _registerWindowSize = 0;
  return ok;
}

bool CKIVOWinDriverInterface::MapAuxMemory() {
  if (_auxBase != 0) return true;  // already mapped: the mapping stays
  _auxBase = 0;
  uintptr_t address = 0;
  uint32_t size = 0;
  if (!MapMemory(kMemoryAux, address, size)) return false;
  _auxBase = address;
  return true;
}

bool CKIVOWinDriverInterface::UnmapAuxMemory() {
  if (_auxBase == 0) return true;
  const bool ok = UnmapMemory(kMemoryAux, _auxBase);
  _auxBase = 0;
  return ok;
}

bool CKIVOWinDriverInterface::ConfigureSubscription(bool subscribe, InterruptType type,
                                                    platform::EventHandle& eventHandle) {
  CKIVODriverInterface::ConfigureSubscription(subscribe, type, eventHandle);
  if (type >= kNumInterruptTypes) return false;
  platform::EventHandle& held = _interruptEventHandles[type];
  eventHandle = held;
  if (subscribe == (held != platform::kNoEvent)) return true;

  uint32_t version = 0;
  GetDriverVersion(version);

  EventRecord record{};
  record.interruptType = type;
  if (subscribe) {
    platform::EventHandle event = platform::EventCreate();
    InitRecordHeader(record.header, kRecordEvent, kDirectionGet);
    record.eventHandle = event;
    if (event != platform::kNoEvent &&
        SendRecord(IoctlCodeForKind(kRecordEvent), &record, sizeof record)) {
      held = eventHandle = event;
      return true;
    }
    if (event != platform::kNoEvent) platform::EventClose(event);
    held = eventHandle = platform::kNoEvent;
    DisplayError("ConfigureSubscription failed");
    return false;
  }
  InitRecordHeader(record.header, kRecordEvent, kDirectionSet);
  record.eventHandle = held;
  if (!SendRecord(IoctlCodeForKind(kRecordEvent), &record, sizeof record)) {
    DisplayError("ConfigureSubscription failed");
    return false;
  }
  platform::EventClose(held);
  held = eventHandle = platform::kNoEvent;
  return true;
}

bool CKIVOWinDriverInterface::getInterruptCount(InterruptType type, uint32_t& count) {
  if (type >= kNumInterruptTypes) return false;
  uint32_t version = 0;
  GetDriverVersion(version);
  EventRecord record{};
  InitRecordHeader(record.header, kRecordEvent, kDirectionGet);
  record.interruptType = eGetIntCount;
  record.count = type;
  if (!SendRecord(IoctlCodeForKind(kRecordEvent), &record, sizeof record)) {
    DisplayError("getInterruptCount() failed");
    return false;
  }
  count = record.count;
  return true;
}

bool CKIVOWinDriverInterface::WaitForInterrupt(InterruptType type, uint32_t timeoutMilliseconds) {
  if (IsRemote()) return CKIVODriverInterface::WaitForInterrupt(type, timeoutMilliseconds);
  if (type >= kNumInterruptTypes || _interruptEventHandles[type] == platform::kNoEvent) {
    SleepMilliseconds(timeoutMilliseconds);
    return false;
  }
  if (!platform::EventWait(_interruptEventHandles[type], timeoutMilliseconds)) return false;
  BumpEventCount(type);
  return true;
}

bool CKIVOWinDriverInterface::DriverMessage(MessageHeader* message,
                                            std::span<const uintptr_t> bufferAddresses) {
  if (IsRemote()) return CKIVODriverInterface::DriverMessage(message, bufferAddresses);
  if (!message || _deviceHandle == platform::kInvalidDevice) return false;
  platform::IoctlBuffer io;
  // The record's own size is the word at offset 16 of its header.
  uint32_t size = 0;
  std::memcpy(&size, reinterpret_cast<const uint8_t*>(message) + 16, sizeof size);
  io.data = message;
  io.size = size;
  io.bufferAddresses = bufferAddresses.data();
  io.bufferAddressCount = static_cast<uint32_t>(bufferAddresses.size());
  return platform::GetDriverPort().Ioctl(_deviceHandle, kDriverMessageIoctl, io);
}

bool CKIVOWinDriverInterface::ReservedSlotA(uint32_t, uint32_t) { return false; }

bool CKIVOWinDriverInterface::GetDriverVersion(uint32_t& version) {
  return ReadRegister(10002, &version, 0xFFFFFFFF, 0);
}

bool CKIVOWinDriverInterface::DriverGetBitFileInformation(BitfileInformation& info,
                                                          uint32_t bitfileType) {
  if (IsRemote()) {
    if (CKIVODriverInterface::DriverGetBitFileInformation(info, bitfileType)) return true;
    DisplayError("KIVODriverGetBitFileInformationRemote failed");
    return false;
  }
  const auto id = static_cast<uint32_t>(_boardID);
  if (DeviceIsWidgetBased(id)) {
    // These cards keep their bitfile's header in the configuration flash; an unreadable
    // header leaves the record zeroed and answers false.
    info = BitfileInformation{};
    const bool decoded = ReadFlashBitfileInformation(info);
    info.structSize = sizeof(BitfileInformation);
    info.bitfileType = DeviceBitfileTypeCode(id);
    return decoded;
  }
  BitfileInfoRequest record{};
  InitRecordHeader(record.header, kRecordBitfileInfo, kDirectionGet);
  if (SendRecord(IoctlCodeForKind(kRecordBitfileInfo), &record, sizeof record)) {
    std::memcpy(&info, record.info, sizeof info);
    return true;
  }
  DisplayError("DriverGetBitFileInformation failed");
  return false;
}

bool CKIVOWinDriverInterface::SwitchBitfile(uint32_t deviceID, uint32_t bitfile) {
  if (bitfile == 0) return true;
  // Loading a design resets the registers; the ones software owns are saved and written back.
  const uint32_t count = DeviceMaxRegisterNumber(deviceID);
  std::unique_ptr<uint32_t[]> saved(new (std::nothrow) uint32_t[count]());
  if (!saved) {
    DisplayError(
        "CKIVOWinDriverInterface::SwitchBitfile() failed to download new bitfile: out of memory.");
    return false;
  }
  for (uint32_t reg = 0; reg < count; ++reg) ReadRegister(reg, &saved[reg]);
  for (uint32_t type = 0; type < kNumInterruptTypes; ++type)
    ConfigureInterrupt(false, static_cast<InterruptType>(type));
  const bool loaded = WriteRegister(kVirtualRegisterLoadDesign, bitfile);
  for (uint32_t reg = 0; reg < count; ++reg)
    if (!IsKeptAcrossDesignLoad(reg)) WriteRegister(reg, saved[reg]);
  return loaded;
}

bool CKIVOWinDriverInterface::DisplayError(const char* text) {
  if (!_displayErrorMessage) return false;
  platform::ShowErrorBox("CKIVOWinDriverInterface", text);
  return true;
}

uint32_t CKIVOWinDriverInterface::SleepMilliseconds(uint32_t milliseconds) {
  platform::SleepMilliseconds(milliseconds);
  return milliseconds;
}
