// Status subcommands: status (the card's status texts), inputs (the format detected on each
// input, optionally watched) and sdi (the SDI outputs' standard and direction).

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <thread>

#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_inputs.h"
#include "kivo/video/video_format_table.h"
#include "kivo/video/video_names.h"
#include "tools/kivoctl/kivoctl.h"

namespace kivoctl {
namespace {

using nlohmann::json;

// Runs the status, inputs and sdi subcommands against an opened card, printing aligned text or
// building JSON. AddStatusCommands wires the command line to ShowStatus, RunInputs and RunSdi,
// while ShowInputs and ShowSdiOutputs give other callers the same results without the watch loop
// or any writes. InputFormats does the first pass over the inputs and fills a list of last seen
// formats, which RunInputs then updates as it polls. RunSdi checks its arguments, writes what was
// asked for, then reads the outputs back, so what it shows comes from the card and not from the
// request.
constexpr const char* kNoSignal = "no signal";

uint32_t DeviceOf(CKIVOCard& card) { return static_cast<uint32_t>(card.GetDeviceID()); }

}  // namespace

// Builds one JSON object first and derives the text from it, so both forms show the same readings.
// The object is returned in either mode; with --json nothing is printed here.
json ShowStatus(const GlobalOptions& options) {
  auto card = OpenCard(options);
  const uint32_t device = DeviceOf(*card);
  std::string deviceText, formatText;
  card->GetDeviceString(deviceText);
  card->GetVideoFormatString(formatText);
  json inputs = json::object();
  for (uint32_t input = 0; input < kNumDeviceInputs; ++input) {
    if (!DeviceHasInput(device, input)) continue;
    std::string text;
    InputStatusText(*card, input, text);
    // The format comes from detection and the text from InputStatusText, two separate calls, so
    // the text is added to the object as its own key.
    json shown = VideoFormatJson(DetectedInputFormat(*card, input));
    shown["text"] = text;
    inputs[std::string(DeviceInputName(input))] = shown;
  }
  // The result of GetVideoFormat is not tested, so this initial value is what gets reported if the
  // call leaves the variable alone.
  KIVOVideoFormat format = KIVO_FORMAT_UNKNOWN;
  card->GetVideoFormat(format, 0);
  json videoFormat = VideoFormatJson(format);
  videoFormat["text"] = formatText;
  const json status{{"device", deviceText}, {"videoFormat", videoFormat}, {"inputs", inputs}};
  if (options.json) return status;
  std::printf("%-14s%s\n", "Device:", deviceText.c_str());
  std::printf("%-14s%s\n", "Video format:", formatText.empty() ? "(none)" : formatText.c_str());
  // Walks the indices again instead of the JSON object, because nlohmann::json keeps its keys
  // sorted by name and the lines would lose the device's input order. Inputs the device lacks were
  // never added, so the contains test skips them.
  for (uint32_t input = 0; input < kNumDeviceInputs; ++input) {
    const std::string name(DeviceInputName(input));
    if (!inputs.contains(name)) continue;
    const std::string text = inputs[name]["text"];
    std::printf("%-14s%s\n", (std::string(InputStatusLabel(input)) + ":").c_str(),
                text.empty() ? kNoSignal : text.c_str());
  }
  return status;
}

namespace {

// One input's detected format: a line "sdi1       1  1080i 50.00", or with --json one object
// {"input": "sdi1", "format": 1, "name": "1080i 50.00"} a line.
void PrintInput(const GlobalOptions& options, uint32_t input, KIVOVideoFormat format) {
  // An empty name is what the text form takes as no signal.
  const std::string_view name = GetVideoFormatName(format);
  // Only the watch loop reaches this branch, since InputFormats calls here in text mode alone.
  // Each change is an object of its own, so a reader can handle the stream piece by piece.
  if (options.json) {
    json change = VideoFormatJson(format);
    change["input"] = DeviceInputName(input);
    PrintJson(change);
    return;
  }
  // A string_view need not end in a null character, so both names are copied into strings for
  // printf. These temporaries live until the whole call has finished, which keeps their c_str
  // pointers valid.
  std::printf("%-10s %3u  %s\n", std::string(DeviceInputName(input)).c_str(),
              static_cast<unsigned>(format), name.empty() ? kNoSignal : std::string(name).c_str());
}

// Every input's detected format, printed as text (nothing with --json) and answered as JSON.
json InputFormats(const GlobalOptions& options, CKIVOStatus& card,
                  std::vector<std::pair<uint32_t, KIVOVideoFormat>>& seen) {
  const uint32_t device = DeviceOf(card);
  json all = json::object();
  for (uint32_t input = 0; input < kNumDeviceInputs; ++input) {
    if (!DeviceHasInput(device, input)) continue;
    const KIVOVideoFormat format = DetectedInputFormat(card, input);
    // Records the starting format of each input present, in index order. RunInputs compares later
    // polls with this list; ShowInputs discards it.
    seen.emplace_back(input, format);
    all[std::string(DeviceInputName(input))] = VideoFormatJson(format);
    if (!options.json) PrintInput(options, input, format);
  }
  return all;
}

std::atomic<bool> stopWatching{false};
// Only sets the flag, as little else is allowed inside a signal handler. A signal that arrives
// during the sleep takes effect at the loop test, after one more pass over the inputs.
extern "C" void StopWatching(int) { stopWatching = true; }

// Prints every input's format, then with `watch` a line whenever one changes, polling at 4 Hz
// until interrupted (or for `seconds` when it is not 0).
void RunInputs(const GlobalOptions& options, bool watch, double seconds) {
  auto card = OpenCard(options);
  std::vector<std::pair<uint32_t, KIVOVideoFormat>> seen;
  const json all = InputFormats(options, *card, seen);
  if (options.json) PrintJson(all);
  // Without --watch the --seconds value has no effect.
  if (!watch) return;
  // Output to a pipe or file is buffered in blocks, so without this flush, and the one after each
  // change, a reader would not see lines as they happen.
  std::fflush(stdout);

  // Cleared before the handlers are installed, so a signal caught from then on is not wiped out.
  stopWatching = false;
  std::signal(SIGINT, StopWatching);
  std::signal(SIGTERM, StopWatching);
  // The steady clock keeps the time limit right when the system time is changed.
  const auto start = std::chrono::steady_clock::now();
  constexpr auto kPollPeriod = std::chrono::milliseconds(250);
  while (!stopWatching) {
    std::this_thread::sleep_for(kPollPeriod);
    // Tested after the sleep and before the poll, so the run ends on the first wake-up at or past
    // the limit. With --seconds 0.1 the loop sleeps 250 ms once and leaves without polling.
    if (seconds > 0 &&
        std::chrono::steady_clock::now() - start >= std::chrono::duration<double>(seconds))
      break;
    // The binding must be a reference: assigning to format updates the stored entry, so a change
    // is printed once. With a copy, the same change would be printed again at every poll.
    for (auto& [input, format] : seen) {
      const KIVOVideoFormat now = DetectedInputFormat(*card, input);
      if (now == format) continue;
      format = now;
      PrintInput(options, input, now);
      std::fflush(stdout);
    }
  }
  // Gives Ctrl-C and SIGTERM their default effect again, as nothing reads the flag once the loop
  // has ended.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

// A standard by name ("1080i", "720p", "525", "625", "1080p", "2k"; any case) or number 0-5.
KIVOStandard ParseStandard(const std::string& text) {
  // Names are tried before numbers because several names begin with a digit: "525" has to match as
  // a name before it could be read as an out-of-range number.
  for (uint32_t s = 0; s < kNumStandards; ++s) {
    const std::string_view name = GetStandardName(static_cast<KIVOStandard>(s));
    if (SameText(name, text)) return static_cast<KIVOStandard>(s);
  }
  // The cast is needed because isdigit is undefined for negative char values. "1" matches no name,
  // parses as 1 and becomes the standard with that value; a number of kNumStandards or more falls
  // through to the error.
  if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
    const uint32_t s = ParseU32(text, "standard");
    if (s < kNumStandards) return static_cast<KIVOStandard>(s);
  }
  throw CommandError("no standard '" + text + "' (1080i, 720p, 525, 625, 1080p, 2k, 0-5 or auto)");
}

// The default value asks for a plain listing: empty strings mean nothing is written.
struct SdiRequest {
  int output = 0;  // 1-8; 0 shows every output
  std::string standard, direction;
};

json RunSdi(const GlobalOptions& options, const SdiRequest& request) {
  const bool setting = !request.standard.empty() || !request.direction.empty();
  if (setting && request.output == 0)
    throw CommandError("--standard and --direction need --output N");
  // Check every argument before the first write.
  const bool automatic = request.standard == "auto";
  // Left empty for "auto", so at most one of the two standard writes below can run.
  std::optional<KIVOStandard> standard;
  if (!request.standard.empty() && !automatic) standard = ParseStandard(request.standard);
  std::optional<bool> transmit;
  // Anything but "out" counts as receive; the option's IsMember check limits the text to "out" and
  // "in".
  if (!request.direction.empty()) transmit = request.direction == "out";

  auto card = OpenCard(options);
  const uint32_t outputs = DeviceCountVideoOutputs(DeviceOf(*card));
  // The option check allows 1 to 8 on any card; this one applies the real output count.
  if (request.output < 0 || static_cast<uint32_t>(request.output) > outputs)
    throw CommandError("this card has " + std::to_string(outputs) + " SDI outputs");
  // Turns the 1-based option into a half-open index range. --output 3 gives first 2 and last 3, so
  // only index 2 is shown, as SDI Out 3; output 0 gives 0 up to the output count.
  const uint32_t first = request.output ? request.output - 1 : 0;
  const uint32_t last = request.output ? request.output : outputs;
  if (automatic && first >= 4) throw CommandError("--standard auto works on SDI outputs 1-4 only");

  // Writes go standard first, then direction, and a failure throws, skipping later writes and the
  // listing. An undeterminable source is reported as a CommandError, a failed write as an
  // OperationError.
  if (automatic && !card->SetSDIOutputStandardFromSource(first))
    throw CommandError("SDI output " + std::to_string(first + 1) +
                       ": the standard of its source cannot be told");
  if (standard && !card->SetSDIOutputStandard(first, *standard))
    throw OperationError("cannot write the standard of SDI output " + std::to_string(first + 1));
  if (transmit && !card->SetSDIDirection(first, *transmit))
    throw OperationError("cannot write the direction of SDI connector " +
                         std::to_string(first + 1));

  json all = json::array();
  for (uint32_t output = first; output < last; ++output) {
    KIVOStandard s = KIVO_STANDARD_UNKNOWN;
    bool out = false;
    // A failed read does not stop the listing: the text becomes "unreadable", and in JSON the
    // numeric standard becomes null.
    const bool haveStandard = card->GetSDIOutputStandard(output, s);
    const bool haveDirection = card->GetSDIDirection(output, out);
    const std::string standardText =
        haveStandard ? std::string(GetStandardName(s)) : std::string("unreadable");
    const std::string directionText = haveDirection ? (out ? "out" : "in") : "unreadable";
    all.push_back({{"output", output + 1},
                   {"standard", haveStandard ? json(s) : json(nullptr)},
                   {"standardName", standardText},
                   {"direction", directionText}});
    // A standard that was read but has no name is printed as its number, while the JSON keeps the
    // empty name beside the number.
    if (!options.json)
      std::printf("SDI Out %u  standard %-10s direction %s\n", output + 1,
                  standardText.empty() ? std::to_string(s).c_str() : standardText.c_str(),
                  directionText.c_str());
  }
  return all;
}

}  // namespace

json ShowInputs(const GlobalOptions& options) {
  auto card = OpenCard(options);
  std::vector<std::pair<uint32_t, KIVOVideoFormat>> seen;
  return InputFormats(options, *card, seen);
}

// An empty request selects all outputs and writes nothing.
json ShowSdiOutputs(const GlobalOptions& options) { return RunSdi(options, {}); }

// CLI11 stores parsed values through references and runs the callbacks while parsing, after this
// function has returned. That is why the option variables are static, and why options must outlive
// the parse.
void AddStatusCommands(CLI::App& app, GlobalOptions& options) {
  app.add_subcommand("status", "Show the card's status: device, video format, every input")
      ->callback([&options] { PrintJsonIf(options, ShowStatus(options)); });

  auto* inputs = app.add_subcommand("inputs", "Show the video format detected on each input");
  static bool watch = false;
  static double seconds = 0;
  inputs->add_flag("--watch", watch,
                   "Print a line whenever a detected format changes (Ctrl-C ends)");
  inputs->add_option("--seconds", seconds, "With --watch: stop after this long (0: never)")
      ->check(SecondsCheck());
  inputs->callback([&options] { RunInputs(options, watch, seconds); });

  auto* sdi = app.add_subcommand("sdi", "Show or set the SDI outputs' standard and direction");
  static SdiRequest request;
  sdi->add_option("--output", request.output, "SDI output 1-8 (default: show all)")
      ->check(NumberIn("SDI output", 1, 8));
  sdi->add_option("--standard", request.standard,
                  "1080i, 720p, 525, 625, 1080p, 2k, 0-5, or auto (the standard of the source)");
  sdi->add_option("--direction", request.direction,
                  "out (the connector transmits) or in (it receives)")
      ->check(CLI::IsMember({"out", "in"}));
  sdi->callback([&options] { PrintJsonIf(options, RunSdi(options, request)); });
}

}  // namespace kivoctl
