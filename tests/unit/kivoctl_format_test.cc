// kivoctl's format, fbformat and channel subcommands against the simulated card: what they
// program is in the registers, and what they print is what the card holds.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "kivo/card/card.h"
#include "tests/support/kivoctl_run.h"
#include "tests/support/sim_card.h"

namespace {

using Result = kivo::testing::ToolOutput;
// Sets formats, frame buffer formats and channel states through kivoctl, then compares its answer
// with the simulated registers or with what CKIVOCard reads back. This runner returns standard
// output and standard error as one text, so a test can look for results, notes and errors in the
// same string. It also means that a stray message would break the JSON parses.
const auto Kivoctl = kivo::testing::RunKivoctlMerged;

class KivoctlFormat : public kivo::testing::TempestCardTest {};

TEST_F(KivoctlFormat, FormatSetByNameOrNumberProgramsTheChannel) {
  Result r = Kivoctl("--json format set '4x2048x1080p 25.00'");
  ASSERT_EQ(r.status, 0) << r.output;
  const auto shown = nlohmann::json::parse(r.output);
  EXPECT_EQ(shown["format"], 91);
  EXPECT_EQ(shown["geometry"], 17);
  EXPECT_EQ(shown["frames"], 13);
  EXPECT_EQ(sim_.Field(267, 0x8, 3), 1u);

  r = Kivoctl("format set 28");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Channel 1: 28 \"1080psf 25\""), std::string::npos) << r.output;
  // Reading through the library confirms the format without relying on kivoctl's own report.
  CKIVOCard card;
  KIVOVideoFormat format = KIVO_FORMAT_UNKNOWN;
  ASSERT_TRUE(card.GetVideoFormat(format));
  EXPECT_EQ(format, KIVO_FORMAT_1080psf_25);
}

// A channel other than 1 outside per-channel-format mode: channel 1 is programmed, and said so.
TEST_F(KivoctlFormat, FormatSetOnAnotherChannelSaysWhatItProgrammed) {
  Result r = Kivoctl("format set 28 -c 2");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("programmed on channel 1, which every channel follows"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Channel 1: 28 \"1080psf 25\""), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Channel 2"), std::string::npos) << r.output;

  // Only bit 16 is added, so the rest of the register keeps its value. With it set, -c 2 reaches
  // channel 2 itself.
  sim_.Set(267, sim_.Get(267) | 0x10000);  // per-channel-format mode
  r = Kivoctl("format set 1 -c 2");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("every channel follows"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Channel 2: 1 "), std::string::npos) << r.output;
}

TEST_F(KivoctlFormat, BadFormatsAreRefusedWithoutAWrite) {
  for (const char* args : {"format set 31", "format set 117", "format set nonsense",
                           "fbformat set 26", "fbformat set 10 --channel 2", "format get -c 9"}) {
    const Result r = Kivoctl(args);
    EXPECT_EQ(r.status, 2) << args;
    // A backward search from position 0 can match only at the very start, so this tests for the
    // prefix.
    EXPECT_EQ(r.output.rfind("kivoctl: ", 0), 0u) << r.output;
  }
  EXPECT_EQ(sim_.Get(0), 0u);
  EXPECT_EQ(sim_.Get(5), 0u);
}

TEST_F(KivoctlFormat, FrameBufferFormatByShortOrDisplayName) {
  Result r = Kivoctl("fbformat set '8 bit rgba' --channel 2");
  ASSERT_EQ(r.status, 0) << r.output;
  // Mask 0x1E with shift 1 reads bits 1-4, so format 3 is stored there as 0x06.
  EXPECT_EQ(sim_.Field(5, 0x1E, 1), 3u);
  r = Kivoctl("--json fbformat set 48BIT_RGB");
  ASSERT_EQ(r.status, 0) << r.output;
  const auto shown = nlohmann::json::parse(r.output);
  EXPECT_EQ(shown["format"], 16);
  EXPECT_EQ(shown["frames"], 55);
  // Format 16 is binary 10000 and does not fit in a four-bit field, whose limit is 15; its fifth
  // bit is kept apart, in bit 6.
  EXPECT_EQ(sim_.Field(1, 0x40, 6), 1u);
}

TEST_F(KivoctlFormat, ChannelSetsModeAndFramesAndFlips) {
  Result r = Kivoctl("channel -c 3 --mode capture --output-frame 3 --access-frame 4 --flip");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(sim_.Get(257) & 1, 1u);
  // --flip acts after both frames are set: output 3 and access 4 change places, leaving access 3
  // in register 289 and output 4 in register 258.
  EXPECT_EQ(sim_.Get(258), 4u);
  EXPECT_EQ(sim_.Get(289), 3u);
  EXPECT_NE(r.output.find("Channel 3: capture, enabled"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("output frame 4, input frame 0, access frame 3"), std::string::npos)
      << r.output;
  r = Kivoctl("channel --mode sideways");
  EXPECT_EQ(r.status, 2);
}

}  // namespace
