/*
 * Builds register read and write messages for the driver and prints write messages as text. A
 * message object starts zeroed with its magics set; a Fill function then sets the counts and
 * allocates arrays for both the request and the answers. A flag in each buffer tracks ownership,
 * and the full address is kept beside the record, which has room for only its low half.
 */
#include "kivo/hardware/driver_messages.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

template <typename Record>
DriverMessageObject<Record>::DriverMessageObject(uint32_t type) : record{}, addresses{} {
  record.header.magic = kMessageMagic;
  record.header.type = type;
  record.header.size = sizeof(Record);
  record.header.fixed = 4;
  record.trailer.magic = kMessageTrailerMagic;
  for (auto field : Record::kBuffers) (record.*field).addressLow = kMessageBufferMarker;
}

template <typename Record>
DriverMessageObject<Record>::~DriverMessageObject() {
  for (std::size_t i = 0; i < kBufferCount; ++i) SetEmpty(i);
}

template <typename Record>
void DriverMessageObject<Record>::SetEmpty(std::size_t index) {
  MessageBuffer& buffer = record.*Record::kBuffers[index];
  // Only owned arrays are freed, and the flag is cleared below, so a second call on the same
  // buffer frees nothing.
  if (buffer.flags & kMessageBufferOwned) std::free(reinterpret_cast<void*>(addresses[index]));
  addresses[index] = 0;
  buffer.addressHigh = 0;
  buffer.byteCount = 0;
  buffer.flags = 0;
}

template <typename Record>
bool DriverMessageObject<Record>::Allocate(std::size_t index, uint32_t bytes) {
  MessageBuffer& buffer = record.*Record::kBuffers[index];
  // Reusing an array of equal size spares a free and a calloc when a message is filled again;
  // clearing it keeps old answers from passing as new ones.
  if ((buffer.flags & kMessageBufferOwned) && buffer.byteCount == bytes && addresses[index]) {
    std::memset(reinterpret_cast<void*>(addresses[index]), 0, bytes);
    return true;
  }
  // Released before the new array is requested, so a failed calloc leaves the buffer empty rather
  // than pointing at freed memory.
  SetEmpty(index);
  if (bytes == 0) return true;
  void* array = std::calloc(1, bytes);
  if (!array) return false;
  addresses[index] = reinterpret_cast<uintptr_t>(array);
  buffer.addressHigh = static_cast<uint32_t>(addresses[index]);
  buffer.byteCount = bytes;
  buffer.flags = kMessageBufferOwned;
  return true;
}

// The member definitions are in this source file, so a further record type needs its own
// instantiation here to link.
template class DriverMessageObject<RegisterReadRecord>;
template class DriverMessageObject<RegisterWriteRecord>;

void FillRegisterReadMessage(RegisterReadMessage& message, const std::set<uint32_t>& numbers) {
  const auto count = static_cast<uint32_t>(numbers.size());
  message.record.numRegs = count;
  message.record.outNumRegs = 0;
  message.Allocate(0, count * 4);
  message.Allocate(1, count * 4);
  message.Allocate(2, count * 4);
  // An empty set allocates nothing, so Array returns null and the copy is skipped.
  if (uint32_t* in = message.Array<uint32_t>(0)) {
    for (uint32_t number : numbers) *in++ = number;  // a set walks in ascending order
  }
}

void FillRegisterWriteMessage(RegisterWriteMessage& message,
                              const std::vector<RegisterInfo>& elements) {
  const auto count = static_cast<uint32_t>(elements.size());
  message.record.numRegs = count;
  message.record.outNumFailures = 0;
  message.Allocate(0, count * sizeof(RegisterInfo));
  // One 16-bit index per element, enough even when every write fails: 3 elements need 6 bytes.
  message.Allocate(1, count * 2);
  if (auto* in = message.Array<RegisterInfo>(0)) {
    std::memcpy(in, elements.data(), count * sizeof(RegisterInfo));
  }
}

namespace {

std::string Printf(const char* format, auto... args) {
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

std::string CodeText(uint32_t code) {
  std::string text;
  // Most significant byte first, the reverse of FourCC: 0x72656752 gives "regR".
  for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>((code >> shift) & 0xFF);
  return text;
}

std::string MagicText(uint32_t magic, uint32_t expected) {
  return magic == expected ? CodeText(magic) : Printf("BAD-%08X", magic);
}

std::string DescribeHeader(const MessageHeader& h) {
  // The temporary strings live until the full expression ends, so their c_str pointers stay valid
  // throughout the Printf call.
  return Printf("%s %s v%u s%u %u", MagicText(h.magic, kMessageMagic).c_str(),
                CodeText(h.type).c_str(), h.headerVersion, h.structVersion, h.size);
}

std::string DescribeTrailer(const MessageTrailer& t) {
  return Printf("%s v%u", MagicText(t.magic, kMessageTrailerMagic).c_str(), t.version);
}

std::string DescribeBuffer(const MessageBuffer& b, uintptr_t fullAddress) {
  return Printf("%s%" PRIxPTR "/%u", (b.flags & kMessageBufferOwned) ? "0X" : "0x", fullAddress,
                b.byteCount);
}

// The failed indexes the message holds, as "[0 2]".
std::string DescribeBadIndexes(const RegisterWriteMessage& message) {
  const RegisterWriteRecord& r = message.record;
  const uint16_t* indexes = message.Array<uint16_t>(1);
  std::string text = "[";
  // outNumFailures is filled in by the driver, so numRegs bounds the loop too:
  // FillRegisterWriteMessage makes room for only that many indexes.
  for (uint32_t i = 0; indexes && i < r.outNumFailures && i < r.numRegs; ++i) {
    text += (i ? " " : "") + std::to_string(indexes[i]);
  }
  return text + "]";
}

}  // namespace

std::string DescribeRegisterWriteMessage(const RegisterWriteMessage& message) {
  const RegisterWriteRecord& r = message.record;
  return DescribeHeader(r.header) + ", numRegs=" + std::to_string(r.numRegs) +
         ", inRegInfos=" + DescribeBuffer(r.inRegInfos, message.addresses[0]) +
         ", outNumFailures=" + std::to_string(r.outNumFailures) +
         ", outBadRegIndexes=" + DescribeBuffer(r.outBadRegIndexes, message.addresses[1]) + " " +
         DescribeBadIndexes(message) + ", " + DescribeTrailer(r.trailer);
}
