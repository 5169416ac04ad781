#pragma once
// A connection's byte buffer that grows on demand and can give its memory back: kivod keeps a
// packet-sized one per connection and grows it only for a request or reply that carries frame
// data. Its bytes are not initialised.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace kivod {

class ByteBuffer {
 public:
  explicit ByteBuffer(size_t baseSize) : baseSize_(baseSize) { Release(0); }

  uint8_t* data() { return bytes_.get(); }
  size_t size() const { return size_; }
  // Makes room for `size` bytes, keeping the first `keep` (at most the current size).
  void Grow(size_t size, size_t keep) {
    if (size <= size_) return;
    std::unique_ptr<uint8_t[]> larger(new uint8_t[size]);
    std::memcpy(larger.get(), bytes_.get(), keep);
    bytes_ = std::move(larger);
    size_ = size;
  }
  // Returns to the base size, keeping the first `keep` bytes (at most the base size).
  void Release(size_t keep) {
    if (bytes_ && size_ == baseSize_) return;
    std::unique_ptr<uint8_t[]> base(new uint8_t[baseSize_]);
    if (bytes_) std::memcpy(base.get(), bytes_.get(), keep);
    bytes_ = std::move(base);
    size_ = baseSize_;
  }

 private:
  const size_t baseSize_;
  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_ = 0;
};

}  // namespace kivod
