#pragma once
// A 32-bit value as kivoctl shows register values and device IDs: "0x" and eight hex digits.

#include <cstdint>
#include <cstdio>
#include <string>

namespace kivoctl {

inline std::string HexWord(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

}  // namespace kivoctl
