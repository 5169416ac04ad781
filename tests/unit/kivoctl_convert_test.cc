// kivoctl's convert and framesync subcommands, and the converter card's design following the
// formats end to end, against the simulated card.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/kivoctl_run.h"
#include "tests/support/sim_card.h"

namespace {

using kivo::testing::RunKivoctl;
using kivo::testing::ToolResult;

// Runs kivoctl as a user would and checks both what it prints and what it leaves in the simulated
// card's registers. Each test puts a card in the fixture's directory and then issues commands in
// order; the card keeps its state between runs, so what one command sets is what the next one
// reads. Refused commands must leave the registers as they were.
constexpr uint32_t kSlate = 0x10196500;
constexpr uint32_t kMorph = 0x10478350;

class KivoctlConvert : public kivo::testing::SimCardTest {};

// On the converter card, a signal on SDI input 1 and an output format set with kivoctl load the
// design the formats call for, and info shows it.
TEST_F(KivoctlConvert, FormatSetLoadsTheDesignTheFormatsNeed) {
  struct Case {
    const char* mode;
    const char* loaded;
  };
  for (const Case& c : {Case{"capture", "Loaded design:     10 (up-converter from SD)"},
                        Case{"display", "Loaded design:     9 (down-converter to SD)"}}) {
    // Each case starts from an empty card directory, so registers set for capture cannot carry
    // over into the display case.
    kivo::testing::RemoveAllCards(sim_dir_);
    kivo::testing::SimCard sim(kSlate);
    for (const std::string& args :
         {std::string("write 10270 1"), std::string("write 10020 32"),
          std::string("channel --mode ") + c.mode, std::string("sim input sdi1 '525 59.94'")}) {
      const ToolResult r = RunKivoctl(args);
      ASSERT_EQ(r.status, 0) << args << ": " << r.err;
    }
    ToolResult info = RunKivoctl("info");
    // Input signal and channel mode alone load nothing, so the design seen further down must come
    // from the format set.
    EXPECT_NE(info.out.find("Loaded design:     none"), std::string::npos) << info.out;
    const ToolResult set = RunKivoctl("format set '1080i 59.94'");
    ASSERT_EQ(set.status, 0) << set.err;
    info = RunKivoctl("info");
    EXPECT_NE(info.out.find(c.loaded), std::string::npos) << c.mode << "\n" << info.out;
  }
}

TEST_F(KivoctlConvert, SetByNameOrNumberShowsFieldsAndDesign) {
  kivo::testing::SimCard sim(kMorph);
  ToolResult r = RunKivoctl("--json convert set '525 59.94 TO 1080I 59.94'");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto shown = nlohmann::json::parse(r.out);
  EXPECT_EQ(shown["mode"], 4);
  EXPECT_EQ(shown["inputStandard"], 2);
  EXPECT_EQ(shown["outputStandard"], 0);
  EXPECT_EQ(shown["designNeeded"], 10);
  // Mask 0x7007 with shift 0 keeps bits 0-2 and 12-14 in place: 0x0002 is input standard 2 in the
  // low group and output standard 0 in the high one.
  EXPECT_EQ(sim.Field(131, 0x7007, 0), 0x0002u);

  r = RunKivoctl("convert set 25");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Conversion mode 23 \"525 59.94 to 525 59.94\""), std::string::npos)
      << r.out;  // 25 shares its standards with 23, and says so
  EXPECT_NE(r.err.find("asked for conversion mode 25"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the card reports mode 23 \"525 59.94 to 525 59.94\" (the card tells "
                       "modes apart by their input and output standards alone, and mode 23 has "
                       "the same ones)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(sim.Field(131, 0x8000, 15), 1u);
  EXPECT_EQ(RunKivoctl("convert set 23").err, "");  // what reads back is what was asked
}

TEST_F(KivoctlConvert, FrameSyncSetWritesOneSynchroniser) {
  kivo::testing::SimCard sim(kMorph);
  ToolResult r = RunKivoctl("framesync set 2 bits0-3=5 BITS24-29=63");
  ASSERT_EQ(r.status, 0) << r.err;
  // 63 in bits 24-29 is 0x3F000000, and 5 in bits 0-3 completes 0x3F000005. Synchroniser 2 lives
  // in register 134, so register 132, which belongs to synchroniser 1, must stay 0.
  EXPECT_EQ(sim.Get(134), 0x3F000005u);
  EXPECT_EQ(sim.Get(132), 0u);
  r = RunKivoctl("--json framesync show");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto shown = nlohmann::json::parse(r.out);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0]["fields"]["bits0-3"], 0);
  EXPECT_EQ(shown[1]["fields"]["bits0-3"], 5);
  EXPECT_EQ(shown[1]["fields"]["bits24-29"], 63);
}

// Bad input: one line on standard error, status 2, nothing written.
TEST_F(KivoctlConvert, BadInputIsRefusedWithoutAWrite) {
  kivo::testing::SimCard sim(kMorph);
  // A starting value other than zero makes even a stray write of 0 visible.
  sim.Set(131, 0x1234);
  // The limits follow from the field widths: bits0-3 holds at most 15 and bits8-10 at most 7.
  // Where a good field comes before a bad one, the good one must not be written either.
  for (const char* args :
       {"convert set 31", "convert set 'mode four'", "convert set -1", "framesync set 3 bits0-3=1",
        "framesync show 3", "framesync set 1 bits0-3=16", "framesync set 1 bits0-3=1 bits8-10=8",
        "framesync set 1 bits9=1", "framesync set 1 bits0-3", "framesync set 2 bits4-7=x"}) {
    const ToolResult r = RunKivoctl(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << args << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << args;
  }
  EXPECT_EQ(sim.Get(131), 0x1234u);
  EXPECT_EQ(sim.Get(132), 0u);
  EXPECT_EQ(sim.Get(134), 0u);
}

}  // namespace
