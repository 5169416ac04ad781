// kivoctl's status, inputs, sdi and sim input subcommands as a user runs them against the
// simulated card.

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "kivo/card/card.h"
#include "tests/support/kivoctl_run.h"
#include "tests/support/sim_dir.h"

namespace {

using kivo::testing::RunKivoctl;
using kivo::testing::ToolResult;

// Each test starts with board 0 in place. A failed assertion in SetUp makes gtest skip the test
// body, so no test goes on without a board.
class KivoctlStatus : public kivo::testing::SimCardTest {
 protected:
  void SetUp() override { ASSERT_EQ(RunKivoctl("list").status, 0); }  // creates board 0
  // The line of `text` that starts with `label`.
  static std::string LineOf(const std::string& text, const std::string& label) {
    // The newline in front ties the label to the start of a line, so the same words further along
    // a line do not match. It also means that the very first line of the text cannot be found.
    const size_t at = text.find("\n" + label);
    if (at == std::string::npos) return "";
    // `at` is the newline before the line, so the text runs from at + 1 up to the next newline. In
    // "a\nbc\n" with label "b", at is 1 and the next newline is at 4, giving length 2 and "bc".
    // Without a closing newline the length is huge and substr cuts it at the end of the text.
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
  }
};

TEST_F(KivoctlStatus, StatusNamesTheSignalSetOnAnInput) {
  ToolResult r = RunKivoctl("sim input sdi1 '1080i 59.94'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "board 0: sdi1 carries 1080i 59.94\n");
  r = RunKivoctl("status");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Device:       PellinTempest\n"), std::string::npos) << r.out;
  // The whole line is compared, column padding included, so a change of layout fails here too.
  EXPECT_EQ(LineOf(r.out, "SDI In 1:"), "SDI In 1:     1080i 59.94") << r.out;
  EXPECT_EQ(LineOf(r.out, "SDI In 8:"), "SDI In 8:     no signal") << r.out;
  EXPECT_EQ(LineOf(r.out, "Reference:"), "Reference:    no signal") << r.out;
  EXPECT_EQ(r.out.find("HDMI"), std::string::npos) << "this card has no HDMI input";

  r = RunKivoctl("--json status");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto json = nlohmann::json::parse(r.out);
  EXPECT_EQ(json["inputs"]["sdi1"]["text"], "1080i 59.94");
  EXPECT_EQ(json["inputs"]["sdi1"]["standardName"], "1080i");
  EXPECT_EQ(json["inputs"]["sdi1"]["raster"], nlohmann::json({{"width", 1920}, {"lines", 1080}}));
  // An input without a signal has an empty text and format 0 in JSON; the words "no signal" belong
  // to the plain form only.
  EXPECT_EQ(json["inputs"]["sdi2"]["text"], "");
  EXPECT_EQ(json["inputs"]["sdi2"]["format"], 0);
  // The same shape as `inputs` gives for the same input.
  auto fromInputs = nlohmann::json::parse(RunKivoctl("--json inputs").out)["sdi1"];
  // `text` is filled in before the comparison, so it is the one member in which the two objects
  // may differ. Everything else must agree exactly.
  fromInputs["text"] = "1080i 59.94";
  EXPECT_EQ(json["inputs"]["sdi1"], fromInputs);
  EXPECT_EQ(json["inputs"].size(), 9u);  // eight SDI inputs and the reference

  // `none` takes the signal away again, and the next status must follow.
  ASSERT_EQ(RunKivoctl("sim input sdi1 none").status, 0);
  r = RunKivoctl("status");
  EXPECT_EQ(LineOf(r.out, "SDI In 1:"), "SDI In 1:     no signal") << r.out;
}

TEST_F(KivoctlStatus, InputsByNumberReferenceAndFailedReads) {
  // Input names are accepted in upper case, and a format may be given by its number: 33 is 625
  // 50.00. `ref` on the next line is the short name of the reference input.
  ASSERT_EQ(RunKivoctl("sim input SDI2 33").status, 0);
  ASSERT_EQ(RunKivoctl("sim input ref '720p 59.94'").status, 0);
  ToolResult r = RunKivoctl("inputs");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("sdi2        33  625 50.00\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("reference    4  720p 59.94\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("sdi1         0  no signal\n"), std::string::npos) << r.out;

  r = RunKivoctl("sim list");
  EXPECT_NE(r.out.find("inputs: sdi2=625 50.00, reference=720p 59.94"), std::string::npos) << r.out;

  // A status register the card cannot read: the inputs it reports read as no signal.
  ASSERT_EQ(RunKivoctl("sim fail read RegInputStatus").status, 0);
  // The signals are still set on the simulated card; only the read fails. The command still exits
  // with 0 and shows the affected inputs as without signal.
  r = RunKivoctl("status");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(LineOf(r.out, "SDI In 2:"), "SDI In 2:     no signal") << r.out;
  EXPECT_EQ(LineOf(r.out, "Reference:"), "Reference:    no signal") << r.out;

  // A reset also drops the signals that were set on the inputs.
  ASSERT_EQ(RunKivoctl("sim reset").status, 0);
  r = RunKivoctl("sim list");
  EXPECT_NE(r.out.find("inputs: none"), std::string::npos) << r.out;
}

TEST_F(KivoctlStatus, BadInputIsOneLineExitTwoAndChangesNothing) {
  // A known signal on sdi1, so that a refused command which changed it anyway shows up after the
  // loop.
  ASSERT_EQ(RunKivoctl("sim input sdi1 '1080i 50.00'").status, 0);
  // A second, smaller board gives cases that depend on the device: a format or input that one card
  // takes may be refused on another.
  ASSERT_EQ(RunKivoctl("sim create --device MaravQuartz+").status, 0);  // board 1: no 3G input
  const char* cases[] = {
      "sim input sdi9 '1080i 50.00'",  // no such input name
      "sim input sdi1 '1080x 50.00'",  // no such format
      "sim input sdi1 31",             // a value without a name
      "sim input sdi1 117",
      "sim input hdmi '1080i 50.00'",                // the card has no HDMI input
      "sim input sdi1",                              // missing format
      "--board 1 sim input sdi2 '1080i 50.00'",      // board 1 has one SDI input
      "--board 1 sim input sdi1 '1080p 50.00b'",     // and it takes no 3G level B
      "--board 1 sim input ref '1556psf 2K 24.00'",  // the reference cannot report 2K
      "--host 127.0.0.1 sim input sdi1 none",
      "sdi --output 9",
      "sdi --standard 1080i",  // needs --output
      "sdi --output 1 --standard 4k",
      "sdi --output 1 --direction sideways",
      "sdi --output 5 --standard auto",
      "inputs --seconds -1",
  };
  for (const char* args : cases) {
    SCOPED_TRACE(args);
    kivo::testing::ExpectRefusedInOneLine(RunKivoctl(args));
  }
  const ToolResult r = RunKivoctl("--json inputs");
  // Checked once after all the cases: sdi1 on board 0 still carries the signal set at the start.
  const auto json = nlohmann::json::parse(r.out);
  EXPECT_EQ(json["sdi1"]["name"], "1080i 50.00");
  // The refused commands for board 1 include 50.00 formats, so that text must not turn up in its
  // inputs.
  EXPECT_EQ(RunKivoctl("--board 1 --json inputs").out.find("50.00"), std::string::npos);
  CKIVOCard card;
  KIVOStandard standard = KIVO_STANDARD_UNKNOWN;
  // The library counts outputs from 0 and the command line from 1, so index 0 is the output that
  // the `--output 1` cases tried to change.
  ASSERT_TRUE(card.GetSDIOutputStandard(0, standard));
  EXPECT_EQ(standard, KIVO_STANDARD_1080);  // untouched (power-on 0)
}

TEST_F(KivoctlStatus, WatchPrintsALineWhenADetectedFormatChanges) {
  // Changes the input from a second thread while the main thread is blocked in the watch. The
  // signal appears at about 1.2 s and goes at about 2 s, leaving roughly 2 s of the 4 s watch to
  // notice. The first wait has to outlast the tool's start, or the opening list would already show
  // the new format and one change line would be missing.
  std::thread change([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    RunKivoctl("sim input sdi3 '1080p 25.00'");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    RunKivoctl("sim input sdi3 none");
  });
  const ToolResult r = RunKivoctl("inputs --watch --seconds 4");
  // Joined before any ASSERT, since an ASSERT leaves the function on failure and destroying a
  // thread that is still joinable ends the whole process.
  change.join();
  ASSERT_EQ(r.status, 0) << r.err;
  // Nine lines at the start, then exactly the two changes of sdi3, in order.
  const size_t first = r.out.find("sdi3        10  1080p 25.00\n");
  ASSERT_NE(first, std::string::npos) << r.out;
  // The search starts at the first change, because the opening list also has a "no signal" line
  // for sdi3 that would match otherwise.
  const size_t second = r.out.find("sdi3         0  no signal\n", first);
  EXPECT_NE(second, std::string::npos) << r.out;
  // Nine opening lines and two changes make 11, so a repeated or spurious change line fails the
  // test.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 11) << r.out;
}

TEST_F(KivoctlStatus, WatchInJsonIsOneObjectALine) {
  std::thread change([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    RunKivoctl("sim input sdi3 '1080p 25.00'");
  });
  // --seconds takes fractions. The change comes at about 0.7 s, which leaves some 0.9 s for the
  // watch to report it.
  const ToolResult r = RunKivoctl("--json inputs --watch --seconds 1.6");
  change.join();
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  // The first line is one object holding the inputs under their names, with sdi3 still empty.
  EXPECT_EQ(nlohmann::json::parse(line)["sdi3"]["format"], 0) << line;
  ASSERT_TRUE(std::getline(lines, line)) << r.out;
  const auto changed = nlohmann::json::parse(line);
  // A change line has another shape: it describes a single input and names it in `input`.
  EXPECT_EQ(changed["input"], "sdi3") << line;
  EXPECT_EQ(changed["format"], 10) << line;
  EXPECT_EQ(changed["name"], "1080p 25.00") << line;
  // There must be no third line: one change gives one object, and the end of the watch prints
  // nothing.
  EXPECT_FALSE(std::getline(lines, line)) << r.out;
}

TEST_F(KivoctlStatus, SdiShowsAndSetsStandardAndDirection) {
  ToolResult r = RunKivoctl("sdi --output 2 --standard 625 --direction out");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "SDI Out 2  standard 625        direction out\n");
  CKIVOCard card;
  KIVOStandard standard = KIVO_STANDARD_UNKNOWN;
  bool out = false;
  // Index 1 is the output that the command line calls 2. Reading it back through the library
  // checks the card itself and not just the tool's printed line.
  ASSERT_TRUE(card.GetSDIOutputStandard(1, standard));
  EXPECT_EQ(standard, KIVO_STANDARD_625);
  ASSERT_TRUE(card.GetSDIDirection(1, out));
  EXPECT_TRUE(out);

  r = RunKivoctl("sdi");
  ASSERT_EQ(r.status, 0) << r.err;
  // Without --output there is one line for each of the card's eight outputs.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 8) << r.out;
  EXPECT_NE(r.out.find("SDI Out 2  standard 625        direction out\n"), std::string::npos);
  // Output 3 was not touched, so it shows the values that an output has before anything is set.
  EXPECT_NE(r.out.find("SDI Out 3  standard 1080i      direction in\n"), std::string::npos);

  // auto: SDI out 1 is fed by SDI In 1 (select 1 in bits 8-15 of register 138).
  ASSERT_TRUE(card.WriteRegister(138, 1, 0xFF00, 8));
  // With `auto` the standard comes from the signal on the source routed to the output, so both the
  // route and the signal must be in place first. The rate is accepted here as 50, without
  // decimals.
  ASSERT_EQ(RunKivoctl("sim input sdi1 '720p 50'").status, 0);
  r = RunKivoctl("--json sdi --output 1 --standard auto");
  ASSERT_EQ(r.status, 0) << r.err;
  // The JSON is an array even when a single output is asked for.
  EXPECT_EQ(nlohmann::json::parse(r.out)[0]["standardName"], "720p");
  ASSERT_EQ(RunKivoctl("sim input sdi1 none").status, 0);
  // The route is still there but its source has no signal now, so there is nothing to take a
  // standard from and the command is refused.
  r = RunKivoctl("sdi --output 1 --standard auto");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot be told"), std::string::npos) << r.err;
}

TEST_F(KivoctlStatus, HelpOnTheStatusSubcommands) {
  for (const char* sub : {"status", "inputs", "sdi", "sim input"}) {
    const ToolResult r = RunKivoctl(std::string(sub) + " --help");
    EXPECT_EQ(r.status, 0) << sub;
    EXPECT_NE(r.out.find("Usage"), std::string::npos) << sub;
  }
}

}  // namespace
