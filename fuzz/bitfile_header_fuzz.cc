// Fuzz target: opening a bitfile of arbitrary bytes (header search, header decoding, the length
// checks) and reading everything the open object hands out.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/memory_file.h"
#include "kivo/device/bitfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const MemoryFile file(data, size);
  if (!file.ok()) return 0;
  CKIVOBitfile bitfile;
  if (bitfile.Open(file.path())) {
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
  return 0;
}
