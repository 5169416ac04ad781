#pragma once
// CKIVODriverInterface: the root of the device class chain and the single door to a card. It
// owns the identity of the open device, the choice between a local card (through the driver
// port) and a card on another host (through the remote client), the two register operations
// every register family is built on, and the bookkeeping shared by interrupts, DMA and
// memory mapping. Operations that need the local driver are pure here; the local backend
// (CKIVOWinDriverInterface) implements them and falls back to the remote forms implemented
// here whenever the object is connected to a remote host.
//
// Virtual operations are declared in the order of their slots in the virtual table.
// Nothing is thrown: operations answer false (or a documented sentinel) on failure.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "kivo/hardware/driver_types.h"
#include "kivo/platform/events.h"

class CKIVODriverInterface {
 public:
  CKIVODriverInterface();

  // Closes the remote connection if one is open.
  virtual ~CKIVODriverInterface();

  // Opens board `boardNumber` locally, or on `hostName` when that is non-empty. An object open
  // on the same board answers true at once; one open on another board is closed first.
  virtual bool Open(uint16_t boardNumber, bool displayErrorMessage, uint32_t boardType,
                    const char* hostName) = 0;
  // Whether the next local open shares the device with other openers (default true).
  virtual bool SetShareMode(bool shared) = 0;
  // Stores a second backend flag that nothing reads.
  virtual bool SetSecondFlag(bool flag) = 0;
  virtual bool Close() = 0;

  // Bits of `mask` become (value << shift) & mask; the others keep their value. The executing
  // party (driver or remote host) applies mask and shift in one step.
  virtual bool WriteRegister(uint32_t registerNumber, uint32_t value, uint32_t mask = 0xFFFFFFFF,
                             uint32_t shift = 0);
  // Forwards to the pointer form.
  virtual bool ReadRegister(uint32_t registerNumber, uint32_t& value, uint32_t mask = 0xFFFFFFFF,
                            uint32_t shift = 0);
  // On success *value = (register & mask) >> shift; on failure *value is left as it was. A null
  // `value` answers false without an access.
  virtual bool ReadRegister(uint32_t registerNumber, uint32_t* value, uint32_t mask = 0xFFFFFFFF,
                            uint32_t shift = 0);
  // Reads `count` fields into their elements. Locally, element by element in array order: at the
  // first failure its register number goes to failedRegisterNumber and the rest stay unread.
  // A null array with a non-zero count answers false without an access.
  virtual bool ReadRegisterMulti(uint32_t count, uint32_t* failedRegisterNumber,
                                 RegisterInfo* registerInfos);
  virtual bool ClearVirtualRegister10054() = 0;

  // Moves `bytes` between `buffer` and frame `frame` at `offset` on DMA engine `engine`. On a
  // remote card the bytes cross through the server (protocol version 4 and later).
  virtual bool DmaTransfer(uint32_t engine, bool toHost, uint32_t frame, uint32_t* buffer,
                           uint32_t offset, uint32_t bytes, bool finalFlag) = 0;
  // Unlocks every buffer locked with DmaBufferLock.
  virtual bool DmaUnlock() = 0;
  virtual bool DmaBufferUnlock(uint32_t* buffer) = 0;
  virtual bool DmaBufferLock(uint32_t* buffer, uint32_t size) = 0;
  // Interrupt operations refuse types above 40 (false, nothing sent to the driver).
  virtual bool ConfigureInterrupt(bool enable, InterruptType type) = 0;
  // A map of a kind that is already mapped answers true and keeps the existing mapping.
  virtual bool MapFrameBuffers() = 0;
  virtual bool UnmapFrameBuffers() = 0;
  virtual bool MapRegisters() = 0;
  virtual bool UnmapRegisters() = 0;
  virtual bool MapAuxMemory() = 0;
  virtual bool UnmapAuxMemory() = 0;
  // Subscribing resets the type's event count to 0. Answers true; the backend then subscribes
  // with the driver. `eventHandle` is the object's own handle member for the type.
  virtual bool ConfigureSubscription(bool subscribe, InterruptType type,
                                     kivo::platform::EventHandle& eventHandle);
  virtual bool getInterruptCount(InterruptType type, uint32_t& count) = 0;
  // Waits for one interrupt of `type`; true when it came within the time-out.
  virtual bool WaitForInterrupt(InterruptType type, uint32_t timeoutMilliseconds = 50);
  // Remote form for commands 1, 2, 3, 4, 6 and 9, and, when the host speaks protocol version 4
  // or later, 0, 8, 11 and 12 (video only: a transfer that names audio answers false); any
  // other command answers false without a request.
  virtual bool AutoCirculate(AutoCirculateRequest& request);
  // Passes a self-sized message record to the driver, with the full addresses of its buffer
  // fields in record order (a field's own address word holds only the low half). Nothing
  // beyond the record's own size is read. The remote form: a register write message ('regW')
  // crosses to the host as register batch requests when it speaks protocol version 4 or later,
  // and the host's failure count and indexes fill the record; any other message, an older
  // host, or an exchange that ended the connection answers false (the caller falls back).
  virtual bool DriverMessage(MessageHeader* message,
                             std::span<const uintptr_t> bufferAddresses = {});
  // An operation of two arguments that nothing calls; the local backend answers false.
  virtual bool ReservedSlotA(uint32_t first, uint32_t second) = 0;
  // The driver's version word (virtual register 10002).
  virtual bool GetDriverVersion(uint32_t& version) = 0;
  // Nothing calls it; answers 0.
  virtual uint32_t ReservedSlotB();
  virtual bool IsDeviceOpen();
  virtual bool IsOpen();
  // Recomputes frameBufferSize and numFrameBuffers for the stored device ID and clears the
  // seven mapping words.
  virtual void RefreshMembersOnOpen(uint32_t frameGeometry, uint32_t frameBufferFormat);
  // The host of the current remote connection ("" when local).
  virtual const char* GetHostName();
  // Nothing calls it; answers the spare value.
  virtual int32_t GetSpareValue();
  // Nothing calls it; answers 0.
  virtual uint32_t ReservedSlotC(uint32_t argument);
  virtual uint32_t GetNumFrameBuffers();
  virtual uint32_t GetLastFrameBufferIndex();
  virtual uint32_t GetFrameBufferByteSize();
  virtual bool DriverGetBitFileInformation(BitfileInformation& info, uint32_t bitfileType);
  virtual bool DriverGetBuildInformation(BuildInformation& info);
  // Loads FPGA design `bitfile`; false here, the local backend implements it.
  virtual bool SwitchBitfile(uint32_t deviceID, uint32_t bitfile);
  virtual int32_t GetRemoteProtocolVersion();
  virtual bool IsRemote();
  // Shows `text` to a person; the base class shows nothing and answers false.
  virtual bool DisplayError(const char* text);
  // Connects to `hostName` (reusing an open connection to the same host) and opens the board
  // there. False on any failure, with the remote handle -1.
  virtual bool OpenRemote(uint16_t boardNumber, bool displayErrorMessage, uint32_t boardType,
                          const char* hostName);
  // Closes the connection; false when there was none.
  virtual bool CloseRemote();
  // Reads and decodes the FPGA bitfile header stored in the configuration flash.
  virtual bool ReadFlashBitfileInformation(BitfileInformation& info);
  // Adds 1 to the event count of `type`.
  virtual bool BumpEventCount(InterruptType type);
  // Nothing calls it; answers a non-zero value.
  virtual uint32_t ReservedSlotD(uint32_t argument);

 protected:
  uint16_t _boardNumber = 0;
  bool _boardOpened = false;
  uint32_t _boardType = BOARDTYPE_KIVO;
  int32_t _boardID = -1;
  bool _displayErrorMessage = false;
  int32_t _spareValue = 0;
  uint32_t _flashProgressCounter = 0;
  int _sockfd = -1;
  std::string _hostName;
  int32_t _remoteHandle = -1;
  int32_t _remoteProtocolVersion = 0;
  kivo::platform::EventHandle _interruptEventHandles[kNumInterruptTypes] = {};
  uint32_t _eventCounts[kNumInterruptTypes] = {};
  // Frame-buffer base (three copies), register base, register window size, spare, aux base.
  uintptr_t _frameBufferBase = 0;
  uintptr_t _frameBufferBase2 = 0;
  uintptr_t _frameBufferBase3 = 0;
  uintptr_t _registerBase = 0;
  uintptr_t _registerWindowSize = 0;
  uintptr_t _spareMappingWord = 0;
  uintptr_t _auxBase = 0;
  uint32_t numFrameBuffers = 0;
  uint32_t frameBufferSize = 0;

  // Passes a remote call's result through; when it left the connection unusable
  // (remote::EndsConnection), closes the connection and clears the open flag first.
  int Checked(int result);

  // Remote form of DmaTransfer (protocol version 4 and later; false before, and for engine 0,
  // which only locks host memory): the bytes cross in the request or its answer.
  bool DmaTransferRemote(uint32_t engine, bool toHost, uint32_t frame, uint32_t* buffer,
                         uint32_t offset, uint32_t bytes, bool finalFlag);

  // Remote form of ReadRegisterMulti: one request for the whole array.
  bool ReadRegisterMultiRemote(uint32_t count, uint32_t* failedRegisterNumber,
                               RegisterInfo* registerInfos);

  // The open sequence every backend follows. `invalidateHandle` clears the backend's device
  // handle before the attempt; `openLocal` performs the local device steps and stores the slot
  // code (0 when there is none).
  bool OpenSequence(uint16_t boardNumber, bool displayErrorMessage, const char* hostName,
                    const std::function<void()>& invalidateHandle,
                    const std::function<bool(uint32_t& slotCode)>& openLocal);
};
