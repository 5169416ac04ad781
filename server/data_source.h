#pragma once
// The data block of a request as it arrives: the bytes kivod received together with the
// packet's fixed part, then the rest straight from the client's socket. A handler reads it once,
// in order, into wherever the bytes belong (card memory, through a host stream), so a frame
// crosses the server in the one copy the socket makes. What the handler leaves unread is
// received and dropped before the reply, so the next packet starts where it should.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace kivod {

// Where the rest of a packet comes from: the client's socket, which must deliver it by
// `deadline`; a receive also ends when `stop` is set. No socket: the packet is all in memory.
struct SocketTail {
  int socket = -1;
  std::chrono::steady_clock::time_point deadline{};
  const std::atomic<bool>* stop = nullptr;
};

class DataSource {
 public:
  // `present` of the block's `size` bytes are at `bytes`; the rest follows on `tail`.
  DataSource(const uint8_t* bytes, size_t present, size_t size, const SocketTail& tail);

  size_t size() const { return size_; }
  // The whole block when it is all in memory, else nullptr.
  const uint8_t* whole() const { return present_ == size_ ? bytes_ : nullptr; }
  // Delivers the next `n` bytes (at most what is unread) into `to`. False, and broken() from
  // then on, when the client does not deliver them in time or the connection ends.
  bool Read(uint8_t* to, size_t n);
  // Receives and drops what is unread; false when the connection broke.
  bool Finish();
  bool broken() const { return broken_; }

 private:
  bool Receive(uint8_t* to, size_t n);

  const uint8_t* bytes_;
  size_t present_;
  const size_t size_;
  const SocketTail tail_;
  size_t read_ = 0;
  bool broken_ = false;
};

}  // namespace kivod
