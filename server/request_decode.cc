/*
 * Turns raw packet bytes into a Request through checks that build on one another: each length is
 * proved before the bytes behind it are read. Once the message type is known, its table row
 * supplies the body size and says whether a data block follows. A refusal leaves at the first
 * failed check with its reason, and by then the request's data fields may already be set, so
 * callers use the request only after true.
 */
#include "server/request_decode.h"

#include <algorithm>
#include <cstring>

namespace kivod {

using namespace kivo::remote;

bool DecodeRequest(uint8_t* packet, size_t present, size_t size, int32_t serverVersion,
                   Request& request, std::string& reason) {
  present = std::min(present, size);
  if (present < kHeaderSize) {
    reason = "shorter than a header";
    return false;
  }
  const int32_t version = static_cast<int32_t>(LoadWord(packet));
  const uint32_t headerType = LoadWord(packet + 4);
  const uint32_t payload = LoadWord(packet + 8);
  // The subtraction cannot wrap, because size is at least present and present is at least a
  // header.
  if (payload != size - kHeaderSize) {
    reason = "payload length " + std::to_string(payload) + " does not match the packet";
    return false;
  }
  if (payload > kMaxPayload && !LargePayloadAllowed(version, headerType, payload)) {
    reason =
        "payload length " + std::to_string(payload) + " exceeds " + std::to_string(kMaxPayload);
    return false;
  }
  const uint8_t* tag = packet + kHeaderSize;
  // The search stops at the received bytes, so a tag whose zero has not arrived is refused rather
  // than read past the end.
  const auto* tagEnd = static_cast<const uint8_t*>(std::memchr(tag, 0, present - kHeaderSize));
  if (!tagEnd) {
    reason = "tag without a terminating zero";
    return false;
  }
  uint32_t type = 0;
  if (!IdentifyMessage(version, headerType, reinterpret_cast<const char*>(tag), type)) {
    reason = "unknown message type " + std::to_string(headerType) + " under version " +
             std::to_string(version);
    return false;
  }
  // A request has the least body its row names; one with a data block has exactly that fixed
  // body and the data its length word names.
  const RemoteMessage* rule = FindRemoteMessage(type);
  // The type was identified under the version in the client's header; this asks whether the
  // server's own version has it too.
  if (!rule || !MessageTag(serverVersion, type)) {
    reason = "message type " + std::to_string(type) + " is not a request this server answers";
    return false;
  }
  const size_t bodyOffset = static_cast<size_t>(tagEnd + 1 - packet);
  const size_t bodyBytes = size - bodyOffset;
  if (bodyBytes < rule->requestBodyBytes) {
    reason = "body of " + std::to_string(bodyBytes) + " bytes, type " + std::to_string(type) +
             " needs " + std::to_string(rule->requestBodyBytes);
    return false;
  }
  // Without a data block the whole body counts as fixed, so the next check demands that all of it
  // has been received.
  size_t fixedBytes = bodyBytes;
  if (rule->dataLengthWord != 0) fixedBytes = rule->requestBodyBytes;
  if (bodyOffset + fixedBytes > present) {
    reason = "only the data block of a packet may follow its first " + std::to_string(present) +
             " bytes";
    return false;
  }
  if (rule->dataLengthWord != 0) {
    const uint32_t dataLength =
        kivo::remote::Body(packet + bodyOffset, fixedBytes).Word(rule->dataLengthWord);
    // The fixed part is known to fit in the body, so the difference cannot wrap. With a body of
    // 1000 bytes and a fixed part of 40, the word must say 960.
    if (dataLength != bodyBytes - fixedBytes) {
      reason = "data length word " + std::to_string(dataLength) + " disagrees with the " +
               std::to_string(bodyBytes - fixedBytes) + " data bytes the packet carries";
      return false;
    }
    request.data = packet + bodyOffset + fixedBytes;
    request.dataPresent = present - bodyOffset - fixedBytes;
    request.dataBytes = dataLength;
  }
  kivo::remote::Body body(packet + bodyOffset, fixedBytes);
  // A request whose answer is sized by its element count (the multiple read, the batch write)
  // carries every element it counts after its least body.
  if (rule->answerBodyBytes == 0) {
    const uint32_t count = body.Word(word::kMultiCount);
    // Dividing the carried bytes leaves no product of the client's count to overflow, and rounds a
    // partial element away: room for two and a half elements counts as 2, so a count of 3 is
    // refused.
    const size_t carried = (bodyBytes - rule->requestBodyBytes) / kMultiElementBytes;
    if (count > carried) {
      reason = std::string(type == kMsgReadMQ ? "multiple read" : "batch write") + " of " +
               std::to_string(count) + " elements carries " + std::to_string(carried);
      return false;
    }
  }
  request.version = version;
  request.type = type;
  request.body = body;
  return true;
}

}  // namespace kivod
