#pragma once
// One client's session with kivod: the devices it has opened (by remote handle) and the answer
// to each of its requests. Devices are local device objects of the library, so a card served
// remotely behaves exactly as it does locally. Destroying the session closes its devices.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "kivo/device/remote_protocol.h"
#include "kivo/signals/test_pattern.h"
#include "server/byte_buffer.h"
#include "server/data_source.h"
#include "server/log.h"

namespace kivod {

// Open devices one session may hold; further opens are answered with handle -1.
inline constexpr size_t kMaxDevicesPerSession = 8;
// Longest interrupt wait a request may ask for: a client stops waiting for the response after
// 2 seconds, so a longer wait would answer after the client gave up.
inline constexpr uint32_t kMaxInterruptWaitMs = 1500;

class Session {
 public:
  // `clientId` names the session in log lines.
  Session(int32_t serverVersion, int clientId);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Answers the request in the packet of `size` bytes whose first `present` bytes are at
  // `packet` (at least its fixed part; the rest of its data block follows on `tail`): fills
  // `reply` and returns its size, or returns 0 when the packet is refused or its data does not
  // arrive (logged) and the connection must close. A reply with a data block (a captured frame,
  // a DMA towards the host) has its `replyDataBytes` bytes at `replyDataAt`: in `replyData`,
  // grown as needed, or in the served card's memory. They follow the reply on the wire.
  size_t Answer(uint8_t* packet, size_t present, size_t size, const SocketTail& tail,
                kivo::remote::PacketBuffer& reply, ByteBuffer& replyData,
                const uint8_t*& replyDataAt, size_t& replyDataBytes);

  size_t OpenDeviceCount() const { return devices_.size(); }

 private:
  size_t AnswerProbe(kivo::remote::PacketBuffer& reply);
  size_t AnswerOpen(const kivo::remote::Body& request, kivo::remote::PacketBuffer& reply);

  const int32_t serverVersion_;
  const int clientId_;
  RefusalLog refusals_;
  int32_t nextHandle_ = 1;
  std::map<int32_t, std::unique_ptr<CKIVOTestPattern>> devices_;
};

}  // namespace kivod
