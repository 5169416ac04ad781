#pragma once
// Driver messages: self-sized records handed whole to the driver (DriverMessage), which reads
// the request and writes its answer into the same record. Every message is a MessageHeader,
// its fields, and a MessageTrailer; a MessageBuffer field refers to an array in the caller's
// memory. All words are unsigned 32-bit, little-endian, at fixed offsets.
//
// Host addresses: the records were laid out for a 32-bit host, so a MessageBuffer's address
// field holds only the low half of a 64-bit address. A message object therefore keeps the
// full addresses of its buffers in record order beside its record; DriverMessage hands them to
// the driver through the driver port, next to the record (the driver reads nothing past it).

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "kivo/hardware/driver_types.h"

// A four-character code as a 32-bit word whose most significant byte is the first character.
constexpr uint32_t FourCC(const char (&code)[5]) {
  return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
         uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3]));
}

constexpr uint32_t kMessageMagic = FourCC("KIVO");
constexpr uint32_t kMessageTrailerMagic = FourCC("kivo");
// Message types.
constexpr uint32_t kMessageRegisterRead = FourCC("regR");
constexpr uint32_t kMessageRegisterWrite = FourCC("regW");
constexpr uint32_t kMessageStatus = FourCC("stat");
constexpr uint32_t kMessageStamp = FourCC("stmp");
constexpr uint32_t kMessageTask = FourCC("task");
constexpr uint32_t kMessageTransfer = FourCC("xfer");
constexpr uint32_t kMessageTransferStatus = FourCC("xfst");

struct MessageHeader {
  uint32_t magic;          // 0: kMessageMagic
  uint32_t type;           // 4: kMessageRegisterRead, ...
  uint32_t headerVersion;  // 8: 0
  uint32_t structVersion;  // 12: 0
  uint32_t size;           // 16: bytes of the whole message, header and trailer included
  uint32_t fixed;          // 20: always 4
  uint32_t reserved[2];    // 24, 28: 0
};
static_assert(sizeof(MessageHeader) == 32);

struct MessageTrailer {
  uint32_t version;  // 0
  uint32_t magic;    // kMessageTrailerMagic
};
static_assert(sizeof(MessageTrailer) == 8);

// A reference to a caller-side array.
struct MessageBuffer {
  uint32_t addressLow;   // 0: always kMessageBufferMarker
  uint32_t addressHigh;  // 4: the array's address (its low half on a 64-bit host)
  uint32_t byteCount;    // 8: 0 with no array
  uint32_t flags;        // 12: kMessageBufferOwned
  uint32_t reserved[2];  // 16, 20: 0
};
static_assert(sizeof(MessageBuffer) == 24);
constexpr uint32_t kMessageBufferMarker = 0xBAADF00D;
constexpr uint32_t kMessageBufferOwned = 1;  // the array belongs to the message

// 'regR': read a set of registers.
struct RegisterReadRecord {
  MessageHeader header;
  uint32_t numRegs;              // 32: registers asked for
  uint32_t reserved;             // 36
  MessageBuffer inRegNums;       // 40: numRegs register numbers
  uint32_t outNumRegs;           // 64: registers read (from the driver)
  uint32_t reserved2;            // 68
  MessageBuffer outGoodRegNums;  // 72: numbers of the registers read
  MessageBuffer outRegValues;    // 96: their values, in the same order
  MessageTrailer trailer;        // 120

  static constexpr MessageBuffer RegisterReadRecord::*kBuffers[] = {
      &RegisterReadRecord::inRegNums, &RegisterReadRecord::outGoodRegNums,
      &RegisterReadRecord::outRegValues};
};
static_assert(sizeof(RegisterReadRecord) == 128);
static_assert(offsetof(RegisterReadRecord, outGoodRegNums) == 72);

// 'regW': write a sequence of register fields in order.
struct RegisterWriteRecord {
  MessageHeader header;
  uint32_t numRegs;                // 32: RegisterInfo elements
  uint32_t reserved;               // 36
  MessageBuffer inRegInfos;        // 40: numRegs RegisterInfo elements
  uint32_t outNumFailures;         // 64: failed writes (from the driver)
  uint32_t reserved2;              // 68
  MessageBuffer outBadRegIndexes;  // 72: 16-bit indexes of the failed elements
  MessageTrailer trailer;          // 96

  static constexpr MessageBuffer RegisterWriteRecord::*kBuffers[] = {
      &RegisterWriteRecord::inRegInfos, &RegisterWriteRecord::outBadRegIndexes};
};
static_assert(sizeof(RegisterWriteRecord) == 104);

// A message record followed by the full addresses of its buffers. Owns the arrays it
// allocates and releases them when destroyed.
template <typename Record>
class DriverMessageObject {
 public:
  static constexpr std::size_t kBufferCount = std::size(Record::kBuffers);

  explicit DriverMessageObject(uint32_t type);
  ~DriverMessageObject();
  DriverMessageObject(const DriverMessageObject&) = delete;
  DriverMessageObject& operator=(const DriverMessageObject&) = delete;

  MessageHeader* Header() { return &record.header; }
  // The full addresses of the buffers, in record order, for DriverMessage.
  std::span<const uintptr_t> BufferAddresses() const { return addresses; }
  // Releases an owned array and sets buffer `index` (record order) to no array.
  void SetEmpty(std::size_t index);
  // Gives buffer `index` a zero-filled array of `bytes` owned by the message (no array for 0).
  // An owned array of that size already there is only cleared. False when memory runs out.
  bool Allocate(std::size_t index, uint32_t bytes);
  // The array of buffer `index` as this process addresses it (nullptr with no array).
  template <typename T>
  T* Array(std::size_t index) const {
    return reinterpret_cast<T*>(addresses[index]);
  }

  Record record;
  uintptr_t addresses[kBufferCount];
};

using RegisterReadMessage = DriverMessageObject<RegisterReadRecord>;
using RegisterWriteMessage = DriverMessageObject<RegisterWriteRecord>;

// A read message for the set: numbers in ascending order, room for as many answers.
void FillRegisterReadMessage(RegisterReadMessage& message, const std::set<uint32_t>& numbers);
// A write message for the elements in order, room for as many failure indexes.
void FillRegisterWriteMessage(RegisterWriteMessage& message,
                              const std::vector<RegisterInfo>& elements);

// One-line dump of a write message: header, counts, buffers ("0x" + address + "/" + bytes,
// "0X" when the message owns the array), the failed indexes ("[0 2]") and the trailer; a wrong
// magic shows as "BAD-" + hex.
std::string DescribeRegisterWriteMessage(const RegisterWriteMessage& message);
