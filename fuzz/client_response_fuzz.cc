// Fuzz target: the client's decoding of the bytes one receive delivers, for every response the
// client expects.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kivo/device/remote_client.h"

// Runs each response decoder in turn on the same input bytes and ignores what they return, so an
// input fails only by crashing or tripping a sanitizer. The decoders share one static packet,
// which is rebuilt before every call so that no decoder sees what an earlier one may have changed.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The decoders report server-side failures on standard output.
  return std::freopen("/dev/null", "w", stdout) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kivo::remote;
  if (size > kMaxPacket) size = kMaxPacket;  // one receive takes at most a whole packet
  static PacketBuffer packet;
  // Clearing first leaves zeros after a short input instead of the tail of a longer one.
  auto received = [&]() -> PacketBuffer& {
    packet.Clear();
    if (size) std::memcpy(packet.bytes.data(), data, size);
    return packet;
  };

  int32_t handle = 0, version = 0;
  DecodeOpen(received(), size, handle, version);
  uint32_t value = 0;
  DecodeReadRegister(received(), size, &value);
  DecodeWriteRegister(received(), size, 267);
  // 510 elements take 16 + 16 * 510 = 8176 body bytes, leaving 16 of kMaxPayload for the tag.
  static RegisterInfo elements[510];
  // The input's last byte doubles as the count asked for: 7 requests registers 0 to 6.
  const uint32_t count = size > 0 ? data[size - 1] % 511 : 0;
  for (uint32_t i = 0; i < count; ++i) elements[i] = {i, 0, 0xFFFFFFFF, 0};
  uint32_t failed = 0;
  DecodeReadRegisters(received(), size, count, &failed, elements);
  static uint32_t failedIndexes[kMaxBatchWrites];
  uint32_t failures = 0;
  // The modulus keeps the count within failedIndexes.
  DecodeWriteRegisters(received(), size, size > 0 ? data[size - 1] % (kMaxBatchWrites + 1) : 0,
                       failures, failedIndexes);
  uint8_t status[kAutoCirculateStatusBytes] = {};
  DecodeAutoCirculateStatus(received(), size, status);
  DecodeAutoCirculateControl(received(), size);
  DecodeWaitForInterrupt(received(), size);
  BitfileInformation bitfile{};
  DecodeBitfileInformation(received(), size, bitfile);
  BuildInformation build{};
  DecodeBuildInformation(received(), size, build);
  DecodeTestPattern(received(), size);
  DecodeAutoCirculateInit(received(), size);
  uint8_t transferStatus[kTransferStatusBytes] = {};
  DecodeTransfer(received(), size, transferStatus);
  DecodeDma(received(), size);
  return 0;
}
