// The test pattern generator on a simulated card: names and dispatch, the table patterns'
// layouts, the computed patterns' formulas, delivery into the card's frame memory and the
// messages of refused requests.

#include "kivo/signals/test_pattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kivo/hardware/device_table.h"
#include "kivo/platform/error_box.h"
#include "kivo/video/line_formats.h"
#include "kivo/video/ycbcr10.h"
#include "tests/support/sim_card.h"

namespace {

using kivo::video::DecodedLine;
using kivo::video::UnpackFrameLine;

// Filled by CollectBox, which has no context argument. SetUp empties it, and tests that count
// messages clear it again before the step they check.
std::vector<std::string> g_messages;
void CollectBox(const char*, const char* text) { g_messages.emplace_back(text); }

// One pixel in 10-bit codes. Black is 64/512/512 and white is 940/512/512; the defaulted
// comparison makes a mismatch in any component fail.
struct Yuv {
  int y, cb, cr;
  bool operator==(const Yuv&) const = default;
};
// Lets GoogleTest print a failing pixel as 877/64/553 instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Yuv& v) {
  return o << v.y << "/" << v.cb << "/" << v.cr;
}

class TestPatternTest : public kivo::testing::SimCardTest {
 protected:
  void SetUp() override {
    g_messages.clear();
    kivo::platform::SetErrorBoxHandler(CollectBox);
    // The card has to exist before the generator, whose construction opens the device. SetUp then
    // fixes 1080i 50 as the starting format, so tests that do not change it work on 1920 by 1080.
    card_ = std::make_unique<kivo::testing::SimCard>(DEVICE_ID_PELLIN_TEMPEST);
    tp_ = std::make_unique<CKIVOTestPattern>(0, true, 0, false, nullptr, 0);
    ASSERT_TRUE(tp_->IsOpen());
    tp_->SetVideoFormat(KIVO_FORMAT_1080i_5000);
  }
  void TearDown() override { kivo::platform::SetErrorBoxHandler(nullptr); }

  // Renders into a client buffer of GetTestPatternSize bytes; stores the raster.
  bool Render(uint16_t number, KIVOFrameBufferFormat format = KIVO_FBF_10BIT_YCBCR,
              uint16_t mask = 7) {
    tp_->SetTestPatternFrameBufferFormat(format);
    tp_->SetComponentMask(mask);
    // The size is asked for after the pixel format is set because the line length depends on it.
    // The 0xEE fill below makes bytes that were never written stand out. The format and mask stay
    // set on tp_ after the call.
    const uint32_t size = tp_->GetTestPatternSize(&width_, &lines_, &lineBytes_, nullptr);
    frame_.assign(size, 0xEE);
    return tp_->RenderTestPatternToBuffer(number, frame_.data());
  }
  // Pixel x of line n of the rendered frame as luma/Cb/Cr (chroma of its pair).
  Yuv At(uint32_t n, uint32_t x) {
    DecodedLine line;
    EXPECT_TRUE(UnpackFrameLine(tp_->GetTestPatternFrameBufferFormat(),
                                frame_.data() + size_t(n) * lineBytes_, width_, line));
    // An unpacked line runs Cb, Y, Cr, Y, with four samples for two pixels. For x = 5 the luma is
    // sample 11, and its pair starts at sample 8, which gives Cb at 8 and Cr at 10.
    const uint32_t pair = x / 2 * 4;
    return {line.samples[2 * x + 1], line.samples[pair], line.samples[pair + 2]};
  }
  const uint8_t* Line(uint32_t n) const { return frame_.data() + size_t(n) * lineBytes_; }

  // Members are destroyed in reverse order, so declaring the card first keeps it alive until the
  // generator is gone.
  std::unique_ptr<kivo::testing::SimCard> card_;
  std::unique_ptr<CKIVOTestPattern> tp_;
  std::vector<uint8_t> frame_;
  uint32_t width_ = 0, lines_ = 0, lineBytes_ = 0;
};

TEST_F(TestPatternTest, NamesAndDispatch) {
  const std::vector<std::string> names = {
      "100% ColorBars", "75% ColorBars",  "Ramp",          "Multiburst", "Linesweep",
      "Check Field",    "Flat Field",     "Multi Pattern", "Black",      "Border",
      "Slant Ramp",     "Vertical Sweep", "Zone Plate"};
  EXPECT_EQ(tp_->GetTestPatternNames(), names);
  // The names number the patterns from 0 to 12, so 13 is the first number without one. Lookup by
  // name is case-sensitive, as the next call shows.
  EXPECT_FALSE(tp_->DownloadTestPattern(uint16_t{13}));
  EXPECT_FALSE(tp_->DownloadTestPattern(std::string("zone plate")));
  std::vector<uint8_t> frame(tp_->GetTestPatternSize(nullptr, nullptr, nullptr, nullptr), 0);
  // While a client buffer is set, the pattern goes there instead of into frame memory. It is
  // cleared again before the local vector goes away.
  tp_->SetClientBuffer(frame.data());
  EXPECT_TRUE(tp_->DownloadTestPattern(std::string("Zone Plate")));
  tp_->SetClientBuffer(nullptr);
  // The zone plate's centre (pixel 960 of active line 540) is mid grey.
  frame_ = frame;
  // Render did not run, so the raster that At needs is set by hand: 1920 pixels of 10-bit YCbCr
  // take 1280 words, or 5120 bytes.
  width_ = 1920, lineBytes_ = 1280 * 4;
  EXPECT_EQ(At(540, 960), (Yuv{502, 512, 512}));
  // A refused channel leaves the selected one in place.
  EXPECT_FALSE(tp_->SetTestPatternChannel(8));
  EXPECT_EQ(tp_->GetTestPatternChannel(), 0u);
  // Three component bits exist, so 0xFF reads back as 7.
  tp_->SetComponentMask(0xFF);
  EXPECT_EQ(tp_->GetComponentMask(), 7);
}

TEST_F(TestPatternTest, ColourBarsPositionsAndLevelsPerStandard) {
  struct Case {
    KIVOVideoFormat format;
    uint16_t pattern;
    uint32_t pixel;
    Yuv level;
  };
  // Bar positions scale with the raster, and the colour levels follow the standard. Yellow at 100%
  // is 877/64/553 in the HD formats but 840/64/585 in 525, because the luma weights differ. In
  // pattern 1 the colours drop to 75%, yellow to 674, while the white bar stays at 940.
  const Case cases[] = {
      {KIVO_FORMAT_1080i_5000, 0, 0, {64, 512, 512}},
      {KIVO_FORMAT_1080i_5000, 0, 8, {940, 512, 512}},
      {KIVO_FORMAT_1080i_5000, 0, 239, {940, 512, 512}},
      {KIVO_FORMAT_1080i_5000, 0, 250, {877, 64, 553}},
      {KIVO_FORMAT_1080i_5000, 0, 600, {754, 615, 64}},
      {KIVO_FORMAT_1080i_5000, 0, 800, {690, 167, 105}},
      {KIVO_FORMAT_1080i_5000, 0, 1000, {314, 857, 919}},
      {KIVO_FORMAT_1080i_5000, 0, 1300, {250, 409, 960}},
      {KIVO_FORMAT_1080i_5000, 0, 1500, {127, 960, 471}},
      {KIVO_FORMAT_1080i_5000, 0, 1700, {64, 512, 512}},
      {KIVO_FORMAT_1080i_5000, 1, 300, {674, 176, 543}},
      {KIVO_FORMAT_1080i_5000, 1, 100, {940, 512, 512}},
      {KIVO_FORMAT_720p_50, 0, 100, {940, 512, 512}},
      {KIVO_FORMAT_720p_50, 0, 880, {250, 409, 960}},
      {KIVO_FORMAT_525_5994, 0, 50, {940, 512, 512}},
      {KIVO_FORMAT_525_5994, 0, 136, {840, 64, 585}},
      {KIVO_FORMAT_525_5994, 1, 136, {646, 176, 567}},
      {KIVO_FORMAT_625_5000, 0, 6, {64, 512, 512}},
      {KIVO_FORMAT_625_5000, 0, 14, {940, 512, 512}},
      {KIVO_FORMAT_625_5000, 1, 580, {139, 848, 457}},
  };
  for (const Case& c : cases) {
    tp_->SetVideoFormat(c.format);
    ASSERT_TRUE(Render(c.pattern));
    // The middle line is used, so a raster with another line count needs no other test data.
    EXPECT_EQ(At(lines_ / 2, c.pixel), c.level)
        << "format " << c.format << " pattern " << c.pattern << " pixel " << c.pixel;
  }
}

TEST_F(TestPatternTest, BarEdgesAreShapedNotStepped) {
  ASSERT_TRUE(Render(0));
  // Black (pixel 2) to white (pixel 8) passes through intermediate codes that only rise.
  int last = 64;
  // Pixels 3 to 7 must lie strictly between 64 and 940. A hard step would put at least one of them
  // on an end value. Equal neighbours are allowed, falling ones are not.
  for (uint32_t x = 3; x < 8; ++x) {
    const int y = At(0, x).y;
    EXPECT_GT(y, 64);
    EXPECT_LT(y, 940);
    EXPECT_GE(y, last);
    last = y;
  }
}

TEST_F(TestPatternTest, MultiPatternBandsAndPluge) {
  ASSERT_TRUE(Render(7));
  EXPECT_EQ(At(0, 300).y, 877);
  EXPECT_EQ(At(215, 300).y, 877);
  EXPECT_EQ(At(216, 300).y, 674);
  EXPECT_EQ(At(431, 300).y, 674);
  // The ramp drives chroma as well as luma, so its low end is 64 in all three components and not
  // neutral 512.
  EXPECT_EQ(At(432, 40), (Yuv{64, 64, 64}));      // ramp: black before
  EXPECT_EQ(At(648, 100), (Yuv{940, 960, 960}));  // multiburst: white reference
  EXPECT_EQ(At(864, 500), (Yuv{502, 512, 512}));
  // Three levels stand side by side in the lowest band: 4, which is 60 below black, from pixel
  // 960; black at 1280; and 124, which is 60 above black, from 1600. The last line is sampled too,
  // so the band must reach the bottom.
  EXPECT_EQ(At(864, 960).y, 4);
  EXPECT_EQ(At(1079, 1279).y, 4);
  EXPECT_EQ(At(1079, 1280).y, 64);
  EXPECT_EQ(At(1079, 1600).y, 124);
  EXPECT_EQ(At(1079, 1919).y, 124);
}

TEST_F(TestPatternTest, CheckFieldLinesAreExact) {
  ASSERT_TRUE(Render(5));
  EXPECT_EQ(At(0, 0), (Yuv{400, 768, 768}));
  EXPECT_EQ(At(0, 1).y, 400);
  EXPECT_EQ(At(0, 2), (Yuv{408, 768, 768}));
  EXPECT_EQ(At(1, 0), (Yuv{408, 768, 768}));
  EXPECT_EQ(At(2, 0), (Yuv{400, 768, 768}));
  EXPECT_EQ(At(542, 1919), (Yuv{408, 768, 768}));
  EXPECT_EQ(At(543, 0), (Yuv{272, 512, 512}));
  EXPECT_EQ(At(1079, 1919), (Yuv{272, 512, 512}));
}

TEST_F(TestPatternTest, ComponentMaskBlanksTheClearedComponents) {
  struct Case {
    uint16_t mask;
    Yuv yellow;
  };
  // Bit 0 keeps luma, bit 1 Cb and bit 2 Cr. A cleared luma becomes black, 64, and a cleared
  // chroma becomes neutral, 512. Mask 5 therefore leaves 877 and 553 of yellow and turns Cb into
  // 512.
  const Case cases[] = {{0, {64, 512, 512}}, {1, {877, 512, 512}}, {2, {64, 64, 512}},
                        {3, {877, 64, 512}}, {4, {64, 512, 553}},  {5, {877, 512, 553}},
                        {6, {64, 64, 553}},  {7, {877, 64, 553}}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Render(0, KIVO_FBF_10BIT_YCBCR, c.mask));
    EXPECT_EQ(At(100, 300), c.yellow) << "mask " << c.mask;
  }
}

TEST_F(TestPatternTest, ReducedFormatsResampleAndQRezWritesEveryHalfLine) {
  ASSERT_TRUE(Render(0, KIVO_FBF_8BIT_DVCPRO));
  EXPECT_EQ(width_, 1280u);
  // The yellow bar lands at two thirds of its 1920-pixel place, as 8-bit codes.
  EXPECT_EQ(At(10, 240), (Yuv{877 & ~3, 64, 553 & ~3}));
  ASSERT_TRUE(Render(5, KIVO_FBF_8BIT_QREZ));
  EXPECT_EQ(lines_, 540u);
  EXPECT_EQ(At(0, 10).y, 408);
  EXPECT_EQ(At(271, 10).y, 272);
  EXPECT_EQ(At(539, 10).y, 272);
  tp_->SetVideoFormat(KIVO_FORMAT_525_5994);
  // The reduced formats have no 525 or 625 form, so the same call that worked in 1080 is refused
  // after the change of video format.
  EXPECT_FALSE(Render(0, KIVO_FBF_8BIT_DVCPRO));
  EXPECT_EQ(g_messages.back(),
            "DVCPro, HDV, and QRez framebuffer formats not supported in 525 and 625.");
}

TEST_F(TestPatternTest, ToneValueEnds) {
  // The value is a sine around a centre: luma swings 285 codes around 502, the middle of 64 and
  // 940, and chroma swings 291 codes around 512. The zone plate and sweep tests rely on this
  // function for their expected values.
  EXPECT_EQ(tp_->ToneValue(0, false), 502);
  EXPECT_EQ(tp_->ToneValue(0, true), 512);
  EXPECT_EQ(tp_->ToneValue(M_PI / 2, false), 787);
  EXPECT_EQ(tp_->ToneValue(M_PI / 2, true), 803);
  EXPECT_EQ(tp_->ToneValue(-M_PI / 2, false), 217);
  EXPECT_EQ(tp_->ToneValue(-M_PI / 2, true), 221);
}

TEST_F(TestPatternTest, ZonePlateFollowsItsFormulaEverywhere) {
  ASSERT_TRUE(Render(12));
  // The constant divides by 1921, one more than the line width.
  const double pi = 3.1415926535898, k = pi / 1921;
  // The fixed seed makes the 300 sampled points the same on every run, so a failure can be
  // repeated.
  std::mt19937 random(7);
  for (int n = 0; n < 300; ++n) {
    // The remainder is taken first and then the lowest bit is cleared, which leaves an even pixel.
    // At returns the chroma of the whole pair, so luma and chroma share one phase only at the
    // pair's first pixel.
    const uint32_t i = random() % 1080, j = random() % 1920 & ~1u;
    const double x = j - 1920 * 0.5, y = i - 1080 * 0.5, q = k * (x * x + y * y);
    ASSERT_EQ(At(i, j),
              (Yuv{tp_->ToneValue(q, false), tp_->ToneValue(q, true), tp_->ToneValue(q, true)}))
        << "line " << i << " pixel " << j;
  }
  // Chroma only: the luma is flat grey.
  ASSERT_TRUE(Render(12, KIVO_FBF_10BIT_YCBCR, 6));
  // With luma masked off, this pattern holds it at mid grey, 502, and not at the black level of 64
  // that the colour bars use.
  for (uint32_t i : {0u, 300u, 1079u})
    for (uint32_t j : {0u, 700u, 1919u}) EXPECT_EQ(At(i, j).y, 502);
  const double q = k * 0.5 * (960.0 * 960.0 + 540.0 * 540.0);
  EXPECT_EQ(At(0, 0).cb, tp_->ToneValue(q, true));
}

TEST_F(TestPatternTest, VerticalSweepMarkersAndPhase) {
  ASSERT_TRUE(Render(11));
  // Markers every 108 lines in pixels 0-192.
  struct Case {
    uint32_t line;
    Yuv level;
  };
  const Case cases[] = {{0, {940, 940, 940}},   {108, {940, 940, 940}}, {1, {740, 850, 850}},
                        {107, {740, 850, 850}}, {109, {740, 850, 850}}, {2, {260, 620, 620}},
                        {106, {260, 620, 620}}, {110, {260, 620, 620}}, {50, {64, 512, 512}}};
  for (const Case& c : cases) {
    EXPECT_EQ(At(c.line, 0), c.level) << c.line;
    EXPECT_EQ(At(c.line, 192), c.level) << c.line;
  }
  const double pi = 3.1415926535898;
  // Pixel 193 is the first one past the marker strip, so the sweep itself is visible there. It
  // starts at a phase of minus half pi and gains pi across the 1920 pixels.
  EXPECT_EQ(At(0, 193).y, tp_->ToneValue(-1.5707963267949 + 193 * pi / 1920, false));
  // Any line: its phase accumulated line by line.
  double p = -1.5707963267949, d = 0;
  for (uint32_t i = 0; i < 1080; ++i) {
    if (i > 0) d = static_cast<double>(i) / 1080 * pi;
    if (i % 97 == 3) {
      const double phase = p + 1000 * pi / 1920;
      EXPECT_EQ(At(i, 1000), (Yuv{tp_->ToneValue(phase, false), tp_->ToneValue(phase, true),
                                  tp_->ToneValue(phase, true)}))
          << i;
    }
    p = p + d;
  }
}

TEST_F(TestPatternTest, SlantRampRuns) {
  ASSERT_TRUE(Render(10));
  EXPECT_EQ(At(0, 0).y, 64);
  EXPECT_EQ(At(0, 876).y, 940);
  EXPECT_EQ(At(0, 877).y, 64);
  EXPECT_EQ(At(875, 0).y, 939);
  EXPECT_EQ(At(876, 0).y, 64);
  // Chroma follows the ramp at its own sample position: Cb has the level of pixel 10 and Cr that
  // of pixel 11.
  EXPECT_EQ(At(0, 10), (Yuv{74, 74, 75}));
  ASSERT_TRUE(Render(10, KIVO_FBF_10BIT_YCBCR, 1));
  EXPECT_EQ(At(0, 10), (Yuv{74, 512, 512}));
  EXPECT_EQ(At(0, 876).y, 940);

  // The 48-bit form ignores the mask and climbs 16 a pixel, 128 a line.
  ASSERT_TRUE(Render(10, KIVO_FBF_48BIT_RGB, 1));
  // Reads component c of pixel x straight from memory, at three 16-bit values or 6 bytes per
  // pixel.
  auto level = [&](uint32_t n, uint32_t x, int c) {
    uint16_t v;
    std::memcpy(&v, Line(n) + 6 * x + 2 * c, 2);
    return v;
  };
  EXPECT_EQ(level(0, 0, 0), 0);
  EXPECT_EQ(level(0, 1, 0), 16);
  EXPECT_EQ(level(0, 1, 2), 16);
  // 511 * 128 + 7 * 16 is 65520. One pixel further the sum is 65536, which wraps to 0 in 16 bits.
  EXPECT_EQ(level(511, 7, 1), 65520);
  EXPECT_EQ(level(511, 8, 1), 0);
}

TEST_F(TestPatternTest, BlackInEveryWrittenFormat) {
  struct Case {
    KIVOFrameBufferFormat format;
    std::vector<uint8_t> bytes;
  };
  // The expected values are raw bytes, so the byte order in memory is checked as well, without
  // going through the unpacking code.
  const Case cases[] = {
      {KIVO_FBF_24BIT_RGB, {0, 0, 0, 0, 0, 0}},
      {KIVO_FBF_ARGB, {0, 0, 0, 0, 0, 0, 0, 0}},
      {KIVO_FBF_8BIT_YCBCR, {128, 16, 128, 16}},
      {KIVO_FBF_8BIT_YCBCR_YUY2, {16, 128, 16, 128}},
      {KIVO_FBF_10BIT_YCBCRA, {0x40, 0x00, 0xC8, 0x3A, 0x40, 0x00, 0xC8, 0x3A}},
      {KIVO_FBF_10BIT_YCBCR, {0x00, 0x02, 0x01, 0x20, 0x40, 0x00, 0x08, 0x04}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Render(8, c.format));
    // The first and last lines are checked at both ends. Comparing the end with the same bytes
    // needs a line length that is a multiple of the sample: 5120 bytes hold the 8-byte sample 640
    // times.
    for (uint32_t n : {0u, lines_ - 1}) {
      EXPECT_EQ(std::vector<uint8_t>(Line(n), Line(n) + c.bytes.size()), c.bytes) << c.format;
      // The whole line repeats its first pixels' pattern.
      EXPECT_EQ(std::memcmp(Line(n) + lineBytes_ - c.bytes.size(), c.bytes.data(), c.bytes.size()),
                0)
          << c.format;
    }
  }
}

TEST_F(TestPatternTest, UnsupportedFormatWritesNothingAndSaysSoOnce) {
  // These are the colour bars, black, the slant ramp and the zone plate. Each must refuse the
  // format before it writes, leave the buffer at 0xEE and raise exactly one message.
  for (uint16_t pattern : {0, 8, 10, 12}) {
    g_messages.clear();
    tp_->SetTestPatternFrameBufferFormat(KIVO_FBF_10BIT_ARGB);
    std::vector<uint8_t> frame(1 << 20, 0xEE);
    EXPECT_FALSE(tp_->RenderTestPatternToBuffer(pattern, frame.data())) << pattern;
    EXPECT_EQ(frame, std::vector<uint8_t>(1 << 20, 0xEE));
    EXPECT_EQ(g_messages, std::vector<std::string>{"Unsupported framebuffer standard requested."});
  }
}

TEST_F(TestPatternTest, SignalGeneratorRefusals) {
  std::vector<uint8_t> frame(1080 * 1280 * 4, 0);
  tp_->SetClientBuffer(frame.data());
  // 8 is refused here although RenderTestPatternToBuffer accepts it as a pattern number. The
  // message checked below belongs to the second refusal, which has a valid number but an
  // unsupported standard.
  EXPECT_FALSE(tp_->RunSignalGenerator(8, KIVO_STANDARD_1080));
  EXPECT_FALSE(tp_->RunSignalGenerator(0, KIVO_STANDARD_2K));
  EXPECT_EQ(g_messages.back(), "Signal Generator Unsupported video standard format.\n");
  EXPECT_TRUE(tp_->RunSignalGenerator(0, KIVO_STANDARD_1080p));
  frame_ = frame;
  width_ = 1920, lineBytes_ = 5120;
  // A yellow pixel on the last line shows that the accepted run filled the buffer to its end.
  EXPECT_EQ(At(1079, 300), (Yuv{877, 64, 553}));
  tp_->SetClientBuffer(nullptr);
}

// ---- Delivery to the card's frame memory
// ---------------------------------------------------------

class DeliveryTest : public TestPatternTest {
 protected:
  // The frame the channel shows, read through the mapped frame memory.
  const uint8_t* ShownFrame() {
    // The address is the base of the mapping plus the output frame number times the frame size.
    // All of it is read at the time of the call, so this has to be called after the delivery it
    // checks.
    uintptr_t base = 0;
    uint32_t frame = 0;
    EXPECT_TRUE(tp_->GetBaseAddress(base));
    EXPECT_TRUE(tp_->GetOutputFrame(0, frame));
    return reinterpret_cast<const uint8_t*>(base) + size_t(frame) * tp_->GetFrameBufferByteSize();
  }
};

TEST_F(DeliveryTest, MappedDeliverySetsFormatAndShowsTheFrame) {
  tp_->SetUseDMA(false);
  tp_->SetFrameBufferFormat(0, KIVO_FBF_ARGB);
  // The pattern is written to the frame selected for PCI access, and that frame then becomes the
  // output: 3 here.
  tp_->SetPCIAccessFrame(0, 3);
  tp_->SetTestPatternFrameBufferFormat(KIVO_FBF_ARGB);
  ASSERT_TRUE(tp_->DownloadTestPattern(uint16_t{0}));
  uint32_t output = 0;
  tp_->GetOutputFrame(0, output);
  EXPECT_EQ(output, 3u);
  KIVOFrameBufferFormat format = KIVO_FBF_UNKNOWN;
  tp_->GetFrameBufferFormat(0, format);
  EXPECT_EQ(format, KIVO_FBF_ARGB);
  // Yellow at pixel 300 of line 500: B, G, R, A.
  const uint8_t* pixel = ShownFrame() + (500 * 1920 + 300) * 4;
  EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{0, 255, 255, 0}));
}

TEST_F(DeliveryTest, VancLinesAreBlackAndThePatternStartsBelowThem) {
  tp_->SetUseDMA(false);
  // These settings put 34 extra lines above the picture, so the frame has 1114 lines.
  tp_->SetEnableVANCData(true, true);
  tp_->SetPCIAccessFrame(0, 1);
  ASSERT_TRUE(tp_->DownloadTestPattern(uint16_t{0}));
  const uint8_t* frame = ShownFrame();
  DecodedLine line;
  // First and last line above the picture, then first and last line of the picture.
  for (uint32_t n : {0u, 33u, 34u, 1113u}) {
    UnpackFrameLine(KIVO_FBF_10BIT_YCBCR, frame + size_t(n) * 5120, 1920, line);
    EXPECT_EQ(line.samples[2 * 300 + 1], n < 34 ? 64 : 877) << n;
  }
}

TEST_F(DeliveryTest, BorderWithVancAndHalfRaster) {
  tp_->SetUseDMA(false);
  tp_->SetEnableVANCData(true, true);
  ASSERT_TRUE(tp_->DownloadTestPattern(uint16_t{9}));
  const uint8_t* frame = ShownFrame();
  DecodedLine line;
  // With the extra lines on, the full-width white lines are 0, 34 and 1113: the top of the frame,
  // the top of the picture and the bottom. The other sampled lines are white at their first and
  // last pixel and black at pixel 960.
  for (uint32_t n : {0u, 1u, 33u, 34u, 35u, 1112u, 1113u}) {
    UnpackFrameLine(KIVO_FBF_10BIT_YCBCR, frame + size_t(n) * 5120, 1920, line);
    const bool full = n == 0 || n == 34 || n == 1113;
    EXPECT_EQ(line.samples[2 * 960 + 1], full ? 940 : 64) << n;
    EXPECT_EQ(line.samples[1], 940) << n;
    EXPECT_EQ(line.samples[2 * 1919 + 1], 940) << n;
  }
  // Bit 11 of the second channel's control register halves the raster: 540 lines of 960 pixels
  // at a pitch of 640 words.
  tp_->SetEnableVANCData(false, false);
  tp_->WriteRegister(5, 1, 0x800, 11);
  ASSERT_TRUE(tp_->DownloadTestPattern(uint16_t{9}));
  frame = ShownFrame();
  for (uint32_t n : {0u, 1u, 539u}) {
    UnpackFrameLine(KIVO_FBF_10BIT_YCBCR, frame + size_t(n) * 2560, 960, line);
    EXPECT_EQ(line.samples[2 * 959 + 1], 940) << n;
    EXPECT_EQ(line.samples[2 * 480 + 1], n == 1 ? 64 : 940) << n;
  }
}

TEST_F(DeliveryTest, AFrameLargerThanItsSlotIsRefused) {
  tp_->SetPCIAccessFrame(0, 1);
  tp_->SetTestPatternFrameBufferFormat(KIVO_FBF_48BIT_RGB);
  const uint32_t slot = tp_->GetFrameBufferByteSize();
  // A 48-bit line takes 1920 * 6 = 11520 bytes, or 2880 words. The test has a meaning only while
  // the slot is smaller than 1080 such lines, so that is asserted first.
  ASSERT_LT(slot, 1080u * 2880 * 4);
  // Through mapped frame memory and through DMA alike: the size message, nothing shown.
  for (bool dma : {false, true}) {
    tp_->SetUseDMA(dma);
    g_messages.clear();
    EXPECT_FALSE(tp_->DownloadTestPattern(uint16_t{0})) << dma;
    ASSERT_EQ(g_messages.size(), 1u) << dma;
    EXPECT_NE(g_messages.back().find("does not fit"), std::string::npos) << g_messages.back();
    // 9 is a value the query must overwrite. The output has to remain 0, because frame 1, the one
    // selected for writing, must not be shown after a refusal.
    uint32_t output = 9;
    tp_->GetOutputFrame(0, output);
    EXPECT_EQ(output, 0u) << dma;
  }
  // A ready frame one word larger than the slot of its format.
  tp_->SetTestPatternFrameBufferFormat(KIVO_FBF_10BIT_YCBCR);
  // The slot size is read again after the format change, and 4 bytes is the smallest excess in
  // whole words.
  std::vector<uint8_t> big(tp_->GetFrameBufferByteSize() + 4, 1);
  EXPECT_FALSE(tp_->DownloadTestPatternBuffer(big.data(), static_cast<uint32_t>(big.size())));
}

TEST_F(DeliveryTest, ReadyBufferGoesBelowTheVancLines) {
  tp_->SetUseDMA(false);
  // With false as the second argument there are 32 extra lines instead of the 34 that true gives
  // in the tests above.
  tp_->SetEnableVANCData(true, false);  // 1112 lines
  KIVOFrameGeometry geometry = KIVO_FG_UNKNOWN;
  tp_->GetFrameGeometry(geometry);
  ASSERT_EQ(geometry, KIVO_FG_1920x1112);
  tp_->SetPCIAccessFrame(0, 2);
  std::vector<uint8_t> picture(1080 * 5120, 0x11);
  ASSERT_TRUE(tp_->DownloadTestPatternBuffer(picture.data(), 0));
  const uint8_t* frame = ShownFrame();
  EXPECT_EQ(frame[32 * 5120 - 1], 0);
  EXPECT_EQ(frame[32 * 5120], 0x11);
  EXPECT_EQ(frame[1112 * 5120 - 1], 0x11);
}

}  // namespace
