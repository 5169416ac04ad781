#pragma once
// Host streams: the host side of a driver transfer that is not host memory. A server that
// receives a frame from its client's socket (or sends one to it) lets the driver move the bytes
// between the card's memory and the socket directly, instead of through a buffer of its own
// and a second copy. The caller reserves a host range that no memory backs and stands a stream
// in for it on its thread; a driver that honours streams (DriverPort::MovesHostStreams) looks
// the range up at the moment it would copy, after every check of the transfer passed, and hands
// the card memory to the stream.

#include <cstdint>

namespace kivo::platform {

class HostStream {
 public:
  virtual ~HostStream() = default;
  // Towards the card: delivers exactly `bytes` bytes into `to`. False when it cannot deliver
  // them all; the transfer then fails, whatever was already delivered.
  virtual bool Fill(uint8_t* to, uint64_t bytes) = 0;
  // Towards the host: takes the `bytes` bytes at `from`, which stay readable while the card
  // stays open (a stream may send them after the transfer returned). False fails the transfer.
  virtual bool Take(const uint8_t* from, uint64_t bytes) = 0;
};

// Reserves `bytes` bytes of address space that no memory backs (touching it faults) and stands
// `stream` in for them on this thread while it lives. A transfer whose host range starts at
// address() and lies inside the reservation moves through the stream. One stream at a time per
// thread: while one lives, another gets no address.
class ScopedHostStream {
 public:
  ScopedHostStream(uint64_t bytes, HostStream& stream);
  ~ScopedHostStream();
  ScopedHostStream(const ScopedHostStream&) = delete;
  ScopedHostStream& operator=(const ScopedHostStream&) = delete;

  // The reserved range's start; null when no address space could be reserved.
  void* address() const { return address_; }

 private:
  friend HostStream* HostStreamFor(const void* address, uint64_t bytes);

  void* address_;
  uint64_t bytes_;
  HostStream& stream_;
};

// The stream standing in on this thread for a host range of `bytes` bytes at `address`, or
// nullptr when that range is host memory.
HostStream* HostStreamFor(const void* address, uint64_t bytes);

}  // namespace kivo::platform
