#pragma once
// Windows of card memory mapped into the process for one open of a card: frame memory,
// the register window and auxiliary memory. Each is a shared mapping of the card image, so
// every process sees the same bytes; they are released when the open is closed.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kivo::sim {

class SimMemoryWindows {
 public:
  SimMemoryWindows() = default;
  SimMemoryWindows(const SimMemoryWindows&) = delete;
  SimMemoryWindows& operator=(const SimMemoryWindows&) = delete;
  // Unmaps every window still held.
  ~SimMemoryWindows();

  // Maps `length` bytes of the card image open as `fd` from `offset` (page aligned); answers
  // the address, or 0 when the map fails or too many windows are held.
  uintptr_t Map(int fd, size_t offset, size_t length, uint8_t kind);
  // Unmaps the window of `kind` at `address`; false when there is none.
  bool Unmap(uintptr_t address, uint8_t kind);
  size_t Count() const;

 private:
  struct Window {
    uintptr_t address;
    size_t length;
    uint8_t kind;
  };
  static constexpr size_t kMaxWindows = 64;
  mutable std::mutex mutex_;
  std::vector<Window> windows_;
};

}  // namespace kivo::sim
