// Frame DMA of the card: plain, whole-frame, segmented, top-down and field transfers on top of
// the backend's DmaTransfer and the segmented transfer record. Every range is checked in 64
// bits against the frame and the card's frame memory before anything is sent.

#include "kivo/card/field_accessors.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_table.h"

using namespace kivo;

namespace {

constexpr uint64_t kTopDownUnit = 0x800000;

// True when bytes [offset, offset + span) of frame `frame` lie inside that frame and the frame
// inside the frame memory of device `id`.
bool InFrame(uint32_t id, uint64_t frameBytes, uint32_t frame, uint64_t offset, uint64_t span) {
  const uint64_t memory = uint64_t{DeviceCountFrameUnits(id)} * DeviceFrameUnitSize(id);
  return frameBytes != 0 && offset <= frameBytes && span <= frameBytes - offset &&
         (uint64_t{frame} + 1) * frameBytes <= memory;
}

// A request refused before any driver call, reported like a failed transfer.
bool Refuse(CKIVOCard& card) {
  card.DisplayError("DmaTransfer failed");
  return false;
}

}  // namespace

// The rows: the whole-frame, segmented and top-down forms are defined by theirs.
#include "kivo/card/dma/dma_ops.inc"

bool CKIVOCard::DmaRead(uint32_t engine, uint32_t frame, uint32_t* buffer, uint32_t offset,
                        uint32_t bytes, bool sync) {
  if (!InFrame(static_cast<uint32_t>(_boardID), frameBufferSize, frame, offset, bytes))
    return Refuse(*this);
  return DmaTransfer(engine, true, frame, buffer, offset, bytes, sync);
}

bool CKIVOCard::DmaWrite(uint32_t engine, uint32_t frame, uint32_t* buffer, uint32_t offset,
                         uint32_t bytes, bool sync) {
  if (!InFrame(static_cast<uint32_t>(_boardID), frameBufferSize, frame, offset, bytes))
    return Refuse(*this);
  return DmaTransfer(engine, false, frame, buffer, offset, bytes, sync);
}

bool CKIVOCard::SendSegmentedDma(bool toHost, uint32_t engine, uint32_t frame, uint32_t* buffer,
                                 uint32_t offset, uint32_t bytes, uint32_t segments,
                                 uint32_t hostPitch, uint32_t cardPitch, bool sync) {
  // From the first segment's start to the last one's end; 32-bit factors keep it in 64 bits.
  const uint64_t span = uint64_t{segments - 1} * cardPitch + bytes;
  if (segments == 0 ||
      !InFrame(static_cast<uint32_t>(_boardID), frameBufferSize, frame, offset, span))
    return Refuse(*this);
  SegmentedDmaRecord record{};
  InitRecordHeader(record.header, kRecordSegmentedDma, toHost ? kDirectionGet : kDirectionSet);
  uintptr_t address = reinterpret_cast<uintptr_t>(buffer);
  record.engine = engine;
  record.hostBuffer = static_cast<uint32_t>(address);
  record.frame = frame;
  record.byteCount = bytes;
  record.frameOffset = offset;
  record.segmentCount = segments;
  record.hostPitch = hostPitch;
  record.cardPitch = cardPitch;
  record.finalFlag = sync ? 1 : 0;
  if (SendRecord(IoctlCodeForKind(kRecordSegmentedDma), &record, sizeof record, &address))
    return true;
  DisplayError("DmaTransfer failed");
  return false;
}

bool CKIVOCard::TopDownTransfer(bool toHost, uint32_t engine, uint32_t index, uint32_t* buffer,
                                uint32_t offset, uint32_t bytes, bool sync) {
  const auto id = static_cast<uint32_t>(_boardID);
  if (!DeviceSupportsTopDownDMA(id)) return false;
  // Unit `index` and the ones above it, up to the memory top.
  const uint64_t top = DeviceMemoryTop(id);
  const uint64_t reach = (uint64_t{index} + 1) * kTopDownUnit;
  if (reach > top || uint64_t{offset} + bytes > reach) return Refuse(*this);
  if (!WriteRegister(kVirtualRegisterTopDownDma, 1)) return false;
  const auto address = static_cast<uint32_t>(top - reach + offset);
  return DmaTransfer(engine, toHost, 0, buffer, address, bytes, sync);
}

bool CKIVOCard::DmaReadField(uint32_t engine, uint32_t frame, bool secondField, uint32_t* buffer,
                             uint32_t bytes, bool sync) {
  const uint32_t half = GetFrameBufferByteSize() / 2;
  if (bytes > half) return Refuse(*this);
  return DmaRead(engine, frame, buffer, secondField ? half : 0, bytes, sync);
}

bool CKIVOCard::DmaWriteField(uint32_t engine, uint32_t frame, bool secondField, uint32_t* buffer,
                              uint32_t bytes, bool sync) {
  const uint32_t half = GetFrameBufferByteSize() / 2;
  if (bytes > half) return Refuse(*this);
  return DmaWrite(engine, frame, buffer, secondField ? half : 0, bytes, sync);
}
