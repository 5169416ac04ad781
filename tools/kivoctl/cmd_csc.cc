// Colour conversion subcommands: lut load|show (the built-in curves into a LUT bank, and a bank
// read back as numbers, JSON or a PNG plot) and csc show|set (matrix coefficients and set-up).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "kivo/card/csc/lut_access.h"
#include "kivo/hardware/device_caps.h"
#include "tools/kivoctl/kivoctl.h"
#include "tools/kivoctl/lut_plot.h"

namespace kivoctl {
namespace {

using nlohmann::json;

// Runs the lut and csc commands: it checks the arguments, turns 1-based LUT and CSC numbers into
// 0-based indexes, calls the opened card and reports as text or JSON. Loading a LUT goes from a
// curve name or number through a generated table to DownloadLUT, while showing one reads a bank
// back and can match it against the generated curves. Setting a CSC validates the whole request,
// writes the given settings and then shows the converter again. Bad arguments end in CommandError,
// a failed LUT access or a refused CSC write in OperationError.
struct CurveName {
  KIVOLUTCurve curve;
  const char* name;
};
// A curve code without a row here can still be given as a number, and CurveOf then reports it as
// "curve N".
constexpr CurveName kCurveNames[] = {
    {kLUTCurveIdentity, "identity"},
    {kLUTCurvePower, "power"},
    {kLUTCurveRec709, "bt709"},
    {kLUTCurvePowerVideo, "power-video"},
    {kLUTCurveRec709Video, "bt709-video"},
    {kLUTCurveRangeConversion, "range"},
};

// Names are compared exactly, case included, before the text is tried as a number.
KIVOLUTCurve ParseCurve(const std::string& text) {
  for (const CurveName& c : kCurveNames)
    if (text == c.name) return c.curve;
  std::optional<uint32_t> number;
  // The parse error is dropped on purpose: text that is neither a name nor a number leaves
  // `number` empty and reaches the message below, which lists the accepted names.
  try {
    number = ParseU32(text, "curve");
  } catch (const CommandError&) {
  }
  if (number && *number <= kLUTCurveLast) return *number;
  throw CommandError("no curve '" + text +
                     "' (0-7, or identity, power, bt709, power-video, bt709-video, range)");
}

// The 0-based LUT index of a 1-based --lut the device has.
uint32_t CheckedLUT(CKIVOCard& card, int lut) {
  // The test for less than 1 has to come first: for 0, lut - 1 would be -1 and turn into a huge
  // unsigned index.
  if (lut < 1 || !DeviceHasLUT(card.GetDeviceID(), static_cast<uint32_t>(lut - 1)))
    throw CommandError("this device has no LUT " + std::to_string(lut));
  return static_cast<uint32_t>(lut - 1);
}

// Banks count from 0, unlike LUTs and CSCs, so the value is returned unshifted.
uint32_t CheckedBank(int bank) {
  if (bank < 0 || bank > 1) throw CommandError("bank must be 0 or 1");
  return static_cast<uint32_t>(bank);
}

// Takes the 1-based --csc and returns the index the card calls use, so 5 becomes 4. The device
// must be open, because its ID decides which CSCs exist.
uint32_t CheckedCSC(CKIVOCard& card, int csc) {
  if (csc < 1 || !DeviceHasCSC(card.GetDeviceID(), static_cast<uint32_t>(csc - 1)))
    throw CommandError("this device has no CSC " + std::to_string(csc));
  return static_cast<uint32_t>(csc - 1);
}

// The built-in curve whose table `contents` holds in every component (as DownloadLUT rounds
// it), "identity" or "bt709 inverse"; "custom" for any other contents.
std::string CurveOf(CKIVOCard& card, const LUTContents& contents) {
  // The first match wins, so if two curves give the same rounded table, the lower curve number is
  // reported, and direction 0 before direction 1.
  for (KIVOLUTCurve curve = 0; curve <= kLUTCurveLast; ++curve)
    for (uint32_t direction = 0; direction < 2; ++direction) {
      double table[kLUTEntries];
      card.GenerateLUTCurve(curve, direction, table);
      bool same = true;
      for (uint32_t e = 0; e < kLUTEntries && same; ++e) {
        // Entries are whole codes, so the table is rounded and limited before comparing: with 1024
        // entries, 1023.6 rounds to 1024 and is held at 1023, and -0.7 becomes 0. The long{} gives
        // std::clamp three arguments of one type.
        const long code = std::clamp(std::lround(table[e]), 0L, long{kLUTEntries - 1});
        // All components must match; a bank with only its red table changed is "custom".
        for (const auto& component : contents) same = same && component[e] == code;
      }
      if (!same) continue;
      std::string name = "curve " + std::to_string(curve);
      for (const CurveName& c : kCurveNames)
        if (c.curve == curve) name = c.name;
      return direction ? name + " inverse" : name;
    }
  return "custom";
}

// Expects a 0-based LUT index and a bank that were already checked, and adds 1 to the LUT number
// in everything it prints. A PNG path takes precedence over the number listing in both output
// modes.
void ShowLUT(const GlobalOptions& options, CKIVOCard& card, uint32_t lut, uint32_t bank,
             const std::string& pngPath) {
  LUTContents contents{};
  if (!ReadLUT(card, lut, bank, contents))
    throw OperationError("cannot read LUT " + std::to_string(lut + 1) + " bank " +
                         std::to_string(bank) + " (the register window is not reachable)");
  // With a plot, the output only says where the picture went; the curve name appears in the plot's
  // title, not in the JSON.
  if (!pngPath.empty()) {
    WriteLutPlot(pngPath, contents,
                 "LUT " + std::to_string(lut + 1) + " bank " + std::to_string(bank) + ": " +
                     CurveOf(card, contents));
    if (options.json)
      PrintJson(json{{"lut", lut + 1}, {"bank", bank}, {"png", pngPath}});
    else
      std::printf("LUT %u bank %u plotted to %s\n", lut + 1, bank, pngPath.c_str());
    return;
  }
  if (options.json) {
    PrintJson(json{{"lut", lut + 1},
                   {"bank", bank},
                   {"red", contents[0]},
                   {"green", contents[1]},
                   {"blue", contents[2]}});
    return;
  }
  std::printf("LUT %u bank %u: entry red green blue\n", lut + 1, bank);
  for (uint32_t e = 0; e < kLUTEntries; ++e)
    std::printf("%4u %4u %4u %4u\n", e, contents[0][e], contents[1][e], contents[2][e]);
}

// In JSON mode this only appends an object to `all` and the caller prints it; in text mode it
// prints at once and leaves `all` untouched.
void ShowCSC(const GlobalOptions& options, CKIVOCard& card, uint32_t csc, json& all) {
  const bool extended = DeviceHasExtendedCSCRegisters(card.GetDeviceID());
  uint32_t c[kCSCCoefficientCount] = {};
  // The device decides which coefficient layout is read, and RunCSCSet makes the same choice when
  // writing.
  const bool have =
      extended ? card.GetCSCCoefficientsExtended(c, csc) : card.GetCSCCoefficients(c, csc);
  bool sd = false;
  uint32_t videoRange = 0;
  card.GetCSCSDMatrixSelect(sd, csc);
  card.GetCSCCoefficients34Bit31(videoRange, csc);
  const KIVOCSCMode mode = card.GetCSCMode(csc);
  if (options.json) {
    // Coefficients that could not be read become null, so a reader can tell them from ten zeros.
    all.push_back({{"csc", csc + 1},
                   {"mode", mode},
                   {"sdMatrix", sd},
                   {"videoRange", videoRange != 0},
                   {"extendedLayout", extended},
                   {"coefficients", have ? json(c) : json(nullptr)}});
    return;
  }
  std::printf("CSC %u: mode %u, %s matrix, %s range\n", csc + 1, mode, sd ? "SD" : "HD",
              videoRange ? "video" : "full");
  if (!have) {
    std::printf("  coefficients: unreadable\n");
    return;
  }
  std::printf("  coefficients (%s):", extended ? "13-bit" : "11-bit");
  for (uint32_t v : c) std::printf(" %u", v);
  std::printf("\n");
}

// An empty optional or vector means the option was not given, and RunCSCSet leaves that setting
// alone. That differs from false: --sd-matrix false selects the HD matrix.
struct CSCRequest {
  int csc = 1;
  std::vector<uint32_t> coefficients;
  std::optional<uint32_t> mode;
  std::optional<bool> sdMatrix;
  std::optional<bool> videoRange;
};

// Every check here comes before the first write, so a bad argument changes nothing on the card.
// The writes then go mode, matrix, range, coefficients, and a refusal stops there with the earlier
// ones already made.
void RunCSCSet(const GlobalOptions& options, const CSCRequest& request) {
  if (!request.coefficients.empty() && request.coefficients.size() != kCSCCoefficientCount)
    throw CommandError("--coefficients takes ten values");
  auto card = OpenCard(options);
  const uint32_t csc = CheckedCSC(*card, request.csc);
  const bool extended = DeviceHasExtendedCSCRegisters(card->GetDeviceID());
  // The option itself accepts up to 8191 because the device is not known while parsing. Here 3000
  // passes on a device with the 13-bit layout but is refused on an 11-bit one, where the limit is
  // 2047.
  const uint32_t limit = extended ? 0x1FFF : 0x7FF;
  for (uint32_t v : request.coefficients)
    if (v > limit)
      throw CommandError("coefficient " + std::to_string(v) + " is above " + std::to_string(limit) +
                         " (" + (extended ? "13" : "11") + " bits)");
  if (request.mode && (*request.mode < 1 || *request.mode > 3))
    throw CommandError("mode must be 1, 2 or 3");
  // Turns a false result into an error that names the refused setting.
  auto check = [](bool ok, const char* what) {
    if (!ok) throw OperationError(std::string("the card refused ") + what);
  };
  if (request.mode) check(card->SetCSCMode(*request.mode, csc), "the CSC mode");
  if (request.sdMatrix) check(card->SetCSCSDMatrixSelect(*request.sdMatrix, csc), "the matrix");
  if (request.videoRange)
    check(card->SetCSCCoefficients34Bit31(*request.videoRange, csc), "the range");
  if (!request.coefficients.empty()) {
    const auto& v = request.coefficients;
    check(extended ? card->SetCSCCoefficientsExtended(v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                                                      v[7], v[8], v[9], csc)
                   : card->SetCSCCoefficients(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8],
                                              v[9], csc),
          "the coefficients");
  }
  // ShowCSC needs an array to append to. Only the single object is printed, and all[0] exists only
  // in JSON mode, since text mode leaves the array empty.
  json all = json::array();
  ShowCSC(options, *card, csc, all);
  if (options.json) PrintJson(all[0]);
}

}  // namespace

// The option variables are static because the parser and the callbacks use them after this
// function has returned. `options` is captured by reference and must outlive the parse too.
void AddCSCCommands(CLI::App& app, GlobalOptions& options) {
  static int lut = 1, bank = 0, direction = 0;
  static std::string curve, pngPath;
  static CSCRequest request;
  // 0 lies outside the accepted 1-8 and so marks "no --csc given", which shows all.
  static int showCsc = 0;

  auto* lutCmd = app.add_subcommand("lut", "Load a built-in curve into a LUT, or show a LUT bank");
  auto* load = lutCmd->add_subcommand("load", "Load a built-in curve into a LUT bank");
  load->add_option("CURVE", curve, "0-7 or identity, power, bt709, power-video, bt709-video, range")
      ->required();
  load->add_option("--direction", direction, "Curve direction, 0 or 1")
      ->check(NumberIn("direction", 0, 1))
      ->capture_default_str();
  auto* show = lutCmd->add_subcommand("show", "Show the 1024 entries of each colour of a bank");
  show->add_option("--png", pngPath, "Draw the three curves into this PNG file instead")
      ->check(NonEmpty("--png"));
  // Both commands bind --lut and --bank to the same variables, so the defaults are the same for
  // load and show.
  for (auto* cmd : {load, show}) {
    cmd->add_option("--lut", lut, "LUT 1-8")->check(NumberIn("LUT", 1, 8))->capture_default_str();
    cmd->add_option("--bank", bank, "Bank 0 or 1")
        ->check(NumberIn("bank", 0, 1))
        ->capture_default_str();
  }
  // Curve, direction and bank are checked before the card is opened; the LUT number has to wait,
  // because it depends on the device ID.
  load->callback([&options] {
    const KIVOLUTCurve wanted = ParseCurve(curve);
    if (direction < 0 || direction > 1) throw CommandError("direction must be 0 or 1");
    const uint32_t b = CheckedBank(bank);
    auto card = OpenCard(options);
    const uint32_t index = CheckedLUT(*card, lut);
    double table[kLUTEntries];
    card->GenerateLUTCurve(wanted, static_cast<uint32_t>(direction), table);
    if (!card->DownloadLUT(table, index, b))
      throw OperationError("cannot load LUT " + std::to_string(lut) + " bank " + std::to_string(b) +
                           " (the register window is not reachable)");
    // Reports the 1-based number the user gave, not `index`, and the curve as its number even when
    // it was given by name.
    if (options.json)
      PrintJson(json{{"lut", lut}, {"bank", b}, {"curve", wanted}, {"direction", direction}});
    else
      std::printf("LUT %d bank %u: curve %u direction %d loaded\n", lut, b, wanted, direction);
  });
  // One handler serves both `lut show` and the hook for a bare `lut`, so they cannot drift apart.
  auto showLut = [&options] {
    const uint32_t b = CheckedBank(bank);
    auto card = OpenCard(options);
    ShowLUT(options, *card, CheckedLUT(*card, lut), b, pngPath);
  };
  show->callback(showLut);
  ShowWhenBare(lutCmd, showLut);

  auto* csc = app.add_subcommand("csc", "Show or set colour-space converters");
  auto* cscShow = csc->add_subcommand("show", "Show every CSC of the device (or --csc N)");
  cscShow->add_option("--csc", showCsc, "CSC 1-8 (default: all)")->check(NumberIn("CSC", 1, 8));
  auto showCscs = [&options] {
    auto card = OpenCard(options);
    const uint32_t id = card->GetDeviceID();
    if (DeviceCountCSCs(id) == 0) throw CommandError("this device has no CSCs");
    json all = json::array();
    if (showCsc != 0) {
      ShowCSC(options, *card, CheckedCSC(*card, showCsc), all);
    } else {
      // Tests each index instead of counting up to DeviceCountCSCs, so a device whose CSC numbers
      // have gaps is still listed correctly.
      for (uint32_t i = 0; i < kCSCCount; ++i)
        if (DeviceHasCSC(id, i)) ShowCSC(options, *card, i, all);
    }
    // Prints an array even for a single --csc, unlike `csc set`, which prints a bare object.
    if (options.json) PrintJson(all);
  };
  cscShow->callback(showCscs);
  ShowWhenBare(csc, showCscs);
  auto* cscSet = csc->add_subcommand("set", "Set a CSC's coefficients, mode, matrix or range");
  cscSet->add_option("--csc", request.csc, "CSC 1-8")
      ->check(NumberIn("CSC", 1, 8))
      ->capture_default_str();
  // The check applies to each value; RunCSCSet checks that there are exactly ten.
  cscSet->add_option("--coefficients", request.coefficients, "Ten coefficients")
      ->delimiter(',')
      ->check(NumberIn("coefficient", 0, 0x1FFF));
  cscSet->add_option("--mode", request.mode, "1, 2 or 3 (3 only on CSC 1 and 5)")
      ->check(NumberIn("mode", 1, 3));
  cscSet->add_option("--sd-matrix", request.sdMatrix, "true: SD matrix, false: HD matrix");
  cscSet->add_option("--video-range", request.videoRange, "true: video range, false: full");
  cscSet->callback([&options] { RunCSCSet(options, request); });
}

}  // namespace kivoctl
