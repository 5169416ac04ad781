// Fuzz target: opening a bitfile of arbitrary bytes (header search, header decoding, the length
// checks) and reading everything the open object hands out.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kivo/device/bitfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input becomes a file in memory, opened through its /proc path like any bitfile.
  const int fd = memfd_create("bitfile", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (size && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  CKIVOBitfile bitfile;
  if (bitfile.Open("/proc/self/fd/" + std::to_string(fd))) {
    bitfile.CanFlashDevice(0x10538200);
    bitfile.GetDesignDeviceID();
    std::vector<uint8_t> buffer(4096);
    int32_t n;
    while ((n = bitfile.GetProgramByteStream(buffer.data(), buffer.size())) > 0) {
    }
    while ((n = bitfile.GetFileByteStream(buffer.data(), buffer.size())) > 0) {
    }
  } else if (!bitfile.GetDesignName().empty() || bitfile.GetFileStreamLength() != -1) {
    __builtin_trap();  // a refused file leaves nothing readable
  }
  close(fd);
  return 0;
}
