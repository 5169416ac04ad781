#include "kivo/platform/host_stream.h"

#include <sys/mman.h>

namespace kivo::platform {
namespace {

// The innermost stream of this thread; each one links to the one it hides.
thread_local ScopedHostStream* t_streams = nullptr;

}  // namespace

ScopedHostStream::ScopedHostStream(uint64_t bytes, HostStream& stream)
    : address_(nullptr), bytes_(bytes), stream_(stream), outer_(t_streams) {
  void* reserved = mmap(nullptr, bytes ? bytes : 1, PROT_NONE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (reserved == MAP_FAILED) return;
  address_ = reserved;
  t_streams = this;
}

ScopedHostStream::~ScopedHostStream() {
  if (!address_) return;
  t_streams = outer_;
  munmap(address_, bytes_ ? bytes_ : 1);
}

HostStream* HostStreamFor(const void* address, uint64_t bytes) {
  for (ScopedHostStream* s = t_streams; s; s = s->outer_)
    if (address == s->address_ && bytes <= s->bytes_) return &s->stream_;
  return nullptr;
}

}  // namespace kivo::platform
