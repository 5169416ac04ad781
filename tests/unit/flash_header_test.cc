// Decoding the bitfile header kept at the start of the configuration flash.

#include "kivo/device/flash_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A header with the given part name; the sync word is placed `syncAt` bytes after the 'e'
// field's length word.
std::vector<uint8_t> Header(const std::string& part, size_t syncAt, uint32_t length = 0x1234) {
  std::vector<uint8_t> h = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F,
                            0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01};
  auto field = [&](char key, const std::string& text) {
    h.push_back(static_cast<uint8_t>(key));
    const size_t n = text.size() + 1;
    h.push_back(static_cast<uint8_t>(n >> 8));
    h.push_back(static_cast<uint8_t>(n));
    h.insert(h.end(), text.begin(), text.end());
    h.push_back(0);
  };
  field('a', "design_top;UserID=0XFFFFFFFF");
  field('b', part);
  field('c', "2026/12/01");
  field('d', "10:11:12");
  h.push_back('e');
  const size_t e = h.size();
  for (int shift = 24; shift >= 0; shift -= 8) h.push_back(static_cast<uint8_t>(length >> shift));
  h.resize(256, 0);
  const uint8_t sync[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x99, 0x55, 0x66};
  if (e + syncAt + 8 <= h.size()) std::copy(sync, sync + 8, h.begin() + e + syncAt);
  return h;
}

TEST(FlashHeader, SyncWordPositionFollowsPartName) {
  const std::pair<const char*, size_t> cases[] = {
      {"7k325tffg900", 48}, {"6vlx240t", 48}, {"5vlx50t", 48},
      {"7a50t", 16},        {"6slx45t", 16},  {"xc3s1400a", 4},
  };
  for (const auto& [part, offset] : cases) {
    SCOPED_TRACE(part);
    BitfileInformation info{};
    EXPECT_TRUE(kivo::DecodeFlashBitfileHeader(Header(part, offset).data(), 256, info));
    EXPECT_STREQ(info.partNameStr, part);
    EXPECT_STREQ(info.dateStr, "2026/12/01");
    EXPECT_STREQ(info.timeStr, "10:11:12");
    EXPECT_EQ(info.bitfileLength, 0x1234u);
    // The design name is cut to its 20-byte field and stays zero-terminated.
    EXPECT_EQ(std::string(info.designNameStr), std::string("design_top;UserID=0"));
    // Bitstreams of one family do not all pad alike: the sync word is also found elsewhere
    // within the header window of a bitfile (ending within its first 182 bytes).
    for (size_t other : {size_t{4}, size_t{16}, size_t{48}, size_t{80}}) {
      SCOPED_TRACE(other);
      BitfileInformation found{};
      EXPECT_TRUE(kivo::DecodeFlashBitfileHeader(Header(part, other).data(), 256, found));
      EXPECT_STREQ(found.partNameStr, part);
    }
  }
}

TEST(FlashHeader, SyncWordMustEndWithinTheHeaderWindow) {
  BitfileInformation info{};
  auto header = Header("7a50t", 120);  // ends past byte 182
  EXPECT_FALSE(kivo::DecodeFlashBitfileHeader(header.data(), header.size(), info));
  header = Header("7a50t", 300);  // none in the window
  EXPECT_FALSE(kivo::DecodeFlashBitfileHeader(header.data(), header.size(), info));
}

TEST(FlashHeader, MalformedHeadersAreRefused) {
  BitfileInformation info{};
  auto good = Header("7k325t", 48);
  ASSERT_TRUE(kivo::DecodeFlashBitfileHeader(good.data(), good.size(), info));

  auto badPrefix = good;
  badPrefix[3] = 0;
  EXPECT_FALSE(kivo::DecodeFlashBitfileHeader(badPrefix.data(), badPrefix.size(), info));

  auto badKey = good;
  badKey[13] = 'z';
  EXPECT_FALSE(kivo::DecodeFlashBitfileHeader(badKey.data(), badKey.size(), info));

  // A length that runs past the buffer must not be followed.
  auto longField = good;
  longField[14] = 0xFF;
  EXPECT_FALSE(kivo::DecodeFlashBitfileHeader(longField.data(), longField.size(), info));

  std::vector<uint8_t> erased(256, 0xFF);
  EXPECT_FALSE(kivo::DecodeFlashBitfileHeader(erased.data(), erased.size(), info));
  EXPECT_FALSE(kivo::DecodeFlashBitfileHeader(good.data(), 20, info));
}

}  // namespace
