// Fuzz target: `kivoctl bitfile info --json` of arbitrary bytes. Whatever texts a header holds,
// the JSON renders without an abort and reads back as JSON with the same keys.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "kivo/device/bitfile.h"
#include "tools/kivoctl/bitfile_json.h"
#include "tools/kivoctl/json_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("bitfile", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (size && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  CKIVOBitfile bitfile;
  if (bitfile.Open(path)) {
    const nlohmann::json info = kivoctl::BitfileJson(bitfile, path);
    const std::string line = kivoctl::JsonLine(info);
    if (line.find('\n') != std::string::npos) __builtin_trap();
    const nlohmann::json back = nlohmann::json::parse(line, nullptr, false);
    if (back.is_discarded() || back.size() != info.size()) __builtin_trap();
  }
  close(fd);
  return 0;
}
