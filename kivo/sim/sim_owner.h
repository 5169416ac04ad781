#pragma once
// Who holds what in a card image. A ring or the flash session names its holder: the process and
// its open of the card. The holder is gone when that open was closed, when the process has
// ended, or when its process ID now names a newer process; whatever it held is then free, as a
// driver frees what a closed handle held. Nobody else can release what a live holder holds,
// except by an explicit command (an abort of the ring).

#include <cstdint>

namespace kivo::sim {

struct SimHandle;

// Kept in the card image beside what it owns; all zero: nobody.
struct SimOwner {
  uint32_t pid;     // process ID of the holder, 0 for nobody
  uint32_t open;    // serial number of the holder's open in that process (SimHandle::serial)
  uint64_t start;   // the process's start time (clock ticks after boot), against reused IDs
};

// The holder that `handle` stands for.
SimOwner OwnerOf(const SimHandle& handle);
// True when `owner` names the open `handle`.
bool IsOwner(const SimOwner& owner, const SimHandle& handle);
// True when `owner` is nobody or its open or process has gone.
bool OwnerGone(const SimOwner& owner);

// True when process `pid` (not this one) has ended.
bool ProcessGone(uint32_t pid);

// Whether open `serial` of this process is still open (sim_driver.cc).
bool IsOpenSerial(uint32_t serial);

}  // namespace kivo::sim
