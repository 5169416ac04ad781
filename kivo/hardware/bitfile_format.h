#pragma once
// The FPGA bitfile format: a fixed prefix, tagged header fields ('a' design, 'b' part, 'c' date,
// 'd' time, each a key byte, a 16-bit big-endian length and the field; 'e' with a 32-bit
// big-endian configuration length), then the configuration data, which holds the sync group a
// few bytes after its start. The same header sits at address 0 of the configuration flash.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kivo {

inline constexpr uint8_t kBitfilePrefix[13] = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F,
                                               0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01};
inline constexpr uint8_t kBitfileSyncGroup[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x99, 0x55, 0x66};
// The header of a file is read up to the end of the first six bytes of the sync group, which
// must end within this many bytes of the start.
inline constexpr size_t kBitfileMaxHeaderBytes = 182;

// Bytes of padding before the sync group at the start of the configuration data, by the FPGA
// family that the part name names: 44 for parts beginning "5", "6v" or "7k", 12 for the other
// parts beginning "6" or "7", 0 for every other part.
inline size_t SyncGroupOffsetInData(std::string_view part) {
  if (part.empty()) return 0;
  if (part[0] == '5' || part.substr(0, 2) == "6v" || part.substr(0, 2) == "7k") return 44;
  if (part[0] == '6' || part[0] == '7') return 12;
  return 0;
}

}  // namespace kivo
