// kivoctl's timecode and vpid subcommands as a user runs them against the simulated card: the
// VPID and the timecode of a signal put on an input, and bad channels and connectors refused
// with one line and nothing written.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "tests/support/kivoctl_run.h"
#include "tests/support/sim_dir.h"

namespace {

using kivo::testing::RunKivoctl;
using kivo::testing::ToolResult;

// Puts signals on the simulated inputs and checks how kivoctl reports their VPIDs and how a
// channel takes its timecode from one of them. Every step is a separate run of the program, so a
// source chosen in one run has to be kept by the card for the next run to show it. Expected text
// is compared in full where it is fixed, by pattern where the timecode is running, and through
// JSON where single fields matter. Board 0 comes from SetUp, and the test that needs a smaller
// card adds board 1 itself.
class KivoctlTimecode : public kivo::testing::SimCardTest {
 protected:
  void SetUp() override { ASSERT_EQ(RunKivoctl("list").status, 0); }  // board 0: PellinTempest
};

TEST_F(KivoctlTimecode, VpidDecodesTheSignalOnEachInput) {
  ASSERT_EQ(RunKivoctl("sim input sdi1 '1080p 50.00a'").status, 0);
  // A level B signal has two links with a VPID each, where the level A signal on sdi1 has one.
  ASSERT_EQ(RunKivoctl("sim input sdi5 '1080p 59.94b'").status, 0);
  ToolResult r = RunKivoctl("vpid");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("SDI In 1    89C90001  1080-line 3 Gb/s level A, 50.00, progressive, "
                       "1920 wide, 4:2:2 YCbCr, 10-bit, link 1\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("SDI In 2    none\n"), std::string::npos) << r.out;
  // The leading spaces stand where the connector name would be: this is the second VPID of SDI In
  // 5, printed under its first.
  EXPECT_NE(r.out.find("            8A4A0041  1080-line 3 Gb/s level B dual link, 59.94, "
                       "progressive segmented frame, 1920 wide, 4:2:2 YCbCr, 10-bit, link 2\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("SDI Out 8   none\n"), std::string::npos) << r.out;

  r = RunKivoctl("--json vpid --input 1");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto json = nlohmann::json::parse(r.out);
  ASSERT_EQ(json["inputs"].size(), 1u);
  EXPECT_EQ(json["inputs"][0]["vpidA"]["raw"], "89C90001");
  EXPECT_EQ(json["inputs"][0]["vpidA"]["rate"], "50.00");
  EXPECT_EQ(json["inputs"][0]["vpidA"]["scanning"], "progressive");
  // Level A has a single link, so there is no second VPID and the field is null.
  EXPECT_TRUE(json["inputs"][0]["vpidB"].is_null());
  // Asking for one input leaves the outputs out of the answer.
  EXPECT_TRUE(json["outputs"].empty());
}

TEST_F(KivoctlTimecode, ChannelTakesTheRunningTimecodeOfItsSource) {
  ASSERT_EQ(RunKivoctl("sim input sdi6 '1080p 29.97'").status, 0);
  ToolResult r = RunKivoctl("timecode --channel 5 --source sdi6");
  ASSERT_EQ(r.status, 0) << r.err;
  // The timecode is running, so its digits cannot be fixed. regex_match has to cover the whole
  // output, which also rules out extra lines, and the semicolon before the frames goes with the
  // drop-frame mark.
  EXPECT_TRUE(std::regex_match(
      r.out, std::regex("Channel 5  input  from SDI In 6   \\d\\d:\\d\\d:\\d\\d;\\d\\d  user "
                        "bits 00000000  drop-frame\n")))
      << r.out;

  r = RunKivoctl("--json timecode");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto json = nlohmann::json::parse(r.out);
  ASSERT_EQ(json["channels"].size(), 8u);
  // The array starts at channel 1, so index 4 is channel 5.
  EXPECT_EQ(json["channels"][4]["mode"], "input");
  EXPECT_EQ(json["channels"][4]["source"], "sdi6");
  EXPECT_EQ(json["channels"][0]["mode"], "output");
  // Channel 1 was given no source, so it is still in output mode with a zero timecode.
  EXPECT_EQ(json["channels"][0]["timecode"], "00:00:00:00");
  EXPECT_EQ(json["ltc"].size(), 2u);

  ASSERT_EQ(RunKivoctl("timecode --channel 5 --source none").status, 0);
  r = RunKivoctl("--json timecode --channel 5");
  // With --channel the array holds just the channel asked for, so channel 5 is now at index 0.
  // Taking its source away has put it back in output mode.
  EXPECT_EQ(nlohmann::json::parse(r.out)["channels"][0]["mode"], "output") << r.out;
}

TEST_F(KivoctlTimecode, BadChannelsAndConnectorsAreRefusedWithNothingWritten) {
  ASSERT_EQ(RunKivoctl("sim create --device MaravGale").status, 0);  // board 1: two channels
  // Each message is compared whole, so a change of wording in the program has to be made here too.
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"timecode --channel 9", "this card has no channel 9 (channels 1-8 carry timecode)"},
      {"timecode --channel 0", "this card has no channel 0 (channels 1-8 carry timecode)"},
      {"timecode --channel 2 --source sdi6",
       "SDI In 6 cannot feed channel 2 (channels 1-4 take SDI inputs 1-4, channels 5-8 SDI "
       "inputs 5-8)"},
      {"timecode --channel 5 --source hdmi", "this card has no SDI input 'hdmi'"},
      {"timecode --source sdi1", "--source needs --channel N"},
      {"-b 1 timecode --channel 3 --source sdi3",
       "this card has no channel 3 (channels 1-2 carry timecode)"},
      {"-b 1 timecode --channel 1 --source sdi3", "this card has no SDI input 'sdi3'"},
      {"vpid --input 9", "this card has no SDI input 9"},
      {"vpid --output 0", "this card has no SDI output 0"},
      {"-b 1 vpid --output 3", "this card has no SDI output 3"},
      {"vpid --input 1 --output 1", "give --input or --output, not both"},
  };
  for (const Case& c : cases) {
    const ToolResult r = RunKivoctl(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    // Comparing the complete text also checks the "kivoctl: " prefix and that there is exactly one
    // line.
    EXPECT_EQ(r.err, std::string("kivoctl: ") + c.message + "\n") << c.args;
    EXPECT_EQ(r.out, "") << c.args;
  }
  // A source that got through would have switched its channel to input, as sdi6 does for channel 5
  // in the test above. Finding output mode on both boards therefore shows that no refused command
  // took effect.
  for (const char* board : {"-b 0", "-b 1"}) {
    const ToolResult r = RunKivoctl(std::string("--json ") + board + " timecode");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto json = nlohmann::json::parse(r.out);
    for (const auto& channel : json["channels"])
      EXPECT_EQ(channel["mode"], "output") << board << " " << channel;
  }
}

}  // namespace
