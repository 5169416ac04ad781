#include "kivo/device/flash_header.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "kivo/device/driver_interface.h"
#include "kivo/hardware/bitfile_format.h"

namespace kivo {
namespace {

// A cursor over the header bytes that refuses to read past the end.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;

  bool Has(size_t n) const { return pos <= size && size - pos >= n; }
  bool Byte(uint8_t& out) {
    if (!Has(1)) return false;
    out = data[pos++];
    return true;
  }
  bool Be16(uint32_t& out) {
    if (!Has(2)) return false;
    out = (uint32_t{data[pos]} << 8) | data[pos + 1];
    pos += 2;
    return true;
  }
  bool Be32(uint32_t& out) {
    if (!Has(4)) return false;
    out = (uint32_t{data[pos]} << 24) | (uint32_t{data[pos + 1]} << 16) |
          (uint32_t{data[pos + 2]} << 8) | data[pos + 3];
    pos += 4;
    return true;
  }
  // A key byte, a 16-bit length and a field of that length holding a zero-terminated text.
  bool Field(uint8_t key, std::string& text) {
    uint8_t got;
    uint32_t length;
    if (!Byte(got) || got != key || !Be16(length) || !Has(length)) return false;
    const char* start = reinterpret_cast<const char*>(data + pos);
    const size_t textLength = strnlen(start, length);
    if (textLength == length) return false;  // no NUL within the field
    text.assign(start, textLength);
    pos += length;
    return true;
  }
};

// Bytes from the 'e' field's length word to the sync word: the length itself, then the
// padding of the part's FPGA family.
size_t SyncOffset(const std::string& part) { return 4 + SyncGroupOffsetInData(part); }

// True when the configuration data that starts at `dataStart` holds the sync group: where the
// part's family puts it, or else where a bitfile's header ends when the file is opened (the
// first six bytes of the group ending within its first kBitfileMaxHeaderBytes), since bitstreams
// of one family do not all pad alike.
bool HasSyncGroup(const uint8_t* data, size_t size, size_t dataStart, const std::string& part) {
  const size_t expected = dataStart - 4 + SyncOffset(part);
  if (expected <= size && size - expected >= sizeof kBitfileSyncGroup &&
      std::memcmp(data + expected, kBitfileSyncGroup, sizeof kBitfileSyncGroup) == 0)
    return true;
  constexpr size_t kHead = 6;  // the part of the group that ends a file's header
  const size_t end = std::min(size, kBitfileMaxHeaderBytes);
  for (size_t at = dataStart; at + kHead <= end; ++at)
    if (std::memcmp(data + at, kBitfileSyncGroup, kHead) == 0) return true;
  return false;
}

void CopyText(char* field, size_t fieldSize, const std::string& text) {
  std::memset(field, 0, fieldSize);
  std::memcpy(field, text.data(), std::min(fieldSize - 1, text.size()));
}

}  // namespace

bool DecodeFlashBitfileHeader(const uint8_t* data, size_t size, BitfileInformation& info) {
  Reader in{data, size};
  if (!in.Has(sizeof kBitfilePrefix) || std::memcmp(data, kBitfilePrefix, sizeof kBitfilePrefix))
    return false;
  in.pos = sizeof kBitfilePrefix;

  std::string design, part, date, time;
  if (!in.Field('a', design) || !in.Field('b', part) || !in.Field('c', date) ||
      !in.Field('d', time))
    return false;

  uint8_t key;
  uint32_t length;
  if (!in.Byte(key) || key != 'e' || !in.Be32(length)) return false;
  if (!HasSyncGroup(data, size, in.pos, part)) return false;

  CopyText(info.dateStr, sizeof info.dateStr, date);
  CopyText(info.timeStr, sizeof info.timeStr, time);
  CopyText(info.designNameStr, sizeof info.designNameStr, design);
  CopyText(info.partNameStr, sizeof info.partNameStr, part);
  info.bitfileLength = length;
  return true;
}

}  // namespace kivo

bool CKIVODriverInterface::ReadFlashBitfileInformation(BitfileInformation& info) {
  // Bit 8 of register 58 reads 1 while the flash is busy. The wait is bounded so that a card
  // whose flash never answers cannot hang the caller.
  constexpr uint32_t kFlashBusy = 0x100;
  constexpr uint32_t kFlashReadCommand = 11;
  constexpr int kMaxBusyPolls = 100000;

  uint8_t header[256];
  for (uint32_t word = 0; word < 64; ++word) {
    WriteRegister(59, word * 4, 0xFFFFFFFF, 0);
    WriteRegister(58, kFlashReadCommand, 0xFFFFFFFF, 0);
    uint32_t status = kFlashBusy;
    for (int polls = 0; (status & kFlashBusy) != 0; ++polls) {
      if (polls == kMaxBusyPolls || !ReadRegister(58, &status, 0xFFFFFFFF, 0)) return false;
    }
    uint32_t value = 0;
    ReadRegister(61, &value, 0xFFFFFFFF, 0);
    std::memcpy(header + word * 4, &value, 4);
  }
  return kivo::DecodeFlashBitfileHeader(header, sizeof header, info);
}
