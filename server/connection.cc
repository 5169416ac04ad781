#include "server/connection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "kivo/device/remote_protocol.h"
#include "server/byte_buffer.h"
#include "server/data_source.h"
#include "server/log.h"
#include "server/session.h"

namespace kivod {
namespace {

using kivo::remote::kHeaderSize;
using kivo::remote::kMaxPacket;
using kivo::remote::kMaxPayload;
using kivo::remote::PacketBuffer;
using Clock = std::chrono::steady_clock;

// A receive returns at least this often, so that a stop request is seen promptly.
constexpr timeval kReceiveTick{0, 250000};
// A client that does not take its reply within this time is dropped.
constexpr timeval kSendLimit{5, 0};

void ConfigureSocket(int socket) {
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &kReceiveTick, sizeof kReceiveTick);
  setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &kSendLimit, sizeof kSendLimit);
  const int one = 1;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// The payload a packet header announces, or nothing when this server refuses that size: only
// a transfer request of a version that has one may exceed kMaxPayload.
bool PayloadAccepted(const uint8_t* header, int32_t serverVersion, uint32_t& payload) {
  payload = kivo::remote::LoadWord(header + 8);
  return payload <= kMaxPayload ||
         (serverVersion >= kivo::remote::kFrameVersion &&
          kivo::remote::LargePayloadAllowed(static_cast<int32_t>(kivo::remote::LoadWord(header)),
                                            kivo::remote::LoadWord(header + 4), payload));
}

// How long a client may take to deliver a packet of `payload` bytes once begun.
Clock::duration CompletionLimit(uint32_t payload) {
  return std::chrono::seconds(kPacketCompletionSeconds) +
         std::chrono::milliseconds(kivo::remote::ExchangeLimitMs(payload) - 2000);
}

}  // namespace

void ServeConnection(int socket, int clientId, int32_t serverVersion, int idleSeconds,
                     const std::atomic<bool>& stop) {
  ConfigureSocket(socket);
  Session session(serverVersion, clientId);
  // Received bytes: at most one packet's worth. A request with frame data is answered once its
  // fixed part is here; the rest of its data goes from the socket to where it belongs.
  std::vector<uint8_t> in(kMaxPacket);
  // Reply data that has no place in card memory (a captured frame) is sent from here.
  ByteBuffer replyData;
  auto reply = std::make_unique<PacketBuffer>();
  size_t have = 0;
  Clock::time_point packetStart{};
  // When the connection began or last had a request answered.
  Clock::time_point lastAnswer = Clock::now();

  while (!stop.load(std::memory_order_relaxed)) {
    // Answer every complete packet in the buffer; a client may send the next request early.
    uint32_t payload = 0;
    while (have >= kHeaderSize) {
      if (!PayloadAccepted(in.data(), serverVersion, payload)) {
        Log("client %d: refused packet: payload length %u exceeds %zu; closing the connection",
            clientId, payload, kMaxPayload);
        return;
      }
      const size_t total = kHeaderSize + payload;
      const size_t present = std::min(total, in.size());
      if (have < present) break;
      const SocketTail tail{socket, packetStart + CompletionLimit(payload), &stop};
      const uint8_t* replyDataAt = nullptr;
      size_t replyDataBytes = 0;
      const size_t replySize = session.Answer(in.data(), present, total, tail, *reply, replyData,
                                              replyDataAt, replyDataBytes);
      if (replySize == 0) return;
      if (!kivo::remote::SendPacket(socket, *reply, replySize, replyDataAt, replyDataBytes,
                                    kivo::remote::ExchangeLimitMs(replyDataBytes) + 3000)) {
        Log("client %d: the reply could not be sent; closing the connection", clientId);
        return;
      }
      std::memmove(in.data(), in.data() + present, have - present);
      have -= present;
      // While frames stream (a capture after a capture) the connection keeps the buffer the
      // last frame used, so the next one finds its memory mapped and warm; any other request,
      // or an idle tick, gives it back.
      if (total <= kMaxPacket && replyDataBytes == 0) replyData.Release();
      packetStart = lastAnswer = Clock::now();
    }

    const ssize_t got = recv(socket, in.data() + have, in.size() - have, 0);
    if (got == 0) return;
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return;
      if (have == 0) replyData.Release();  // nothing pending: the frame stream has paused
      const auto now = Clock::now();
      if (have > 0 && now - packetStart > CompletionLimit(have >= kHeaderSize ? payload : 0)) {
        Log("client %d: refused packet: incomplete after %d s; closing the connection", clientId,
            static_cast<int>(
                std::chrono::duration_cast<std::chrono::seconds>(now - packetStart).count()));
        return;
      }
      if (now - lastAnswer >= std::chrono::seconds(idleSeconds)) {
        Log("client %d: no request for %d s; closing the idle connection", clientId, idleSeconds);
        return;
      }
      continue;
    }
    if (have == 0) packetStart = Clock::now();
    have += static_cast<size_t>(got);
  }
}

}  // namespace kivod
