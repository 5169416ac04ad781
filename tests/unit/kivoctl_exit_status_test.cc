// kivoctl's exit statuses as a user meets them: 1 for an operation that failed on the card or
// on an output file (which is then not left behind), 2 for bad usage or a refusal before
// anything was written, and the reason in one line on standard error.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>

#include "tests/support/bitfile_builder.h"
#include "tests/support/kivoctl_run.h"
#include "tests/support/sim_card.h"
#include "tests/support/sim_dir.h"

namespace {

using kivo::testing::RunKivoctl;
using kivo::testing::ToolResult;

bool OneLine(const std::string& text) {
  return !text.empty() && std::count(text.begin(), text.end(), '\n') == 1 && text.back() == '\n';
}

class KivoctlExitStatus : public kivo::testing::SimCardTest {
 protected:
  std::string Path(const char* name) const { return sim_dir_.path() + "/" + name; }
};

// Every number goes through one parser with a range message; empty paths and hosts and
// seconds that are not a finite number are refused; nothing is written.
TEST_F(KivoctlExitStatus, BadNumbersAndEmptyTextsAreRefusedWithTheirRange) {
  kivo::testing::SimCard sim(0x10538200);  // PellinTempest
  const uint32_t before = sim.Get(9);
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"pattern 99999999999999999999999999", "pattern number must be 0-12"},
      {"write 9 99999999999999999999999999", "value must be 0-4294967295"},
      {"pattern 0 --channel 99999999999999999999", "channel must be 1-8"},
      {"pattern 0 --mask 8", "mask must be 0-7"},
      {"frame save x.png --frame -2", "frame must be 0-4294967295: '-2'"},
      {"csc show --csc 0", "CSC must be 1-8"},
      {"audio --system 0", "audio system must be 1-8"},
      {"wait vertical --count 0", "count must be 1-2147483647"},
      {"timecode --channel 99999999999", "channel must be 0-65535"},
      {"inputs --watch --seconds nan", "seconds must be a number of 0 or more"},
      {"inputs --watch --seconds inf", "seconds must be a number of 0 or more"},
      {"pattern 0 --png ''", "--png must not be empty"},
      {"--host '' info", "--host must not be empty"},
      {"info --host ''", "--host must not be empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolResult r = RunKivoctl(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(OneLine(r.err)) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(sim.Get(9), before);
}

// A read the card fails is a failed operation: what could be read is still shown.
TEST_F(KivoctlExitStatus, FailedReadsExitOne) {
  kivo::testing::SimCard sim(0x10538200);  // PellinTempest
  ASSERT_EQ(RunKivoctl("sim fail read 20").status, 0);
  ToolResult r = RunKivoctl("dump 18 22");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("(read failed)"), std::string::npos) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5) << r.out;
  EXPECT_EQ(r.err, "kivoctl: 1 of 5 register reads failed\n");
  EXPECT_EQ(RunKivoctl("read 20").status, 1);
  EXPECT_EQ(RunKivoctl("read 21").status, 0);

  ASSERT_EQ(RunKivoctl("sim fail read 50").status, 0);
  r = RunKivoctl("info");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.find("DEVICE NOT FOUND"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("reading register 50"), std::string::npos) << r.err;
  ASSERT_EQ(RunKivoctl("sim fail write 9").status, 0);
  EXPECT_EQ(RunKivoctl("write 9 1").status, 1);
}

// An output that cannot be written (a full device here) fails with the reason, the device is
// left as it is, and a regular file is never left half written.
TEST_F(KivoctlExitStatus, OutputThatDoesNotReachItsFileExitsOne) {
  struct stat full {};
  if (stat("/dev/full", &full) != 0 || !S_ISCHR(full.st_mode)) GTEST_SKIP() << "no /dev/full";
  for (const char* args :
       {"capture /dev/full -c 2 -n 1", "pattern 0 --png /dev/full", "route save /dev/full",
        "lut show --png /dev/full", "frame save /dev/full"}) {
    SCOPED_TRACE(args);
    const ToolResult r = RunKivoctl(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write /dev/full: No space left on device"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("Wrote"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Saved"), std::string::npos) << r.out;
    struct stat after {};
    ASSERT_EQ(stat("/dev/full", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
  }
  // A file in a directory that cannot take it: no file, no temporary left beside it.
  const std::string dir = Path("out");
  std::filesystem::create_directory(dir);
  const ToolResult r = RunKivoctl("route save " + dir + "/missing/route.json");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  // A route saved over an old file replaces it whole.
  const std::string saved = dir + "/route.json";
  std::ofstream(saved) << "old";
  ASSERT_EQ(RunKivoctl("route save " + saved).status, 0);
  std::ifstream in(saved);
  EXPECT_EQ(nlohmann::json::parse(in)["format"], "kivo-route");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

// A card directory that cannot be used is named with the reason, never an empty success.
TEST_F(KivoctlExitStatus, UnusableCardDirectoryIsNamed) {
  const std::string plain = Path("plain-file");
  std::ofstream(plain) << "not a directory";
  setenv("KIVO_SIM_DIR", plain.c_str(), 1);
  for (const char* args : {"list", "info", "read 9"}) {
    SCOPED_TRACE(args);
    const ToolResult r = RunKivoctl(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(OneLine(r.err)) << r.err;
    EXPECT_NE(r.err.find("the card directory " + plain + " cannot be used"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("it is not a directory"), std::string::npos) << r.err;
  }
  setenv("KIVO_SIM_DIR", sim_dir_.path().c_str(), 1);

  // An unplugged board is listed with why it cannot be opened.
  ASSERT_EQ(RunKivoctl("list").status, 0);
  ASSERT_EQ(RunKivoctl("sim unplug").status, 0);
  const ToolResult r = RunKivoctl("list");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "0  (cannot open: unplugged)\n");
  EXPECT_EQ(r.err, "kivoctl: board 0: unplugged\n");
  EXPECT_EQ(RunKivoctl("info").err, "kivoctl: cannot open board 0: unplugged\n");
}

// As another user (root runs the tool as nobody): a card directory it cannot enter, and card
// images it cannot open, are named with the reason, exit status 2.
TEST_F(KivoctlExitStatus, AnotherUsersCardsAreNamedWithTheReason) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run kivoctl as another user";
  ASSERT_EQ(RunKivoctl("list").status, 0);  // board 0, owned by root, mode 0600
  const char* dir = std::getenv("KIVO_TOOLS_DIR");
  const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups " +
                               std::string(dir ? dir : ".") + "/kivoctl ";
  auto run = [&](const std::string& args) {
    const std::string err = Path("nobody.err");
    const int status = std::system((asNobody + args + " >/dev/null 2>" + err).c_str());
    std::ifstream in(err);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(err);
    return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, text);
  };
  // The directory is root's: nobody may not use it, readable or not, and is told why.
  for (mode_t mode : {0700, 0755}) {
    ASSERT_EQ(chmod(sim_dir_.path().c_str(), mode), 0);
    for (const char* args : {"list", "info"}) {
      auto [status, err] = run(args);
      EXPECT_EQ(status, 2) << args;
      EXPECT_NE(err.find("the card directory " + sim_dir_.path() +
                         " cannot be used: it belongs to user 0, not to you"),
                std::string::npos)
          << args << ": " << err;
    }
  }
}

// Commands with a show form show when given alone; register names match in any case.
TEST_F(KivoctlExitStatus, BareCommandsShowAndNamesMatchInAnyCase) {
  kivo::testing::SimCard sim(0x10538200);  // PellinTempest
  const struct {
    const char* bare;
    const char* full;
  } pairs[] = {{"format", "format get"}, {"fbformat", "fbformat get"}, {"route", "route show"},
               {"csc", "csc show"},      {"lut", "lut show"},          {"flash", "flash info"},
               {"sim", "sim list"},      {"convert", "convert show"}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.bare);
    const ToolResult bare = RunKivoctl(p.bare), full = RunKivoctl(p.full);
    EXPECT_EQ(bare.status, full.status) << bare.err;
    EXPECT_EQ(bare.out, full.out);
    EXPECT_EQ(bare.err, full.err);
  }
  sim.Set(9, 0x1234);
  const ToolResult exact = RunKivoctl("read RegGlobalControl");
  ASSERT_EQ(exact.status, 0) << exact.err;
  EXPECT_EQ(RunKivoctl("read regglobalcontrol").out, exact.out);
  EXPECT_EQ(RunKivoctl("read REGGLOBALCONTROL").out, exact.out);
  EXPECT_EQ(RunKivoctl("read regnosuchthing").status, 2);
}

// Texts from files are bytes: JSON output replaces what is not UTF-8 and never aborts.
TEST_F(KivoctlExitStatus, JsonOfTextsThatAreNotUtf8) {
  kivo::testing::BitfileFields fields;
  fields.part = "7k325t\xE9\xFF\xC1";
  fields.date = "2026/12/\xE9";
  const std::string path =
      kivo::testing::WriteFile(Path("latin.bit"), kivo::testing::BuildBitfile(fields).bytes);
  const ToolResult r = RunKivoctl("--json bitfile info " + path);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(OneLine(r.out)) << r.out;
  const auto shown = nlohmann::json::parse(r.out);
  EXPECT_NE(shown.dump().find("7k325t\xEF\xBF\xBD"), std::string::npos) << r.out;
}

// Under injected latency the program falls behind: the card's own drop count is reported. A
// frame's one transfer takes 40 ms, more than two frames of the format.
TEST_F(KivoctlExitStatus, PlayoutReportsTheCardsOwnDroppedFrames) {
  kivo::testing::SimCard sim(0x10538200);         // PellinTempest
  constexpr size_t kFrameBytes = 1280 * 2 * 720;  // "720p 59.94" in 8-bit YCbCr
  const std::string file = Path("frames.raw");
  std::ofstream(file, std::ios::binary) << std::string(3 * kFrameBytes, '\x10');
  ASSERT_EQ(RunKivoctl("sim latency 40000").status, 0);
  const ToolResult r =
      RunKivoctl("playout " + file + " --format \"720p 59.94\" --fbformat 1 --ring 2");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string last = r.err.substr(r.err.rfind('\r') + 1);
  unsigned sent = 0, of = 0, played = 0, dropped = 0;
  ASSERT_EQ(std::sscanf(last.c_str(), "sent %u of %u file frames; the card played %u, dropped %u",
                        &sent, &of, &played, &dropped),
            4)
      << last;
  EXPECT_EQ(sent, 3u);
  EXPECT_EQ(of, 3u);
  EXPECT_EQ(played, 3u);
  EXPECT_GT(dropped, 0u) << last;
}

}  // namespace
