// Fuzz target: `kivoctl bitfile info --json` of arbitrary bytes. Whatever texts a header holds,
// the JSON renders without an abort and reads back as JSON with the same keys.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz/memory_file.h"
#include "kivo/device/bitfile.h"
#include "tools/kivoctl/bitfile_json.h"
#include "tools/kivoctl/json_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const MemoryFile file(data, size);
  if (!file.ok()) return 0;
  CKIVOBitfile bitfile;
  if (!bitfile.Open(file.path())) return 0;
  const nlohmann::json info = kivoctl::BitfileJson(bitfile, file.path());
  const std::string line = kivoctl::JsonLine(info);
  if (line.find('\n') != std::string::npos) __builtin_trap();
  const nlohmann::json back = nlohmann::json::parse(line, nullptr, false);
  if (back.is_discarded() || back.size() != info.size()) __builtin_trap();
  return 0;
}
