#pragma once
// An output file of kivoctl (a capture, a picture, a route file), written whole or not at all.
// A new or regular file is written under a temporary name beside it and renamed over it by
// Commit(), so a failure leaves no partial file and keeps what was there before; anything else
// (a device such as /dev/full, a pipe, a symbolic link) is written in place and never removed.
// Every write, the flush and the close are checked: a failure throws OperationError "cannot
// write PATH: REASON".

#include <cstdio>
#include <string>

namespace kivoctl {

class OutputFile {
 public:
  // Creates the file (or its temporary); throws OperationError when it cannot be created.
  explicit OutputFile(std::string path);
  // Without a successful Commit(), removes the temporary file.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& path() const { return path_; }
  // The open stream, for writers that take a FILE* (libpng); check its errors with Commit().
  FILE* stream() { return file_; }
  void Write(const void* data, size_t bytes);
  void Write(const std::string& text) { Write(text.data(), text.size()); }
  // Flushes and closes the file and gives it its name.
  void Commit();
  // Throws the OperationError of this file with `reason`, removing the temporary file.
  [[noreturn]] void Fail(const std::string& reason);

 private:
  std::string path_, temporary_;
  FILE* file_ = nullptr;
};

}  // namespace kivoctl
