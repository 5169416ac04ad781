// kivoctl as a user runs it: output of the main subcommands, and bad input refused with one
// line on standard error, exit status 2 and nothing written.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kivo/card/card.h"
#include "tests/support/kivoctl_run.h"
#include "tests/support/sim_dir.h"

namespace {

using Result = kivo::testing::ToolResult;
const auto Kivoctl = kivo::testing::RunKivoctl;

// Nothing is created up front here. Tests that add a second board run `list` first, so that the
// default board takes number 0 and the new one becomes board 1.
class KivoctlTool : public kivo::testing::SimCardTest {};

TEST_F(KivoctlTool, ListShowsDefaultBoard) {
  const Result r = Kivoctl("list");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("0  0x10538200  \"Pellin Tempest\"  PellinTempest"), std::string::npos)
      << r.out;
}

TEST_F(KivoctlTool, WriteWithMaskAndShiftThenRead) {
  // The value is given in terms of the field and shifted into place: 1 << 24 is 0x01000000, which
  // lies inside the mask 0x3000000.
  Result r = Kivoctl("write 9 1 --mask 0x3000000 --shift 24");
  ASSERT_EQ(r.status, 0) << r.err;
  CKIVOCard card;
  uint32_t value = 0;
  // Read through the library with no mask, so the whole register is checked and a bit set outside
  // the field would show.
  ASSERT_TRUE(card.ReadRegister(9, &value));
  EXPECT_EQ(value, 0x01000000u);
  // Reading undoes the shift: (0x01000000 & 0x3000000) >> 24 gives 1 again.
  r = Kivoctl("--json read 9 --mask 0x3000000 --shift 24");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"value\":1"), std::string::npos) << r.out;
}

TEST_F(KivoctlTool, BadInputIsOneLineExitTwoAndWritesNothing) {
  CKIVOCard card;
  // A value that none of the cases tries to write, so both a stray write and a cleared register
  // are noticed.
  ASSERT_TRUE(card.WriteRegister(9, 0x1234));
  // Several cases sit just past a limit. 0x100000000 and 4294967296 are the same number, 2^32, one
  // more than a register holds; cut to 32 bits it would become 0. Shift 32 is one past the last
  // bit position and board 65536 one past the last board number.
  const char* cases[] = {
      "write 9x 1",           // register that is not a number
      "write 9 0x100000000",  // value over 32 bits
      "write 9 4294967296",
      "write 9 -1",
      "write 9 1 --mask zz",
      "write 9 1 --shift 32",
      "--board 7 write 9 1",  // board that does not exist
      "write 9 1 --board 7",
      "--board -1 write 9 1",  // board numbers are 0-65535
      "write 9 1 --board 65536",
      "write",       // missing arguments
      "frobnicate",  // unknown subcommand
  };
  for (const char* args : cases) {
    SCOPED_TRACE(args);
    kivo::testing::ExpectRefusedInOneLine(Kivoctl(args));
    uint32_t value = 0;
    // Read after each case through the card opened at the start, so a write is reported under the
    // command that caused it.
    ASSERT_TRUE(card.ReadRegister(9, &value));
    EXPECT_EQ(value, 0x1234u);
  }
}

TEST_F(KivoctlTool, SimFaultsReachTheLibrary) {
  ASSERT_EQ(Kivoctl("list").status, 0);  // creates the default board 0
  ASSERT_EQ(Kivoctl("sim create --device MaravGale --slot DB03").status, 0);
  ASSERT_EQ(Kivoctl("--board 1 sim fail read 267").status, 0);
  // This card object stays open to the end of the test. The faults are switched on and off by the
  // tool, and the open object has to feel each change without being opened again.
  CKIVOCard card(1);
  ASSERT_TRUE(card.IsOpen());
  // The ID differs from the default board's 0x10538200, which confirms that the card opened is the
  // MaravGale made above.
  EXPECT_EQ(card.GetDeviceID(), 0x10294700);
  // 7 is a marker: a failed read must return false and also leave the caller's variable as it was.
  uint32_t value = 7;
  EXPECT_FALSE(card.ReadRegister(267, &value));
  EXPECT_EQ(value, 7u);
  ASSERT_EQ(Kivoctl("--board 1 sim fail clear").status, 0);
  EXPECT_TRUE(card.ReadRegister(267, &value));

  // Unplugging fails a read on the card that is already open, and the tool exits with 2 for that
  // board. Plugging it back in is enough for the same object to read again.
  ASSERT_EQ(Kivoctl("--board 1 sim unplug").status, 0);
  EXPECT_FALSE(card.ReadRegister(267, &value));
  const Result r = Kivoctl("--board 1 info");
  EXPECT_EQ(r.status, 2);
  ASSERT_EQ(Kivoctl("--board 1 sim plug").status, 0);
  EXPECT_TRUE(card.ReadRegister(267, &value));
}

// --board, --host and --json go before or after the subcommand, nested ones included.
TEST_F(KivoctlTool, GlobalOptionsAfterTheSubcommand) {
  ASSERT_EQ(Kivoctl("list").status, 0);  // creates the default board 0
  ASSERT_EQ(Kivoctl("sim create --device MaravGale").status, 0);
  CKIVOCard card(1);
  // Written to board 1 only. If the tool ignored a --board placed after the subcommand it would
  // read board 0, and the value 85 (0x55) expected below would not be there.
  ASSERT_TRUE(card.WriteRegister(9, 0x55));
  Result r = Kivoctl("read 9 --board 1 --json");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"value\":85"), std::string::npos) << r.out;
  // -b is the short form of --board. The plain output shows the value as eight hex digits.
  r = Kivoctl("read 9 -b 1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("0x00000055"), std::string::npos) << r.out;

  // Here the option follows a nested subcommand. The open card on board 1 shows that the unplug
  // reached that board and not the default one.
  ASSERT_EQ(Kivoctl("sim unplug --board 1").status, 0);
  uint32_t value = 0;
  EXPECT_FALSE(card.ReadRegister(9, &value));
  ASSERT_EQ(Kivoctl("sim plug --board 1").status, 0);
  EXPECT_TRUE(card.ReadRegister(9, &value));

  r = Kivoctl("info --host 127.254.0.1 --board 0");  // taken: nothing serves there
  // Exit status 2 alone could also mean that the option was not understood; the host in the
  // message shows that it was read and used.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("on 127.254.0.1"), std::string::npos) << r.err;

  // `list` is not about any one board, yet the range of the number is still checked.
  r = Kivoctl("--board -1 list");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("board number must be 0-65535"), std::string::npos) << r.err;
}

// info --all: every part under its heading, and in JSON one object with a member per part.
TEST_F(KivoctlTool, InfoAllShowsEveryPart) {
  Result r = Kivoctl("info --all");
  ASSERT_EQ(r.status, 0) << r.err;
  size_t at = 0;
  for (const char* heading :
       {"Identity\nBoard:", "\nStatus\nDevice:", "\nInputs\nsdi1", "\nSDI outputs\nSDI Out 1",
        "\nRoute\n0 routing entries:", "\nChannels\nChannel 1: display"}) {
    // Each search starts where the last heading was found, so the headings must come in this
    // order. After a miss `at` is npos and the later searches miss too, so the first failure
    // reported is the one to look at.
    at = r.out.find(heading, at);
    EXPECT_NE(at, std::string::npos) << heading << " in " << r.out;
  }
  EXPECT_NE(r.out.find("Channel 8:"), std::string::npos);
  r = Kivoctl("--json info --all");
  ASSERT_EQ(r.status, 0) << r.err;
  // The first newline is also the last character, so the whole object is on a single line.
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
  const auto all = nlohmann::json::parse(r.out);
  EXPECT_EQ(all["identity"]["shortName"], "PellinTempest");
  EXPECT_EQ(all["status"]["device"], "PellinTempest");
  EXPECT_EQ(all["inputs"]["sdi1"]["format"], 0);
  EXPECT_EQ(all["sdi"].size(), 8u);
  EXPECT_EQ(all["route"]["connections"].size(), 0u);
  EXPECT_EQ(all["channels"].size(), 8u);
  // The identity part must be the very object that `info` prints without --all.
  EXPECT_EQ(nlohmann::json::parse(Kivoctl("--json info").out), all["identity"]);
}

// With --json every command prints JSON only: one document a line, each one parses.
TEST_F(KivoctlTool, EveryCommandHonoursJson) {
  ASSERT_EQ(Kivoctl("list").status, 0);
  const std::string dir = sim_dir_.path();
  // The order matters, since the commands run one after another on the same simulated cards.
  // `route save` makes the file that `route apply` reads, `sim fail clear` and `sim plug` undo the
  // commands before them so that later ones can succeed, and `sim create` adds the board 1 that
  // `-b 1 sim remove` takes away.
  for (const std::string& args : std::vector<std::string>{"list",
                                                          "info",
                                                          "read 9",
                                                          "write 9 0",
                                                          "dump 9 10",
                                                          "regs Board",
                                                          "formats",
                                                          "format",
                                                          "format set 1",
                                                          "fbformat",
                                                          "fbformat set 1",
                                                          "channel",
                                                          "status",
                                                          "inputs",
                                                          "sdi",
                                                          "route",
                                                          "route set SDIOut1 FB1",
                                                          "route clear",
                                                          "route save " + dir + "/r.json",
                                                          "route apply " + dir + "/r.json",
                                                          "crosspoints --inputs",
                                                          "pattern 0",
                                                          "pattern 0 --png " + dir + "/p.png",
                                                          "frame save " + dir + "/f.png",
                                                          "wait vertical",
                                                          "lut load identity",
                                                          "lut",
                                                          "lut show --png " + dir + "/l.png",
                                                          "csc",
                                                          "csc set --mode 1",
                                                          "timecode",
                                                          "vpid",
                                                          "convert modes",
                                                          "audio",
                                                          "audio set --system 1 --channels 8",
                                                          "capture " + dir + "/c.raw -c 2 -n 1",
                                                          "sim",
                                                          "sim create",
                                                          "sim latency 0",
                                                          "sim fail read 300",
                                                          "sim fail clear",
                                                          "sim unplug",
                                                          "sim plug",
                                                          "sim input sdi1 1",
                                                          "sim refuse-messages off",
                                                          "sim flash-fail clear",
                                                          "sim set-id PellinTempest",
                                                          "-b 1 sim remove",
                                                          "sim reset",
                                                          "flash"}) {
    SCOPED_TRACE(args);
    const Result r = Kivoctl("--json " + args);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.out.empty());
    size_t start = 0;
    // Cuts the output at each newline and parses the pieces one by one. The last argument turns
    // exceptions off, so bad text comes back as a discarded value and the failing line can be
    // printed. An empty line does not parse either and fails.
    for (size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
      EXPECT_FALSE(
          nlohmann::json::parse(r.out.substr(start, end - start), nullptr, false).is_discarded())
          << r.out.substr(start, end - start);
    // After the loop `start` is one past the last newline. It equals the size only when the output
    // ends with a newline; otherwise an unfinished last line was never parsed.
    EXPECT_EQ(start, r.out.size()) << "the last line has no newline: " << r.out;
  }
}

TEST_F(KivoctlTool, HelpOnEverySubcommand) {
  // `sim` and `sim create` are both listed, because a command group and a command nested in it
  // must each answer --help.
  for (const char* sub : {"list", "info", "read", "write", "dump", "sim", "sim create"}) {
    const Result r = Kivoctl(std::string(sub) + " --help");
    EXPECT_EQ(r.status, 0) << sub;
    EXPECT_NE(r.out.find("Usage"), std::string::npos) << sub;
  }
}

}  // namespace
