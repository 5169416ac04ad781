#pragma once
// CKIVOWinDriverInterface: the local backend of the device interface. It finds the card in the
// driver's enumeration, opens it, and performs every operation as one exchange of a fixed-layout
// record through the driver port (platform/driver_port.h). When the object is connected to a
// remote host, the operations that have a remote form use it instead.

#include <memory>
#include <string>
#include <vector>

#include "kivo/device/driver_interface.h"
#include "kivo/platform/driver_port.h"

class CKIVOWinDriverInterface : public CKIVODriverInterface {
 public:
  CKIVOWinDriverInterface();
  // Releases the locked-buffer list; does not close the device (the card class does).
  ~CKIVOWinDriverInterface() override;

  bool Open(uint16_t boardNumber, bool displayErrorMessage, uint32_t boardType,
            const char* hostName) override;
  bool SetShareMode(bool shared) override;
  bool SetSecondFlag(bool flag) override;
  bool Close() override;
  bool WriteRegister(uint32_t registerNumber, uint32_t value, uint32_t mask = 0xFFFFFFFF,
                     uint32_t shift = 0) override;
  using CKIVODriverInterface::ReadRegister;
  bool ReadRegister(uint32_t registerNumber, uint32_t* value, uint32_t mask = 0xFFFFFFFF,
                    uint32_t shift = 0) override;
  bool ClearVirtualRegister10054() override;
  bool DmaTransfer(uint32_t engine, bool toHost, uint32_t frame, uint32_t* buffer, uint32_t offset,
                   uint32_t bytes, bool finalFlag) override;
  bool DmaUnlock() override;
  bool DmaBufferUnlock(uint32_t* buffer) override;
  bool DmaBufferLock(uint32_t* buffer, uint32_t size) override;
  bool ConfigureInterrupt(bool enable, InterruptType type) override;
  bool MapFrameBuffers() override;
  bool UnmapFrameBuffers() override;
  bool MapRegisters() override;
  bool UnmapRegisters() override;
  bool MapAuxMemory() override;
  bool UnmapAuxMemory() override;
  bool ConfigureSubscription(bool subscribe, InterruptType type,
                             kivo::platform::EventHandle& eventHandle) override;
  bool getInterruptCount(InterruptType type, uint32_t& count) override;
  bool WaitForInterrupt(InterruptType type, uint32_t timeoutMilliseconds = 50) override;
  bool AutoCirculate(AutoCirculateRequest& request) override;
  bool DriverMessage(MessageHeader* message,
                     std::span<const uintptr_t> bufferAddresses = {}) override;
  // Answers false.
  bool ReservedSlotA(uint32_t first, uint32_t second) override;
  bool GetDriverVersion(uint32_t& version) override;
  bool DriverGetBitFileInformation(BitfileInformation& info, uint32_t bitfileType) override;
  bool SwitchBitfile(uint32_t deviceID, uint32_t bitfile) override;
  // Shows `text` in the error box titled "CKIVOWinDriverInterface" when the display-error flag
  // is set; answers whether it was shown.
  bool DisplayError(const char* text) override;

  // Sleeps `milliseconds` and answers the argument.
  virtual uint32_t SleepMilliseconds(uint32_t milliseconds);

  // The slot code named by a device instance-ID text: "DB01".."DB11" at the first "DB" give
  // 0xDB01..0xDB11; any other text, or no "DB", gives 0.
  static uint32_t SlotCodeFromInstanceId(const std::string& instanceId);

 protected:
  // Sends one record of `size` bytes with `code`; `hostAddress` carries the full address of a
  // record field that holds only its low half, in and out.
  bool SendRecord(uint32_t code, void* record, uint32_t size, uintptr_t* hostAddress = nullptr,
                  uint32_t* bytesReturned = nullptr);
  // Sends a record whose answer comes back in a separate `output` area.
  bool SendRecordWithOutput(uint32_t code, void* record, uint32_t size, void* output,
                            uint32_t outputSize, uintptr_t hostAddress);

  // The device-interface enumeration kept from Open to Close.
  std::unique_ptr<std::vector<kivo::platform::DeviceInfo>> _deviceInfoSet;
  kivo::platform::DeviceHandle _deviceHandle = kivo::platform::kInvalidDevice;
  bool _shareMode = true;
  bool _secondFlag = false;
  uint32_t _propertySetId[4] = {};
  // The opened device's path (the interface detail).
  std::unique_ptr<std::string> _interfaceDetail;
  std::vector<uint32_t*> _lockedBuffers;

 private:
  bool OpenLocal(uint16_t boardNumber, uint32_t& slotCode);
  // Cancels the subscription held for `type`, if any; the event is closed and forgotten even
  // when the driver refuses.
  void ReleaseSubscription(InterruptType type);
  // The local forms of AutoCirculate, one per record family (win_driver_autocirculate.cc).
  bool SendAutoCirculateControl(const AutoCirculateRequest& request);
  bool SendAutoCirculateInit(const AutoCirculateRequest& request);
  bool SendAutoCirculateStatus(const AutoCirculateRequest& request);
  bool SendAutoCirculateFrameStamp(const AutoCirculateRequest& request);
  bool SendAutoCirculateTransfer(const AutoCirculateRequest& request);
  bool SendAutoCirculateTask(const AutoCirculateRequest& request);
  bool MapMemory(uint8_t memoryKind, uintptr_t& address, uint32_t& size);
  bool UnmapMemory(uint8_t memoryKind, uintptr_t address);
};
