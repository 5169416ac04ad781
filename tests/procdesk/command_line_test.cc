// procdesk's command line: which entries count, and how a number is read from each.

#include "procdesk/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using procdesk::ParseCommandLine;
using procdesk::Settings;
using procdesk::SplitCommandLine;
using procdesk::TruncatedNumber;

// Checks how argv becomes panel settings. SplitCommandLine copies the entries unaltered, so "0 1"
// stays one entry and an empty string is kept. ParseCommandLine takes board and processor from
// that list, and TruncatedNumber defines how text turns into a number.
TEST(CommandLine, SplittingKeepsEveryEntryAsTheCallerPassedIt) {
  const char* argv[] = {"/usr/bin/procdesk", "0 1", "", "2.9", "\"q\""};
  EXPECT_EQ(SplitCommandLine(5, argv),
            (std::vector<std::string>{"/usr/bin/procdesk", "0 1", "", "2.9", "\"q\""}));
  EXPECT_EQ(SplitCommandLine(1, argv), std::vector<std::string>{"/usr/bin/procdesk"});
}

// The program name counts as an entry, so the list must hold three. With any other length here
// both defaults, board 0 and vid-proc 1, apply together: a lone "2" is not taken as the board.
TEST(CommandLine, OnlyExactlyTwoArgumentsAreUsed) {
  struct Case {
    std::vector<std::string> arguments;
    int32_t board;
    uint32_t vidProc;
  };
  const Case cases[] = {
      {{"procdesk"}, 0, 1},
      {{"procdesk", "2"}, 0, 1},
      {{"procdesk", "2", "3", "4"}, 0, 1},
      {{"procdesk", "2", "3"}, 2, 3},
      {{"procdesk", "0", "2.9"}, 0, 2},
      {{"procdesk", "0", "7"}, 0, 7},
      {{"procdesk", "1.99", "four"}, 1, 0},
      // A negative vid-proc number wraps far outside 1-4 and so selects nothing.
      {{"procdesk", "-1", "-1"}, -1, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    const Settings settings = ParseCommandLine(c.arguments);
    EXPECT_EQ(settings.boardNumber, c.board) << c.arguments.size() << " entries";
    EXPECT_EQ(settings.vidProcNumber, c.vidProc) << c.arguments.size() << " entries";
  }
}

TEST(CommandLine, NumbersFollowStrtodAndTruncateTowardZero) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // Parsing stops at the first character that cannot continue the number, so "4xyz" gives 4.
  // Out-of-range values clamp to the int32_t limits, while text without a number and "nan" give 0.
  const std::pair<const char*, int32_t> cases[] = {
      {"3", 3},
      {"2.9", 2},
      {"-2.9", -2},
      {"  \t 4xyz", 4},
      {"5e0", 5},
      {"0x10", 16},
      {"", 0},
      {"abc", 0},
      {"+.7", 0},
      {"1e30", kMax},
      {"-1e30", kMin},
      {"inf", kMax},
      {"nan", 0},
      {"2147483647.5", kMax},
      {"-2147483648.9", kMin},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(TruncatedNumber(text), expected) << text;
}

}  // namespace
