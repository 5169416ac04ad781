#pragma once
// procdesk's command line: the program name, optionally followed by a board number and a
// video-processor number.
//
// Splitting. The program's arguments are the entries of the process command line as the
// platform's argument splitter yields them. On Linux the command line reaches the process
// already split: argv holds exactly the entries that the caller (a shell, a desktop launcher,
// execve) meant, with their quoting resolved. Reconstructing a single command-line text from
// argv and splitting it again with the wide-character splitter's quoting rules would only
// reproduce argv, so the stand-in takes argv as it is, one entry per argument, program name
// first. The entries stay in the system's multibyte encoding; only their leading decimal
// numbers matter, and those are plain ASCII in every encoding.

#include <cstdint>
#include <string>
#include <vector>

namespace procdesk {

struct Settings {
  int32_t boardNumber = 0;     // index of the card in the enumeration
  uint32_t vidProcNumber = 1;  // 1-4 choose a processor; any other value makes every action a no-op
};

// The process command line as a list of arguments, program name first.
std::vector<std::string> SplitCommandLine(int argc, const char* const* argv);

// The settings of a split command line. Only exactly three entries (program name, board
// number, vid-proc number) are used; any other count gives the defaults, with no message.
Settings ParseCommandLine(const std::vector<std::string>& arguments);

// The leading decimal number of `text` (strtod rules: leading white space skipped, parsing stops
// at the first character that does not fit), truncated toward zero. A text without a number
// gives 0. Values beyond the 32-bit signed range saturate at its ends, and NaN gives 0.
int32_t TruncatedNumber(const std::string& text);

}  // namespace procdesk
