// DMA transfers of the simulated card: the bounds-checked copy between host memory and frame
// memory, and the handlers of the plain and the segmented transfer records.

#include "kivo/sim/sim_dma.h"

#include <atomic>
#include <cstring>

#include "kivo/hardware/device_table.h"
#include "kivo/hardware/driver_records.h"
#include "kivo/platform/host_stream.h"
#include "kivo/sim/sim_audio.h"
#include "kivo/sim/sim_frame_marks.h"

namespace kivo::sim {
namespace {

// The engines that move data.
constexpr uint32_t kDataEngines[] = {1, 2, 3, 4, 7};

bool DirectionOf(uint32_t recordDirection, DmaDirection& direction) {
  if (recordDirection != kDirectionGet && recordDirection != kDirectionSet) return false;
  direction = recordDirection == kDirectionGet ? DmaDirection::kToHost : DmaDirection::kToCard;
  return true;
}

// The range lies in frame memory, and the image still holds all of it (one cut short since it
// was mapped fails the transfer instead of faulting).
bool InFrameMemory(const SimMapping& card, uint64_t address, uint64_t bytes) {
  const uint64_t size = card.frameMemorySize();
  return card.frameMemory() && address <= size && bytes <= size - address && card.Intact();
}

// Takes the one-transfer top-down mode: true when register 10340 held 1 (it now holds 0).
bool TakeTopDownMode(const SimCardView& card) {
  uint32_t expected = 1;
  return std::atomic_ref<uint32_t>(*card.Register(kVirtualRegisterTopDownDma))
      .compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
}

// Engine 0: direction 1 locks the buffer, direction 2 with 0 bytes unlocks it.
bool ServeLock(const SimHandle& handle, const DmaTransferRecord& record, uintptr_t host) {
  if (record.header.direction == kDirectionGet)
    return LockBuffer(handle.serial, host, record.byteCount);
  return record.header.direction == kDirectionSet && record.byteCount == 0 &&
         UnlockBuffer(handle.serial, host);
}

bool ServeTransfer(const SimHandle& handle, const DmaTransferRecord& record, uintptr_t host) {
  DmaDirection direction;
  if (!IsDataEngine(record.engine) || !DirectionOf(record.header.direction, direction))
    return false;
  const bool topDown = TakeTopDownMode(handle.card());
  if (!HostRangeFitsLocks(host, record.byteCount)) return false;
  // What the audio systems have recorded so far is in card memory before it is read, and taken
  // from the output buffers before they are written.
  FillAudioInputs(*handle.mapping);
  void* buffer = reinterpret_cast<void*>(host);
  if (topDown)
    return record.frame == 0 &&
           CopyCardMemory(*handle.mapping, record.frameOffset, buffer, record.byteCount, direction);
  return CopyFrame(*handle.mapping, record.frame, record.frameOffset, buffer, record.byteCount,
                   direction);
}

// The copy of CopyCardMemory, its bounds checked and the write counted by the caller.
bool MoveCardBytes(const SimMapping& card, uint64_t cardAddress, void* host, uint64_t bytes,
                   DmaDirection direction) {
  uint8_t* at = card.frameMemory() + cardAddress;
  // A host range that a stream stands in for (a server's socket) moves through the stream.
  if (platform::HostStream* stream = platform::HostStreamFor(host, bytes))
    return direction == DmaDirection::kToHost ? stream->Take(at, bytes) : stream->Fill(at, bytes);
  // The host buffer may itself lie in a mapped window of the card: memmove allows the overlap.
  if (direction == DmaDirection::kToHost)
    std::memmove(host, at, bytes);
  else
    std::memmove(at, host, bytes);
  return true;
}

}  // namespace

bool IsDataEngine(uint32_t engine) {
  for (uint32_t e : kDataEngines)
    if (e == engine) return true;
  return false;
}

bool FrameRange(const SimMapping& card, uint64_t frame, uint64_t offset, uint64_t bytes,
                uint64_t& cardAddress) {
  const uint64_t frameBytes = FrameBytes(card.view());
  // Frame sizes and numbers below 2^32 keep the product inside 64 bits.
  if (frameBytes == 0 || frameBytes > UINT32_MAX || frame > UINT32_MAX) return false;
  if (offset > frameBytes || bytes > frameBytes - offset) return false;
  // Frames lie in the device's frame units; memory above them up to the memory top is reached
  // only by top-down transfers.
  const uint32_t id = LoadWord(card.view().header->deviceId);
  const uint64_t frameEnd = uint64_t{DeviceCountFrameUnits(id)} * DeviceFrameUnitSize(id);
  const uint64_t frameStart = frame * frameBytes;
  if (frameStart + frameBytes > frameEnd || !InFrameMemory(card, frameStart, frameBytes))
    return false;
  cardAddress = frameStart + offset;
  return true;
}

bool CopyCardMemory(const SimMapping& card, uint64_t cardAddress, void* host, uint64_t bytes,
                    DmaDirection direction) {
  if (!InFrameMemory(card, cardAddress, bytes)) return false;
  if (bytes == 0) return true;
  if (!host) return false;
  const FrameWrite write(card.view(), cardAddress, direction == DmaDirection::kToCard ? bytes : 0);
  return MoveCardBytes(card, cardAddress, host, bytes, direction);
}

bool CopyFrame(const SimMapping& card, uint64_t frame, uint64_t offset, void* host, uint64_t bytes,
               DmaDirection direction) {
  uint64_t address = 0;
  return FrameRange(card, frame, offset, bytes, address) &&
         CopyCardMemory(card, address, host, bytes, direction);
}

bool CopyBetweenCards(const SimMapping& from, uint64_t fromAddress, const SimMapping& to,
                      uint64_t toAddress, uint64_t bytes) {
  if (!InFrameMemory(from, fromAddress, bytes) || !InFrameMemory(to, toAddress, bytes))
    return false;
  const FrameWrite write(to.view(), toAddress, bytes);
  if (bytes) std::memmove(to.frameMemory() + toAddress, from.frameMemory() + fromAddress, bytes);
  return true;
}

bool HandleDmaTransfer(SimHandle& handle, platform::IoctlBuffer& io) {
  if (io.size != sizeof(DmaTransferRecord)) return false;
  const auto& record = *static_cast<const DmaTransferRecord*>(io.data);
  const uintptr_t host = io.hostAddress;
  if (static_cast<uint32_t>(host) != record.hostBuffer) return false;
  const bool ok = record.engine == kDmaLockEngine ? ServeLock(handle, record, host)
                                                  : ServeTransfer(handle, record, host);
  if (ok) io.bytesReturned = sizeof record;
  return ok;
}

bool HandleSegmentedDma(SimHandle& handle, platform::IoctlBuffer& io) {
  if (io.size != sizeof(SegmentedDmaRecord)) return false;
  const auto& record = *static_cast<const SegmentedDmaRecord*>(io.data);
  const uintptr_t host = io.hostAddress;
  DmaDirection direction;
  if (static_cast<uint32_t>(host) != record.hostBuffer || !IsDataEngine(record.engine) ||
      !DirectionOf(record.header.direction, direction) || record.segmentCount == 0)
    return false;
  // Words below 2^32: the spans from the first segment's start to the last one's end fit 64 bits.
  const uint64_t last = record.segmentCount - 1;
  const uint64_t cardSpan = last * record.cardPitch + record.byteCount;
  const uint64_t hostSpan = last * record.hostPitch + record.byteCount;
  uint64_t base = 0;
  if (!FrameRange(*handle.mapping, record.frame, record.frameOffset, cardSpan, base) ||
      !HostRangeFitsLocks(host, hostSpan) || (record.byteCount && !host))
    return false;
  FillAudioInputs(*handle.mapping);
  // The whole span counts as one write; the segments inside it are in frame memory (FrameRange).
  const FrameWrite write(handle.card(), base, direction == DmaDirection::kToCard ? cardSpan : 0);
  for (uint64_t i = 0; i <= last && record.byteCount; ++i) {
    void* segment = reinterpret_cast<void*>(host + i * record.hostPitch);
    MoveCardBytes(*handle.mapping, base + i * record.cardPitch, segment, record.byteCount,
                  direction);
  }
  io.bytesReturned = sizeof record;
  return true;
}

}  // namespace kivo::sim
