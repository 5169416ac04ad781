#include "kivo/platform/host_stream.h"

#include <sys/mman.h>

namespace kivo::platform {
namespace {

// Address space a thread keeps reserved for its stream, grown on demand and given back when the
// thread ends: unmapping it after every transfer would interrupt every core that runs a thread
// of the process (to flush its address translations).
class Reservation {
 public:
  ~Reservation() {
    if (address_) munmap(address_, bytes_);
  }
  // At least `bytes` bytes that no memory backs, or null.
  void* Get(uint64_t bytes) {
    if (bytes <= bytes_) return address_;
    if (address_) munmap(address_, bytes_);
    address_ = nullptr;
    bytes_ = 0;
    void* at = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at == MAP_FAILED) return nullptr;
    address_ = at;
    bytes_ = bytes;
    return address_;
  }

 private:
  void* address_ = nullptr;
  uint64_t bytes_ = 0;
};

// The stream of this thread, if any.
thread_local ScopedHostStream* t_stream = nullptr;

}  // namespace

ScopedHostStream::ScopedHostStream(uint64_t bytes, HostStream& stream)
    : address_(nullptr), bytes_(bytes), stream_(stream) {
  thread_local Reservation reservation;
  if (t_stream) return;
  address_ = reservation.Get(bytes ? bytes : 1);
  if (address_) t_stream = this;
}

ScopedHostStream::~ScopedHostStream() {
  if (address_) t_stream = nullptr;
}

HostStream* HostStreamFor(const void* address, uint64_t bytes) {
  ScopedHostStream* s = t_stream;
  return s && address == s->address_ && bytes <= s->bytes_ ? &s->stream_ : nullptr;
}

}  // namespace kivo::platform
