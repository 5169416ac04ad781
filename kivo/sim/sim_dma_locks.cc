// Host buffer locks of the simulated driver: counted per buffer and per open of the card, kept
// until unlocked or until that open is closed.

#include <map>
#include <mutex>

#include "kivo/sim/sim_dma.h"

namespace kivo::sim {
namespace {

struct Lock {
  uint64_t bytes;
  std::map<uint32_t, uint32_t> countByOpen;  // open serial -> locks it holds
};

struct LockTable {
  std::mutex mutex;
  std::map<uintptr_t, Lock> byAddress;
};

LockTable& Locks() {
  static LockTable table;
  return table;
}

}  // namespace

bool LockBuffer(uint32_t open, uintptr_t address, uint64_t bytes) {
  if (address == 0 || bytes == 0) return false;
  LockTable& table = Locks();
  std::lock_guard guard(table.mutex);
  Lock& lock = table.byAddress[address];
  if (bytes > lock.bytes) lock.bytes = bytes;
  ++lock.countByOpen[open];
  return true;
}

bool UnlockBuffer(uint32_t open, uintptr_t address) {
  LockTable& table = Locks();
  std::lock_guard guard(table.mutex);
  auto it = table.byAddress.find(address);
  if (it == table.byAddress.end()) return false;
  auto held = it->second.countByOpen.find(open);
  if (held == it->second.countByOpen.end()) return false;
  if (--held->second == 0) it->second.countByOpen.erase(held);
  if (it->second.countByOpen.empty()) table.byAddress.erase(it);
  return true;
}

void UnlockBuffersOf(uint32_t open) {
  LockTable& table = Locks();
  std::lock_guard guard(table.mutex);
  for (auto it = table.byAddress.begin(); it != table.byAddress.end();) {
    it->second.countByOpen.erase(open);
    it = it->second.countByOpen.empty() ? table.byAddress.erase(it) : std::next(it);
  }
}

uint32_t LockCount(uintptr_t address) {
  LockTable& table = Locks();
  std::lock_guard guard(table.mutex);
  auto it = table.byAddress.find(address);
  uint32_t count = 0;
  if (it != table.byAddress.end())
    for (const auto& [open, held] : it->second.countByOpen) count += held;
  return count;
}

bool HostRangeFitsLocks(uintptr_t address, uint64_t bytes) {
  LockTable& table = Locks();
  std::lock_guard guard(table.mutex);
  // The locked buffer that starts last at or before `address`.
  auto it = table.byAddress.upper_bound(address);
  if (it == table.byAddress.begin()) return true;
  --it;
  const uint64_t into = address - it->first;
  if (into >= it->second.bytes) return true;  // starts past that buffer
  return bytes <= it->second.bytes - into;
}

}  // namespace kivo::sim
