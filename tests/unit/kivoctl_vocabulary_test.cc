// kivoctl's register names and vocabulary listings, run as the program against a private
// simulated card directory.

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/kivoctl_run.h"
#include "tests/support/sim_dir.h"

namespace {

using Outcome = kivo::testing::ToolOutput;

// Runs the kivoctl program with an argument string and checks its exit status and its output,
// either as text or parsed as JSON. Every command goes through Kivoctl(), so what one command
// leaves for the next has to live in the simulated card: a later dump sees an earlier write, and a
// later listing sees a refusal switched on before it. Accepted commands are expected to exit with
// 0; an unknown register, device or switch word exits with 2.
class KivoctlVocabulary : public kivo::testing::SimCardTest {
 protected:
  void SetUp() override {
    if (!std::getenv("KIVO_TOOLS_DIR"))
      GTEST_SKIP() << "KIVO_TOOLS_DIR is not set (run through ctest)";
  }
  static Outcome Kivoctl(const std::string& args) { return kivo::testing::RunKivoctlMerged(args); }
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(KivoctlVocabulary, RegsListsTheWholeMap) {
  Outcome run = Kivoctl("--json regs");
  ASSERT_EQ(run.status, 0) << run.output;
  const auto all = nlohmann::json::parse(run.output);
  // Position and register number agree only in the first block: entry 50 is register 50, but entry
  // 512 is register 2048, where the block of 66 starts.
  ASSERT_EQ(all.size(), 512u + 66u);
  EXPECT_EQ(all[50]["name"], "RegBoardID");
  EXPECT_EQ(all[512]["register"], 2048);
  EXPECT_EQ(all[512]["name"], "SDI 1 RX Status");

  // The filter ignores case and matches inside a name, so one lower-case word finds both the Reg
  // and the kReg spellings.
  run = Kivoctl("regs outputtimingcontrol");
  EXPECT_TRUE(Contains(run.output, "   14  RegOutputTimingControl\n")) << run.output;
  EXPECT_TRUE(Contains(run.output, "  484  kRegOutputTimingControlch8\n")) << run.output;
}

TEST_F(KivoctlVocabulary, ReadWriteAndDumpTakeRegisterNames) {
  // The value is given unshifted: 0x12 moved up by 8 is 0x1200, which lies inside the mask 0xFF00.
  Outcome run = Kivoctl("write kRegXptSelectGroup1 0x12 --mask 0xFF00 --shift 8");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "136 kRegXptSelectGroup1")) << run.output;
  EXPECT_TRUE(Contains(run.output, "0x00001200")) << run.output;

  run = Kivoctl("read RegBoardID");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "50 RegBoardID")) << run.output;
  EXPECT_TRUE(Contains(run.output, "0x10538200")) << run.output;

  // A range may mix a name and a number, and both ends count: 136 to 138 gives three rows.
  run = Kivoctl("--json dump kRegXptSelectGroup1 138");
  ASSERT_EQ(run.status, 0) << run.output;
  const auto rows = nlohmann::json::parse(run.output);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["value"], 0x1200);
  EXPECT_EQ(rows[2]["name"], "kRegXptSelectGroup3");

  run = Kivoctl("read kRegNoSuchRegister");
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(Contains(run.output, "no register named 'kRegNoSuchRegister'")) << run.output;
}

TEST_F(KivoctlVocabulary, FormatsMarkWhatADeviceSupports) {
  Outcome run = Kivoctl("--json formats --device MaravGale");
  ASSERT_EQ(run.status, 0) << run.output;
  const auto all = nlohmann::json::parse(run.output);
  ASSERT_EQ(all.size(), 78u);
  int supported = 0;
  // Unsupported formats stay in the listing with a false flag, so adding the flags counts 46 of
  // the 78 rows.
  for (const auto& row : all) supported += row["supported"].get<bool>();
  EXPECT_EQ(supported, 30 + 6 + 5 + 5);  // 1-30, 32-37, 64-68, 110-114
  EXPECT_EQ(all[0]["name"], "1080i 50.00");
  // The rate counts frames, not fields: 50 interlaced fields make 25 frames.
  EXPECT_EQ(all[0]["rateName"], "25.00");
  EXPECT_EQ(all[0]["standardName"], "1080i");
  EXPECT_EQ(all[0]["raster"]["width"], 1920);
  EXPECT_EQ(all[0]["progressive"], false);

  run = Kivoctl("formats");
  EXPECT_TRUE(Contains(run.output, "   19  1080p 59.94b           1080i     0 1920x1080"))
      << run.output;
  EXPECT_TRUE(Contains(run.output, "progressive smpte372")) << run.output;
  EXPECT_EQ(Kivoctl("formats --device NoSuchCard").status, 2);
}

TEST_F(KivoctlVocabulary, InfoShowsLabelSerialAndDriverVersion) {
  Outcome run = Kivoctl("--json info");
  ASSERT_EQ(run.status, 0) << run.output;
  const auto info = nlohmann::json::parse(run.output);
  EXPECT_EQ(info["label"], "PellinTempest - 0");
  EXPECT_FALSE(info["serialNumber"].get<std::string>().empty());
  EXPECT_FALSE(info["driverVersionText"].get<std::string>().empty());
}

TEST_F(KivoctlVocabulary, SimRefusesMessagesOnRequest) {
  // The setting outlasts the run that made it; the separate list runs below see it go on and off.
  Outcome run = Kivoctl("sim refuse-messages on");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(Kivoctl("sim list").output, "messages")) << run.output;
  EXPECT_EQ(Kivoctl("sim refuse-messages off").status, 0);
  EXPECT_FALSE(Contains(Kivoctl("sim list").output, "messages"));
  EXPECT_EQ(Kivoctl("sim refuse-messages perhaps").status, 2);
}

}  // namespace
