// Memory map records: the driver maps a window of the card (frame memory, registers or
// auxiliary memory) into the caller's address space, or releases one it mapped. The full
// address travels beside the record; the record's address field holds its low half.

#include "kivo/sim/sim_memory_map.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "kivo/hardware/driver_records.h"
#include "kivo/sim/sim_driver.h"
#include "kivo/sim/sim_frame_marks.h"

namespace kivo::sim {
namespace {

struct WindowPlace {
  uint64_t offset;
  uint64_t length;    // bytes mapped
  uint32_t answered;  // size answered to the caller
};

// Where each kind of memory lies in the card image. The register window holds registers
// 0-2047 (the main registers and the LUT windows), one word each, at their register number
// times four.
constexpr uint32_t kRegisterWindowBytes = (kLutWindowRegisterFirst + kLutWindowRegisterCount) * 4;

bool PlaceOf(uint8_t kind, const SimCardHeader& header, WindowPlace& place) {
  switch (kind) {
    case kMemoryFrameBuffers:
      place = {header.frameMemoryOffset, header.frameMemorySize,
               static_cast<uint32_t>(header.frameMemorySize)};
      return header.frameMemorySize != 0 && header.frameMemorySize <= 0xFFFFFFFFu;
    case kMemoryRegisters:
      place = {kRegisterFileOffset, kRegisterWindowBytes, kRegisterWindowBytes};
      return true;
    case kMemoryAux:
      place = {kAuxMemoryOffset, kAuxMemorySize, kAuxMemorySize};
      return true;
    default:
      return false;
  }
}

}  // namespace

SimMemoryWindows::~SimMemoryWindows() {
  for (const Window& window : windows_)
    munmap(reinterpret_cast<void*>(window.address), window.length);
}

uintptr_t SimMemoryWindows::Map(int fd, size_t offset, size_t length, uint8_t kind) {
  std::lock_guard lock(mutex_);
  if (windows_.size() >= kMaxWindows) return 0;
  void* base =
      mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(offset));
  if (base == MAP_FAILED) return 0;
  const auto address = reinterpret_cast<uintptr_t>(base);
  windows_.push_back({address, length, kind});
  return address;
}

bool SimMemoryWindows::Unmap(uintptr_t address, uint8_t kind) {
  std::lock_guard lock(mutex_);
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (it->address != address || it->kind != kind) continue;
    munmap(reinterpret_cast<void*>(it->address), it->length);
    windows_.erase(it);
    return true;
  }
  return false;
}

size_t SimMemoryWindows::Count() const {
  std::lock_guard lock(mutex_);
  return windows_.size();
}

bool HandleMemoryMap(SimHandle& handle, platform::IoctlBuffer& io) {
  if (io.size != sizeof(MemoryMapRecord)) return false;
  auto* record = static_cast<MemoryMapRecord*>(io.data);
  switch (record->header.direction) {
    case kDirectionGet: {
      WindowPlace place{};
      if (!PlaceOf(record->memoryKind, *handle.card().header, place)) return false;
      // The program's writes through the window will not be counted.
      if (record->memoryKind == kMemoryFrameBuffers) MarkFrameMemoryMapped(handle.card());
      // The open's own descriptor reaches the card it opened, even if the image was replaced
      // under its name since.
      const std::string self = "/proc/self/fd/" + std::to_string(handle.fd);
      const int fd = open(self.c_str(), O_RDWR | O_CLOEXEC);
      if (fd < 0) return false;
      const uintptr_t address =
          handle.windows.Map(fd, place.offset, place.length, record->memoryKind);
      close(fd);
      if (address == 0) return false;
      io.hostAddress = address;
      record->hostAddress = static_cast<uint32_t>(address);
      record->size = place.answered;
      break;
    }
    case kDirectionSet:
      if (!handle.windows.Unmap(io.hostAddress, record->memoryKind)) return false;
      break;
    default:
      return false;
  }
  io.bytesReturned = sizeof(MemoryMapRecord);
  return true;
}

}  // namespace kivo::sim
