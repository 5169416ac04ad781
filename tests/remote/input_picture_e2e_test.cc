// Pictures on simulated inputs through kivoctl, as a user records them: a capture of an input's
// moving test signal, locally and through kivod, holds consecutive frame numbers; a playout
// cabled back into an input is captured frame for frame; bad pictures and cables are refused
// with one line and exit status 2, changing nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "kivo/video/input_picture.h"
#include "tests/remote/remote_test_support.h"
#include "tests/support/sim_dir.h"

namespace kivo::testing {
namespace {

constexpr int kFileOctet = 42;

const video::PictureRaster kRaster =
    video::PictureRaster::Of(KIVO_STANDARD_1080, KIVO_FG_1920x1080, KIVO_FBF_10BIT_YCBCR, true);

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<uint8_t> bytes(in ? size_t(in.tellg()) : 0);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), long(bytes.size()));
  return bytes;
}

// The frames of a raw capture of kRaster frames.
std::vector<std::vector<uint8_t>> Frames(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  std::vector<std::vector<uint8_t>> frames;
  for (size_t at = 0; at + kRaster.FrameBytes() <= bytes.size(); at += kRaster.FrameBytes())
    frames.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + kRaster.FrameBytes()));
  return frames;
}

// The CRC of a PNG chunk (type and data).
uint32_t Crc32(const std::vector<uint8_t>& bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320 ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

class InputPictureE2E : public SimCardTest {
 protected:
  std::string File(const std::string& name) const { return sim_dir_.path() + "/" + name; }
  void Run(const std::string& arguments) {
    const CommandResult r = RunCommand(Kivoctl(arguments + " 2>&1"));
    ASSERT_EQ(r.status, 0) << arguments << ": " << r.out;
  }
  // Records `frames` frames of channel `channel` routed from `source`.
  void Capture(const std::string& host, const std::string& source, int channel, int frames,
               const std::string& file) {
    Run("route set FB" + std::to_string(channel) + " " + source);
    const std::string arguments = host + "capture " + File(file) + " --channel " +
                                  std::to_string(channel) + " --frames " + std::to_string(frames) +
                                  " --ring 16";
    const CommandResult r = RunCommand(Kivoctl(arguments + " 2>&1"));
    ASSERT_EQ(r.status, 0) << arguments << ": " << r.out;
    const size_t at = r.out.rfind("dropped ");
    ASSERT_NE(at, std::string::npos) << r.out;
    dropped_ = std::stoul(r.out.substr(at + 8));
  }
  // The frames of `file` follow each other; a frame the ring had to drop (a slow machine) is
  // counted in the capture's dropped frames.
  void ExpectConsecutive(const std::string& file, size_t count) {
    const auto frames = Frames(File(file));
    ASSERT_EQ(frames.size(), count);
    std::vector<uint32_t> numbers;
    for (const auto& frame : frames) {
      const auto number = video::ReadBlockRow(kRaster, frame.data());
      ASSERT_TRUE(number) << "frame " << numbers.size() << " has no block row";
      numbers.push_back(*number);
    }
    uint32_t skipped = 0;
    for (size_t i = 1; i < numbers.size(); ++i) {
      ASSERT_GT(numbers[i], numbers[i - 1]) << "frame " << i;
      skipped += numbers[i] - numbers[i - 1] - 1;
    }
    EXPECT_LE(skipped, dropped_);
  }
  uint32_t dropped_ = 0;
};

TEST_F(InputPictureE2E, CaptureHoldsTheMovingTestSignalFrameByFrame) {
  Run("sim input sdi3 '1080i 59.94'");
  Capture("", "SDIIn3", 1, 60, "local.raw");
  ExpectConsecutive("local.raw", 60);
  // The last frame saved as a picture a person can look at.
  const CommandResult r = RunCommand(Kivoctl("channel -c 1"));
  const size_t at = r.out.find("input frame ");
  ASSERT_NE(at, std::string::npos) << r.out;
  Run("frame save " + File("frame.png") + " -c 1 --frame " +
      std::to_string(std::stoul(r.out.substr(at + 12))));
  const std::vector<uint8_t> png = ReadBytes(File("frame.png"));
  ASSERT_GT(png.size(), 1000u);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
}

TEST_F(InputPictureE2E, APictureOrAPatternKeepsTheFrameNumbers) {
  Run("pattern 'Zone Plate' --png " + File("zone.png") + " --video-format '1080i 59.94'");
  Run("sim input sdi3 '1080i 59.94' --picture " + File("zone.png"));
  Capture("", "SDIIn3", 1, 3, "picture.raw");
  ExpectConsecutive("picture.raw", 3);
  Run("sim input sdi3 '1080i 59.94' --pattern Border");
  Capture("", "SDIIn3", 1, 3, "pattern.raw");
  ExpectConsecutive("pattern.raw", 3);
  // Each shows its own picture above the burnt-in lines.
  const auto picture = Frames(File("picture.raw")), pattern = Frames(File("pattern.raw"));
  const size_t top = kRaster.FrameBytes() / 2;
  EXPECT_NE(std::vector<uint8_t>(picture[0].begin(), picture[0].begin() + long(top)),
            std::vector<uint8_t>(pattern[0].begin(), pattern[0].begin() + long(top)));
  // The picture is kept beside the card image, and goes with it.
  const std::string card = RunCommand(Kivoctl("sim list --json")).out;
  const size_t at = card.find(sim_dir_.path() + "/card-");
  ASSERT_NE(at, std::string::npos) << card;
  const std::string path = card.substr(at, card.find('"', at) - at);
  EXPECT_FALSE(ReadBytes(path + ".input-sdi3.rgb").empty());
  Run("sim remove");
  EXPECT_TRUE(ReadBytes(path + ".input-sdi3.rgb").empty());
}

TEST_F(InputPictureE2E, ThroughKivodTheSamePicture) {
  Run("sim input sdi3 '1080i 59.94'");
  Kivod server(kFileOctet);
  Capture("--host " + server.address() + " ", "SDIIn3", 1, 30, "remote.raw");
  ExpectConsecutive("remote.raw", 30);
}

TEST_F(InputPictureE2E, ACabledPlayoutIsCapturedFrameForFrame) {
  // 30 frames of a test signal, captured first to be played.
  Run("sim input sdi4 '1080i 59.94'");
  Capture("", "SDIIn4", 3, 30, "played.raw");
  const auto played = Frames(File("played.raw"));
  ASSERT_EQ(played.size(), 30u);
  Run("sim input sdi4 none");
  Run("route set SDIOut2 FB2");
  Run("sim cable sdi2 sdi3");
  EXPECT_NE(RunCommand(Kivoctl("sim list")).out.find("cables: sdi3<-0:sdi2"), std::string::npos);
  Run("route set FB1 SDIIn3");
  Run("channel -c 1 --mode capture");
  // The capture runs while the file plays; it starts first and ends after.
  FILE* capture = popen(Kivoctl("capture " + File("looped.raw") +
                                " --channel 1 --frames 50 --ring 16 >" + File("log") + " 2>&1")
                            .c_str(),
                        "r");
  ASSERT_NE(capture, nullptr);
  Run("playout " + File("played.raw") +
      " --channel 2 --format '1080i 59.94' --fbformat 10BIT_YCBCR");
  ASSERT_EQ(pclose(capture), 0);
  const auto looped = Frames(File("looped.raw"));
  ASSERT_EQ(looped.size(), 50u);
  // Every played frame arrives, once each and in order, among what the input received.
  size_t next = 0;
  for (const auto& frame : looped)
    if (next < played.size() && frame == played[next]) ++next;
  EXPECT_EQ(next, played.size());
  // The input took the output's format; unplugged, it has none.
  EXPECT_NE(RunCommand(Kivoctl("sim list")).out.find("sdi3=1080i 59.94"), std::string::npos);
  Run("sim cable sdi3 --remove");
  EXPECT_EQ(RunCommand(Kivoctl("sim list")).out.find("sdi3="), std::string::npos);
}

TEST_F(InputPictureE2E, BadPicturesAndCablesChangeNothing) {
  Run("sim input sdi3 '1080i 59.94'");
  Run("sim cable sdi1 sdi2");
  std::ofstream(File("empty.png")).close();
  std::ofstream(File("text.png")) << "not a picture\n";
  // A PNG whose header claims 9000 x 10 pixels: refused before anything is decoded.
  std::vector<uint8_t> huge = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  const std::vector<uint8_t> ihdr = {'I', 'H', 'D', 'R', 0, 0, 0x23, 0x28, 0,
                                     0,   0,   10,  8,   2, 0, 0,    0};
  huge.insert(huge.end(), ihdr.begin(), ihdr.end());
  const uint32_t crc = Crc32(ihdr);
  for (int shift = 24; shift >= 0; shift -= 8) huge.push_back(uint8_t(crc >> shift));
  std::ofstream(File("huge.png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(huge.data()), long(huge.size()));
  const std::string before = RunCommand(Kivoctl("sim list")).out;
  struct Case {
    std::string arguments, says;
  };
  const Case cases[] = {
      {"sim input sdi3 '1080i 50.00' --picture " + File("missing.png"), "cannot open"},
      {"sim input sdi3 '1080i 50.00' --picture " + File("empty.png"), "is empty"},
      {"sim input sdi3 '1080i 50.00' --picture " + File("text.png"), "is not a PNG file"},
      {"sim input sdi3 '1080i 50.00' --picture " + File("huge.png"), "larger than 8192"},
      {"sim input sdi3 '1080i 50.00' --pattern 'No Such Pattern'", "no test pattern"},
      {"sim input sdi2 '1080i 50.00'", "has a cable"},
      {"sim cable sdi9 sdi4", "not an SDI connector"},
      {"sim cable sdi4 hdmi", "not an SDI connector"},
      {"sim cable sdi4 sdi4", "to itself"},
      {"sim cable sdi4 sdi2", "already has a cable"},
      {"sim cable sdi4 3:sdi1", "no simulated board 3"},
      {"sim cable sdi5 --remove", "has no cable"},
  };
  for (const Case& c : cases) {
    const CommandResult r = RunCommand(Kivoctl(c.arguments + " 2>&1"));
    EXPECT_EQ(r.status, 2) << c.arguments << ": " << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.arguments << ": " << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c.arguments << ": " << r.out;
  }
  EXPECT_EQ(RunCommand(Kivoctl("sim list")).out, before);
}

}  // namespace
}  // namespace kivo::testing
