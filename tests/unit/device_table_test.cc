// The device table: names, mixer counts and the frame-memory arithmetic.

#include "kivo/hardware/device_table.h"

#include <gtest/gtest.h>

namespace {

// Both strings expected for one id: display for a call with the flag true, shortName for the flag
// false and for DeviceIDToShortName. Unknown ids have strings too, so a caller still gets text to
// print.
struct NameCase {
  uint32_t id;
  const char* display;
  const char* shortName;
};

TEST(DeviceTable, NamesWithAndWithoutDisplayFlag) {
  const NameCase cases[] = {
      {0x10266401, "MARAV Basalt DVI", "MaravBasaltDVI"},
      {0xFFFFFFFF, "DEVICE NOT FOUND", "(Not Found)"},
      {0, "Unknown", "???"},
      {0x10266400 + 3, "Unknown", "???"},  // shares the upper 24 bits, yet unknown
      {0x10378800, "TarsaEdge", "TarsaEdge"},
      {0x10478300, "TarsaPeak", "TarsaPeak"},
      {0x10352300, "MARAV Quartz+", "MaravQuartz+"},
      {0x10538200, "Pellin Tempest", "PellinTempest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_STREQ(DeviceIDToName(c.id, true), c.display);
    EXPECT_STREQ(DeviceIDToName(c.id, false), c.shortName);
    std::string name = "previous";
    DeviceIDToShortName(c.id, name);
    EXPECT_EQ(name, c.shortName);
  }
}

TEST(DeviceTable, MixerCountsAndUnits) {
  EXPECT_EQ(DeviceCountMixers(0x10538200), 4u);
  EXPECT_EQ(DeviceCountMixers(0x10294900), 1u);
  EXPECT_EQ(DeviceCountMixers(0x10244800), 0u);
  EXPECT_EQ(DeviceCountMixers(0xFFFFFFFF), 0u);
  EXPECT_EQ(DeviceCountFrameUnits(0x10294700), 56u);
  EXPECT_EQ(DeviceCountFrameUnits(0x12345678), 0u);
  // The table size is pinned, so adding a device means changing this number too.
  EXPECT_EQ(KnownDeviceIDs().size(), 20u);
  // The 8 MB unit checked here for the known ids is the U in which the frame cases below are
  // written.
  for (uint32_t id : KnownDeviceIDs()) EXPECT_EQ(DeviceFrameUnitSize(id), 0x800000u) << id;
  EXPECT_EQ(DeviceFrameUnitSize(0xFFFFFFFF), 0u);
}

// Size and count are separate expectations because the count is not simply memory divided by size.
// Geometry 17 with format 0 has buffers of 4 units, yet 56 units give 7 frames (56 / 8) where
// dividing by the size would give 14.
struct FrameCase {
  uint32_t id, geometry, format;
  uint32_t size;   // bytes of one frame buffer
  uint32_t count;  // whole frames
};

TEST(DeviceTable, FrameBufferSizeAndCount) {
  constexpr uint32_t U = 0x800000;
  const FrameCase cases[] = {
      // Group B, device with 56 units.
      {0x10294700, 17, 22, 4 * U, 3},   // size 4 units, 56 / 16
      {0x10294700, 17, 16, 8 * U, 28},  // format 16 always divides by 2
      {0x10294700, 17, 0, 4 * U, 7},    // four units of size, an eighth of the frames
      {0x10294700, 17, 21, 8 * U, 7},
      {0x10294700, 16, 21, 8 * U, 7},
      {0x10294700, 16, 22, 4 * U, 7},
      {0x10294700, 16, 0, 4 * U, 14},
      {0x10294700, 0, 22, 2 * U, 28},
      {0x10294700, 0, 3, U, 56},
      {0x10294700, 8, 22, 4 * U, 14},
      {0x10294700, 4, 1, 2 * U, 28},
      {0x10294700, 9, 22, U, 56},      // geometry outside every row
      {0x10294700, 9, 16, U, 28},
      // Group A, device with 32 units.
      {0x10244800, 8, 0, 2 * U, 16},
      {0x10244800, 13, 16, 2 * U, 16},
      {0x10244800, 1, 16, U, 16},
      {0x10244800, 1, 0, U, 32},
      {0x10244800, 17, 22, U, 32},     // quad rows belong to group B only
      // Unknown devices have no memory.
      {0, 8, 16, 0, 0},
      {0xFFFFFFFF, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.id << std::dec << " geometry " << c.geometry
                                      << " format " << c.format);
    EXPECT_EQ(DeviceFrameBufferSize(c.id, c.geometry, c.format), c.size);
    EXPECT_EQ(DeviceCountFrames(c.id, c.geometry, c.format), c.count);
  }
}

TEST(DeviceTable, DeviceZeroHasNoFrameMemoryAtAll) {
  // 20 geometries by 30 formats reach past the highest values in the cases above (17 and 22), so
  // id 0 has to give 0 whatever size the pair would select on a real device.
  for (uint32_t geometry = 0; geometry < 20; ++geometry)
    for (uint32_t format = 0; format < 30; ++format)
      EXPECT_EQ(DeviceFrameBufferSize(0, geometry, format), 0u);
}

TEST(DeviceTable, DeviceFromText) {
  uint32_t id = 0;
  // Names match without regard to case. Part of a name is not enough ("Tempest" below), and
  // well-formed hex text still fails when the table has no such id.
  EXPECT_TRUE(DeviceIDFromText("pellintempest", &id));
  EXPECT_EQ(id, 0x10538200u);
  EXPECT_TRUE(DeviceIDFromText("0x10294700", &id));
  EXPECT_EQ(id, 0x10294700u);
  EXPECT_FALSE(DeviceIDFromText("0x12345678", &id));
  EXPECT_FALSE(DeviceIDFromText("Tempest", &id));
  EXPECT_FALSE(DeviceIDFromText("", &id));
}

}  // namespace
