/*
 * Hands out a request's data block in order, first the bytes already in memory and then those
 * still on the socket. Read and Finish advance one shared position, and Finish drains the rest by
 * calling Read, so both meet the same deadline and stop checks in Receive.
 */
#include "server/data_source.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace kivod {

DataSource::DataSource(const uint8_t* bytes, size_t present, size_t size, const SocketTail& tail)
    : bytes_(bytes), present_(std::min(present, size)), size_(size), tail_(tail) {}

bool DataSource::Read(uint8_t* to, size_t n) {
  // Since read_ never passes size_, the subtraction cannot wrap, whereas read_ + n could. Asking
  // for too much fails without marking the source broken.
  if (broken_ || n > size_ - read_) return false;
  if (read_ < present_) {
    const size_t here = std::min(n, present_ - read_);
    std::memcpy(to, bytes_ + read_, here);
    read_ += here;
    to += here;
    n -= here;
  }
  if (n == 0) return true;
  if (!Receive(to, n)) {
    // Some bytes may have left the socket without being counted in read_, so the position is lost
    // for good.
    broken_ = true;
    return false;
  }
  read_ += n;
  return true;
}

bool DataSource::Finish() {
  constexpr size_t kChunk = 64 * 1024;
  std::unique_ptr<uint8_t[]> scratch;
  while (!broken_ && read_ < size_) {
    if (!scratch) scratch.reset(new uint8_t[kChunk]);
    if (!Read(scratch.get(), std::min(kChunk, size_ - read_))) return false;
  }
  return !broken_;
}

// The socket's receive timeout is a short tick: between ticks the deadline and the stop flag
// are looked at.
bool DataSource::Receive(uint8_t* to, size_t n) {
  if (tail_.socket < 0) return false;
  while (n > 0) {
    const ssize_t got = recv(tail_.socket, to, n, 0);
    if (got > 0) {
      to += got;
      n -= static_cast<size_t>(got);
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      return false;
    }
    if (n > 0 && ((tail_.stop && tail_.stop->load(std::memory_order_relaxed)) ||
                  std::chrono::steady_clock::now() > tail_.deadline))
      return false;
  }
  return true;
}

}  // namespace kivod
