#pragma once
// kivoctl's exit statuses and the two kinds of failure a subcommand reports. The contract, the
// same as the manual page's EXIT STATUS:
//   0  success;
//   1  an operation failed on the card (a register read or write, a transfer, a flash step, a
//      setting the card did not take) or an output file could not be written: what was done
//      before the failure stays done, and a partial output file is removed;
//   2  bad usage, or a refusal before anything was written: an unknown subcommand, name or
//      option, a number out of range, an input file that cannot be used, a board that does not
//      exist or cannot be opened, a request this card cannot take.
// Every failure prints one line "kivoctl: REASON" on standard error.

#include <CLI/CLI.hpp>
#include <stdexcept>
#include <string>

namespace kivoctl {

enum ExitStatus : int { kExitSuccess = 0, kExitFailed = 1, kExitRefused = 2 };

// `text` with every control byte (a NUL, a line break) written as \xNN, so that a text taken
// from a file or a card prints whole and on one line.
std::string PrintableText(const std::string& text);

// Bad usage or a refusal before anything was written: exit status 2. The message is one line
// without the program name (control bytes in it are shown escaped).
struct CommandError : std::runtime_error {
  explicit CommandError(const std::string& message) : std::runtime_error(PrintableText(message)) {}
};

// An operation that failed on the card or on an output file: exit status 1.
struct OperationError : std::runtime_error {
  explicit OperationError(const std::string& message)
      : std::runtime_error(PrintableText(message)) {}
};

// Parses the command line and runs the chosen subcommand, turning what it throws into the
// message and the exit status above (--help and --version print and answer 0). Any other
// exception is reported as a failed operation, never as an abort.
int RunCommandLine(CLI::App& app, int argc, char** argv);

}  // namespace kivoctl
