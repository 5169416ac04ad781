#pragma once
// Shared pieces of kivoctl's subcommands: global options, argument parsing and opening a card.
// A subcommand reports failures by throwing the errors of exit_status.h.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "kivo/signals/test_pattern.h"
#include "tools/kivoctl/exit_status.h"
#include "tools/kivoctl/json_line.h"

namespace kivoctl {

struct GlobalOptions {
  int board = 0;
  std::string host;
  bool json = false;
};

// The one number parser of kivoctl: decimal, or hexadecimal after 0x, with a '-' only where
// `lowest` is negative. Throws CommandError "WHAT must be LOWEST-HIGHEST: 'TEXT'" for a number
// out of range, however many digits it has, and "WHAT is not a number: 'TEXT'" for anything else.
int64_t ParseNumber(const std::string& text, const std::string& what, int64_t lowest,
                    int64_t highest);
// ParseNumber over 0 to 2^32-1.
uint32_t ParseU32(const std::string& text, const char* what);

// Option checks for CLI11: a number of ParseNumber's rules in [lowest, highest] (handed on to
// the option in decimal), a board number 0-65535, a finite number of seconds of 0 or more, and
// a text that is not empty (a path, a host name).
CLI::Validator NumberIn(const std::string& what, int64_t lowest, int64_t highest);
CLI::Validator BoardNumberCheck();
CLI::Validator SecondsCheck();
CLI::Validator NonEmpty(const std::string& what);
// True when the texts are equal but for the case of ASCII letters.
bool SameText(std::string_view a, std::string_view b);

// Parses a register given as a number or a register name in any case; throws CommandError.
uint32_t ParseRegister(const std::string& text);
// Parses a device given as a short name (PellinTempest) or a device ID; throws CommandError.
uint32_t ParseDevice(const std::string& text);
// The register's name for display ("" when it has none).
std::string RegisterDisplayName(uint32_t number);

// A named video format given by name ("1080i 50.00", any case) or number; throws CommandError.
KIVOVideoFormat ParseVideoFormat(const std::string& text);

// Why the local card directory offers no card, or why card images in it cannot be used, in one
// line ("" when every image is usable).
std::string LocalCardProblems();
// Why the local board whose image is at `path` cannot be opened (damaged, unplugged, in use).
std::string WhyBoardCannotOpen(const std::string& path);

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

// Makes `show` what `command` does when no subcommand follows it ("kivoctl route" shows the
// route); any subcommand stays optional.
void ShowWhenBare(CLI::App* command, std::function<void()> show);

// The JSON shape of each concept, the same in every command, numbers and names side by side.
// A video format: {"format": 1, "name": "1080i 50.00" ("" for none), "standard": 0,
// "standardName": "1080i", "geometry": 1, "raster": {"width": 1920, "lines": 1080}, "rate": 3,
// "rateName": "25.00"}; from the format's own table, or from what a channel's registers hold.
// A frame-buffer format: {"format": 1, "name": "8BIT_YCBCR",
// "displayName": "8 Bit YCbCr - UYVY"}.
// As a member of a larger document they are "videoFormat" and "frameBufferFormat".
nlohmann::json VideoFormatJson(KIVOVideoFormat format);
nlohmann::json VideoFormatJson(KIVOVideoFormat format, KIVOStandard standard,
                               KIVOFrameGeometry geometry, KIVOFrameRate rate);
nlohmann::json FrameBufferFormatJson(KIVOFrameBufferFormat format);

// Prints `document` when the global options ask for JSON.
inline void PrintJsonIf(const GlobalOptions& options, const nlohmann::json& document) {
  if (options.json) PrintJson(document);
}

// The show forms that `info --all` gathers, each the JSON document of its command. Each prints
// its text unless the options ask for JSON; then the caller prints the document.
nlohmann::json ShowIdentity(const GlobalOptions& options);    // info
nlohmann::json ShowStatus(const GlobalOptions& options);      // status
nlohmann::json ShowInputs(const GlobalOptions& options);      // inputs
nlohmann::json ShowSdiOutputs(const GlobalOptions& options);  // sdi
nlohmann::json ShowRoute(const GlobalOptions& options);       // route show
nlohmann::json ShowChannels(const GlobalOptions& options);    // channel, for each channel

// Subcommand families, each in its own file.
void AddDeviceCommands(CLI::App& app, GlobalOptions& options);
void AddSimCommands(CLI::App& app, GlobalOptions& options);
void AddVocabularyCommands(CLI::App& app, GlobalOptions& options);
void AddFormatCommands(CLI::App& app, GlobalOptions& options);
void AddPatternCommands(CLI::App& app, GlobalOptions& options);
void AddCirculateCommands(CLI::App& app, GlobalOptions& options);
void AddStatusCommands(CLI::App& app, GlobalOptions& options);
void AddMixerCommands(CLI::App& app, GlobalOptions& options);
void AddFlashCommands(CLI::App& app, GlobalOptions& options);
void AddRouteCommands(CLI::App& app, GlobalOptions& options);
void AddCSCCommands(CLI::App& app, GlobalOptions& options);
void AddTimecodeCommands(CLI::App& app, GlobalOptions& options);
void AddConvertCommands(CLI::App& app, GlobalOptions& options);
void AddAudioCommands(CLI::App& app, GlobalOptions& options);

}  // namespace kivoctl
