#pragma once
// One client connection of kivod: reads request packets, answers each through a Session and
// sends the reply in one piece. Returns when the client disconnects, sends a packet that is
// refused, stalls in the middle of a packet, completes no request for `idleSeconds`, or `stop`
// is set.

#include <atomic>
#include <cstdint>

namespace kivod {

// Longest a client may take to deliver the rest of a packet it has begun.
inline constexpr int kPacketCompletionSeconds = 5;

void ServeConnection(int socket, int clientId, int32_t serverVersion, int idleSeconds,
                     const std::atomic<bool>& stop);

}  // namespace kivod
