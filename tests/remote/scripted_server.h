#pragma once
// A misbehaving device server for tests, in-process on a loopback address of the running test
// case (see remote_test_support.h) at port 7474. Each request it receives goes to the test's
// script, which answers with bytes to send (late, split in two or in many pieces, or cut short),
// a close, or silence. Transfer requests may carry frame data beyond kMaxPayload. Requests the
// script leaves to
// the server get a well-formed answer: open gives handle 5 under version 3, a register read
// gives the register number as the value, a write succeeds. The server thread stops by itself
// when the object is destroyed; every wait in it is bounded.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kivo/device/remote_protocol.h"
#include "tests/remote/remote_test_support.h"

namespace kivo::testing {

// What the server does with one request: send `bytes` (after `delayMs`; when `splitAt` is
// non-zero, its first `splitAt` bytes, then the rest `gapMs` later; when `pieceBytes` is
// non-zero, pieces of that many bytes, `gapMs` apart), close, or stay silent.
struct ScriptAction {
  enum Kind { kReply, kClose, kSilent } kind = kReply;
  std::vector<uint8_t> bytes;
  int delayMs = 0;
  size_t splitAt = 0;
  int gapMs = 0;
  size_t pieceBytes = 0;
};

// A received request: its header and its body (after the tag it carries; a transfer request's
// data block follows its fixed body).
struct ScriptRequest {
  remote::Header header;
  std::string tag;
  std::vector<uint8_t> body;
  uint32_t Word(size_t index) const {
    return index * 4 + 4 <= body.size() ? remote::LoadWord(&body[index * 4]) : 0;
  }
};

// A response packet of `type` under `version` with body words set from `words` (index, value)
// and `bodyBytes` of body; `tag` replaces the message's own tag when given. `keep` cuts the
// packet to that many bytes.
inline std::vector<uint8_t> MakeResponse(int32_t version, uint32_t type, size_t bodyBytes,
                                         const std::vector<std::pair<size_t, uint32_t>>& words,
                                         const char* tag = nullptr,
                                         size_t keep = remote::kMaxPacket) {
  remote::PacketBuffer packet;
  remote::Body body;
  size_t size = remote::BeginPacket(packet, version, type, bodyBytes, body);
  if (tag) {  // re-lay the payload with the other tag
    const size_t tagBytes = std::strlen(tag) + 1;
    packet.Clear();
    remote::StoreWord(&packet.bytes[0], static_cast<uint32_t>(version));
    remote::StoreWord(&packet.bytes[4], remote::HeaderType(version, type));
    remote::StoreWord(&packet.bytes[8], static_cast<uint32_t>(tagBytes + bodyBytes));
    std::memcpy(&packet.bytes[remote::kHeaderSize], tag, tagBytes);
    body = remote::Body(&packet.bytes[remote::kHeaderSize + tagBytes], bodyBytes);
    size = remote::kHeaderSize + tagBytes + bodyBytes;
  }
  for (const auto& [index, value] : words) body.SetWord(index, value);
  return std::vector<uint8_t>(packet.bytes.begin(), packet.bytes.begin() + std::min(size, keep));
}

class ScriptedServer {
 public:
  // Answers nullopt to let the server give its well-formed answer.
  using Script = std::function<std::optional<ScriptAction>(const ScriptRequest&)>;

  ScriptedServer(int fileOctet, Script script) : script_(std::move(script)) {
    for (int attempt = 0; attempt < kAddressAttempts && listener_ < 0; ++attempt) {
      address_ = LoopbackAddress(fileOctet, attempt);
      listener_ = Listen(address_);
    }
    EXPECT_GE(listener_, 0) << "no address to listen on";
    if (listener_ >= 0) thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
  }
  const char* host() const { return address_.c_str(); }
  int requests() const { return requests_; }

 private:
  static int Listen(const std::string& address) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(remote::kPort);
    inet_pton(AF_INET, address.c_str(), &at.sin_addr);
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(s, 8) != 0) {
      close(s);
      return -1;
    }
    return s;
  }

  // Waits up to 100 ms for `fd`; false when nothing came or the server stops.
  bool Ready(int fd) {
    pollfd p{fd, POLLIN, 0};
    return !stop_ && poll(&p, 1, 100) > 0;
  }

  // Sleeps `ms` in short steps; false when the server stops meanwhile.
  bool Pause(int ms) {
    for (int slept = 0; slept < ms && !stop_; slept += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !stop_;
  }

  bool SendAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
      const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
      if (sent <= 0) return false;
      data += sent;
      size -= static_cast<size_t>(sent);
    }
    return true;
  }

  bool Perform(int fd, const ScriptAction& action) {
    if (!Pause(action.delayMs)) return false;
    if (action.pieceBytes) {
      for (size_t at = 0; at < action.bytes.size(); at += action.pieceBytes) {
        if (at > 0 && !Pause(action.gapMs)) return false;
        if (!SendAll(fd, action.bytes.data() + at,
                     std::min(action.pieceBytes, action.bytes.size() - at)))
          return false;
      }
      return true;
    }
    const size_t first =
        action.splitAt ? std::min(action.splitAt, action.bytes.size()) : action.bytes.size();
    if (!SendAll(fd, action.bytes.data(), first)) return false;
    if (first == action.bytes.size()) return true;
    return Pause(action.gapMs) &&
           SendAll(fd, action.bytes.data() + first, action.bytes.size() - first);
  }

  bool ReceiveExactly(int fd, uint8_t* into, size_t size) {
    while (size > 0) {
      if (stop_) return false;
      if (!Ready(fd)) continue;
      const ssize_t got = recv(fd, into, size, 0);
      if (got <= 0) return false;
      into += got;
      size -= static_cast<size_t>(got);
    }
    return true;
  }

  static ScriptAction WellFormedAnswer(const ScriptRequest& request) {
    using namespace remote;
    const int32_t v = request.header.version;
    switch (request.header.type) {
      case kMsgOpenQ:
        return {ScriptAction::kReply,
                MakeResponse(3, kMsgOpenR, kOpenBodyBytes, {{word::kOpenHandle, 5}})};
      case kMsgRead1Q:
        return {ScriptAction::kReply,
                MakeResponse(v, kMsgRead1R, kRegisterBodyBytes,
                             {{word::kHandle, 5},
                              {word::kRegValue, request.Word(word::kRegNumber)},
                              {word::kRegOk, 1}})};
      default:
        return {ScriptAction::kReply,
                MakeResponse(v, request.header.type + 1, kRegisterBodyBytes,
                             {{word::kHandle, 5}, {word::kOk, 1}, {word::kRegOk, 1}})};
    }
  }

  void Serve() {
    while (!stop_) {
      if (!Ready(listener_)) continue;
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ServeConnection(fd);
      close(fd);
    }
  }

  void ServeConnection(int fd) {
    for (;;) {
      remote::PacketBuffer packet;
      if (!ReceiveExactly(fd, packet.bytes.data(), remote::kHeaderSize)) return;
      ScriptRequest request;
      request.header = packet.ReadHeader();
      if (request.header.payloadLength > remote::kMaxPayload &&
          !remote::LargePayloadAllowed(request.header.version, request.header.type,
                                       request.header.payloadLength))
        return;
      std::vector<uint8_t> bytes(request.header.payloadLength + 1);  // a zero ends the tag
      uint8_t* payload = bytes.data();
      if (!ReceiveExactly(fd, payload, request.header.payloadLength)) return;
      request.tag = reinterpret_cast<const char*>(payload);
      const size_t bodyStart =
          std::min<size_t>(request.tag.size() + 1, request.header.payloadLength);
      request.body.assign(payload + bodyStart, payload + request.header.payloadLength);
      ++requests_;

      const ScriptAction action = script_(request).value_or(WellFormedAnswer(request));
      if (action.kind == ScriptAction::kClose) return;
      if (action.kind == ScriptAction::kSilent) continue;
      if (!Perform(fd, action)) return;
    }
  }

  Script script_;
  std::string address_;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace kivo::testing
