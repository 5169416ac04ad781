// The remote client's calls: building requests, the exchange on the socket, and the decoding of
// each response.

#include "kivo/device/remote_client.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "kivo/hardware/autocirculate_records.h"

namespace kivo::remote {
namespace {

// What every exchange of one kind checks in its response, and the codes it answers.
struct ResponseRule {
  uint32_t response;   // expected message type
  int unexpectedCode;  // wrong type or tag, or more bytes announced than the type can have
  int shortCode;       // fewer bytes than a header, or a body shorter than the type's
  size_t handleWord;   // where the handle sits in the body
  const char* invalidHandleText;
  size_t minBody;  // the body bytes the response's fields occupy
  size_t maxBody;  // the largest body an answer of this type may announce
  size_t okWord;   // where the answer says whether the card took the operation
};

// What one exchange's receive waits for and answers: the single exchange waits up to 2 seconds
// in all; the multiple read waits up to 250 ms at a time and 750 ms in all.
struct ReceiveRule {
  int waitMs;
  int totalMs;
  int timedOutCode;    // nothing came in time
  int incompleteCode;  // part of an answer came, the rest not in time
  int waitErrorCode;
  int hostClosedCode;
  int sendFailedCode;
};

constexpr ReceiveRule kSingleReceive{2000,
                                     2000,
                                     kResultTimedOut,
                                     kResultShortResponse,
                                     kResultWaitError,
                                     kResultHostClosed,
                                     kResultSendFailed};
constexpr ReceiveRule kMultiReceive{250,
                                    750,
                                    kResultTimedOut,
                                    kResultTimedOut,
                                    kResultMultiWaitError,
                                    kResultMultiHostClosed,
                                    kResultMultiSendFailed};

// The answer a request's row promises: its type, where its handle sits (every body but the
// open's starts with it), its body bytes at least and at most, and the codes and text of a
// wrong or short answer.
ResponseRule RuleOf(uint32_t request) {
  const RemoteMessage& message = *FindRemoteMessage(request);
  return {request + 1,
          message.badAnswerCode,
          kResultShortResponse,
          request == kMsgOpenQ ? word::kOpenHandle : word::kHandle,
          message.handleText,
          message.answerBodyBytes,
          message.answerLimitBytes,
          message.okWord};
}

// The body bytes the client sends for a request, and the word of its answer that says whether
// the card took it.
size_t RequestBody(uint32_t request) { return FindRemoteMessage(request)->requestBodyBytes; }
size_t OkWord(uint32_t request) { return FindRemoteMessage(request)->okWord; }

// The multiple read's answer has exactly the size its element count gives.
ResponseRule MultiRule(uint32_t count) {
  ResponseRule rule = RuleOf(kMsgReadMQ);
  rule.shortCode = kResultMultiShortResponse;
  rule.minBody = rule.maxBody = MultiReadBodyBytes(count);
  return rule;
}

void ReportSystemError(const char* what) {
  std::fprintf(stderr, "%s: %s\n", what, std::strerror(errno));
}

// Waits for the socket to become readable until `deadline`, at most `waitMs`: 1 readable,
// 0 timed out, -1 error (errno set).
int WaitReadable(int socket, std::chrono::steady_clock::time_point deadline, int waitMs) {
  deadline =
      std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs));
  for (;;) {
    pollfd fd{socket, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const int ready = poll(&fd, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (ready >= 0 || errno != EINTR) return ready > 0 ? 1 : ready;
  }
}

ssize_t ReceiveSome(int socket, uint8_t* into, size_t capacity) {
  for (;;) {
    const ssize_t got = recv(socket, into, capacity, 0);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// The packet size a received header announces, or 0 when the header does not name `rule`'s
// response or announces more than such a response can hold.
size_t AnnouncedSize(const PacketBuffer& packet, const ResponseRule& rule) {
  const Header header = packet.ReadHeader();
  const char* tag = MessageTag(header.version, rule.response);
  if (!tag || header.type != HeaderType(header.version, rule.response)) return 0;
  if (header.payloadLength > std::strlen(tag) + 1 + rule.maxBody) return 0;
  return kHeaderSize + header.payloadLength;
}

// Receives one whole answer into `packet` (cleared first): one receive usually brings all of
// it; more follow only while the size the header announces has not arrived, each taking no
// more than is missing. Answers 0 with the answer's size in `received`, or the code that ends
// the exchange.
int ReceiveAnswer(int socket, PacketBuffer& packet, const ResponseRule& rule,
                  const ReceiveRule& receive, size_t& received) {
  packet.Clear();
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(receive.totalMs);
  size_t got = 0;
  size_t wanted = kMaxPacket;  // until a header has come
  while (got < wanted) {
    const int ready = WaitReadable(socket, deadline, receive.waitMs);
    if (ready == 0) return got == 0 ? receive.timedOutCode : receive.incompleteCode;
    const ssize_t more = ready < 0 ? -1 : ReceiveSome(socket, &packet.bytes[got], wanted - got);
    if (more < 0) {
      ReportSystemError("recvtimeout_sec");
      return receive.waitErrorCode;
    }
    if (more == 0) return got == 0 ? receive.hostClosedCode : rule.shortCode;
    got += static_cast<size_t>(more);
    if (wanted == kMaxPacket && got >= kHeaderSize) {
      wanted = AnnouncedSize(packet, rule);
      // More than the answer announced belongs to no request.
      if (wanted == 0 || got > wanted) return rule.unexpectedCode;
    }
  }
  received = got;
  return kResultOk;
}

// Receives exactly `size` bytes into `into` by `deadline`. `begun` tells whether bytes of this
// answer came before. Answers 0, or the code that ends the exchange: nothing at all in time is a
// time-out, a part of the answer a short response.
int ReceiveExactly(int socket, uint8_t* into, size_t size,
                   std::chrono::steady_clock::time_point deadline, bool begun,
                   const ResponseRule& rule) {
  for (size_t got = 0; got < size;) {
    const int waitMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - std::chrono::steady_clock::now())
                                            .count());
    const int ready = WaitReadable(socket, deadline, std::max(waitMs, 0));
    const bool partial = begun || got > 0;
    if (ready == 0) return partial ? rule.shortCode : kResultTimedOut;
    const ssize_t more = ready < 0 ? -1 : ReceiveSome(socket, into + got, size - got);
    if (more < 0) {
      ReportSystemError("recvtimeout_sec");
      return kResultWaitError;
    }
    if (more == 0) return partial ? rule.shortCode : kResultHostClosed;
    got += static_cast<size_t>(more);
  }
  return kResultOk;
}

// Receives an answer that carries a data block: the header and fixed body into `packet`
// (`received` bytes), then the data, whose length the body's data-length word gives, straight
// into `data` (`dataBytes` of at most `capacity`). Nothing past the announced answer is read.
// An announced size or data length that disagrees with the fixed body, the data length word or
// `capacity` is a wrong answer; the connection must close (EndsConnection).
int ReceiveDataAnswer(int socket, PacketBuffer& packet, const ResponseRule& rule, int limitMs,
                      uint8_t* data, size_t capacity, size_t& received, size_t& dataBytes) {
  packet.Clear();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  int result = ReceiveExactly(socket, packet.bytes.data(), kHeaderSize, deadline, false, rule);
  if (result != kResultOk) return result;
  const Header header = packet.ReadHeader();
  const char* tag = MessageTag(header.version, rule.response);
  if (!tag || header.type != HeaderType(header.version, rule.response)) return rule.unexpectedCode;
  const size_t fixed = std::strlen(tag) + 1 + rule.minBody;
  if (header.payloadLength < fixed) return rule.shortCode;
  if (header.payloadLength - fixed > capacity) return rule.unexpectedCode;
  result = ReceiveExactly(socket, &packet.bytes[kHeaderSize], fixed, deadline, true, rule);
  if (result != kResultOk) return result;
  if (std::memcmp(&packet.bytes[kHeaderSize], tag, std::strlen(tag) + 1) != 0)
    return rule.unexpectedCode;
  const Body body = BodyAfterTag(packet, tag);
  const size_t length = body.Word(word::kReplyDataLength);
  if (length != header.payloadLength - fixed) return rule.unexpectedCode;
  result = ReceiveExactly(socket, data, length, deadline, true, rule);
  if (result != kResultOk) return result;
  received = kHeaderSize + fixed;
  dataBytes = length;
  return kResultOk;
}

// The checks every response shares: a header, the expected type and tag under the response's
// own version, a body as long as the type's fields, and the handle. Answers 0, the
// invalid-handle code, or the rule's refusal code (then `body` is not set). The body covers
// exactly the bytes received after the tag.
int CheckResponse(PacketBuffer& packet, size_t received, const ResponseRule& rule, Body& body) {
  if (received < kHeaderSize) return rule.shortCode;
  const Header header = packet.ReadHeader();
  const char* tag = MessageTag(header.version, rule.response);
  if (!tag || header.type != HeaderType(header.version, rule.response)) return rule.unexpectedCode;
  const size_t tagBytes = std::strlen(tag) + 1;
  const size_t payload = std::min<size_t>(header.payloadLength, received - kHeaderSize);
  if (payload < tagBytes) return rule.shortCode;
  if (std::memcmp(&packet.bytes[kHeaderSize], tag, tagBytes) != 0) return rule.unexpectedCode;
  if (payload - tagBytes < rule.minBody) return rule.shortCode;
  body = Body(&packet.bytes[kHeaderSize + tagBytes], payload - tagBytes);
  if (static_cast<int32_t>(body.Word(rule.handleWord)) == -1) {
    std::fputs(rule.invalidHandleText, stdout);
    return kResultInvalidHandle;
  }
  return kResultOk;
}

// Sends a request whose body `fill` completes and hands the whole answer to `decode`.
template <class Fill, class Decode>
int Exchange(int socket, int32_t version, uint32_t requestType, size_t bodyBytes,
             const ResponseRule& rule, const ReceiveRule& receive, Fill fill, Decode decode) {
  if (socket < 0) return kResultNoSocket;
  PacketBuffer packet;
  Body body;
  const size_t size = BeginPacket(packet, version, requestType, bodyBytes, body);
  if (size == 0) return kResultNotBuilt;
  fill(body);
  if (!SendPacket(socket, packet, size)) return receive.sendFailedCode;
  size_t received = 0;
  const int result = ReceiveAnswer(socket, packet, rule, receive, received);
  if (result != kResultOk) return result;
  return decode(packet, received);
}

// Sends a request whose body `fill` completes, followed by `outBytes` at `out`, and receives an
// answer with a data block into `in` (at most `inCapacity` bytes); the fixed part and the data
// length go to `decode`. Bounded by ExchangeLimitMs of the data both ways.
template <class Fill, class Decode>
int DataExchange(const Link& link, uint32_t requestType, size_t bodyBytes, const void* out,
                 size_t outBytes, const ResponseRule& rule, uint8_t* in, size_t inCapacity,
                 Fill fill, Decode decode) {
  if (link.socket < 0) return kResultNoSocket;
  PacketBuffer packet;
  Body body;
  const size_t size = BeginDataPacket(packet, link.version, requestType, bodyBytes, outBytes, body);
  if (size == 0) return kResultNotBuilt;
  fill(body);
  const int limitMs = ExchangeLimitMs(outBytes + inCapacity);
  if (!SendPacket(link.socket, packet, size, out, outBytes, limitMs)) return kResultSendFailed;
  size_t received = 0, dataBytes = 0;
  const int result =
      ReceiveDataAnswer(link.socket, packet, rule, limitMs, in, inCapacity, received, dataBytes);
  if (result != kResultOk) return result;
  return decode(packet, received, dataBytes);
}

// A data block that a failed answer carries, or a successful one of another length than
// `expected`, is a wrong answer.
int CheckDataLength(int result, size_t dataBytes, size_t expected, int wrongCode) {
  if (result == kResultOk || result == kResultInvalidHandle)
    return dataBytes == expected ? result : wrongCode;
  return result < 0 && dataBytes != 0 ? wrongCode : result;
}

// Commands 8, 11 and 12 as one ACXferQ.
int TransferAutoCirculate(const Link& link, AutoCirculateRequest& request) {
  if (!request.pointer1 || !request.pointer2) return kResultNotBuilt;
  AutoCirculateTransferDescription d;
  std::memcpy(&d, request.pointer1, sizeof d);
  auto* video = reinterpret_cast<uint8_t*>(uintptr_t{d.videoBufferHigh} << 32 | d.videoBufferLow);
  AcChannelPlace place{};
  if (d.audioBufferSize != 0 || !video || d.videoBufferSize == 0 ||
      !AcChannelPlaceOf(d.channel, place))
    return kResultNotBuilt;
  const size_t outBytes = place.input ? 0 : (d.videoDataSize ? d.videoDataSize : d.videoBufferSize);
  if (outBytes > d.videoBufferSize || outBytes > kMaxFrameData) return kResultNotBuilt;
  // A captured frame never exceeds the data a message carries.
  const size_t inCapacity = place.input ? std::min<size_t>(d.videoBufferSize, kMaxFrameData) : 0;
  uint8_t status[kTransferStatusBytes] = {};
  const int result = DataExchange(
      link, kMsgACXferQ, RequestBody(kMsgACXferQ), video, outBytes, RuleOf(kMsgACXferQ), video,
      inCapacity,
      [&](Body& body) {
        body.SetWord(word::kHandle, static_cast<uint32_t>(link.handle));
        body.SetWord(word::kXferCommand, request.command);
        body.SetWord(word::kXferChannel, d.channel);
        body.SetWord(word::kXferBufferSize,
                     static_cast<uint32_t>(place.input ? inCapacity : d.videoBufferSize));
        body.SetWord(word::kXferDataSize, d.videoDataSize);
        body.SetWord(word::kXferDataLength, static_cast<uint32_t>(outBytes));
        if (request.command != kAcTransfer && request.pointer3)
          PutHostWords(body, word::kXferRouting, request.pointer3, kRoutingTableBytes / 4);
        if (request.command == kAcTransferWithRoutingEx && request.pointer4)
          std::memcpy(body.MutableBytes(word::kXferExtra * 4, kTransferExtraBytes),
                      request.pointer4, kTransferExtraBytes);
      },
      [&](PacketBuffer& packet, size_t received, size_t dataBytes) {
        const int decoded = DecodeTransfer(packet, received, status);
        uint32_t moved = 0;
        std::memcpy(&moved, status + offsetof(AutoCirculateTransferStatus, bytes), sizeof moved);
        return CheckDataLength(decoded, dataBytes, place.input ? moved : 0,
                               kResultBadAutoCirculateResponse);
      });
  if (result == kResultOk) std::memcpy(request.pointer2, status, sizeof status);
  return result;
}

// Responses whose only field is the ok word: `failedCode` when it is 0.
int DecodeOkOnly(PacketBuffer& packet, size_t received, const ResponseRule& rule, int failedCode,
                 const char* failedText) {
  Body body;
  int result = CheckResponse(packet, received, rule, body);
  if (result < 0) return result;
  if (body.Word(rule.okWord) == 0) {
    if (failedText) std::fputs(failedText, stdout);
    result = failedCode;
  }
  return result;
}

}  // namespace

bool EndsConnection(int result) {
  // A call that stopped before its answer was whole, or got an answer that is not the one it
  // asked for, leaves bytes on the connection that would be taken for the next call's answer.
  constexpr int kEnding[] = {
      kResultSendFailed,
      kResultHostClosed,
      kResultWaitError,
      kResultBadOpenResponse,
      kResultShortResponse,
      kResultBadReadResponse,
      kResultBadWriteResponse,
      kResultBadAutoCirculateResponse,
      kResultBadWaitResponse,
      kResultBadBitfileResponse,
      kResultBadTestPatternResponse,
      kResultBadBuildInfoResponse,
      kResultBadDmaResponse,
      kResultTimedOut,
      kResultMultiBadResponse,
      kResultMultiShortResponse,
      kResultMultiWaitError,
      kResultMultiHostClosed,
      kResultMultiSendFailed,
  };
  return std::find(std::begin(kEnding), std::end(kEnding), result) != std::end(kEnding);
}

int Connect(const char* hostName, int& socketOut) {
  socketOut = -1;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (!hostName || getaddrinfo(hostName, nullptr, &hints, &found) != 0 || !found)
    return kResultNoSocket;
  sockaddr_in address{};
  std::memcpy(&address, found->ai_addr, sizeof address);
  freeaddrinfo(found);
  address.sin_port = htons(kPort);

  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) {
    ReportSystemError("socket");
    return kResultNoSocket;
  }
  socketOut = s;
  if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ReportSystemError("connect");
    return kResultNoSocket;
  }
  const int one = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return kResultOk;
}

int OpenBoard(int socket, uint16_t boardNumber, uint32_t boardType, int32_t& handle,
              int32_t& version) {
  return Exchange(
      socket, kOpenRequestVersion, kMsgOpenQ, RequestBody(kMsgOpenQ), RuleOf(kMsgOpenQ),
      kSingleReceive,
      [&](Body& body) {
        body.SetWord(word::kOpenBoard, boardNumber);
        body.SetWord(word::kOpenBoardType, boardType);
      },
      [&](PacketBuffer& packet, size_t received) {
        return DecodeOpen(packet, received, handle, version);
      });
}

int DecodeOpen(PacketBuffer& packet, size_t received, int32_t& handle, int32_t& version) {
  Body body;
  const int result = CheckResponse(packet, received, RuleOf(kMsgOpenQ), body);
  if (result < 0) return result;
  handle = static_cast<int32_t>(body.Word(word::kOpenHandle));
  version = packet.ReadHeader().version;
  return result;
}

// Read1Q and Write1Q share their layout; a read leaves the value word 0.
static void FillRegisterRequest(Body& body, const Link& link, uint32_t number, uint32_t value,
                                uint32_t mask, uint32_t shift) {
  body.SetWord(word::kHandle, static_cast<uint32_t>(link.handle));
  body.SetWord(word::kRegNumber, number);
  body.SetWord(word::kRegValue, value);
  body.SetWord(word::kRegMask, mask);
  body.SetWord(word::kRegShift, shift);
}

int ReadRegister(const Link& link, uint32_t number, uint32_t* value, uint32_t mask,
                 uint32_t shift) {
  return Exchange(
      link.socket, link.version, kMsgRead1Q, RequestBody(kMsgRead1Q), RuleOf(kMsgRead1Q),
      kSingleReceive, [&](Body& body) { FillRegisterRequest(body, link, number, 0, mask, shift); },
      [&](PacketBuffer& packet, size_t received) {
        return DecodeReadRegister(packet, received, value);
      });
}

int DecodeReadRegister(PacketBuffer& packet, size_t received, uint32_t* value) {
  Body body;
  const int result = CheckResponse(packet, received, RuleOf(kMsgRead1Q), body);
  if (result < 0) return result;
  if (body.Word(OkWord(kMsgRead1Q)) == 0) return kResultReadFailed;
  if (value) *value = body.Word(word::kRegValue);
  return result;
}

int WriteRegister(const Link& link, uint32_t number, uint32_t value, uint32_t mask,
                  uint32_t shift) {
  return Exchange(
      link.socket, link.version, kMsgWrite1Q, RequestBody(kMsgWrite1Q), RuleOf(kMsgWrite1Q),
      kSingleReceive,
      [&](Body& body) { FillRegisterRequest(body, link, number, value, mask, shift); },
      [&](PacketBuffer& packet, size_t received) {
        return DecodeWriteRegister(packet, received, number);
      });
}

int DecodeWriteRegister(PacketBuffer& packet, size_t received, uint32_t number) {
  Body body;
  const int result = CheckResponse(packet, received, RuleOf(kMsgWrite1Q), body);
  if (result < 0) return result;
  if (body.Word(OkWord(kMsgWrite1Q)) == 0) {
    std::printf("Write Register %d failed on remote side.\n", static_cast<int>(number));
    return kResultWriteFailed;
  }
  return result;
}

int ReadRegisters(const Link& link, uint32_t count, uint32_t* failedRegisterNumber,
                  RegisterInfo* elements) {
  return Exchange(
      link.socket, link.version, kMsgReadMQ, MultiReadBodyBytes(count), MultiRule(count),
      kMultiReceive,
      [&](Body& body) {
        body.SetWord(word::kHandle, static_cast<uint32_t>(link.handle));
        body.SetWord(word::kMultiCount, count);
        for (uint32_t i = 0; i < count; ++i)
          PutElement(
              body, i,
              {elements[i].registerNum, 0, elements[i].registerMask, elements[i].registerShift});
      },
      [&](PacketBuffer& packet, size_t received) {
        return DecodeReadRegisters(packet, received, count, failedRegisterNumber, elements);
      });
}

int DecodeReadRegisters(PacketBuffer& packet, size_t received, uint32_t count,
                        uint32_t* failedRegisterNumber, RegisterInfo* elements) {
  Body body;
  int result = CheckResponse(packet, received, MultiRule(count), body);
  if (result != kResultOk && result != kResultInvalidHandle) return result;
  const uint32_t failed = body.Word(word::kMultiFailed);
  if (failedRegisterNumber) *failedRegisterNumber = failed;
  if (body.Word(OkWord(kMsgReadMQ)) != 0) {
    for (uint32_t i = 0; i < count; ++i) {
      const RegisterInfo answered = GetElement(body, i);
      elements[i].registerNum = answered.registerNum;
      elements[i].registerValue = answered.registerValue;
    }
    return result;
  }
  std::printf("Read register multi failed on remote side on register number %d.\n",
              static_cast<int>(failed));
  // The server read the elements in order and stopped at the failing one: only the elements
  // before it carry values. A failing register that is in no element tells nothing of which
  // values were read, so none is taken.
  uint32_t readBefore = 0;
  while (readBefore < count && elements[readBefore].registerNum != failed) ++readBefore;
  if (readBefore == count) return kResultMultiFailed;
  for (uint32_t i = 0; i < readBefore; ++i)
    elements[i].registerValue = GetElement(body, i).registerValue;
  return kResultMultiFailed;
}

int AutoCirculate(const Link& link, AutoCirculateRequest& request) {
  auto fill = [&](Body& body) {
    body.SetWord(word::kHandle, static_cast<uint32_t>(link.handle));
    body.SetWord(word::kAcCommand, request.command);
    body.SetWord(word::kAcChannel, request.channel);
    if (request.command == 3) body.SetWord(word::kAcParameter, request.flags[0]);
  };
  switch (request.command) {
    case 4: {
      if (!request.pointer1) return kResultNotBuilt;
      auto& status = *static_cast<uint8_t(*)[kAutoCirculateStatusBytes]>(request.pointer1);
      return Exchange(link.socket, link.version, kMsgGetACQ, RequestBody(kMsgGetACQ),
                      RuleOf(kMsgGetACQ), kSingleReceive, fill,
                      [&](PacketBuffer& packet, size_t received) {
                        return DecodeAutoCirculateStatus(packet, received, status);
                      });
    }
    case 1:
    case 2:
    case 3:
    case 6:
    case 9:
      return Exchange(link.socket, link.version, kMsgACCtrlQ, RequestBody(kMsgACCtrlQ),
                      RuleOf(kMsgACCtrlQ), kSingleReceive, fill, DecodeAutoCirculateControl);
    case kAcInit:
      return Exchange(
          link.socket, link.version, kMsgACInitQ, RequestBody(kMsgACInitQ), RuleOf(kMsgACInitQ),
          kSingleReceive,
          [&](Body& body) {
            body.SetWord(word::kHandle, static_cast<uint32_t>(link.handle));
            body.SetWord(word::kInitChannel, request.channel);
            body.SetWord(word::kInitFirstFrame, request.value1);
            body.SetWord(word::kInitLastFrame, request.value2);
            body.SetWord(word::kInitAudioSystem, request.value3);
            body.SetWord(word::kInitCount, request.count);
            std::memcpy(body.MutableBytes(word::kInitFlags * 4, sizeof request.flags),
                        request.flags, sizeof request.flags);
          },
          DecodeAutoCirculateInit);
    case kAcTransfer:
    case kAcTransferWithRouting:
    case kAcTransferWithRoutingEx:
      return TransferAutoCirculate(link, request);
    default:
      return kResultNotBuilt;
  }
}

int DecodeAutoCirculateInit(PacketBuffer& packet, size_t received) {
  return DecodeOkOnly(packet, received, RuleOf(kMsgACInitQ), kResultAutoCirculateFailed, nullptr);
}

int DecodeTransfer(PacketBuffer& packet, size_t received, uint8_t (&status)[kTransferStatusBytes]) {
  Body body;
  const int result = CheckResponse(packet, received, RuleOf(kMsgACXferQ), body);
  if (result < 0) return result;
  if (body.Word(OkWord(kMsgACXferQ)) == 0) return kResultTransferFailed;
  GetHostWords(body, word::kXferStatus, status, kTransferStatusBytes / 4);
  return result;
}

int DmaTransfer(const Link& link, uint32_t engine, bool toHost, uint32_t frame, uint32_t* buffer,
                uint32_t offset, uint32_t bytes, bool finalFlag) {
  if (engine == kDmaLockEngine || bytes > kMaxFrameData || (!buffer && bytes != 0))
    return kResultNotBuilt;
  auto* data = reinterpret_cast<uint8_t*>(buffer);
  return DataExchange(
      link, kMsgDmaQ, RequestBody(kMsgDmaQ), data, toHost ? 0 : bytes, RuleOf(kMsgDmaQ), data,
      toHost ? bytes : 0,
      [&](Body& body) {
        body.SetWord(word::kHandle, static_cast<uint32_t>(link.handle));
        body.SetWord(word::kDmaEngine, engine);
        body.SetWord(word::kDmaToHost, toHost ? 1 : 0);
        body.SetWord(word::kDmaFrame, frame);
        body.SetWord(word::kDmaOffset, offset);
        body.SetWord(word::kDmaBytes, bytes);
        body.SetWord(word::kDmaFinal, finalFlag ? 1 : 0);
        body.SetWord(word::kDmaDataLength, toHost ? 0 : bytes);
      },
      [&](PacketBuffer& packet, size_t received, size_t dataBytes) {
        return CheckDataLength(DecodeDma(packet, received), dataBytes, toHost ? bytes : 0,
                               kResultBadDmaResponse);
      });
}

int DecodeDma(PacketBuffer& packet, size_t received) {
  return DecodeOkOnly(packet, received, RuleOf(kMsgDmaQ), kResultDmaFailed, nullptr);
}

int DecodeAutoCirculateStatus(PacketBuffer& packet, size_t received,
                              uint8_t (&status)[kAutoCirculateStatusBytes]) {
  Body body;
  const int result = CheckResponse(packet, received, RuleOf(kMsgGetACQ), body);
  if (result < 0) return result;
  if (body.Word(OkWord(kMsgGetACQ)) == 0) {
    std::fputs("Autocirculate GET failed on remote side.\n", stdout);
    return kResultAutoCirculateStatusFailed;
  }
  GetAutoCirculateStatus(body, packet.ReadHeader().version, status);
  return result;
}

int DecodeAutoCirculateControl(PacketBuffer& packet, size_t received) {
  return DecodeOkOnly(packet, received, RuleOf(kMsgACCtrlQ), kResultAutoCirculateFailed, nullptr);
}

int WaitForInterrupt(const Link& link, uint32_t interruptType, uint32_t timeoutMilliseconds) {
  return Exchange(
      link.socket, link.version, kMsgWaitIntQ, RequestBody(kMsgWaitIntQ), RuleOf(kMsgWaitIntQ),
      kSingleReceive,
      [&](Body& body) {
        body.SetWord(word::kHandle, static_cast<uint32_t>(link.handle));
        body.SetWord(word::kWaitType, interruptType);
        body.SetWord(word::kWaitTimeout, timeoutMilliseconds);
      },
      DecodeWaitForInterrupt);
}

int DecodeWaitForInterrupt(PacketBuffer& packet, size_t received) {
  return DecodeOkOnly(packet, received, RuleOf(kMsgWaitIntQ), kResultWaitFailed, nullptr);
}

int GetBitfileInformation(const Link& link, BitfileInformation& info, uint32_t bitfileType) {
  return Exchange(
      link.socket, link.version, kMsgGetBFIQ, RequestBody(kMsgGetBFIQ), RuleOf(kMsgGetBFIQ),
      kSingleReceive,
      [&](Body& body) {
        body.SetWord(word::kHandle, static_cast<uint32_t>(link.handle));
        body.SetWord(word::kBitfileType, bitfileType);
        PutBitfileSelector(body, info);
      },
      [&](PacketBuffer& packet, size_t received) {
        return DecodeBitfileInformation(packet, received, info);
      });
}

int DecodeBitfileInformation(PacketBuffer& packet, size_t received, BitfileInformation& info) {
  Body body;
  const int result = CheckResponse(packet, received, RuleOf(kMsgGetBFIQ), body);
  if (result < 0) return result;
  if (body.Word(OkWord(kMsgGetBFIQ)) == 0) return kResultBitfileFailed;
  GetBitfileRecord(body, info);
  return result;
}

int GetBuildInformation(const Link& link, BuildInformation& info) {
  return Exchange(
      link.socket, link.version, kMsgGetBIQ, RequestBody(kMsgGetBIQ), RuleOf(kMsgGetBIQ),
      kSingleReceive,
      [&](Body& body) { body.SetWord(word::kHandle, static_cast<uint32_t>(link.handle)); },
      [&](PacketBuffer& packet, size_t received) {
        return DecodeBuildInformation(packet, received, info);
      });
}

int DecodeBuildInformation(PacketBuffer& packet, size_t received, BuildInformation& info) {
  Body body;
  const int result = CheckResponse(packet, received, RuleOf(kMsgGetBIQ), body);
  if (result < 0) return result;
  if (body.Word(OkWord(kMsgGetBIQ)) == 0) return kResultBuildInfoFailed;
  info.value1 = body.Word(word::kBuildValue1);
  info.value2 = body.Word(word::kBuildValue2);
  if (const uint8_t* text = body.Bytes(word::kBuildText * 4, sizeof info.text))
    std::memcpy(info.text, text, sizeof info.text);
  return result;
}

int DownloadTestPattern(const Link& link, const TestPatternSettings& settings,
                        uint32_t patternNumber) {
  return Exchange(
      link.socket, link.version, kMsgDLTPQ, RequestBody(kMsgDLTPQ), RuleOf(kMsgDLTPQ),
      kSingleReceive,
      [&](Body& body) {
        body.SetWord(word::kHandle, static_cast<uint32_t>(link.handle));
        body.SetWord(word::kPatternSetting1, settings.channel);
        body.SetWord(word::kPatternSetting2, settings.frameBufferFormat);
        body.SetWord(word::kPatternSetting3, settings.componentMask);
        body.SetWord(word::kPatternSetting4, settings.useDMA);
        body.SetWord(word::kPatternNumber, patternNumber);
      },
      DecodeTestPattern);
}

int DecodeTestPattern(PacketBuffer& packet, size_t received) {
  return DecodeOkOnly(packet, received, RuleOf(kMsgDLTPQ), kResultTestPatternFailed,
                      "Download test pattern failed on remote side.\n");
}

}  // namespace kivo::remote
