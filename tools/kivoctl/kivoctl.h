#pragma once
// Shared pieces of kivoctl's subcommands: global options, argument parsing, opening a card and
// reporting errors. A subcommand reports bad input by throwing CommandError; main prints it as
// one line on standard error and exits with status 2.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "card/card.h"

namespace kivoctl {

struct GlobalOptions {
  int board = 0;
  std::string host;
  bool json = false;
};

// Bad input or an operation that failed; the message is one line without the program name.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses a 32-bit unsigned number, decimal or 0x hexadecimal; throws CommandError naming `what`.
uint32_t ParseU32(const std::string& text, const char* what);
// Parses a register given as a number or a register name; throws CommandError.
uint32_t ParseRegister(const std::string& text);
// The register's name for display ("" when it has none).
std::string RegisterDisplayName(uint32_t number);

// Opens the board chosen by the global options (local, or on --host); throws CommandError when
// it does not exist or cannot be opened.
std::unique_ptr<CKIVOCard> OpenCard(const GlobalOptions& options);

// Subcommand families, each in its own file.
void AddDeviceCommands(CLI::App& app, GlobalOptions& options);
void AddSimCommands(CLI::App& app, GlobalOptions& options);
void AddVocabularyCommands(CLI::App& app, GlobalOptions& options);
void AddFormatCommands(CLI::App& app, GlobalOptions& options);
void AddFlashCommands(CLI::App& app, GlobalOptions& options);
void AddCSCCommands(CLI::App& app, GlobalOptions& options);

}  // namespace kivoctl
