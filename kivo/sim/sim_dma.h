#pragma once
// DMA of the simulated card: moving bytes between host memory and the card's frame memory, and
// the host buffer locks. Every bound is checked in 64 bits before a byte moves; a request past
// any bound fails and moves nothing.
//
// What the driver serves (records of hardware/driver_records.h):
// - Engine 0 only locks: direction 1 locks `byteCount` bytes at the buffer, direction 2 with 0
//   bytes unlocks it. Locks are counted (two locks need two unlocks) and belong to the open that
//   took them (a host address means nothing in another process); closing it drops them.
// - Engines 1-4 and 7 move data, direction 1 card to host, 2 host to card. A transfer stays
//   inside one frame, whose size follows the card's registers (FrameBytes). A host range that
//   starts inside a locked buffer must end inside it.
// - Register 10340 (kVirtualRegisterTopDownDma) set to 1 makes the next data transfer address
//   frame memory from its start: frame 0, the offset is the card address. That transfer clears
//   the register, whether it succeeds or not.
// - Segmented transfers move `segmentCount` segments of `byteCount` bytes: segment i lies at
//   frameOffset + i x cardPitch in the frame and at buffer + i x hostPitch in host memory.
// - Every transfer is complete when the driver answers; the final flag asks for exactly that.
// - Peer-to-peer (sim_p2p.cc): a target announces a window of its frame memory; a transfer on
//   another card copies from one of its frames into that window.

#include <cstdint>

#include "kivo/platform/driver_port.h"
#include "kivo/sim/sim_driver.h"
#include "kivo/sim/sim_store.h"

namespace kivo::sim {

enum class DmaDirection { kToHost, kToCard };

// True for the engines that move data (1-4 and 7); engine 0 only locks buffers.
bool IsDataEngine(uint32_t engine);

// The size in bytes of one frame buffer as the card's registers set it now: the size chosen by
// software where the device lets it, else the size channel 1's geometry and frame-buffer format
// take. 0 for a device without frame memory.
uint64_t FrameBytes(const SimCardView& card);

// The card address of byte `offset` of frame `frame`, when `bytes` bytes from there stay inside
// that one frame and the frame lies inside the device's frame units (frame memory above them,
// up to the memory top, is reached only top-down); false otherwise.
bool FrameRange(const SimMapping& card, uint64_t frame, uint64_t offset, uint64_t bytes,
                uint64_t& cardAddress);

// The one copy between host memory and frame memory: `bytes` bytes between `host` and the card
// address `cardAddress`. False, with nothing moved, when [cardAddress, cardAddress + bytes) is
// not all inside frame memory, or when `host` is null and bytes is not 0. The caller owns `host`
// and vouches for its size. A host range that a host stream stands in for on this thread
// (platform/host_stream.h) moves through the stream instead; its failure fails the copy. A copy
// towards the card counts as a write of the range (FrameWrite, sim_frame_marks.h).
bool CopyCardMemory(const SimMapping& card, uint64_t cardAddress, void* host, uint64_t bytes,
                    DmaDirection direction);

// CopyCardMemory within one frame: FrameRange, then the copy.
bool CopyFrame(const SimMapping& card, uint64_t frame, uint64_t offset, void* host, uint64_t bytes,
               DmaDirection direction);

// Copies `bytes` bytes of frame memory from one card address to another, on the same card or
// between two cards; overlapping ranges are allowed, and the destination counts as written.
// False, nothing moved, when either range leaves its card's frame memory.
bool CopyBetweenCards(const SimMapping& from, uint64_t fromAddress, const SimMapping& to,
                      uint64_t toAddress, uint64_t bytes);

// Host buffer locks of this process, held by an open of a card (its serial number). LockBuffer
// counts one more lock of `bytes` bytes at `address` (a buffer locked again keeps the larger
// size); false for a null address or 0 bytes. UnlockBuffer takes one of the open's locks away;
// false when the open holds none on the buffer. UnlockBuffersOf drops every lock of an open
// (it was closed).
bool LockBuffer(uint32_t open, uintptr_t address, uint64_t bytes);
bool UnlockBuffer(uint32_t open, uintptr_t address);
void UnlockBuffersOf(uint32_t open);
// How many locks all opens hold on the buffer at `address`.
uint32_t LockCount(uintptr_t address);
// False when [address, address + bytes) starts inside a locked buffer and runs past its end.
bool HostRangeFitsLocks(uintptr_t address, uint64_t bytes);

// Record handlers: DMA transfers and locks (kind 5), segmented transfers (kind 13) and
// peer-to-peer records (kind 19). The full host address of a buffer is io.hostAddress; its low
// half must match the record's buffer field.
bool HandleDmaTransfer(SimHandle& handle, platform::IoctlBuffer& io);
bool HandleSegmentedDma(SimHandle& handle, platform::IoctlBuffer& io);
bool HandleP2PDma(SimHandle& handle, platform::IoctlBuffer& io);

}  // namespace kivo::sim
