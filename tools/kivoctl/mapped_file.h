#pragma once
// A file mapped read-only into memory: playout hands the card frames straight from the page
// cache, so each frame is copied once (by the transfer) instead of read into a buffer first.

#include <cstdint>
#include <string>

namespace kivoctl {

class MappedFile {
 public:
  // Maps all of `path`; throws CommandError saying why when it cannot be opened or mapped.
  // An empty file maps to no bytes (data() is null).
  explicit MappedFile(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  const char* data() const { return data_; }
  uint64_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  uint64_t size_ = 0;
};

}  // namespace kivoctl
