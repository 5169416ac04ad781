#pragma once
// Shared pieces of kivoctl's subcommands: global options, argument parsing, opening a card and
// reporting errors. A subcommand reports bad input by throwing CommandError; main prints it as
// one line on standard error and exits with status 2.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "kivo/signals/test_pattern.h"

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
// A valid request that could not be carried out (a file that cannot be written, a transfer
// that failed); main prints it and exits with status 1.
struct OperationError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Accepts a board number 0-65535; anything else is refused with "board numbers are 0-65535".
CLI::Validator BoardNumberCheck();

// Parses a 32-bit unsigned number, decimal or 0x hexadecimal; throws CommandError naming `what`.
uint32_t ParseU32(const std::string& text, const char* what);
// Parses a register given as a number or a register name; throws CommandError.
uint32_t ParseRegister(const std::string& text);
// Parses a device given as a short name (PellinTempest) or a device ID; throws CommandError.
uint32_t ParseDevice(const std::string& text);
// The register's name for display ("" when it has none).
std::string RegisterDisplayName(uint32_t number);

// A named video format given by name ("1080i 50.00", any case) or number; throws CommandError.
KIVOVideoFormat ParseVideoFormat(const std::string& text);

// Opens the board chosen by the global options (local, or on --host); throws CommandError when
// it does not exist or cannot be opened. With `showErrors` the library's failure texts go to
// standard error.
std::unique_ptr<CKIVOTestPattern> OpenCard(const GlobalOptions& options, bool showErrors = false);

// A video format by name or number, a frame-buffer format by name or number 0-25, a channel
// 1-8 as its index 0-7; each throws CommandError for anything else.
KIVOVideoFormat ParseVideoFormat(const std::string& text);
KIVOFrameBufferFormat ParseFrameBufferFormat(const std::string& text);
uint32_t CheckedChannel(int channel);
// A test pattern by exact name, name in any case, or number (0-12); throws CommandError
// listing the patterns for anything else.
uint16_t ParsePatternName(const std::string& text);

// Subcommand families, each in its own file.
void AddDeviceCommands(CLI::App& app, GlobalOptions& options);
void AddSimCommands(CLI::App& app, GlobalOptions& options);
void AddVocabularyCommands(CLI::App& app, GlobalOptions& options);
void AddFormatCommands(CLI::App& app, GlobalOptions& options);
void AddPatternCommands(CLI::App& app, GlobalOptions& options);
void AddCirculateCommands(CLI::App& app, GlobalOptions& options);
void AddStatusCommands(CLI::App& app, GlobalOptions& options);
void AddFlashCommands(CLI::App& app, GlobalOptions& options);
void AddRouteCommands(CLI::App& app, GlobalOptions& options);
void AddCSCCommands(CLI::App& app, GlobalOptions& options);
void AddTimecodeCommands(CLI::App& app, GlobalOptions& options);
void AddConvertCommands(CLI::App& app, GlobalOptions& options);
void AddAudioCommands(CLI::App& app, GlobalOptions& options);

}  // namespace kivoctl
