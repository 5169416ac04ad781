#pragma once
// kivod's first look at a packet: is it a complete, well-formed request that this server
// answers? Everything a handler later reads is checked here: the payload length, the tag and
// its terminating zero, the message type under the request's protocol version, the body size
// the type needs, the element count of a multiple read or batch write against the elements it
// carries, and
// the data length word of a transfer request against the data its payload carries. Only a
// transfer request (ACXferQ, DmaQ) may exceed kMaxPayload.

#include <cstddef>
#include <cstdint>
#include <string>

#include "kivo/device/remote_protocol.h"

namespace kivod {

struct Request {
  int32_t version = 0;            // the header's version word; the reply speaks the same version
  uint32_t type = 0;              // the message type (a request: even)
  kivo::remote::Body body;        // exactly the body bytes the packet carries, without a data block
  const uint8_t* data = nullptr;  // the data block's received bytes (inside the packet)
  size_t dataPresent = 0;         // how many of them there are
  size_t dataBytes = 0;           // the whole block, as the data length word says
};

// Decodes one packet of `size` bytes (header and payload) of which the first `present` are at
// `packet`: all of it, or at least its fixed part when its data block is still to come (the
// fixed part must lie within them). Requests a server of `serverVersion` does not know are
// refused. On refusal answers false with a one-line reason.
bool DecodeRequest(uint8_t* packet, size_t present, size_t size, int32_t serverVersion,
                   Request& request, std::string& reason);

}  // namespace kivod
