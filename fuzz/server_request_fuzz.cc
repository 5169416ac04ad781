// Fuzz target: kivod's decoding of one request packet, under each protocol version a server
// can speak, and the reads its handlers make of a decoded body.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kivo/device/remote_protocol.h"
#include "server/request_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kivo::remote;
  // The connection refuses larger packets before decoding, but for transfer requests.
  if (size > kMaxPacket) return 0;
  std::vector<uint8_t> packet(data, data + size);
  volatile uint32_t sink = 0;
  for (int32_t serverVersion = 1; serverVersion <= kNewestVersion; ++serverVersion) {
    kivod::Request request;
    std::string reason;
    if (!kivod::DecodeRequest(packet.data(), packet.size(), packet.size(), serverVersion, request,
                              reason))
      continue;
    for (size_t i = 0; i * 4 < request.body.capacity(); ++i) sink = sink ^ request.body.Word(i);
    if (request.type == kMsgReadMQ || request.type == kMsgWriteMQ) {
      const size_t first = request.type == kMsgReadMQ ? word::kMultiElements : word::kBatchElements;
      const uint32_t count = request.body.Word(word::kMultiCount);
      for (uint32_t i = 0; i < count; ++i)
        sink = sink ^ GetElement(request.body, i, first).registerMask;
    }
  }
  return 0;
}
