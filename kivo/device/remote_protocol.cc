#include "kivo/device/remote_protocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "kivo/device/remote_client.h"

namespace kivo::remote {
namespace {

// The message rows (remote_messages.inc); their handler column is kivod's.
constexpr const char* kWriteHandleText = "Got invalid nub handle back from register write.\n";

#define KIVO_UNPAREN(...) __VA_ARGS__
#define KIVO_REMOTE_MESSAGE(request, since, requestTags, answerTags, requestBody, dataWord,      \
                            answerBody, answerLimit, okWord, handler, badAnswerCode, handleText) \
  {request,                                                                                      \
   since,                                                                                        \
   KIVO_UNPAREN requestTags,                                                                     \
   KIVO_UNPAREN answerTags,                                                                      \
   requestBody,                                                                                  \
   dataWord,                                                                                     \
   answerBody,                                                                                   \
   answerLimit,                                                                                  \
   okWord,                                                                                       \
   badAnswerCode,                                                                                \
   handleText},
constexpr RemoteMessage kRemoteMessages[] = {
#include "kivo/device/remote_messages.inc"
};
#undef KIVO_UNPAREN

constexpr const RemoteMessage& RowOf(uint32_t request) {
  for (const RemoteMessage& message : kRemoteMessages)
    if (message.request == request) return message;
  throw "no row";  // not a constant expression: a missing row fails the build
}
// The largest register batch is the most elements that fit one packet.
constexpr size_t kBatchTagBytes =
    std::char_traits<char>::length(RowOf(kMsgWriteMQ).requestTags.identifier) + 1;
static_assert(kBatchTagBytes + BatchWriteBodyBytes(kMaxBatchWrites) <= kMaxPayload &&
              kBatchTagBytes + BatchWriteBodyBytes(kMaxBatchWrites + 1) > kMaxPayload);

// The version whose messages `version` speaks: versions 0 and 3 (and any other number below
// 4) speak what 3 does.
constexpr int32_t SpokenVersion(int32_t version) {
  if (version >= kFrameVersion) return kFrameVersion;
  return version == 1 || version == 2 ? version : 3;
}

// Offsets in the bitfile information record of the words that travel converted, and the text
// bytes that travel as they are.
constexpr size_t kBitfileWordOffsets[] = {0, 4, 8, 12, 68, 88};
constexpr size_t kBitfileTextFirst = 16, kBitfileTextEnd = 68;
constexpr size_t kBitfileSelectorOffset = 88;

// Where each status field of a GetACR body lives in the 80-byte status record.
enum class StatusField { kWord, kWide, kFlag };
struct StatusRow {
  size_t bodyWord;
  size_t recordOffset;
  StatusField field;
  int32_t sinceVersion = 1;  // the first version whose responses are read for it
};
constexpr StatusRow kStatusRows[] = {
    {3, 0, StatusField::kWord},
    {4, 4, StatusField::kWord},
    {5, 8, StatusField::kWord},
    {6, 12, StatusField::kWord},
    {7, 16, StatusField::kWord},
    {8, 24, StatusField::kWide},
    {10, 32, StatusField::kWide},
    {12, 40, StatusField::kWide},
    {14, 48, StatusField::kWide},
    {16, 56, StatusField::kWord},
    {17, 60, StatusField::kWord},
    {18, 64, StatusField::kWord},
    {19, 69, StatusField::kFlag},
    {20, 70, StatusField::kFlag},
    {22, 71, StatusField::kFlag},
    {23, 72, StatusField::kFlag},
    {24, 73, StatusField::kFlag},
    {25, 74, StatusField::kFlag},
    {21, 20, StatusField::kWord, kFrameVersion},
};

uint32_t HostWord(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void PutHostWord(uint8_t* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }

}  // namespace

const RemoteMessage* FindRemoteMessage(uint32_t request) {
  for (const RemoteMessage& message : kRemoteMessages)
    if (message.request == request) return &message;
  return nullptr;
}

const char* MessageTag(int32_t version, uint32_t type) {
  const RemoteMessage* message = FindRemoteMessage(type & ~1u);
  if (!message || message->since > SpokenVersion(version)) return nullptr;
  const MessageTags& tags = type % 2 == 0 ? message->requestTags : message->answerTags;
  if (version == 1) return tags.sentence;
  return tags.identifier ? tags.identifier : tags.sentence;
}

bool CarriesData(uint32_t type) {
  const RemoteMessage* message = FindRemoteMessage(type & ~1u);
  return message && message->dataLengthWord != 0;
}

bool LargePayloadAllowed(int32_t version, uint32_t headerType, uint32_t payload) {
  // Versions 4 and up give every message its own header type.
  return version >= kFrameVersion && CarriesData(headerType) &&
         payload <= kMaxPayload + kMaxFrameData;
}

size_t CountedAnswerBodyBytes(uint32_t request, uint32_t count) {
  switch (request) {
    case kMsgReadMQ:
      return MultiReadBodyBytes(count);
    case kMsgWriteMQ:
      return BatchWriteAnswerBytes(count);
    default:
      return 0;
  }
}

int ExchangeLimitMs(size_t dataBytes) { return 2000 + static_cast<int>(dataBytes / 4096); }

uint32_t HeaderType(int32_t version, uint32_t type) {
  if (version == 1 && (type == kMsgACCtrlQ || type == kMsgACCtrlR)) return type - 12;
  return type;
}

bool IdentifyMessage(int32_t version, uint32_t headerType, const char* tag, uint32_t& type) {
  for (uint32_t candidate = 0; candidate < kMessageTypeCount; ++candidate) {
    const char* expected = MessageTag(version, candidate);
    if (expected && HeaderType(version, candidate) == headerType &&
        std::strcmp(expected, tag) == 0) {
      type = candidate;
      return true;
    }
  }
  return false;
}

uint32_t LoadWord(const uint8_t* at) {
  return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
}

void StoreWord(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}

Header PacketBuffer::ReadHeader() const {
  return {static_cast<int32_t>(LoadWord(&bytes[0])), LoadWord(&bytes[4]), LoadWord(&bytes[8])};
}

uint32_t Body::Word(size_t index) const {
  const uint8_t* at = Bytes(index * 4, 4);
  return at ? LoadWord(at) : 0;
}

void Body::SetWord(size_t index, uint32_t value) {
  if (uint8_t* at = MutableBytes(index * 4, 4)) StoreWord(at, value);
}

const uint8_t* Body::Bytes(size_t offset, size_t count) const {
  if (!base_ || offset > capacity_ || count > capacity_ - offset) return nullptr;
  return base_ + offset;
}

uint8_t* Body::MutableBytes(size_t offset, size_t count) {
  return const_cast<uint8_t*>(Bytes(offset, count));
}

size_t BeginPacket(PacketBuffer& packet, int32_t version, uint32_t type, size_t bodyBytes,
                   Body& body) {
  const char* tag = MessageTag(version, type);
  if (!tag) return 0;
  const size_t tagBytes = std::strlen(tag) + 1;
  if (bodyBytes > kMaxPayload || tagBytes + bodyBytes > kMaxPayload) return 0;
  const size_t payload = tagBytes + bodyBytes;
  packet.Clear();
  StoreWord(&packet.bytes[0], static_cast<uint32_t>(version));
  StoreWord(&packet.bytes[4], HeaderType(version, type));
  StoreWord(&packet.bytes[8], static_cast<uint32_t>(payload));
  std::memcpy(&packet.bytes[kHeaderSize], tag, tagBytes);
  body = Body(&packet.bytes[kHeaderSize + tagBytes], bodyBytes);
  return kHeaderSize + payload;
}

size_t BeginDataPacket(PacketBuffer& packet, int32_t version, uint32_t type, size_t bodyBytes,
                       size_t dataBytes, Body& body) {
  if (!CarriesData(type) || dataBytes > kMaxFrameData) return 0;
  const size_t size = BeginPacket(packet, version, type, bodyBytes, body);
  if (size != 0) AddPayload(packet, dataBytes);
  return size;
}

void AddPayload(PacketBuffer& packet, size_t dataBytes) {
  StoreWord(&packet.bytes[8], LoadWord(&packet.bytes[8]) + static_cast<uint32_t>(dataBytes));
}

bool SendPacket(int socket, const PacketBuffer& packet, size_t size, const void* data,
                size_t dataBytes, int limitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  iovec parts[2] = {{const_cast<uint8_t*>(packet.bytes.data()), size},
                    {const_cast<void*>(data), data ? dataBytes : 0}};
  size_t first = 0;  // the first part not yet wholly sent
  while (first < 2) {
    if (parts[first].iov_len == 0) {
      ++first;
      continue;
    }
    msghdr message{};
    message.msg_iov = &parts[first];
    message.msg_iovlen = 2 - first;
    const ssize_t sent = sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd fd{socket, POLLOUT, 0};
      if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) < 0) return false;
      continue;
    }
    if (sent <= 0) return false;
    for (auto done = static_cast<size_t>(sent); done > 0 && first < 2;) {
      const size_t step = std::min(done, parts[first].iov_len);
      parts[first].iov_base = static_cast<uint8_t*>(parts[first].iov_base) + step;
      parts[first].iov_len -= step;
      done -= step;
      if (parts[first].iov_len == 0) ++first;
    }
  }
  return true;
}

bool SendPacket(int socket, const PacketBuffer& packet, size_t size) {
  const uint8_t* data = packet.bytes.data();
  while (size > 0) {
    const ssize_t sent = send(socket, data, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

Body BodyAfterTag(PacketBuffer& packet, const char* tag) {
  const size_t offset = kHeaderSize + std::strlen(tag) + 1;
  if (offset >= packet.bytes.size()) return Body();
  return Body(&packet.bytes[offset], packet.bytes.size() - offset);
}

void PutBitfileSelector(Body& body, const BitfileInformation& info) {
  body.SetWord(word::kBitfileRecord + kBitfileSelectorOffset / 4, info.whichFPGA);
}

void GetBitfileSelector(const Body& body, BitfileInformation& info) {
  info.whichFPGA = body.Word(word::kBitfileRecord + kBitfileSelectorOffset / 4);
}

void PutBitfileRecord(Body& body, const BitfileInformation& info) {
  const auto* record = reinterpret_cast<const uint8_t*>(&info);
  for (size_t offset : kBitfileWordOffsets)
    body.SetWord(word::kBitfileRecord + offset / 4, HostWord(record + offset));
  const size_t start = word::kBitfileRecord * 4;
  if (uint8_t* text =
          body.MutableBytes(start + kBitfileTextFirst, kBitfileTextEnd - kBitfileTextFirst))
    std::memcpy(text, record + kBitfileTextFirst, kBitfileTextEnd - kBitfileTextFirst);
}

void GetBitfileRecord(const Body& body, BitfileInformation& info) {
  auto* record = reinterpret_cast<uint8_t*>(&info);
  for (size_t offset : kBitfileWordOffsets)
    PutHostWord(record + offset, body.Word(word::kBitfileRecord + offset / 4));
  const size_t start = word::kBitfileRecord * 4;
  if (const uint8_t* text =
          body.Bytes(start + kBitfileTextFirst, kBitfileTextEnd - kBitfileTextFirst))
    std::memcpy(record + kBitfileTextFirst, text, kBitfileTextEnd - kBitfileTextFirst);
}

void PutAutoCirculateStatus(Body& body, const uint8_t (&record)[kAutoCirculateStatusBytes]) {
  for (const StatusRow& row : kStatusRows) {
    switch (row.field) {
      case StatusField::kWord:
        body.SetWord(row.bodyWord, HostWord(record + row.recordOffset));
        break;
      case StatusField::kWide:
        if (uint8_t* at = body.MutableBytes(row.bodyWord * 4, 8))
          std::memcpy(at, record + row.recordOffset, 8);
        break;
      case StatusField::kFlag:
        body.SetWord(row.bodyWord, record[row.recordOffset] != 0);
        break;
    }
  }
}

void GetAutoCirculateStatus(const Body& body, int32_t version,
                            uint8_t (&record)[kAutoCirculateStatusBytes]) {
  for (const StatusRow& row : kStatusRows) {
    if (version < row.sinceVersion) continue;
    switch (row.field) {
      case StatusField::kWord:
        PutHostWord(record + row.recordOffset, body.Word(row.bodyWord));
        break;
      case StatusField::kWide:
        if (const uint8_t* at = body.Bytes(row.bodyWord * 4, 8))
          std::memcpy(record + row.recordOffset, at, 8);
        break;
      case StatusField::kFlag:
        record[row.recordOffset] = body.Word(row.bodyWord) != 0;
        break;
    }
  }
}

void PutHostWords(Body& body, size_t firstWord, const void* record, size_t count) {
  const auto* from = static_cast<const uint8_t*>(record);
  for (size_t i = 0; i < count; ++i) body.SetWord(firstWord + i, HostWord(from + 4 * i));
}

void GetHostWords(const Body& body, size_t firstWord, void* record, size_t count) {
  auto* into = static_cast<uint8_t*>(record);
  for (size_t i = 0; i < count; ++i) PutHostWord(into + 4 * i, body.Word(firstWord + i));
}

RegisterInfo GetElement(const Body& body, size_t index, size_t firstWord) {
  const size_t first = firstWord + 4 * index;
  return {body.Word(first), body.Word(first + 1), body.Word(first + 2), body.Word(first + 3)};
}

void PutElement(Body& body, size_t index, const RegisterInfo& element, size_t firstWord) {
  const size_t first = firstWord + 4 * index;
  body.SetWord(first, element.registerNum);
  body.SetWord(first + 1, element.registerValue);
  body.SetWord(first + 2, element.registerMask);
  body.SetWord(first + 3, element.registerShift);
}

}  // namespace kivo::remote
