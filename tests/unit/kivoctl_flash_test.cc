// kivoctl's bitfile and flash subcommands as a user runs them against the simulated card:
// program with verify and see the new bitfile in `info`, a failing sector that fails the run,
// and bad input refused with one error, exit status 2 and the flash untouched.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kivo/sim/sim_flash.h"
#include "tests/support/bitfile_builder.h"
#include "tests/support/kivoctl_run.h"
#include "tests/support/sim_card.h"

namespace {

using kivo::testing::BitfileFields;
using kivo::testing::BuildBitfile;
using kivo::testing::RunKivoctl;
using kivo::testing::ToolResult;

// Drives the bitfile and flash commands with bitfiles that the tests build in memory, some of them
// damaged on purpose. The Bitfile helpers write the bytes into the card directory and return the
// path that goes on the command line. What one run programs stays in the simulated flash, so later
// runs of info, flash info and flash verify can confirm it. The constructor sets the flash's erase
// and program times before a test body runs its first command.
class KivoctlFlash : public kivo::testing::TempestCardTest {
 protected:
  KivoctlFlash() {
    // The reference matters: the times have to be stored in the card's own flash state, not in a
    // local copy.
    auto& state = kivo::sim::FlashState(sim_.view());
    kivo::sim::StoreWord(state.sectorEraseUs, 20);
    kivo::sim::StoreWord(state.pageProgramUs, 1);
  }
  std::string Bitfile(const std::vector<uint8_t>& bytes, const std::string& name) {
    return kivo::testing::WriteFile(sim_dir_.path() + "/" + name, bytes);
  }
  // Builds a well-formed file from the fields; a test that needs a damaged one edits the bytes
  // itself and uses the overload above.
  std::string Bitfile(const BitfileFields& fields, const std::string& name) {
    return Bitfile(BuildBitfile(fields).bytes, name);
  }
};

// Counts overlapping matches too, because the search resumes one character after the last hit:
// "aa" is found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(KivoctlFlash, BitfileInfoDecodesTheHeader) {
  BitfileFields fields;
  // The design name ends at the semicolon, so ";x" must not show up in the decoded design.
  fields.design = "TARSA_PEAK_MORPH;x";
  fields.part = "6slx45t";
  fields.dataBytes = 5000;
  const std::string path = Bitfile(fields, "peak.bit");
  ToolResult r = RunKivoctl("bitfile info " + path + " --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto info = nlohmann::json::parse(r.out);
  EXPECT_EQ(info["design"], "TARSA_PEAK_MORPH");
  EXPECT_EQ(info["part"], "6slx45t");
  // Date and time are not set above, so these are the defaults of BitfileFields.
  EXPECT_EQ(info["date"], "2026/12/01");
  EXPECT_EQ(info["time"], "10:11:12");
  // The configuration length counts the data bytes alone, while the file length also takes in the
  // header in front of them.
  EXPECT_EQ(info["configurationLength"], 5000);
  EXPECT_EQ(info["fileLength"], BuildBitfile(fields).bytes.size());
  EXPECT_EQ(info["deviceId"], "0x10478350");
  EXPECT_EQ(info["device"], "TarsaPeakMorph");

  r = RunKivoctl("bitfile info " + path);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Device:               0x10478350 TarsaPeakMorph"), std::string::npos)
      << r.out;
}

TEST_F(KivoctlFlash, ProgramWithVerifyThenInfoReportsTheNewBitfile) {
  BitfileFields fields;
  fields.date = "2026/10/09";
  fields.time = "08:07:06";
  // Sectors are 0x10000 bytes, so 150000 bytes reach from sector 0 into sector 2 and the progress
  // passes through several steps.
  fields.dataBytes = 150000;
  const std::string path = Bitfile(fields, "new.bit");
  ToolResult r = RunKivoctl("flash program " + path + " --verify");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("Installed before: none"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Installed after:  pellin_tempest, 2026/10/09 at 08:07:06"),
            std::string::npos)
      << r.out;
  // Not a terminal: plain progress lines through every state.
  for (const char* state : {"% erasing", "% programming", "% verifying", "100% finished"})
    EXPECT_NE(r.out.find(std::string(state)), std::string::npos) << state;
  // At least two verifying lines show that progress is reported along the way and not just once;
  // without a carriage return, each report stands on a line of its own.
  EXPECT_GE(Count(r.out, "% verifying"), 2u);
  EXPECT_EQ(Count(r.out, "\r"), 0u);

  r = RunKivoctl("info");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Bitfile:           pellin_tempest, 2026/10/09 at 08:07:06"),
            std::string::npos)
      << r.out;
  r = RunKivoctl("--json flash info");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto info = nlohmann::json::parse(r.out)["installed"];
  EXPECT_EQ(info["length"], 150000);
  EXPECT_EQ(info["typeCode"], 41);

  // A run of its own compares file and flash, without programming anything first.
  r = RunKivoctl("flash verify " + path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("verify: ok"), std::string::npos);
}

TEST_F(KivoctlFlash, FailingSectorFailsTheRunAndNamesIt) {
  BitfileFields fields;
  fields.dataBytes = 300000;  // sectors 0 to 4
  const std::string path = Bitfile(fields, "big.bit");
  // The fault is kept by the card, not by the command, so it still applies to the program and
  // verify runs that follow.
  ToolResult r = RunKivoctl("sim flash-fail 4");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(RunKivoctl("sim list").out.find("flash-sector:4"), std::string::npos);

  r = RunKivoctl("flash program " + path + " --verify");
  EXPECT_EQ(r.status, 1);  // the flash was worked on
  // Sector 4 starts at 4 * 0x10000 = 0x040000, the first address at which the flash can differ.
  EXPECT_NE(
      r.err.find(
          "program failed: the flash differs from the bitfile at address 0x040000 (sector 4)"),
      std::string::npos)
      << r.err;
  EXPECT_EQ(r.out.find(": ok"), std::string::npos) << r.out;
  r = RunKivoctl("flash verify " + path);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("(sector 4)"), std::string::npos) << r.err;

  // With the fault cleared the same file programs again, so a failed run does not leave the card
  // unusable.
  ASSERT_EQ(RunKivoctl("sim flash-fail clear").status, 0);
  r = RunKivoctl("flash program " + path);
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(KivoctlFlash, BadInputIsRefusedAndLeavesTheFlashUntouched) {
  // A bitfile programmed first, so that "untouched" means it is still there.
  const std::string good = Bitfile(BitfileFields{}, "good.bit");
  ASSERT_EQ(RunKivoctl("flash program " + good).status, 0);
  const std::string before = RunKivoctl("--json flash info").out;

  // The key offsets point at the key byte of each header field, from 'a' at index 0 to 'e' at
  // index 4, with the field's length right behind it. Each damaged copy changes one place relative
  // to them.
  const auto valid = BuildBitfile();
  auto truncated = valid.bytes;
  // Keeps the third field's key and one byte of its length; everything later is gone, including
  // the sync word that the error names.
  truncated.resize(valid.key[2] + 2);
  auto tooLong = valid.bytes;
  // This is the high byte of a two-byte length, so field 'a' now claims at least 0xFF00 = 65280
  // bytes.
  tooLong[valid.key[0] + 1] = 0xFF;
  auto dataBeyond = valid.bytes;
  // The data length has four bytes, and 0x10 in the highest one claims at least 0x10000000 bytes.
  dataBeyond[valid.key[4] + 1] = 0x10;
  auto nulKey = valid.bytes;
  nulKey[valid.key[1]] = 0x00;
  auto unterminated = valid.bytes;
  unterminated[valid.key[2] - 1] = 'X';  // the part name's NUL
  // This file is well formed and fails only because its design belongs to another device, which is
  // why --force can program it at the end.
  BitfileFields other;
  other.design = "marav_summit_tetra";
  // The Bitfile calls in the initialisers write the files while the array is built, before the
  // first command runs. missing.bit is never created, and one verify is given the directory
  // itself.
  struct Case {
    std::string args, error;
  } cases[] = {
      {"flash program " + Bitfile({'h', 'e', 'l', 'l', 'o'}, "text.bit"),
       "Couldn't find bit file sync word"},
      {"flash program " + Bitfile(truncated, "cut.bit"), "Couldn't find bit file sync word"},
      {"flash program " + Bitfile(tooLong, "long.bit"), "field 'a' runs past the end"},
      {"flash program " + Bitfile(dataBeyond, "beyond.bit"), "shorter than its header says"},
      {"flash program " + Bitfile(other, "other.bit"),
       "design \"marav_summit_tetra\" is not for PellinTempest"},
      {"flash program " + sim_dir_.path() + "/missing.bit", "Unable to open bitfile"},
      {"flash verify " + sim_dir_.path(), "Unable to open bitfile"},
      {"bitfile info " + Bitfile(truncated, "cut.bit"), "Couldn't find bit file sync word"},
      // The wrong key byte is shown whole, escaped, and the line goes on after it.
      {"bitfile info " + Bitfile(nulKey, "nul.bit"), "expected 'b', instead got '\\x00'"},
      {"flash program " + Bitfile(unterminated, "open.bit"),
       "field 'b' (part name) holds no NUL within its 13 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolResult r = RunKivoctl(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(Count(r.err, "\n"), 1u) << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
  EXPECT_EQ(RunKivoctl("--json flash info").out, before);
  EXPECT_EQ(sim_.Get(10370), 5u);

  // --force programs a design for another device.
  const ToolResult r = RunKivoctl("flash program --force " + sim_dir_.path() + "/other.bit");
  // other.bit is still in the directory from the table of cases above.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Installed after:  marav_summit_tetra"), std::string::npos) << r.out;
}

// A card that keeps no bitfile header in its flash says so, and programming it is refused
// without a header of empty texts.
TEST_F(KivoctlFlash, CardWithoutAFlashHeaderSaysSo) {
  // The fixture has already made a card of its own; it has to go so that kivoctl finds the new one
  // as its only board.
  kivo::testing::RemoveAllCards(sim_dir_);
  kivo::testing::SimCard slate(0x10196500);  // MaravSlate
  ToolResult r = RunKivoctl("flash info");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Flash: none (this card keeps no readable bitfile header)\n");
  r = RunKivoctl("--json flash info");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto info = nlohmann::json::parse(r.out);
  EXPECT_TRUE(info["installed"].is_null());
  EXPECT_EQ(info["reason"], "this card keeps no readable bitfile header");

  r = RunKivoctl("flash program " + Bitfile(BitfileFields{}, "any.bit") + " --force");
  // --force lifts the check of the design against the device, but it cannot give this card a flash
  // to program.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("Installed before: none (this card keeps no readable bitfile header)"),
            std::string::npos)
      << r.out;
  // An installed bitfile prints as design, date at time; with empty texts that line would end in "
  // at ".
  EXPECT_EQ(r.out.find(" at \n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("cannot be programmed"), std::string::npos) << r.err;
}

}  // namespace
