#pragma once
// Plain types shared by the whole device chain: interrupt kinds, the multi-register
// element and the installed-bitfile record. Their layouts cross to the driver and the wire.

#include <cstddef>
#include <cstdint>

// The driver family every device object must be opened for.
constexpr uint32_t BOARDTYPE_KIVO = 256;

// Interrupt kinds the driver can signal; the value indexes the per-type event handles.
enum InterruptType : uint32_t {
  eOutput1 = 0,
  eInterruptMask = 1,
  eInput1 = 2,
  eInput2 = 3,
  eAudio = 4,
  eAudioInWrap = 5,
  eAudioOutWrap = 6,
  eDMA1 = 7,
  eDMA2 = 8,
  eDMA3 = 9,
  eDMA4 = 10,
  eChangeEvent = 11,
  eGetIntCount = 12,
  eWrapRate = 13,
  eUart1Tx = 14,
  eUart1Rx = 15,
  eAuxVerticalInterrupt = 16,
  ePushButtonChange = 17,
  eLowPower = 18,
  eDisplayFIFO = 19,
  eSATAChange = 20,
  eTemp1High = 21,
  eTemp2High = 22,
  ePowerButtonChange = 23,
  eInput3 = 24,
  eInput4 = 25,
  eUart2Tx = 26,
  eUart2Rx = 27,
  eHDMIRxV2HotplugDetect = 28,
  eInput5 = 29,
  eInput6 = 30,
  eInput7 = 31,
  eInput8 = 32,
  eInterruptMask2 = 33,
  eOutput2 = 34,
  eOutput3 = 35,
  eOutput4 = 36,
  eOutput5 = 37,
  eOutput6 = 38,
  eOutput7 = 39,
  eOutput8 = 40,
};
constexpr uint32_t kNumInterruptTypes = 41;

// The enumerator name of an interrupt kind ("eOutput1"), or nullptr outside 0-40.
// Backed by a process-wide map built before main and released at exit.
const char* InterruptTypeName(uint32_t type);

// One field of a multi-register read or write: 16 bytes, also the element layout on the wire.
struct RegisterInfo {
  uint32_t registerNum;
  uint32_t registerValue;
  uint32_t registerMask;
  uint32_t registerShift;
};
static_assert(sizeof(RegisterInfo) == 16);

// Description of an installed FPGA bitfile: 1028 bytes, little-endian words.
struct BitfileInformation {
  uint32_t reserved0;        // 0
  uint32_t reserved1;        // 4
  uint32_t structSize;       // 8: 1028
  uint32_t bitfileLength;    // 12: bytes
  char dateStr[16];          // 16
  char timeStr[16];          // 32
  char designNameStr[20];    // 48
  uint32_t bitfileType;      // 68
  char partNameStr[16];      // 72
  uint32_t whichFPGA;        // 88: 0 = the main FPGA
  uint8_t reserved[1028 - 92];
};
static_assert(sizeof(BitfileInformation) == 1028);
static_assert(offsetof(BitfileInformation, bitfileType) == 68);
static_assert(offsetof(BitfileInformation, whichFPGA) == 88);

// Build information of the installed FPGA design, as a remote host reports it.
struct BuildInformation {
  uint32_t value1;
  uint32_t value2;
  char text[1024];
};

// The argument of AutoCirculate. The pointers refer to caller memory whose meaning depends on
// the command (status record, frame stamp, transfer description and status, routing table).
struct AutoCirculateRequest {
  uint32_t command;      // 0-14
  uint32_t channel;      // AutoCirculateChannel 0-18
  uint32_t value1;       // request word 8
  uint32_t value2;       // request word 12
  uint32_t value3;       // request word 16
  uint32_t count;        // request word 20
  uint32_t reserved[2];  // words 24 and 28, not read by the backend
  uint8_t flags[8];      // bytes 32-39
  void* pointer1;
  void* pointer2;
  void* pointer3;
  void* pointer4;
};

// Self-sized driver message record (its size is the 32-bit word at byte 16).
struct MessageHeader;
