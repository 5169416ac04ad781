/*
 * Maps a whole regular file in the constructor and unmaps it in the destructor. The descriptor is
 * closed as soon as mmap returns, since a mapping outlives it.
 */
#include "tools/kivoctl/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/kivoctl/kivoctl.h"

namespace kivoctl {

MappedFile::MappedFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw CommandError("cannot open " + path + ": " + std::strerror(errno));
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    throw CommandError("cannot read " + path + ": not a regular file");
  }
  size_ = static_cast<uint64_t>(st.st_size);
  // mmap rejects a zero length, so an empty file skips it and data_ stays null, which the
  // destructor tests.
  if (size_ > 0) {
    void* at = mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0);
    // Saved first because close() may overwrite errno.
    const int error = errno;
    close(fd);
    if (at == MAP_FAILED) throw CommandError("cannot map " + path + ": " + std::strerror(error));
    data_ = static_cast<char*>(at);
    madvise(data_, size_, MADV_SEQUENTIAL);
  } else {
    close(fd);
  }
}

MappedFile::~MappedFile() {
  if (data_) munmap(data_, size_);
}

}  // namespace kivoctl
