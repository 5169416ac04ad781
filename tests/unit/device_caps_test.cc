// Device capabilities: every column of every device checked against the capability tables as
// the hardware documentation lists them, and the lookups' boundaries.

#include "kivo/hardware/device_caps.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kivo/video/video_format_table.h"

namespace {

// One device as documented: boolean capabilities as column codes, the counts in column order,
// and the supported formats and widgets as range texts ("1-12, 15-17", "none").
struct DocumentedDevice {
  uint32_t id;
  const char* shortName;
  // Space-separated codes that HasFlag matches as whole words, so their order in the string has no
  // effect.
  const char* flags;    // PF QR EX CC XC LR CS AD MF WB FS
  // Entries 0 to 10 line up by position with kCountColumns, so a column moved in one must move in
  // the other. Entry 11 is compared with Count3GInputs instead.
  uint32_t counts[12];  // VO VI AS CSC LUT SP FC MaxReg LUTGen HDMI MemTop 3Gin
  const char* formats;
  const char* widgets;
};

// clang-format off
const DocumentedDevice kDocumented[] = {
    {0x10196500, "MaravSlate", "",
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     "none",
     "none"},
    {0x10244800, "Pellin", "LR WB",
     {2, 1, 1, 0, 0, 1, 1, 151, 1, 0, 0, 0},
     "1-12, 15-17, 28-30, 32-33",
     "0-1, 10, 16, 46"},
    {0x10266400, "MaravBasalt", "CC LR CS WB",
     {2, 1, 1, 2, 2, 1, 1, 235, 1, 1, 0, 1},
     "1-30, 32-35",
     "0-1, 4-11, 16-17, 31-32, 34-36, 38, 46"},
    {0x10266401, "MaravBasaltDVI", "",
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
     "none",
     "none"},
    {0x10266402, "MaravBasaltS", "",
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
     "none",
     "none"},
    {0x10280300, "TarsaLite", "LR WB",
     {1, 1, 1, 0, 0, 1, 1, 235, 1, 1, 0, 0},
     "1-12, 17, 28-30, 32-33",
     "0, 8-10, 16, 32, 34-36, 39, 46"},
    {0x10293000, "PellinGust", "CS WB",
     {2, 2, 2, 2, 0, 2, 1, 255, 1, 0, 0, 2},
     "1-30, 32-35",
     "0-1, 4-5, 12-13, 20-21, 38, 46, 48"},
    {0x10294700, "MaravGale", "CC CS MF WB FS",
     {2, 2, 2, 2, 2, 2, 1, 255, 1, 1, 0, 2},
     "1-30, 32-37, 64-68, 110-114",
     "0-1, 4-7, 12-13, 20-21, 25-26, 29-30, 32, 35-36, 38-39, 46, 48"},
    {0x10294900, "PellinGale", "LR CS WB",
     {2, 1, 1, 2, 0, 1, 1, 251, 1, 0, 0, 1},
     "1-30, 32-35",
     "0-1, 4-5, 12, 20, 38, 46"},
    {0x10322950, "MaravGaleTetra", "QR CC CS AD MF WB",
     {4, 4, 4, 4, 4, 2, 1, 309, 1, 1, 0x20000000, 4},
     "1-30, 32-33, 80-93, 96-97, 112-113",
     "0-7, 12-15, 20-23, 25-26, 29-30, 32, 35, 38-39, 46, 48, 50-57"},
    {0x10352300, "MaravQuartz+", "CC CS MF WB",
     {2, 1, 1, 1, 1, 1, 1, 239, 1, 0, 0, 0},
     "1-17, 26-30, 32-33",
     "0-1, 4, 6, 10, 16-17, 31-32, 36, 38-39, 46"},
    {0x10378800, "TarsaEdge", "CC LR CS MF WB FS",
     {2, 2, 2, 2, 2, 1, 1, 255, 1, 1, 0x0C000000, 2},
     "1-30, 32-35",
     "0-1, 4-7, 12-13, 20-21, 25-26, 29-30, 32, 34-36, 38-39, 46"},
    {0x10402100, "PellinSquall", "QR CC LR CS AD MF WB FS",
     {4, 4, 4, 4, 4, 2, 1, 313, 1, 0, 0x20000000, 4},
     "1-30, 32-33, 80-93, 96-97, 112-113",
     "0-7, 12-15, 20-23, 25-26, 29-30, 38, 46, 48, 50-57"},
    {0x10416000, "VSpur", "MF WB",
     {1, 0, 1, 0, 0, 0, 1, 235, 1, 1, 0, 0},
     "1-17, 26-30, 32-33",
     "0, 16, 35, 39, 46"},
    {0x10478300, "TarsaPeak", "PF QR EX CC LR CS AD WB FS",
     {4, 4, 4, 5, 5, 1, 1, 511, 1, 2, 0x37800000, 5},
     "1-20, 22-30, 32-33, 36-37, 80-93, 96-97, 100-107, 110-116",
     "0-7, 12-15, 20-23, 25-26, 29-30, 38, 46, 48, 50-64, 94-97"},
    {0x10478350, "TarsaPeakMorph", "EX CC LR CS AD WB FS",
     {2, 2, 2, 3, 3, 1, 2, 375, 1, 3, 0x37800000, 5},
     "1-30, 32-35",
     "0-1, 4-7, 12-13, 20-21, 25-26, 29-30, 36, 38-39, 46, 48, 60-63, 92-93"},
    {0x10518400, "MaravSummit", "PF QR EX CC XC CS AD WB FS",
     {4, 4, 4, 5, 5, 1, 1, 511, 1, 2, 0x37800000, 4},
     "1-20, 22-30, 32-33, 36-37, 64-68, 80-93, 96-97, 100-107, 110-116",
     "0-7, 12-15, 20-23, 25-26, 29-30, 32, 38, 46, 48, 50-57, 59, 61-62, 64, 94-97"},
    {0x10518450, "MaravSummitMorph", "EX CC CS AD WB FS",
     {2, 2, 2, 2, 2, 1, 2, 358, 1, 3, 0x37800000, 4},
     "1-30, 32-35",
     "0-1, 4-7, 12-13, 20-21, 25-26, 29-30, 32, 36, 38-39, 46, 48, 63, 93"},
    {0x10538200, "PellinTempest", "PF QR EX CC XC LR CS AD WB FS",
     {8, 8, 8, 8, 8, 1, 1, 511, 2, 0, 0x40000000, 8},
     "1-20, 22-30, 32-33, 36-37, 64-68, 80-93, 96-97, 100-107, 110-116",
     "0-7, 12-15, 20-23, 25-26, 29-30, 38, 46, 48, 50-57, 61-63, 65-91, 94-97"},
    {0x10565400, "PellinMonsoon", "PF QR EX CC XC LR CS AD WB FS",
     {4, 4, 4, 4, 4, 1, 1, 511, 2, 0, 0x40000000, 4},
     "1-20, 22-30, 32-33, 36-37, 64-68, 80-93, 96-97, 100-107, 110-116",
     "0-7, 12-15, 20-23, 25-26, 29-30, 38, 46, 48, 50-57, 94-97"},
};
// clang-format on

std::set<uint32_t> ParseRanges(const std::string& text) {
  // Splits at commas and includes both ends of a range, so "0-1, 10" gives 0, 1 and 10. The space
  // after a comma does no harm because stoul skips leading white space.
  std::set<uint32_t> numbers;
  // The word has no digits and would make stoul throw, so it is turned into the empty set first.
  if (text == "none") return numbers;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    const std::size_t dash = part.find('-');
    // Without a dash, dash is npos and substr takes the whole part, so a single number such as 46
    // becomes the range from 46 to 46.
    const uint32_t first = std::stoul(part.substr(0, dash));
    const uint32_t last = dash == std::string::npos ? first : std::stoul(part.substr(dash + 1));
    for (uint32_t n = first; n <= last; ++n) numbers.insert(n);
  }
  return numbers;
}

// Extraction with >> splits at white space and each word is compared in full, so a code can't
// match a part of a longer word.
bool HasFlag(const DocumentedDevice& d, const std::string& code) {
  std::stringstream in(d.flags);
  std::string word;
  while (in >> word) {
    if (word == code) return true;
  }
  return false;
}

struct FlagColumn {
  const char* code;
  bool (*predicate)(uint32_t);
};
// Rows are matched through their code, so the order is free here, unlike in kCountColumns. A code
// used in kDocumented is checked only if it has a row in this table.
const FlagColumn kFlagColumns[] = {
    {"PF", DeviceSupportsPerChannelFormats},
    {"QR", DeviceSupportsQuadrantRaster},
    {"EX", DeviceSupportsExtendedControls},
    {"CC", DeviceSupportsColorCorrection},
    {"XC", DeviceHasExtendedCSCRegisters},
    {"LR", DeviceSharesLTCWithReference},
    {"CS", DeviceHasConfigurableCSCs},
    {"AD", DeviceSupportsTopDownDMA},
    {"MF", DeviceUsesMidFlashLayout},
    {"WB", DeviceIsWidgetBased},
    {"FS", DeviceSupportsFrameBufferSizeControl},
};

// Count columns; the last one (3G inputs) is read back through the index predicate.
uint32_t (*const kCountColumns[11])(uint32_t) = {
    DeviceCountVideoOutputs,
    DeviceCountVideoInputs,
    DeviceCountAudioSystems,
    DeviceCountCSCs,
    DeviceCountLUTs,
    DeviceCountSerialPorts,
    DeviceCountFormatConverters,
    DeviceMaxRegisterNumber,
    DeviceLUTGeneration,
    DeviceHDMIGeneration,
    DeviceMemoryTop,
};

// Turns an indexed yes or no lookup into a count by stepping from index 0 to the first refusal.
// For 0x10478300 indexes 0 to 4 are accepted and 5 is refused, which gives 5. The limit of 64 ends
// the loop should the lookup accept everything.
uint32_t Count3GInputs(uint32_t id) {
  uint32_t n = 0;
  while (n < 64 && DeviceSupports3GInput(id, n)) ++n;
  return n;
}

// Compares in both directions: a capability the table lists must be reported, and one it leaves
// out must be refused. EXPECT lets the loops go on after a mismatch, so one run shows them all.
TEST(DeviceCapsTest, EveryColumnOfEveryDevice) {
  // Removing a row would only shorten the loop below without failing, so the number of devices is
  // pinned. Adding a device means raising it.
  ASSERT_EQ(std::size(kDocumented), 20u);
  for (const DocumentedDevice& d : kDocumented) {
    SCOPED_TRACE(d.shortName);
    for (const FlagColumn& column : kFlagColumns) {
      EXPECT_EQ(column.predicate(d.id), HasFlag(d, column.code)) << column.code;
    }
    for (std::size_t c = 0; c < std::size(kCountColumns); ++c) {
      EXPECT_EQ(kCountColumns[c](d.id), d.counts[c]) << "count column " << c;
    }
    EXPECT_EQ(Count3GInputs(d.id), d.counts[11]) << "3G inputs";

    const std::set<uint32_t> formats = ParseRanges(d.formats);
    // The highest documented format is 116 and the highest widget 97, so both loops also test the
    // gaps inside the ranges and the numbers beyond them as refusals.
    for (uint32_t v = 0; v < 130; ++v) {
      EXPECT_EQ(DeviceSupportsVideoFormat(d.id, static_cast<KIVOVideoFormat>(v)),
                formats.count(v) == 1)
          << "format " << v;
    }
    const std::set<uint32_t> widgets = ParseRanges(d.widgets);
    for (uint32_t w = 0; w < 130; ++w) {
      EXPECT_EQ(DeviceHasWidget(d.id, w), widgets.count(w) == 1) << "widget " << w;
    }
    // A device has widgets exactly when its signal path is built of them.
    EXPECT_EQ(DeviceIsWidgetBased(d.id), !widgets.empty());
  }
}

TEST(DeviceCapsTest, UnknownDevicesHaveNothing) {
  // Besides the extremes there are near misses: 0x10538201, 0x10478351 and 0x10266403 each lie one
  // above a documented ID. A lookup that took the nearest lower entry would wrongly answer for
  // them.
  for (uint32_t id : {0xFFFFFFFFu, 0u, 0x10538201u, 0x10478351u, 0x10266403u, 0x7FFFFFFFu}) {
    SCOPED_TRACE(id);
    for (const FlagColumn& column : kFlagColumns) EXPECT_FALSE(column.predicate(id));
    for (auto count : kCountColumns) EXPECT_EQ(count(id), 0u);
    EXPECT_FALSE(DeviceSupports3GInput(id, 0));
    EXPECT_FALSE(DeviceHasSerialPort(id, 0));
    EXPECT_FALSE(DeviceSupportsVideoFormat(id, KIVO_FORMAT_1080i_5000));
    EXPECT_FALSE(DeviceHasWidget(id, 0));
    // Starts with one format so that the empty result proves the call clears the set. The call
    // still returns true, so its return value doesn't tell an unknown device from a known one.
    std::set<KIVOVideoFormat> formats = {KIVO_FORMAT_1080i_5000};
    EXPECT_TRUE(DeviceSupportedVideoFormats(id, formats));
    EXPECT_TRUE(formats.empty());
  }
}

TEST(DeviceCapsTest, IndexedCapabilitiesAtTheirBounds) {
  // This device has two serial ports, so index 1 is its last. The next one has a single port, so
  // the same index is already out of range there.
  EXPECT_TRUE(DeviceHasSerialPort(0x10293000, 1));
  EXPECT_FALSE(DeviceHasSerialPort(0x10294900, 1));
  EXPECT_TRUE(DeviceHasSerialPort(0x10294900, 0));
  // The largest index would wrap to 0 in a check written as index + 1 <= count and so pass it.
  EXPECT_FALSE(DeviceHasSerialPort(0x10293000, 0xFFFFFFFF));
  // Five inputs make 4 the last valid index, while 0x10518400 has four inputs and stops at 3.
  EXPECT_TRUE(DeviceSupports3GInput(0x10478300, 4));
  EXPECT_FALSE(DeviceSupports3GInput(0x10518400, 4));
  EXPECT_TRUE(DeviceSupports3GInput(0x10518400, 3));
  EXPECT_TRUE(DeviceSupports3GInput(0x10538200, 7));
  EXPECT_FALSE(DeviceSupports3GInput(0x10538200, 8));
  EXPECT_TRUE(DeviceSupports3GInput(0x10266401, 0));  // a 3G input without video outputs
}

std::set<KIVOVideoFormat> FormatSet(const std::string& ranges) {
  std::set<KIVOVideoFormat> set;
  for (uint32_t v : ParseRanges(ranges)) set.insert(static_cast<KIVOVideoFormat>(v));
  return set;
}

TEST(DeviceCapsTest, SupportedFormatSetsLeaveOut110) {
  std::set<KIVOVideoFormat> formats = {KIVO_FORMAT_UNKNOWN};
  ASSERT_TRUE(DeviceSupportedVideoFormats(0x10294700, formats));
  EXPECT_EQ(formats, FormatSet("1-30, 32-37, 64-68, 111-114"));
  // The single lookup still accepts the format that the set omits, so the two calls disagree for
  // this one value.
  EXPECT_TRUE(DeviceSupportsVideoFormat(0x10294700, KIVO_FORMAT_2048x1080p_6000_A));

  // Every device: its set is its supported named formats, 110 left out.
  for (const DocumentedDevice& d : kDocumented) {
    std::set<KIVOVideoFormat> expected = FormatSet(d.formats);
    expected.erase(KIVO_FORMAT_2048x1080p_6000_A);
    // The set still holds the previous contents here, so the comparison also requires each call to
    // replace them instead of adding to them.
    ASSERT_TRUE(DeviceSupportedVideoFormats(d.id, formats));
    EXPECT_EQ(formats, expected) << d.shortName;
    // Ties the capability sets to the format names: a format given to a device without having a
    // name fails here.
    for (KIVOVideoFormat f : formats) EXPECT_FALSE(GetVideoFormatName(f).empty()) << f;
  }
}

}  // namespace
