#include "kivo/sim/sim_driver.h"
#include "kivo/sim/sim_dma.h"
#include "kivo/sim/sim_engine.h"
#include "kivo/sim/sim_flash.h"
#include "kivo/sim/sim_owner.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <set>

namespace kivo::sim {
namespace {

// Open handles of this process. Lookups are lock-free (one atomic load); opening and closing
// take the mutex.
constexpr int kMaxHandles = 1024;
std::array<std::atomic<SimHandle*>, kMaxHandles> g_handles{};
std::mutex g_openMutex;
// Serial numbers of the opens of this process that are open (guarded by g_openMutex).
std::set<uint32_t> g_openSerials;
uint32_t g_lastSerial = 0;

// The most latency a card adds to one call (what sim latency accepts), whatever its image holds.
constexpr uint32_t kMaxLatencyUs = 1000000;

// Waits out the latency injected on the card.
void ApplyLatency(const SimCardView& card) {
  if (uint32_t us = LoadWord(card.header->latencyUs)) usleep(std::min(us, kMaxLatencyUs));
}

}  // namespace

std::vector<platform::DeviceInfo> SimDriver::Enumerate() {
  std::vector<platform::DeviceInfo> devices;
  // A damaged image keeps its board number: it is listed with what is wrong, and opening it
  // fails.
  for (const std::string& path : ListCards()) {
    std::string problem;
    auto mapping = MapCard(path, &problem);
    if (mapping)
      devices.push_back({path, InstanceIdFor(path, *mapping->view().header), ""});
    else
      devices.push_back({path, InstanceIdFor(path, SimCardHeader{}), problem});
  }
  return devices;
}

platform::DeviceHandle SimDriver::Open(const std::string& path, bool shared) {
  auto mapping = MapCard(path);
  if (!mapping || LoadWord(mapping->view().header->unplugged)) return platform::kInvalidDevice;
  ApplyLatency(mapping->view());
  // An open file description of its own (for the share lock) of the very file mapped.
  const std::string self = "/proc/self/fd/" + std::to_string(mapping->fd());
  int fd = open(self.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return platform::kInvalidDevice;
  // A non-shared open excludes every other open of the card, in any process.
  if (flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    close(fd);
    return platform::kInvalidDevice;
  }
  auto* handle = new SimHandle{fd, 0, std::move(mapping), {}};
  std::lock_guard lock(g_openMutex);
  for (int i = 0; i < kMaxHandles; ++i) {
    if (!g_handles[i].load(std::memory_order_relaxed)) {
      handle->serial = ++g_lastSerial;
      g_openSerials.insert(handle->serial);
      g_handles[i].store(handle, std::memory_order_release);
      return i;
    }
  }
  close(fd);
  delete handle;
  return platform::kInvalidDevice;
}

void SimDriver::Close(platform::DeviceHandle h) {
  if (h < 0 || h >= kMaxHandles) return;
  SimHandle* handle;
  {
    std::lock_guard lock(g_openMutex);
    handle = g_handles[h].exchange(nullptr);
    if (handle) g_openSerials.erase(handle->serial);
  }
  if (!handle) return;
  RemoveSubscriptions(*handle);
  // What the open held goes with it.
  ReleaseRingsOf(*handle);
  ReleaseFlashSessionOf(*handle);
  UnlockBuffersOf(handle->serial);
  close(handle->fd);
  delete handle;
}

bool SimDriver::Ioctl(platform::DeviceHandle h, uint32_t code, platform::IoctlBuffer& io) {
  io.bytesReturned = 0;
  if (h < 0 || h >= kMaxHandles || !io.data) return false;
  SimHandle* handle = g_handles[h].load(std::memory_order_acquire);
  if (!handle) return false;
  const SimCardView& card = handle->card();
  if (LoadWord(card.header->unplugged)) return false;
  ApplyLatency(card);
  IoctlHandler handler = FindIoctlHandler(code);
  return handler && handler(*handle, io);
}

bool IsOpenSerial(uint32_t serial) {
  std::lock_guard lock(g_openMutex);
  return g_openSerials.count(serial) != 0;
}

SimDriver& TheSimDriver() {
  static SimDriver driver;
  return driver;
}

}  // namespace kivo::sim
