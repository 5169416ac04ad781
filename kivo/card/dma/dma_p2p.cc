// Peer-to-peer DMA of the card: announcing a window of frame memory as a target, and copying
// into a window another card announced.

#include <cstdio>
#include <cstring>

#include "kivo/card/card.h"

using namespace kivo;

namespace {

constexpr uint32_t kP2PStructSize = sizeof(CHANNEL_P2P_STRUCT);

// Refuses a missing description, printing the text callers of the driver expect.
bool HasDescription(const CHANNEL_P2P_STRUCT* p2p) {
  if (p2p) return true;
  std::fputs("DmaTransfer failed: pP2PData == NULL", stdout);
  return false;
}

}  // namespace

bool CKIVOCard::DmaP2PTarget(uint32_t frame, uint32_t offset, uint32_t bytes,
                             CHANNEL_P2P_STRUCT* p2p) {
  if (!HasDescription(p2p)) return false;
  std::memset(p2p, 0, sizeof *p2p);
  p2p->p2pSize = kP2PStructSize;
  P2PDmaRecord record{};
  InitRecordHeader(record.header, kRecordP2PDma, kDirectionGet);
  record.values[1] = frame;
  record.values[2] = offset;
  record.values[3] = bytes;
  uint32_t returned = 0;
  if (!SendRecord(IoctlCodeForKind(kRecordP2PDma), &record, sizeof record, nullptr, &returned)) {
    DisplayError("DmaTransfer failed");
    return false;
  }
  if (returned != sizeof record) return false;
  std::memcpy(p2p->words, record.p2pWords, sizeof p2p->words);
  return true;
}

bool CKIVOCard::DmaP2PTransfer(uint32_t engine, uint32_t frame, uint32_t offset, uint32_t bytes,
                               uint32_t windowOffset, uint32_t reserved1, uint32_t reserved2,
                               CHANNEL_P2P_STRUCT* p2p) {
  if (!HasDescription(p2p)) return false;
  if (p2p->p2pSize != kP2PStructSize) {
    std::fputs("DmaTransfer failed: pP2PData->p2pSize != sizeof(CHANNEL_P2P_STRUCT)", stdout);
    return false;
  }
  P2PDmaRecord record{};
  InitRecordHeader(record.header, kRecordP2PDma, kDirectionSet);
  const uint32_t values[8] = {engine, 0, frame, offset, bytes, windowOffset, reserved1, reserved2};
  std::memcpy(record.values, values, sizeof values);
  std::memcpy(record.p2pWords, p2p->words, sizeof record.p2pWords);
  if (SendRecord(IoctlCodeForKind(kRecordP2PDma), &record, sizeof record)) return true;
  DisplayError("DmaTransfer failed");
  return false;
}
