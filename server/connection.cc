#include "server/connection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "device/remote_protocol.h"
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

}  // namespace

void ServeConnection(int socket, int clientId, int32_t serverVersion, int idleSeconds,
                     const std::atomic<bool>& stop) {
  ConfigureSocket(socket);
  Session session(serverVersion, clientId);
  auto in = std::make_unique<PacketBuffer>();
  auto reply = std::make_unique<PacketBuffer>();
  uint8_t* const buffer = in->bytes.data();
  size_t have = 0;
  Clock::time_point packetStart{};
  // When the connection began or last had a request answered.
  Clock::time_point lastAnswer = Clock::now();

  while (!stop.load(std::memory_order_relaxed)) {
    // Answer every complete packet in the buffer; a client may send the next request early.
    while (have >= kHeaderSize) {
      const uint32_t payload = kivo::remote::LoadWord(buffer + 8);
      if (payload > kMaxPayload) {
        Log("client %d: refused packet: payload length %u exceeds %zu; closing the connection",
            clientId, payload, kMaxPayload);
        return;
      }
      const size_t total = kHeaderSize + payload;
      if (have < total) break;
      const size_t replySize = session.Answer(buffer, total, *reply);
      if (replySize == 0) return;
      if (!kivo::remote::SendPacket(socket, *reply, replySize)) {
        Log("client %d: the reply could not be sent; closing the connection", clientId);
        return;
      }
      std::memmove(buffer, buffer + total, have - total);
      have -= total;
      packetStart = lastAnswer = Clock::now();
    }

    const ssize_t got = recv(socket, buffer + have, kMaxPacket - have, 0);
    if (got == 0) return;
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return;
      const auto now = Clock::now();
      if (have > 0 && now - packetStart > std::chrono::seconds(kPacketCompletionSeconds)) {
        Log("client %d: refused packet: incomplete after %d s; closing the connection", clientId,
            kPacketCompletionSeconds);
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
