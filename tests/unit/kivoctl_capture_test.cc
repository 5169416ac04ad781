// kivoctl capture's side effects and what it tells: a display channel is set back to display
// afterwards (unless --keep-mode), the formats of the file are printed and described, and
// playout takes them from that description.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "kivo/card/card.h"
#include "tests/support/kivoctl_run.h"
#include "tests/support/sim_card.h"
#include "tests/support/sim_dir.h"

namespace {

using kivo::testing::RunKivoctl;
using kivo::testing::ToolResult;

constexpr uint64_t kFrameBytes = 720 * 2 * 486;  // "525 59.94" in 8-bit YCbCr (format 1)

class KivoctlCapture : public kivo::testing::TempestCardTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunKivoctl("format set '525 59.94'").status, 0);
    ASSERT_EQ(RunKivoctl("fbformat set 1 --channel 2").status, 0);
  }
  std::string Path(const char* name) const { return sim_dir_.path() + "/" + name; }
  KIVOMode ModeOf(uint32_t channel) {
    CKIVOCard card;
    KIVOMode mode = KIVOModeDisplay;
    EXPECT_TRUE(card.GetMode(channel, mode));
    return mode;
  }
};

TEST_F(KivoctlCapture, RestoresTheModeAndDescribesTheFileForPlayout) {
  ASSERT_EQ(ModeOf(1), KIVOModeDisplay);
  const std::string file = Path("two.raw"), description = Path("two.json");
  ToolResult r = RunKivoctl("capture " + file + " -c 2 -n 2 --describe " + description);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("channel 2 set to capture (display again afterwards)"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(file + ": 2 frames of 525 59.94 in 8BIT_YCBCR"), std::string::npos) << r.err;
  EXPECT_EQ(ModeOf(1), KIVOModeDisplay);
  EXPECT_EQ(std::filesystem::file_size(file), 2 * kFrameBytes);

  std::ifstream in(description);
  const auto described = nlohmann::json::parse(in);
  EXPECT_EQ(described["frames"], 2);
  EXPECT_EQ(described["videoFormat"]["name"], "525 59.94");
  EXPECT_EQ(described["frameBufferFormat"]["format"], 1);

  r = RunKivoctl("playout " + file + " -c 1 --describe " + description);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("sent 2 of 2 file frames"), std::string::npos) << r.err;
  EXPECT_EQ(RunKivoctl("playout " + file + " -c 1").status, 2);  // no formats at all

  r = RunKivoctl("--json capture " + file + " -c 2 -n 1 --keep-mode");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out)["frameBufferFormat"]["name"], "8BIT_YCBCR");
  EXPECT_EQ(ModeOf(1), KIVOModeCapture);

  // Playout switches the capture channel to display, says so, and switches it back.
  r = RunKivoctl("playout " + file + " -c 2 --describe " + description);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("channel 2 set to display (capture again afterwards)"), std::string::npos)
      << r.err;
  EXPECT_EQ(ModeOf(1), KIVOModeCapture);
  ASSERT_EQ(RunKivoctl("playout " + file + " -c 2 --keep-mode --describe " + description).status,
            0);
  EXPECT_EQ(ModeOf(1), KIVOModeDisplay);
}

}  // namespace
