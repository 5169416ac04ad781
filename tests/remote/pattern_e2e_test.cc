// Test patterns end to end through kivoctl: downloaded to the simulated card (locally and
// through kivod), read back with `frame save` and checked in the PNG picture; rendered straight
// to a PNG file; and the refusals of bad input.


#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kivo/video/ycbcr_rgb.h"
#include "tests/remote/remote_test_support.h"
#include "tests/support/png_picture.h"
#include "tests/support/sim_card.h"

namespace {

using namespace kivo::testing;

constexpr int kFileOctet = 21;

using kivo::testing::Picture;
using kivo::testing::ReadPng;

// The 100% bars' levels and a pixel inside each bar on a 1920-pixel line.
struct Bar {
  uint32_t pixel;
  uint16_t y, cb, cr;
};
constexpr Bar kBars[] = {{120, 940, 512, 512},  {360, 877, 64, 553},   {600, 754, 615, 64},
                         {840, 690, 167, 105},  {1080, 314, 857, 919}, {1320, 250, 409, 960},
                         {1560, 127, 960, 471}, {1800, 64, 512, 512}};

// The picture shows the eight bars in the colours their levels convert to.
void ExpectColourBars(const Picture& picture) {
  ASSERT_EQ(picture.width, 1920u);
  ASSERT_EQ(picture.height, 1080u);
  for (const Bar& bar : kBars) {
    const kivo::video::Rgb8Record expected =
        kivo::video::YCbCrToRgb8(bar.y, bar.cb, bar.cr, 0, false);
    for (uint32_t line : {0u, 540u, 1079u})
      EXPECT_EQ(picture.At(bar.pixel, line),
                (std::array<int, 3>{expected.r, expected.g, expected.b}))
          << "pixel " << bar.pixel << " line " << line;
  }
  EXPECT_EQ(picture.At(120, 540), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(picture.At(360, 540), (std::array<int, 3>{255, 255, 0}));
  EXPECT_EQ(picture.At(1800, 540), (std::array<int, 3>{0, 0, 0}));
}

class PatternE2E : public SimCardTest {
 protected:
  std::string File(const std::string& name) { return sim_dir_.path() + "/" + name; }
  SimCard card_{0x10538200};
};

TEST_F(PatternE2E, DownloadedBarsReadBackInTheirColours) {
  // By DMA (the default) in several formats, and once through the mapped frame memory.
  for (const char* options :
       {"", " --format ARGB", " --format 16", " --format 8", " --format ARGB --no-dma"}) {
    SCOPED_TRACE(options);
    CommandResult r =
        RunCommand(Kivoctl(std::string("pattern '100% ColorBars'") + options + " 2>&1"));
    ASSERT_EQ(r.status, 0) << r.out;
    r = RunCommand(Kivoctl("frame save " + File("bars.png") + " 2>&1"));
    ASSERT_EQ(r.status, 0) << r.out;
    ExpectColourBars(ReadPng(File("bars.png")));
  }
}

TEST_F(PatternE2E, DownloadThroughKivodReadsBackTheSame) {
  Kivod server(kFileOctet);
  CommandResult r = RunCommand(Kivoctl("--host " + server.address() +
                                       " pattern '100% ColorBars' --no-dma --format ARGB 2>&1"));
  ASSERT_EQ(r.status, 0) << r.out << server.Log();
  EXPECT_NE(r.out.find("ColorBars"), std::string::npos);
  // The served card is this test's simulated card: read it back here, and through the server.
  r = RunCommand(Kivoctl("frame save " + File("remote.png") + " 2>&1"));
  ASSERT_EQ(r.status, 0) << r.out;
  ExpectColourBars(ReadPng(File("remote.png")));
  r = RunCommand(
      Kivoctl("--host " + server.address() + " frame save " + File("through.png") + " 2>&1"));
  ASSERT_EQ(r.status, 0) << r.out << server.Log();
  ExpectColourBars(ReadPng(File("through.png")));

  // A pattern the server refuses reports the failure.
  r = RunCommand(
      Kivoctl("--host " + server.address() + " pattern Black --format 17 --no-dma 2>&1"));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("KIVODownloadTestPatternRemote failed"), std::string::npos) << r.out;
}

TEST_F(PatternE2E, RenderToPngLeavesTheFrameMemoryAlone) {
  CKIVOCard(0).SetVideoFormat(KIVO_FORMAT_1080i_5000);
  const CommandResult r = RunCommand(Kivoctl("pattern 'Zone Plate' --png " + File("zone.png") +
                                             " --video-format '720p 60.00' 2>&1"));
  ASSERT_EQ(r.status, 0) << r.out;
  const Picture picture = ReadPng(File("zone.png"));
  ASSERT_EQ(picture.width, 1280u);
  ASSERT_EQ(picture.height, 720u);
  // Mid grey at the centre; the frame memory the card shows stays as it was (all zero).
  EXPECT_EQ(picture.At(640, 360), (std::array<int, 3>{128, 128, 128}));
  CKIVOCard card;
  uintptr_t base = 0;
  ASSERT_TRUE(card.GetBaseAddress(base));
  const auto* frame = reinterpret_cast<const uint8_t*>(base);
  EXPECT_EQ(std::count(frame, frame + 1080 * 5120, 0), 1080 * 5120);
  // The card keeps its video format.
  KIVOVideoFormat format = KIVO_FORMAT_UNKNOWN;
  card.GetVideoFormat(format);
  EXPECT_EQ(format, KIVO_FORMAT_1080i_5000);
}

// The card's route after `pattern --route`, as `route show` lists it (compact form).
std::string RouteAfter(const std::string& options) {
  CommandResult r = RunCommand(Kivoctl("route clear 2>&1"));
  if (r.status != 0) return "route clear failed: " + r.out;
  r = RunCommand(Kivoctl("pattern '100% ColorBars' --route" + options + " 2>&1"));
  if (r.status != 0) return "pattern failed: " + r.out;
  r = RunCommand(Kivoctl("route show 2>&1"));
  if (r.status != 0) return "route show failed: " + r.out;
  return r.out.substr(0, r.out.find_last_not_of('\n') + 1);
}

TEST_F(PatternE2E, RouteConnectsTheChannelToTheOutputs) {
  // This card has SDI outputs and CSCs but no HDMI or analog output: those connections of the
  // route are skipped.
  struct Case {
    const char* options;
    const char* route;
  };
  const Case cases[] = {
      {" --format 0", "1 routing entries:\nSDI Out 1 <== FB 1 YUV"},
      {" --channel 2 --format 8", "1 routing entries:\nSDI Out 2 <== FB 2 YUV"},
      {" --format ARGB", "2 routing entries:\nCSC 1 Vid <== FB 1 RGB\nSDI Out 1 <== CSC 1 Vid YUV"},
      // RGB on any channel after the first goes through frame buffer 2 and CSC 2.
      {" --channel 3 --format ARGB",
       "3 routing entries:\nCSC 2 Vid <== FB 2 RGB\nSDI Out 1 <== CSC 2 Vid YUV\n"
       "SDI Out 2 <== CSC 2 Vid YUV"},
      // No YCbCr route for channels 5-8: the cleared route stays empty.
      {" --channel 6 --format 0", "0 routing entries:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    EXPECT_EQ(RouteAfter(c.options), c.route);
  }
  // The connection lands in the select register: SDI Out 1 is byte 1 of register 138.
  ASSERT_EQ(RouteAfter(" --format 0"), cases[0].route);
  uint32_t value = 0;
  ASSERT_TRUE(CKIVOCard(0).ReadRegister(138, &value, 0xFF00, 8));
  EXPECT_EQ(value, 8u);  // FB 1 YUV

  // Without --route nothing is connected.
  ASSERT_EQ(RunCommand(Kivoctl("route clear 2>&1")).status, 0);
  ASSERT_EQ(RunCommand(Kivoctl("pattern '100% ColorBars' 2>&1")).status, 0);
  EXPECT_EQ(RunCommand(Kivoctl("route show 2>&1")).out.substr(0, 18), "0 routing entries:");
}

TEST_F(PatternE2E, BadInputIsRefusedClearly) {
  CommandResult r = RunCommand(Kivoctl("pattern 'Colour Bars' --no-dma 2>&1"));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("\"100% ColorBars\", \"75% ColorBars\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"Zone Plate\""), std::string::npos) << r.out;

  r = RunCommand(Kivoctl("pattern Ramp --png /nonexistent-dir/ramp.png 2>&1"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("cannot write /nonexistent-dir/ramp.png"), std::string::npos) << r.out;

  // A format no pattern is written in: the message, and nothing written or changed.
  r = RunCommand(Kivoctl("pattern Black --format 17 --no-dma 2>&1"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Unsupported framebuffer standard requested."), std::string::npos) << r.out;
  CKIVOCard card;
  KIVOFrameBufferFormat format = KIVO_FBF_UNKNOWN;
  card.GetFrameBufferFormat(0, format);
  EXPECT_EQ(format, KIVO_FBF_10BIT_YCBCR);
  uintptr_t base = 0;
  ASSERT_TRUE(card.GetBaseAddress(base));
  const auto* frame = reinterpret_cast<const uint8_t*>(base);
  EXPECT_EQ(std::count(frame, frame + 1080 * 5120, 0), 1080 * 5120);
}

}  // namespace
