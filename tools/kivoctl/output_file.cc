/*
 * Sends output through a stdio stream, either to a temporary file in the target's directory or
 * straight to the target; a non-empty temporary_ marks the first case. Write() calls come before a
 * single Commit(), which closes the stream. Fail() and the destructor both close an open stream
 * and unlink a temporary that was not renamed.
 */
#include "tools/kivoctl/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/kivoctl/exit_status.h"

namespace kivoctl {
namespace {

// The mode a new file gets under the process's umask.
mode_t NewFileMode() {
  // umask() reveals the old mask only by setting a new one, so a second call restores it. A mask
  // of 022 gives 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  struct stat st {};
  const bool exists = lstat(path_.c_str(), &st) == 0;
  if (!exists || S_ISREG(st.st_mode)) {
    temporary_ = path_ + ".XXXXXX";
    const int fd = mkstemp(temporary_.data());
    if (fd < 0) {
      temporary_.clear();
      Fail(std::strerror(errno));
    }
    // mkstemp creates the file with mode 0600, which the rename would otherwise carry over to the
    // target.
    fchmod(fd, exists ? st.st_mode & 07777 : NewFileMode());
    file_ = fdopen(fd, "wb");
    if (!file_) {
      const int error = errno;
      close(fd);
      Fail(std::strerror(error));
    }
  } else {
    file_ = std::fopen(path_.c_str(), "wb");
    if (!file_) Fail(std::strerror(errno));
  }
}

OutputFile::~OutputFile() {
  if (file_) std::fclose(file_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

void OutputFile::Write(const void* data, size_t bytes) {
  if (bytes && std::fwrite(data, 1, bytes, file_) != bytes) Fail(std::strerror(errno));
}

void OutputFile::Commit() {
  const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
  const int flushError = errno;
  const bool closed = std::fclose(file_) == 0;
  const int closeError = errno;
  // fclose() releases the stream even when it fails, so Fail() must not close it again.
  file_ = nullptr;
  if (!flushed) Fail(std::strerror(flushError));
  if (!closed) Fail(std::strerror(closeError));
  if (!temporary_.empty()) {
    if (rename(temporary_.c_str(), path_.c_str()) != 0) Fail(std::strerror(errno));
    temporary_.clear();
  }
}

// The constructor needs this cleanup too: when it throws, the destructor does not run.
void OutputFile::Fail(const std::string& reason) {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  throw OperationError("cannot write " + path_ + ": " + reason);
}

}  // namespace kivoctl
