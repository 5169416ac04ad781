/*
 * Turns command-line text into checked values, builds the JSON shared by the commands, and opens
 * the chosen card. Number parsing rests on ParseNumber, which ParseU32 and the NumberIn validator
 * wrap with their own ranges; names are tried before numbers where both are accepted. Failures
 * leave as CommandError, except inside validators, which hand CLI11 a message instead. OpenCard
 * checks a local board against the enumerated devices first, and calls the functions that explain
 * card problems only once something has gone wrong.
 */
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kivo/hardware/device_table.h"
#include "kivo/hardware/register_map.h"
#include "kivo/platform/driver_port.h"
#include "kivo/sim/sim_store.h"
#include "kivo/video/video_format_table.h"
#include "kivo/video/video_names.h"
#include "tools/kivoctl/kivoctl.h"

namespace kivoctl {

// Reads an optional sign, an optional 0x and then digits, and checks the range last. With a lowest
// of -32, "-0x10" leaves the digits "10", magnitude 16 and value -16.
int64_t ParseNumber(const std::string& text, const std::string& what, int64_t lowest,
                    int64_t highest) {
  const std::string range = std::to_string(lowest) + "-" + std::to_string(highest);
  size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-' && lowest < 0;
  if (negative) ++at;
  // At least one character must follow the prefix. A bare "0x" is therefore taken as decimal
  // digits and refused because of the x.
  const bool hex =
      text.size() > at + 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X');
  if (hex) at += 2;
  const std::string digits = text.substr(at);
  // The digits are checked here because strtoull would skip leading spaces, take a sign of its own
  // and stop quietly at trailing text. So " 5", "+5" and "5k" are all refused.
  const bool valid = !digits.empty() && std::all_of(digits.begin(), digits.end(), [hex](char c) {
    return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0
               : std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
  if (!valid) {
    // A negative number where none is taken is out of range rather than "not a number".
    if (!text.empty() && text[0] == '-' && lowest >= 0 && text.size() > 1 &&
        std::isdigit(static_cast<unsigned char>(text[1])))
      throw CommandError(what + " must be " + range + ": '" + text + "'");
    throw CommandError(what + " is not a number: '" + text + "'");
  }
  // strtoull sets errno on overflow but does not clear it on success, so a stale ERANGE would make
  // a good number look too large.
  errno = 0;
  const unsigned long long magnitude = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
  // The negative side reaches one further: 2^63 is a valid magnitude for the lowest int64_t, while
  // the positive limit is 2^63-1.
  const bool overflow = errno == ERANGE || magnitude > (negative ? uint64_t{1} << 63 : INT64_MAX);
  // Negating in unsigned arithmetic avoids signed overflow at 2^63. After an overflow the value is
  // meaningless, which is why that flag is tested first below.
  const int64_t value =
      negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  if (overflow || value < lowest || value > highest)
    throw CommandError(what + " must be " + range + ": '" + text + "'");
  return value;
}

// A CLI11 validator accepts by returning an empty string and refuses by returning the message, so
// the CommandError is caught here. The captures are copies because the validator outlives this
// call.
CLI::Validator NumberIn(const std::string& what, int64_t lowest, int64_t highest) {
  return CLI::Validator(
      [what, lowest, highest](std::string& text) -> std::string {
        try {
          // Writing the text back in decimal means CLI11's own conversion sees "16" for "0x10".
          text = std::to_string(ParseNumber(text, what, lowest, highest));
          return {};
        } catch (const CommandError& e) {
          return e.what();
        }
      },
      std::to_string(lowest) + "-" + std::to_string(highest));
}

// The upper limit matches the uint16_t that OpenCard narrows the board number to.
CLI::Validator BoardNumberCheck() { return NumberIn("board number", 0, 0xFFFF); }

CLI::Validator SecondsCheck() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        char* end = nullptr;
        const double seconds = std::strtod(text.c_str(), &end);
        // Empty text needs its own test, since strtod then stops at the terminator and would pass
        // as 0. strtod also reads "inf" and "nan", which isfinite refuses.
        if (text.empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0)
          return "seconds must be a number of 0 or more: '" + text + "'";
        return {};
      },
      "SECONDS");
}

CLI::Validator NonEmpty(const std::string& what) {
  return CLI::Validator(
      [what](std::string& text) -> std::string {
        return text.empty() ? what + " must not be empty" : std::string();
      },
      "");
}

uint32_t ParseU32(const std::string& text, const char* what) {
  return static_cast<uint32_t>(ParseNumber(text, what, 0, 0xFFFFFFFF));
}

bool SameText(std::string_view a, std::string_view b) {
  // Sizes are compared first because this form of std::equal reads as many characters from b as a
  // holds.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Tries the exact name, then the name in any case, then a number, so "0x10" gives register 16.
uint32_t ParseRegister(const std::string& text) {
  if (auto named = FindRegisterByName(text)) return *named;
  // Names in any case: the register map's numbers are all below 4096.
  for (uint32_t number = 0; number < 4096; ++number) {
    const std::string_view name = GetRegisterName(number);
    if (name.empty() || !SameText(name, text)) continue;
    // Looked up again by the map's own spelling, so any case gives the same number as the exact
    // name would.
    if (auto named = FindRegisterByName(name)) return *named;
  }
  // Text starting with a letter was meant as a name, so it gets that message rather than "not a
  // number".
  if (!text.empty() && std::isalpha(static_cast<unsigned char>(text[0])))
    throw CommandError("no register named '" + text + "' (kivoctl regs lists them)");
  return ParseU32(text, "register");
}

uint32_t ParseDevice(const std::string& text) {
  uint32_t id = 0;
  if (!DeviceIDFromText(text, &id))
    throw CommandError("unknown device '" + text +
                       "' (a short name such as PellinTempest, or an ID)");
  return id;
}

nlohmann::json VideoFormatJson(KIVOVideoFormat format, KIVOStandard standard,
                               KIVOFrameGeometry geometry, KIVOFrameRate rate) {
  const KIVORaster raster = GetFrameGeometryRaster(geometry);
  // nlohmann::json makes an object of a braced list whose elements are all pairs starting with a
  // string; the nested raster relies on this too.
  return {{"format", format},     {"name", GetVideoFormatName(format)},
          {"standard", standard}, {"standardName", GetStandardName(standard)},
          {"geometry", geometry}, {"raster", {{"width", raster.width}, {"lines", raster.lines}}},
          {"rate", rate},         {"rateName", GetFrameRateName(rate)}};
}

nlohmann::json VideoFormatJson(KIVOVideoFormat format) {
  return VideoFormatJson(format, GetStandardForFormat(format), GetFrameGeometryForFormat(format),
                         GetRegisterFrameRateForFormat(format));
}

nlohmann::json FrameBufferFormatJson(KIVOFrameBufferFormat format) {
  return {{"format", format},
          {"name", GetFrameBufferFormatShortName(format)},
          {"displayName", GetFrameBufferFormatDisplayName(format)}};
}

void ShowWhenBare(CLI::App* command, std::function<void()> show) {
  command->require_subcommand(0, 1);
  // CLI11 runs a command's callback even when one of its subcommands was given, so show runs only
  // if none was parsed.
  command->callback([command, show = std::move(show)] {
    if (command->get_subcommands().empty()) show();
  });
}

std::string RegisterDisplayName(uint32_t number) { return std::string(GetRegisterName(number)); }

std::string LocalCardProblems() {
  std::string error;
  const std::vector<std::string> images = kivo::sim::ListCards(&error);
  if (images.empty())
    return error.empty() ? "the card directory " + kivo::sim::CardDirectory() +
                               " cannot be used: it holds no card image"
                         : error;
  std::string problems;
  // Each image is mapped only to see whether it can be; the mapping is dropped at once and the
  // failures are joined with "; ".
  for (const std::string& image : images)
    if (!kivo::sim::MapCard(image, &error)) problems += (problems.empty() ? "" : "; ") + error;
  return problems;
}

// Works by elimination after a failed open: an image that maps and is not marked unplugged is
// reported as in use.
std::string WhyBoardCannotOpen(const std::string& path) {
  std::string error;
  const auto image = kivo::sim::MapCard(path, &error);
  if (!image) return error;
  if (kivo::sim::LoadWord(image->view().header->unplugged)) return "unplugged";
  return "in exclusive use by another program";
}

std::unique_ptr<CKIVOTestPattern> OpenCard(const GlobalOptions& options, bool showErrors) {
  // Checked before the narrowing below, which would turn 65536 into board 0.
  if (options.board > 0xFFFF) throw CommandError("no board " + std::to_string(options.board));
  const auto board = static_cast<uint16_t>(options.board);
  std::string path;
  if (options.host.empty()) {
    const auto devices = kivo::platform::GetDriverPort().Enumerate();
    // With no devices, a problem with the directory itself is the better reason. If there is none,
    // the next test refuses any board number, since the size is 0.
    if (devices.empty())
      if (std::string problem = kivo::sim::CardDirectoryProblem(false); !problem.empty())
        throw CommandError(problem);
    if (board >= devices.size()) {
      const std::string problems = LocalCardProblems();
      throw CommandError("no board " + std::to_string(board) + " (" +
                         std::to_string(devices.size()) + " present" +
                         (problems.empty() ? "" : "; " + problems) + ")");
    }
    // Kept so that a failed open can be explained from the image. For a remote host the local
    // checks are skipped and the path stays empty.
    path = devices[board].path;
  }
  auto card =
      std::make_unique<CKIVOTestPattern>(board, showErrors, 0, false, options.host.c_str(), 0);
  if (!card->IsOpen()) {
    if (options.host.empty())
      throw CommandError("cannot open board " + std::to_string(board) + ": " +
                         WhyBoardCannotOpen(path));
    throw CommandError("cannot open board " + std::to_string(board) + " on " + options.host);
  }
  return card;
}

}  // namespace kivoctl
