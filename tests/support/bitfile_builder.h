#pragma once
// Small FPGA bitfiles built by the tests themselves: a valid header for any part family with
// the sync group where that family puts it, pseudo-random configuration data, and the offsets
// of every header field so that a test can damage exactly one of them.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kivo/hardware/bitfile_format.h"

namespace kivo::testing {

struct BitfileFields {
  std::string design = "pellin_tempest;UserID=0XFFFFFFFF";
  std::string part = "7k325tffg900";
  std::string date = "2026/12/01";
  std::string time = "10:11:12";
  uint32_t dataBytes = 1000;  // configuration length E (at least the sync group and padding)
  uint32_t seed = 1;
  int syncPadding = -1;  // bytes of data before the sync group; -1: as the part's family pads
};

struct Bitfile {
  std::vector<uint8_t> bytes;
  size_t key[5] = {};     // offsets of the keys 'a' to 'e'
  size_t dataOffset = 0;  // first byte of the configuration data
  uint32_t dataBytes = 0;
  std::vector<uint8_t> Data() const {
    return {bytes.begin() + dataOffset, bytes.begin() + dataOffset + dataBytes};
  }
};

inline void PutBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

inline Bitfile BuildBitfile(const BitfileFields& fields = {}) {
  Bitfile file;
  auto& b = file.bytes;
  b.assign(std::begin(kBitfilePrefix), std::end(kBitfilePrefix));
  const std::string* texts[4] = {&fields.design, &fields.part, &fields.date, &fields.time};
  for (int k = 0; k < 4; ++k) {
    file.key[k] = b.size();
    b.push_back(uint8_t('a' + k));
    PutBigEndian(b, uint32_t(texts[k]->size() + 1), 2);
    b.insert(b.end(), texts[k]->begin(), texts[k]->end());
    b.push_back(0);
  }
  const size_t padding = fields.syncPadding < 0 ? SyncGroupOffsetInData(fields.part)
                                                : static_cast<size_t>(fields.syncPadding);
  file.dataBytes =
      std::max<uint32_t>(fields.dataBytes, uint32_t(padding + sizeof kBitfileSyncGroup));
  file.key[4] = b.size();
  b.push_back('e');
  PutBigEndian(b, file.dataBytes, 4);
  file.dataOffset = b.size();
  b.insert(b.end(), padding, 0xFF);
  b.insert(b.end(), std::begin(kBitfileSyncGroup), std::end(kBitfileSyncGroup));
  uint32_t x = fields.seed * 2654435761u + 12345;
  while (b.size() < file.dataOffset + file.dataBytes) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    b.push_back(uint8_t(x));
  }
  return file;
}

// Writes `bytes` to `path`; answers the path.
inline std::string WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

}  // namespace kivo::testing
