// Host buffer locks of the simulated driver: counted per buffer, kept for the process.

#include <map>
#include <mutex>

#include "kivo/sim/sim_dma.h"

namespace kivo::sim {
namespace {

struct Lock {
  uint64_t bytes;
  uint32_t count;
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

bool LockBuffer(uintptr_t address, uint64_t bytes) {
  if (address == 0 || bytes == 0) return false;
  LockTable& table = Locks();
  std::lock_guard guard(table.mutex);
  Lock& lock = table.byAddress[address];
  if (bytes > lock.bytes) lock.bytes = bytes;
  ++lock.count;
  return true;
}

bool UnlockBuffer(uintptr_t address) {
  LockTable& table = Locks();
  std::lock_guard guard(table.mutex);
  auto it = table.byAddress.find(address);
  if (it == table.byAddress.end()) return false;
  if (--it->second.count == 0) table.byAddress.erase(it);
  return true;
}

uint32_t LockCount(uintptr_t address) {
  LockTable& table = Locks();
  std::lock_guard guard(table.mutex);
  auto it = table.byAddress.find(address);
  return it == table.byAddress.end() ? 0 : it->second.count;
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
