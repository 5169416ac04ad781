// Video formats, frame geometries, frame-buffer formats and sizes, quad modes, VANC, output
// timing and reference programmed through CKIVOCard into the simulated card's registers.

#include <gtest/gtest.h>

#include <algorithm>

#include "kivo/card/card.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_table.h"
#include "kivo/video/video_format_lookup.h"
#include "kivo/video/video_format_table.h"
#include "tests/support/sim_card.h"

namespace {

using kivo::testing::SimCard;

// Drives a simulated card through CKIVOCard and checks the result from both ends: the raw register
// fields that a call left behind, and what the matching getter decodes from them. A SimCard comes
// first in each test because the CKIVOCard constructor opens it and reads its registers. Tests
// also write registers directly, to present states the setters would not produce or to show that a
// getter reads the hardware afresh. Expected values come from the device and format tables or are
// literal words worked out from the field layout. Where a loop builds a new card per case, the old
// one is removed first so that the next is board 0 again.
constexpr uint32_t kTempest = DEVICE_ID_PELLIN_TEMPEST;  // the default device

// Fields of a channel's global control register as the card holds them.
struct GlobalFields {
  // geometry is the raw four-bit code, which does not tell a quad raster from one of its quarters;
  // that takes the quad bits of register 267 as well.
  uint32_t standard, geometry, rate, smpte372;
};
// The rate code has its low three bits at 0 to 2 and its fourth at bit 22, so the two parts are
// joined here: low part 4 with bit 22 set reads as 4 | 8 = 12.
GlobalFields ReadGlobal(const SimCard& sim, uint32_t reg) {
  return {sim.Field(reg, 0x380, 7), sim.Field(reg, 0x78, 3),
          sim.Field(reg, 0x7, 0) | (sim.Field(reg, 0x400000, 22) << 3), sim.Field(reg, 0x8000, 15)};
}

class FormatOps : public kivo::testing::SimCardTest {
 protected:
  // Table cases each need their own board 0.
  void RemoveCardsForNextCase() { kivo::testing::RemoveAllCards(sim_dir_); }
};

// One card takes all formats in turn, so each must also undo what the one before it left, such as
// the quad bit or the progressive flag.
TEST_F(FormatOps, EverySupportedVideoFormatIsWrittenAsItsFieldsAndReadsBack) {
  SimCard sim(kTempest);
  CKIVOCard card;
  ASSERT_TRUE(card.IsOpen());
  int checked = 0;
  for (uint32_t v = 0; v < kNumVideoFormats; ++v) {
    const auto format = static_cast<KIVOVideoFormat>(v);
    if (!DeviceSupportsVideoFormat(kTempest, format)) continue;
    SCOPED_TRACE(GetVideoFormatName(format));
    ASSERT_TRUE(card.SetVideoFormat(format));
    // Starting from the unknown format means a getter that returns true without filling its output
    // cannot pass.
    KIVOVideoFormat back = KIVO_FORMAT_UNKNOWN;
    ASSERT_TRUE(card.GetVideoFormat(back));
    EXPECT_EQ(back, format);

    const KIVOFrameGeometry geometry = GetFrameGeometryForFormat(format);
    const bool quad = geometry == KIVO_FG_4x1920x1080 || geometry == KIVO_FG_4x2048x1080;
    // A quad raster is stored as the code of one quarter, so the expected field comes from
    // QuadGeometryToRegister and not from the geometry itself; 4x2048x1080, for one, is held as
    // 10.
    const GlobalFields expected{GetStandardForFormat(format), QuadGeometryToRegister(geometry),
                                GetRegisterFrameRateForFormat(format),
                                IsVideoFormatSMPTE372(format) ? 1u : 0u};
    const GlobalFields fields = ReadGlobal(sim, 0);
    EXPECT_EQ(fields.standard, expected.standard);
    EXPECT_EQ(fields.geometry, expected.geometry);
    EXPECT_EQ(fields.rate, expected.rate);
    EXPECT_EQ(fields.smpte372, expected.smpte372);
    // Bit 3 marks channels 1-4 as quad. It is checked for plain formats too, since a bit left over
    // from a quad format would make the getter report four times the raster.
    EXPECT_EQ(sim.Field(267, 0x8, 3), quad ? 1u : 0u);
    EXPECT_EQ(sim.Get(10260), IsVideoFormatProgressivePicture(format) ? 1u : 0u);
    // This is the neutral timing word: 0x0800 (2048) vertical in the upper half and 0x1000 (4096)
    // horizontal in the lower.
    EXPECT_EQ(sim.Get(14), 0x08001000u);
    if (quad) {  // the whole group of channels 1-4 runs the format
      for (uint32_t reg : {377u, 378u, 379u}) {
        const GlobalFields group = ReadGlobal(sim, reg);
        EXPECT_EQ(group.standard, expected.standard) << reg;
        EXPECT_EQ(group.geometry, expected.geometry) << reg;
        EXPECT_EQ(group.rate, expected.rate) << reg;
      }
    }
    // The 0 is the frame-buffer format, which stays untouched here; size and count must follow the
    // geometry as soon as the format is set.
    EXPECT_EQ(card.GetFrameBufferByteSize(), DeviceFrameBufferSize(kTempest, geometry, 0));
    EXPECT_EQ(card.GetNumFrameBuffers(), DeviceCountFrames(kTempest, geometry, 0));
    ++checked;
  }
  // Unsupported formats are skipped above, so the count guards against a support table that
  // quietly lost entries and left the loop with less to check.
  EXPECT_EQ(checked, 69);  // the formats the default device lists
}

TEST_F(FormatOps, EveryFrameBufferFormatOnEveryVideoFormatKeepsTheFrameArithmetic) {
  SimCard sim(kTempest);
  CKIVOCard card;
  for (uint32_t v = 1; v < kNumVideoFormats; ++v) {
    const auto format = static_cast<KIVOVideoFormat>(v);
    if (!DeviceSupportsVideoFormat(kTempest, format)) continue;
    // The inner loop leaves its last frame-buffer format behind, so each video format starts again
    // from the same one.
    ASSERT_TRUE(card.SetFrameBufferFormat(0, KIVO_FBF_10BIT_YCBCR));
    ASSERT_TRUE(card.SetVideoFormat(format));
    const KIVOFrameGeometry geometry = GetFrameGeometryForFormat(format);
    for (uint32_t f = 0; f < kNumFrameBufferFormats; ++f) {
      const auto fbf = static_cast<KIVOFrameBufferFormat>(f);
      SCOPED_TRACE(std::string(GetVideoFormatName(format)) + " fbf " + std::to_string(f));
      ASSERT_TRUE(card.SetFrameBufferFormat(0, fbf));
      // The format code is split in register 1: the low four bits at 1 to 4 and the fifth at bit
      // 6. Code 18, for example, is stored as 2 with bit 6 set.
      EXPECT_EQ(sim.Field(1, 0x1E, 1), f & 0xF);
      EXPECT_EQ(sim.Field(1, 0x40, 6), f >> 4);
      KIVOFrameBufferFormat back = KIVO_FBF_UNKNOWN;
      ASSERT_TRUE(card.GetFrameBufferFormat(0, back));
      EXPECT_EQ(back, fbf);
      // Changing the frame-buffer format alone must recompute size and count, with the geometry of
      // the video format set before it, quad rasters included.
      EXPECT_EQ(card.GetFrameBufferByteSize(), DeviceFrameBufferSize(kTempest, geometry, f));
      EXPECT_EQ(card.GetNumFrameBuffers(), DeviceCountFrames(kTempest, geometry, f));
    }
  }
}

TEST_F(FormatOps, ProgressiveFlagAloneTellsSegmentedFromInterlaced) {
  SimCard sim(kTempest);
  CKIVOCard card;
  ASSERT_TRUE(card.SetVideoFormat(KIVO_FORMAT_1080psf_25));
  // The whole of register 0 is kept for comparison, so the two formats are shown to agree in all
  // its bits, not just in standard and rate.
  const uint32_t fields = sim.Get(0);
  EXPECT_EQ(sim.Get(10260), 1u);
  ASSERT_TRUE(card.SetVideoFormat(KIVO_FORMAT_1080i_5000));
  EXPECT_EQ(sim.Get(0), fields);
  EXPECT_EQ(sim.Get(10260), 0u);
  KIVOVideoFormat format = KIVO_FORMAT_UNKNOWN;
  // Flipping the flag behind the card's back, with register 0 unchanged, shows that the getter
  // reads register 10260 each time and does not remember the last format set.
  sim.Set(10260, 1);
  ASSERT_TRUE(card.GetVideoFormat(format));
  EXPECT_EQ(format, KIVO_FORMAT_1080psf_25);
  sim.Set(10260, 0);
  ASSERT_TRUE(card.GetVideoFormat(format));
  EXPECT_EQ(format, KIVO_FORMAT_1080i_5000);
}

TEST_F(FormatOps, QuadFormatProgramsTheGroupOfItsChannel) {
  struct Case {
    // The index counts from zero and need not be the first of its group: 5 lies in the group of
    // registers 380 to 383, and 2 in that of 0 and 377 to 379.
    uint32_t channel;
    uint32_t groupRegs[4];
    // Bit positions in register 267: 3 for the first group of four channels and 12 for the second.
    uint32_t quadBit, otherQuadBit;
  };
  const Case cases[] = {{5, {380, 381, 382, 383}, 12, 3}, {2, {0, 377, 378, 379}, 3, 12}};
  for (const Case& c : cases) {
    SimCard sim(kTempest);
    CKIVOCard card;
    // Without per-channel mode the index would be ignored and channel 5 would program the first
    // group.
    ASSERT_TRUE(card.SetMultiFormatMode(true));
    ASSERT_TRUE(card.IsMultiFormatActive());
    ASSERT_TRUE(card.SetVideoFormat(KIVO_FORMAT_4x1920x1080psf_2500, false, false, c.channel));
    for (uint32_t reg : c.groupRegs) {
      const GlobalFields fields = ReadGlobal(sim, reg);
      // Segmented 25 is carried as interlaced 50, hence standard 0 and rate 5; geometry 0 is a
      // single 1920x1080 quarter.
      EXPECT_EQ(fields.standard, 0u) << reg;
      EXPECT_EQ(fields.rate, 5u) << reg;
      EXPECT_EQ(fields.geometry, 0u) << reg;
    }
    EXPECT_EQ(sim.Field(267, 1u << c.quadBit, c.quadBit), 1u);
    // The other group must not turn quad as a side effect.
    EXPECT_EQ(sim.Field(267, 1u << c.otherQuadBit, c.otherQuadBit), 0u);
    KIVOFrameGeometry geometry = KIVO_FG_UNKNOWN;
    ASSERT_TRUE(card.GetFrameGeometry(geometry, c.channel));
    EXPECT_EQ(geometry, KIVO_FG_4x1920x1080);
    KIVOVideoFormat format = KIVO_FORMAT_UNKNOWN;
    ASSERT_TRUE(card.GetVideoFormat(format, c.channel));
    EXPECT_EQ(format, KIVO_FORMAT_4x1920x1080psf_2500);
    // The next case builds its own SimCard, which has to become board 0 for a default CKIVOCard to
    // open it.
    RemoveCardsForNextCase();
  }
}

TEST_F(FormatOps, KeepIfUnchangedLeavesTheFieldsButWritesFlagAndTiming) {
  SimCard sim(kTempest);
  CKIVOCard card;
  // Standard 0 and rate 5 as "1080i 50.00" has them, a VANC geometry and the SMPTE 372 bit.
  sim.Set(0, (0u << 7) | (8u << 3) | 5u | 0x8000u);
  sim.Set(10260, 1);
  sim.Set(14, 0x12345678);
  // The third argument is keepIfUnchanged; the second, which would keep the timing, is false, so
  // the timing word is still reset below.
  ASSERT_TRUE(card.SetVideoFormat(KIVO_FORMAT_1080i_5000, false, true));
  // Standard and rate already match, so the VANC geometry 8 and the SMPTE 372 bit survive even
  // though a plain write of the format would clear both.
  EXPECT_EQ(sim.Get(0), (8u << 3) | 5u | 0x8000u);
  EXPECT_EQ(sim.Get(10260), 0u);
  EXPECT_EQ(sim.Get(14), 0x08001000u);
  // Without keepIfUnchanged the plain geometry replaces the VANC one.
  ASSERT_TRUE(card.SetVideoFormat(KIVO_FORMAT_1080i_5000));
  // Only the rate is left: the full write puts geometry back to 0 and clears the SMPTE 372 bit.
  EXPECT_EQ(sim.Get(0), 5u);
}

TEST_F(FormatOps, ChannelIndexCountsOnlyInPerChannelFormatMode) {
  SimCard sim(kTempest);
  CKIVOCard card;
  // In the default mode index 5 is taken as the first channel, so the value lands in register 0
  // and register 381, that of index 5, stays zero.
  ASSERT_TRUE(card.SetStandard(KIVO_STANDARD_625, 5));
  EXPECT_EQ(sim.Field(0, 0x380, 7), 3u);
  EXPECT_EQ(sim.Get(381), 0u);
  ASSERT_TRUE(card.SetMultiFormatMode(true));
  ASSERT_TRUE(card.SetStandard(KIVO_STANDARD_720, 5));
  EXPECT_EQ(sim.Field(381, 0x380, 7), 1u);
  EXPECT_EQ(sim.Field(0, 0x380, 7), 3u);
  // Valid indices are 0 to 7, and 8 is refused by setter and getter alike.
  EXPECT_FALSE(card.SetStandard(KIVO_STANDARD_720, 8));
  KIVOStandard standard = KIVO_STANDARD_UNKNOWN;
  EXPECT_FALSE(card.GetStandard(standard, 8));
  EXPECT_EQ(standard, KIVO_STANDARD_UNKNOWN);
}

TEST_F(FormatOps, PerChannelFormatModeNeedsTheCapability) {
  SimCard sim(DEVICE_ID_MARAV_GALE_TETRA);  // quad rasters, no per-channel formats
  CKIVOCard card;
  EXPECT_FALSE(card.SetMultiFormatMode(true));
  EXPECT_EQ(sim.Get(267), 0u);
  // Bit 16 is the mode bit. Setting it by hand shows that the capability decides and the register
  // does not: the getter fails with false, and index 5 below still goes to register 0.
  sim.Set(267, 0x10000);
  bool on = true;
  EXPECT_FALSE(card.GetMultiFormatMode(on));
  EXPECT_FALSE(on);
  EXPECT_FALSE(card.IsMultiFormatActive());
  ASSERT_TRUE(card.SetStandard(KIVO_STANDARD_625, 5));
  EXPECT_EQ(sim.Field(0, 0x380, 7), 3u);
}

TEST_F(FormatOps, FrameRateSplitsOverBitsZeroToTwoAndBit22) {
  SimCard sim(kTempest);
  CKIVOCard card;
  // The values straddle the split: 7 fills the low bits alone, 8 sets bit 22 alone (0x400000), and
  // 12 needs both (0x400004).
  for (uint32_t rate : {0u, 5u, 7u, 8u, 12u, 15u}) {
    ASSERT_TRUE(card.SetFrameRate(static_cast<KIVOFrameRate>(rate)));
    EXPECT_EQ(sim.Get(0) & 0x400007u, (rate & 7) | ((rate >> 3) << 22)) << rate;
    KIVOFrameRate back = KIVO_FRAMERATE_2997;
    ASSERT_TRUE(card.GetFrameRate(back));
    EXPECT_EQ(back, rate);
  }
  // After a failed read the outputs must become unknown. They are seeded with real values so that
  // a stale one would show.
  sim.FailReads({0});
  KIVOFrameRate rate = KIVO_FRAMERATE_2997;
  EXPECT_FALSE(card.GetFrameRate(rate));
  EXPECT_EQ(rate, KIVO_FRAMERATE_UNKNOWN);
  KIVOFrameGeometry geometry = KIVO_FG_1280x720;
  EXPECT_FALSE(card.GetFrameGeometry(geometry));
  EXPECT_EQ(geometry, KIVO_FG_UNKNOWN);
}

TEST_F(FormatOps, StandardTestsAndActiveLines) {
  struct Case {
    uint32_t standard, smpte372;
    bool progressive, sd;
    uint32_t lines;
  };
  // Standard 0 is interlaced by itself but counts as progressive with the SMPTE 372 bit, as the
  // first two rows show. Standard 7 has no line count, so that call fails and gives 0.
  const Case cases[] = {{0, 0, false, false, 1080}, {0, 1, true, false, 1080},
                        {1, 0, true, false, 720},   {2, 0, false, true, 486},
                        {3, 0, false, true, 576},   {4, 0, true, false, 1080},
                        {5, 0, false, false, 1556}, {7, 0, false, false, 0}};
  SimCard sim(kTempest);
  CKIVOCard card;
  for (const Case& c : cases) {
    sim.Set(0, (c.standard << 7) | (c.smpte372 << 15));
    // Each output starts as the opposite of what is expected, so a call that writes nothing fails
    // the case.
    bool progressive = !c.progressive, sd = !c.sd;
    ASSERT_TRUE(card.IsProgressiveStandard(progressive));
    ASSERT_TRUE(card.IsSDStandard(sd));
    EXPECT_EQ(progressive, c.progressive) << c.standard;
    EXPECT_EQ(sd, c.sd) << c.standard;
    uint32_t lines = 99;
    EXPECT_EQ(card.GetNumberActiveLines(lines), c.lines != 0);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST_F(FormatOps, ActiveFrameDimensionsNeedFlashBit9) {
  struct Case {
    uint32_t standard, geometry, quadBit;
    KIVOFrameDimensions expected;
  };
  // The standard gives the height and the geometry tells 2048 from 1920 wide; the quad bit doubles
  // both sides, so geometry 10 goes from 2048x1080 to 4096x2160.
  const Case cases[] = {{5, 11, 0, {2048, 1556}}, {0, 10, 1, {4096, 2160}}, {4, 0, 1, {3840, 2160}},
                        {0, 10, 0, {2048, 1080}}, {1, 1, 0, {1280, 720}},   {3, 3, 0, {720, 576}}};
  SimCard sim(kTempest);
  CKIVOCard card;
  KIVOFrameDimensions dims{1, 1};
  // Register 17 is still zero, so the call fails and clears the seeded dimensions instead of
  // leaving them.
  EXPECT_FALSE(card.GetActiveFrameDimensions(dims));
  EXPECT_EQ(dims.width, 0u);
  EXPECT_EQ(dims.height, 0u);
  sim.Set(17, 0x200);
  for (const Case& c : cases) {
    sim.Set(0, (c.standard << 7) | (c.geometry << 3));
    sim.Set(267, c.quadBit << 3);
    ASSERT_TRUE(card.GetActiveFrameDimensions(dims)) << c.standard;
    EXPECT_EQ(dims.width, c.expected.width) << c.standard << "/" << c.geometry;
    EXPECT_EQ(dims.height, c.expected.height) << c.standard << "/" << c.geometry;
  }
  sim.Set(0, 7u << 7);
  EXPECT_FALSE(card.GetActiveFrameDimensions(dims));
}

TEST_F(FormatOps, QrezIsRefusedOnTheSecondChannelWithoutAWrite) {
  SimCard sim(kTempest);
  CKIVOCard card;
  // A pattern that is not zero makes any write to the second channel's control register visible.
  sim.Set(5, 0x0F0F0F0F);
  EXPECT_FALSE(card.SetFrameBufferFormat(1, KIVO_FBF_8BIT_QREZ));
  EXPECT_EQ(sim.Get(5), 0x0F0F0F0Fu);
  EXPECT_TRUE(card.SetFrameBufferFormat(0, KIVO_FBF_8BIT_QREZ));
  EXPECT_FALSE(card.SetFrameBufferFormat(8, KIVO_FBF_ARGB));
}

TEST_F(FormatOps, FrameSizeStaysOnDevicesThatAreNotWidgetBased) {
  SimCard sim(DEVICE_ID_MARAV_SLATE);
  CKIVOCard card;
  const uint32_t size = card.GetFrameBufferByteSize(), count = card.GetNumFrameBuffers();
  EXPECT_EQ(size, DeviceFrameBufferSize(DEVICE_ID_MARAV_SLATE, 0, 0));
  // Both setters succeed, yet the frame arithmetic stays at the values read before them.
  ASSERT_TRUE(card.SetFrameGeometry(KIVO_FG_2048x1556));
  ASSERT_TRUE(card.SetFrameBufferFormat(0, KIVO_FBF_48BIT_RGB));
  EXPECT_EQ(card.GetFrameBufferByteSize(), size);
  EXPECT_EQ(card.GetNumFrameBuffers(), count);
}

TEST_F(FormatOps, FrameBufferSizeLegacyAndExtended) {
  SimCard sim(kTempest);
  CKIVOCard card;
  // These bits belong to the frame-buffer format in the same register and must survive the size
  // write further down.
  sim.Set(1, 0x1E);
  // The legacy field is two bits wide at bit 20 and has no code for 6 MB, so the call is refused
  // without a write; 16 MB is code 3.
  EXPECT_FALSE(card.SetFrameBufferSize(3, KIVO_FBSIZE_6MB));
  EXPECT_EQ(sim.Get(1), 0x1Eu);
  ASSERT_TRUE(card.SetFrameBufferSize(3, KIVO_FBSIZE_16MB));
  EXPECT_EQ(sim.Get(1), 0x1Eu | (3u << 20));

  // Bit 17 turns on the extended sizes, kept in registers of their own from 498 on. The size given
  // with index 3 lands in 498, because the index does not count outside per-channel mode.
  sim.Set(267, 1u << 17);
  ASSERT_TRUE(card.SetFrameBufferSize(3, KIVO_FBSIZE_6MB));
  EXPECT_EQ(sim.Get(498) & 0x1F, 3u);
  KIVOFrameBufferSize size = KIVO_FBSIZE_2MB;
  ASSERT_TRUE(card.GetFrameBufferSize(0, size));
  EXPECT_EQ(size, KIVO_FBSIZE_6MB);
  ASSERT_TRUE(card.SetFrameBufferSize(0, KIVO_FBSIZE_32MB));
  ASSERT_TRUE(card.GetFrameBufferSize(0, size));
  EXPECT_EQ(size, KIVO_FBSIZE_32MB);
  // A code of 0 falls back to the legacy field; a code above 16 fails.
  ASSERT_TRUE(card.GetFrameBufferSize(1, size));
  EXPECT_EQ(size, KIVO_FBSIZE_16MB);
  sim.Set(499, 17);
  EXPECT_FALSE(card.GetFrameBufferSize(1, size));
  EXPECT_FALSE(card.GetFrameBufferSize(8, size));
}

TEST_F(FormatOps, OverrideSetsSizeAndFlagAndFreezesFrameArithmetic) {
  SimCard sim(kTempest);
  CKIVOCard card;
  // Bits 31 and 6 have nothing to do with the size and must come through the refusal and the
  // override unchanged.
  sim.Set(1, 0x80000040);
  EXPECT_FALSE(card.IsFrameBufferSizeOverridden());
  EXPECT_FALSE(card.OverrideFrameBufferSize(KIVO_FBSIZE_10MB));
  EXPECT_EQ(sim.Get(1), 0x80000040u);
  ASSERT_TRUE(card.OverrideFrameBufferSize(KIVO_FBSIZE_8MB));
  // Code 2 at bit 20 is 8 MB, and bit 29 marks the size as set by software.
  EXPECT_EQ(sim.Get(1), 0x80000040u | (2u << 20) | (1u << 29));
  EXPECT_TRUE(card.IsFrameBufferSizeOverridden());
  EXPECT_EQ(card.GetFrameBufferByteSize(), 0x800000u);
  EXPECT_EQ(card.GetNumFrameBuffers(), 111u);
  // Changes of geometry and format no longer move the frame arithmetic, except that quad
  // rasters take four slots.
  ASSERT_TRUE(card.SetFrameBufferFormat(0, KIVO_FBF_48BIT_RGB));
  EXPECT_EQ(card.GetFrameBufferByteSize(), 0x800000u);
  ASSERT_TRUE(card.SetVideoFormat(KIVO_FORMAT_4x2048x1080p_2500));
  // Four slots of 8 MB make 0x2000000 bytes, and 111 frames divided by four round down to 27.
  EXPECT_EQ(card.GetFrameBufferByteSize(), 0x2000000u);
  EXPECT_EQ(card.GetNumFrameBuffers(), 27u);
}

TEST_F(FormatOps, OverrideNeedsTheCapability) {
  SimCard sim(DEVICE_ID_MARAV_GALE_TETRA);
  CKIVOCard card;
  EXPECT_FALSE(card.OverrideFrameBufferSize(KIVO_FBSIZE_8MB));
  EXPECT_EQ(sim.Get(1), 0u);
  // The flag set by hand does not count on a device that lacks the capability.
  sim.Set(1, 1u << 29);
  EXPECT_FALSE(card.IsFrameBufferSizeOverridden());
}

// The registers are filled before CKIVOCard is built, as the constructor is what picks up an
// override left by an earlier user of the card.
TEST_F(FormatOps, ConstructorReappliesASoftwareFrameBufferSize) {
  struct Case {
    uint32_t deviceId, reg1, reg267, reg498;
    uint32_t bytes, count;
  };
  const Case cases[] = {
      // 16 MB slots: half a frame per 8 MB unit.
      {kTempest, (3u << 20) | (1u << 29), 0, 0, 0x1000000, 55},
      // A quad raster takes four slots.
      {kTempest, (3u << 20) | (1u << 29), 0x8, 0, 0x4000000, 13},
      // An extended size the legacy field cannot hold: the legacy field stays in force.
      {kTempest, (1u << 20) | (1u << 29), 1u << 17, 3, 0x400000, 222},
      // No size control on the device: geometry and format decide.
      {DEVICE_ID_MARAV_GALE_TETRA, (3u << 20) | (1u << 29), 0, 0,
       DeviceFrameBufferSize(DEVICE_ID_MARAV_GALE_TETRA, 0, 0),
       DeviceCountFrames(DEVICE_ID_MARAV_GALE_TETRA, 0, 0)},
  };
  for (const Case& c : cases) {
    SimCard sim(c.deviceId);
    sim.Set(1, c.reg1);
    sim.Set(267, c.reg267);
    sim.Set(498, c.reg498);
    CKIVOCard card;
    ASSERT_TRUE(card.IsOpen());
    EXPECT_EQ(card.GetFrameBufferByteSize(), c.bytes) << std::hex << c.reg1 << " " << c.reg267;
    EXPECT_EQ(card.GetNumFrameBuffers(), c.count) << std::hex << c.reg1 << " " << c.reg267;
    // Taking over the size must not rewrite the register it came from.
    EXPECT_EQ(sim.Get(1), c.reg1);
    RemoveCardsForNextCase();
  }
}

TEST_F(FormatOps, ConstructorReportsQuadGeometryInFrameArithmetic) {
  SimCard sim(kTempest);
  sim.Set(267, 0x8);  // channels 1-4 in quad mode, geometry field 10: 4x2048x1080
  sim.Set(0, 10u << 3);
  CKIVOCard card;
  // 17 is the number of 4x2048x1080 itself, which the constructor has to derive from field 10
  // together with the quad bit.
  EXPECT_EQ(card.GetFrameBufferByteSize(), DeviceFrameBufferSize(kTempest, 17, 0));
  EXPECT_EQ(card.GetNumFrameBuffers(), DeviceCountFrames(kTempest, 17, 0));
}

TEST_F(FormatOps, VancMovesBetweenTheRastersOfAPicture) {
  struct Case {
    uint32_t standard, geometry;
    bool vanc, taller;
    uint32_t expected;
    bool vancBack, tallerBack;
  };
  // Each row goes from a raster to its partner with the same picture. Some have two VANC heights,
  // as 2 goes to 6 or, taller, to 14; 720 has one, so asking for taller still gives 9 and reads
  // back as not taller. Geometry 16 has no VANC partner: the call succeeds, leaves it alone, and
  // reads back as off.
  const Case cases[] = {
      {1, 1, true, false, 9, true, false},    {1, 9, false, false, 1, false, false},
      {1, 1, true, true, 9, true, false},     {2, 2, true, true, 14, true, true},
      {2, 2, true, false, 6, true, false},    {2, 14, false, true, 2, false, false},
      {3, 3, true, true, 15, true, true},     {3, 3, true, false, 7, true, false},
      {5, 11, true, false, 12, true, false},  {5, 12, false, false, 11, false, false},
      {0, 0, true, true, 4, true, true},      {0, 0, true, false, 8, true, false},
      {4, 8, false, false, 0, false, false},  {0, 10, true, true, 5, true, true},
      {4, 10, true, false, 13, true, false},  {0, 13, false, false, 10, false, false},
      {0, 16, true, false, 16, false, false},
  };
  SimCard sim(kTempest);
  CKIVOCard card;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.standard) + "/" + std::to_string(c.geometry));
    ASSERT_TRUE(card.SetStandard(static_cast<KIVOStandard>(c.standard)));
    ASSERT_TRUE(card.SetFrameGeometry(static_cast<KIVOFrameGeometry>(c.geometry)));
    ASSERT_TRUE(card.SetEnableVANCData(c.vanc, c.taller));
    KIVOFrameGeometry geometry = KIVO_FG_UNKNOWN;
    ASSERT_TRUE(card.GetFrameGeometry(geometry));
    EXPECT_EQ(geometry, c.expected);
    // Seeded with the opposite of the expected answer, so both outputs must be written.
    bool vanc = !c.vancBack, taller = !c.tallerBack;
    ASSERT_TRUE(card.GetEnableVANCData(vanc, taller));
    EXPECT_EQ(vanc, c.vancBack);
    EXPECT_EQ(taller, c.tallerBack);
    EXPECT_EQ(card.GetFrameBufferByteSize(), DeviceFrameBufferSize(kTempest, geometry, 0));
  }
  EXPECT_EQ(sim.Field(9, 0x1800, 11), 0u);  // widget-based: no legacy VANC bits
  EXPECT_FALSE(card.SetEnableVANCData(true, false, KIVO_STANDARD_UNKNOWN, KIVO_FG_1920x1080));
  sim.Set(0, 7u << 7);
  bool vanc = true;
  // The pointer form accepts null for an output that is not wanted. Standard 7 makes it fail, and
  // the other output is then set to false.
  EXPECT_FALSE(card.GetEnableVANCData(&vanc, nullptr));
  EXPECT_FALSE(vanc);
}

TEST_F(FormatOps, VancAlsoSetsTheLegacyBitsOnOtherDevices) {
  SimCard sim(DEVICE_ID_MARAV_SLATE);
  CKIVOCard card;
  sim.Set(0, 1u << 7);  // 720p
  ASSERT_TRUE(card.SetEnableVANCData(true, false));
  EXPECT_EQ(sim.Field(9, 0x1800, 11), 1u);
  // The geometry field started at 0, and enabling VANC moves it to 9, the VANC raster of the 720
  // standard, along with the legacy bits.
  EXPECT_EQ(sim.Field(0, 0x78, 3), 9u);
  ASSERT_TRUE(card.SetEnableVANCData(false, false));
  EXPECT_EQ(sim.Field(9, 0x1800, 11), 0u);
}

TEST_F(FormatOps, QuadSquaresAndTwoSampleInterleave) {
  SimCard sim(kTempest);
  CKIVOCard card;
  EXPECT_FALSE(card.Set4kSquaresEnable(true));  // not in quad mode
  EXPECT_TRUE(card.Set4kSquaresEnable(false));
  EXPECT_FALSE(card.SetTsiFrameEnable(true));
  ASSERT_TRUE(card.SetQuadFrameEnable(true, 0));
  EXPECT_EQ(sim.Get(267), 0x8u);
  // Interleave for channels 1-4 is bits 20 and 21. It takes the place of the squares bit, so bit 3
  // is cleared in the same step.
  ASSERT_TRUE(card.SetTsiFrameEnable(true, 0));
  EXPECT_EQ(sim.Get(267), 0x300000u);
  bool quad = false;
  ASSERT_TRUE(card.GetQuadFrameEnable(quad, 0));
  // Interleave counts as a quad mode too, so the quad getter and the geometry still report a quad
  // raster with bit 3 clear.
  EXPECT_TRUE(quad);
  KIVOFrameGeometry geometry = KIVO_FG_UNKNOWN;
  ASSERT_TRUE(card.GetFrameGeometry(geometry));
  EXPECT_EQ(geometry, KIVO_FG_4x1920x1080);
  ASSERT_TRUE(card.Set4kSquaresEnable(true, 0));
  EXPECT_EQ(sim.Get(267), 0x8u);
  // Index 6 belongs to the second group and sets bit 12; the first group's bit 3 stays, and
  // turning that group off next leaves bit 12 alone.
  ASSERT_TRUE(card.SetQuadFrameEnable(true, 6));
  EXPECT_EQ(sim.Get(267), 0x1008u);
  ASSERT_TRUE(card.SetQuadFrameEnable(false, 0));
  EXPECT_EQ(sim.Get(267), 0x1000u);
  // Turning quad on while TSI is on keeps interleave rather than squares.
  sim.Set(267, 0xC00000);
  ASSERT_TRUE(card.SetQuadFrameEnable(true, 4));
  EXPECT_EQ(sim.Get(267), 0xC00000u);
}

TEST_F(FormatOps, TsiNeedsPerChannelFormats) {
  SimCard sim(DEVICE_ID_MARAV_GALE_TETRA);
  CKIVOCard card;
  sim.Set(267, 0x300000);
  bool tsi = false;
  EXPECT_FALSE(card.GetTsiFrameEnable(tsi));
  // Even switching interleave off is refused, and the bits set by hand stay in place.
  EXPECT_FALSE(card.SetTsiFrameEnable(false));
  EXPECT_EQ(sim.Get(267), 0x300000u);
  bool quad = true;
  ASSERT_TRUE(card.GetQuadFrameEnable(quad));
  EXPECT_FALSE(quad);  // the TSI bits mean nothing here
}

TEST_F(FormatOps, TimingOffsetsCountFromNeutralAndClamp) {
  struct Case {
    uint32_t deviceId;
    int32_t horizontal, vertical;
    uint32_t word;
  };
  // Neutral is 4096 horizontal and 2048 vertical. On the first device offsets add: 4096 + 10 =
  // 4106 and 2048 - 5 = 2043. 5000 is cut to 2048 and 1024, giving 6144 and 3072. The last device
  // counts the other way: 4096 - 10 = 4086 and 2048 + 5 = 2053.
  const Case cases[] = {
      {kTempest, 10, -5, (2043u << 16) | 4106u},
      {kTempest, 5000, 5000, (3072u << 16) | 6144u},
      {DEVICE_ID_MARAV_SLATE, 10, -5, (2053u << 16) | 4086u},
  };
  for (const Case& c : cases) {
    SimCard sim(c.deviceId);
    CKIVOCard card;
    int32_t limit = 0;
    EXPECT_FALSE(card.SetHorizontalTimingOffset(c.horizontal));  // no format: no limits
    sim.Set(0, 5u);                                              // "1080i 50.00"
    // All six outputs share one variable, so the check sees just the one written last.
    ASSERT_TRUE(card.GetTimingOffsetLimits(&limit, &limit, &limit, &limit, &limit, &limit));
    EXPECT_EQ(limit, 3072);
    // Register 14 is put to neutral first, so that each offset setter changes its own half and
    // leaves a known value in the other.
    ASSERT_TRUE(card.WriteOutputTimingControl(0x08001000));
    ASSERT_TRUE(card.SetHorizontalTimingOffset(c.horizontal));
    ASSERT_TRUE(card.SetVerticalTimingOffset(c.vertical));
    EXPECT_EQ(sim.Get(14), c.word);
    int32_t h = 0, v = 0;
    ASSERT_TRUE(card.GetHorizontalTimingOffset(h));
    ASSERT_TRUE(card.GetVerticalTimingOffset(v));
    // The getters return the signed offset after clamping, the same on both kinds of device
    // although the stored words move in opposite directions.
    EXPECT_EQ(h, std::clamp(c.horizontal, -2048, 2048));
    EXPECT_EQ(v, std::clamp(c.vertical, -1024, 1024));
    // A move by one lands on the target too.
    ASSERT_TRUE(card.SetHorizontalTimingOffset(h + 1 > 2048 ? h - 1 : h + 1));
    ASSERT_TRUE(card.GetHorizontalTimingOffset(h));
    EXPECT_EQ(h, std::clamp(c.horizontal, -2048, 2048) + (c.horizontal >= 2048 ? -1 : 1));
    RemoveCardsForNextCase();
  }
}

TEST_F(FormatOps, TimingKeptAcrossAFormatChangeWhenAsked) {
  SimCard sim(kTempest);
  CKIVOCard card;
  ASSERT_TRUE(card.SetVideoFormat(KIVO_FORMAT_1080i_5000));
  ASSERT_TRUE(card.SetHorizontalTimingOffset(7));
  ASSERT_TRUE(card.SetVerticalTimingOffset(-3));
  // The second argument asks to keep the timing, which here means that both offsets from neutral
  // read back the same under the new format.
  ASSERT_TRUE(card.SetVideoFormat(KIVO_FORMAT_720p_5994, true));
  int32_t h = 0, v = 0;
  ASSERT_TRUE(card.GetHorizontalTimingOffset(h));
  ASSERT_TRUE(card.GetVerticalTimingOffset(v));
  EXPECT_EQ(h, 7);
  EXPECT_EQ(v, -3);
  // Virtual register 10270 at 1 keeps the timing even when not asked.
  sim.Set(10270, 1);
  ASSERT_TRUE(card.SetVideoFormat(KIVO_FORMAT_1080i_5000));
  ASSERT_TRUE(card.GetHorizontalTimingOffset(h));
  EXPECT_EQ(h, 7);
}

TEST_F(FormatOps, TimingWriteReachesEveryChannelOutsidePerChannelMode) {
  SimCard sim(kTempest);
  CKIVOCard card;
  // Outside per-channel mode the index 3 does not select one output; the word goes to the timing
  // registers of all eight channels.
  ASSERT_TRUE(card.WriteOutputTimingControl(0x11112222, 3));
  for (uint32_t reg : {14u, 478u, 479u, 480u, 481u, 482u, 483u, 484u})
    EXPECT_EQ(sim.Get(reg), 0x11112222u) << reg;
  ASSERT_TRUE(card.SetMultiFormatMode(true));
  ASSERT_TRUE(card.WriteOutputTimingControl(0x33334444, 3));
  // Now the index counts: register 480 is that of index 3, and register 14 keeps the earlier word.
  EXPECT_EQ(sim.Get(480), 0x33334444u);
  EXPECT_EQ(sim.Get(14), 0x11112222u);
  uint32_t value = 0;
  ASSERT_TRUE(card.ReadOutputTimingControl(&value, 3));
  EXPECT_EQ(value, 0x33334444u);
  EXPECT_FALSE(card.ReadOutputTimingControl(nullptr, 3));
  EXPECT_FALSE(card.ReadOutputTimingControl(&value, 8));
}

TEST_F(FormatOps, ReferenceSourcesAboveSevenUseTheExtensionBit) {
  SimCard sim(kTempest);  // eight outputs, LTC shares the reference port
  CKIVOCard card;
  // The field in register 0 holds three bits, so 9 is stored as 1 there plus the extension bit,
  // bit 0 of register 267, which stands for 8.
  ASSERT_TRUE(card.SetReference(static_cast<KIVOReferenceSource>(9)));
  EXPECT_EQ(sim.Field(0, 0x1C00, 10), 1u);
  EXPECT_EQ(sim.Field(267, 0x1, 0), 1u);
  KIVOReferenceSource source{};
  ASSERT_TRUE(card.GetReference(source));
  EXPECT_EQ(source, 9u);
  sim.Set(95, 0x10);
  // Choosing source 0 also changes register 95, where bit 4 gives way to bit 5, and it has to
  // clear the extension bit or the source would read back as 8.
  ASSERT_TRUE(card.SetReference(static_cast<KIVOReferenceSource>(0)));
  EXPECT_EQ(sim.Get(95), 0x20u);
  EXPECT_EQ(sim.Field(267, 0x1, 0), 0u);
  // Register 10120 does not hold the number passed in: 0 is stored as 1, 3 as 0 and 5 as 2.
  ASSERT_TRUE(card.SetReferenceField(0, true));
  EXPECT_EQ(sim.Get(10120), 1u);
  ASSERT_TRUE(card.SetReferenceField(3, true));
  EXPECT_EQ(sim.Get(10120), 0u);
  ASSERT_TRUE(card.SetReferenceField(5, true));
  EXPECT_EQ(sim.Get(10120), 2u);
  // The high bit is the top one of the three-bit field, so over a field of 0 it reads as 4.
  ASSERT_TRUE(card.SetReferenceHighBit(1));
  EXPECT_EQ(sim.Field(0, 0x1C00, 10), 4u);
}

TEST_F(FormatOps, FourOutputDevicesHaveNoReferenceExtension) {
  SimCard sim(DEVICE_ID_PELLIN_MONSOON);
  CKIVOCard card;
  // The call still succeeds, but without an extension bit just the low three bits of 9 are kept,
  // which is 1.
  ASSERT_TRUE(card.SetReference(static_cast<KIVOReferenceSource>(9)));
  EXPECT_EQ(sim.Get(267), 0u);
  // With the bit set by hand a device that has the extension would report 9; here it is ignored
  // and the source stays 1.
  sim.Set(267, 1);
  KIVOReferenceSource source{};
  ASSERT_TRUE(card.GetReference(source));
  EXPECT_EQ(source, 1u);
}

}  // namespace
