#pragma once
// A connection's frame-sized byte buffer that grows on demand and can give its memory back:
// kivod holds one only while a reply carries frame data that has no place in card memory.
// Its bytes are not initialised.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kivod {

class ByteBuffer {
 public:
  uint8_t* data() { return bytes_.get(); }
  size_t size() const { return size_; }
  // Makes room for `size` bytes; what it held is lost when it grows.
  void Grow(size_t size) {
    if (size <= size_) return;
    bytes_.reset();
    bytes_.reset(new uint8_t[size]);
    size_ = size;
  }
  // Gives the memory back.
  void Release() {
    bytes_.reset();
    size_ = 0;
  }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_ = 0;
};

}  // namespace kivod
