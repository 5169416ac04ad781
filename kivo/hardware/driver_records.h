#pragma once
// Fixed-layout records exchanged with the card driver through the driver port. Every record
// but the driver message starts with a 24-byte header; a record of kind K travels with the
// control code 0x221800 + 4 * K. Offsets are bytes from the start of the record.

#include <cstddef>
#include <cstdint>

namespace kivo {

// The property-set identifier: the device interface class and the property set of every record.
constexpr uint32_t kPropertySetId[4] = {0x844B39E5, 0x45A1C98E, 0xAF3BDE84, 0x149F4F3F};

enum RecordDirection : uint32_t { kDirectionGet = 1, kDirectionSet = 2 };

enum RecordKind : uint32_t {
  kRecordRegisterAccess = 0,
  kRecordMemoryMap = 2,
  kRecordInterruptEnable = 3,
  kRecordDmaTransfer = 5,
  kRecordAutoCirculateControl = 6,
  kRecordAutoCirculateStatus = 7,
  kRecordAutoCirculateFrameStamp = 8,
  kRecordAutoCirculateTransfer = 9,
  kRecordEvent = 11,
  kRecordAutoCirculateTransferRouting = 12,
  kRecordSegmentedDma = 13,
  kRecordAutoCirculateTransferEx = 14,
  kRecordAutoCirculateTask = 15,
  kRecordAutoCirculateTaskSet = 16,
  kRecordBitfileInfo = 17,
  kRecordAutoCirculateInitMulti = 18,
  kRecordP2PDma = 19,
};

// The control code a record of the given kind travels with.
constexpr uint32_t IoctlCodeForKind(uint32_t kind) { return 0x221800 + 4 * kind; }
// The control code of driver messages (self-sized records without the header).
constexpr uint32_t kDriverMessageIoctl = 0x221850;

struct DriverRecordHeader {
  uint32_t propertySet[4];
  uint32_t kind;
  uint32_t direction;
};
static_assert(sizeof(DriverRecordHeader) == 24);

// Kind 0: one register read (direction 1) or masked write (direction 2).
struct RegisterAccessRecord {
  DriverRecordHeader header;
  uint32_t registerNumber;  // 24
  uint32_t value;           // 28
  uint32_t mask;            // 32
  uint32_t shift;           // 36
};
static_assert(sizeof(RegisterAccessRecord) == 40);

// Kind 2: map (direction 1) or unmap (direction 2) a window of card memory. The host address
// field holds the low half of the address; the full address travels beside the record.
struct MemoryMapRecord {
  DriverRecordHeader header;
  uint32_t hostAddress;  // 24
  uint32_t size;         // 28
  uint8_t memoryKind;    // 32: 0 frame buffers, 1 registers, 2 auxiliary memory
  uint8_t pad[7];
};
static_assert(sizeof(MemoryMapRecord) == 40);

enum MemoryKind : uint8_t { kMemoryFrameBuffers = 0, kMemoryRegisters = 1, kMemoryAux = 2 };

// Kind 3: enable (direction 1) or disable (direction 2) one interrupt type.
struct InterruptEnableRecord {
  DriverRecordHeader header;
  uint32_t zero;           // 24
  uint32_t interruptType;  // 28
};
static_assert(sizeof(InterruptEnableRecord) == 32);

// The DMA engine that moves no data: it locks host memory (direction 1) and unlocks it
// (direction 2, 0 bytes). The other engines move data.
constexpr uint32_t kDmaLockEngine = 0;

// Kind 5: one DMA transfer; direction 1 card to host, 2 host to card.
struct DmaTransferRecord {
  DriverRecordHeader header;
  uint32_t engine;       // 24
  uint32_t hostBuffer;   // 28 (low half; full address beside the record)
  uint32_t frame;        // 32
  uint32_t byteCount;    // 36
  uint32_t frameOffset;  // 40
  uint32_t reserved[3];  // 44-55
  uint32_t finalFlag;    // 56
  uint32_t reserved2;    // 60
};
static_assert(sizeof(DmaTransferRecord) == 64);

// Kind 13: a transfer of `segmentCount` equal segments of `byteCount` bytes each; the words
// 24-56 are those of DmaTransferRecord, the segment layout follows.
struct SegmentedDmaRecord {
  DriverRecordHeader header;
  uint32_t engine;        // 24
  uint32_t hostBuffer;    // 28 (low half; full address beside the record)
  uint32_t frame;         // 32
  uint32_t byteCount;     // 36: bytes of one segment
  uint32_t frameOffset;   // 40: where the first segment starts in the frame
  uint32_t reserved[3];   // 44-55
  uint32_t segmentCount;  // 56
  uint32_t hostPitch;     // 60: bytes from one segment's start to the next in host memory
  uint32_t cardPitch;     // 64: the same in the frame
  uint32_t finalFlag;     // 68
};
static_assert(sizeof(SegmentedDmaRecord) == 72);

// The peer-to-peer description exchanged with the driver: a target announces a window of its
// frame memory in words 2-7, a transfer hands them back to move data into that window.
struct CHANNEL_P2P_STRUCT {
  uint32_t p2pSize;  // must be sizeof(CHANNEL_P2P_STRUCT)
  uint32_t notTransferred;
  uint32_t words[6];  // words 2-7
};
static_assert(sizeof(CHANNEL_P2P_STRUCT) == 32);

// Kind 19: peer-to-peer target (direction 1) or transfer (direction 2).
struct P2PDmaRecord {
  DriverRecordHeader header;
  uint32_t values[8];    // 24-52: engine, then the operation's values (see the card operations)
  uint32_t p2pWords[6];  // 56-76: words 2-7 of a CHANNEL_P2P_STRUCT
};
static_assert(sizeof(P2PDmaRecord) == 80);

// Writing 1 to this virtual register makes the next data transfer address the card's memory
// from its start: the frame number is 0 and the byte offset is the card address.
constexpr uint32_t kVirtualRegisterTopDownDma = 10340;

// Configuration flash sessions. A flash operation runs as a session of one open of the card: it
// begins with the open's first write of the progress total (10368) or of a progress state other
// than finished (10370), and ends when that open writes the finished state, is closed, or its
// process ends. While it runs, writes of the flash registers 58-60 and of the progress
// registers from any other open fail, and this virtual register reads the process ID of the
// session's holder (0 for the holder itself and when no session runs).
constexpr uint32_t kVirtualRegisterFlashSessionHolder = 10375;

// Kind 11: subscribe/unsubscribe an event, or query an interrupt count (word 28 = 12).
struct EventRecord {
  DriverRecordHeader header;
  uint32_t eventHandle;    // 24
  uint32_t interruptType;  // 28
  uint32_t count;          // 32: the count query's interrupt type in, count out
  uint32_t reserved;       // 36
};
static_assert(sizeof(EventRecord) == 40);

// Kind 17: the driver answers a BitfileInformation record at offset 24.
struct BitfileInfoRequest {
  DriverRecordHeader header;
  uint8_t info[1028];
  uint8_t pad[4];
};
static_assert(sizeof(BitfileInfoRequest) == 1056);

// Fills a record header for the given kind and direction.
inline void InitRecordHeader(DriverRecordHeader& header, uint32_t kind, uint32_t direction) {
  for (int i = 0; i < 4; ++i) header.propertySet[i] = kPropertySetId[i];
  header.kind = kind;
  header.direction = direction;
}

// A register access record: a read (kDirectionGet; `value` is then unused) or a masked write
// (kDirectionSet) of register `number`.
inline RegisterAccessRecord MakeRegisterAccessRecord(uint32_t direction, uint32_t number,
                                                     uint32_t value, uint32_t mask,
                                                     uint32_t shift) {
  RegisterAccessRecord record{};
  InitRecordHeader(record.header, kRecordRegisterAccess, direction);
  record.registerNumber = number;
  record.value = value;
  record.mask = mask;
  record.shift = shift;
  return record;
}

}  // namespace kivo
