// Timecode and payload identifiers: timecode (each channel's RP188 timecode with its source,
// user bits and flags, and the LTC inputs) and vpid (the VPID words of every SDI input and
// output, decoded).

#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "kivo/card/interfaces/input_sources.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_inputs.h"
#include "kivo/video/rp188_timecode.h"
#include "kivo/video/vpid.h"
#include "tools/kivoctl/kivoctl.h"

namespace kivoctl {
namespace {

using nlohmann::json;

// Reads RP188 and LTC timecode and VPID words from the card, and can change where a channel's
// timecode comes from. RunTimecode and RunVPID each check the request against the opened card,
// then loop over connectors, handing each one to a Show function. Those functions build a JSON
// entry, add it to the result and, in text mode, print a line made from that same entry. With
// --json the loops stay silent and the whole result is printed once at the end. A value that
// cannot be read is reported as such and does not end the command.
uint32_t DeviceOf(CKIVOCard& card) { return static_cast<uint32_t>(card.GetDeviceID()); }

struct FlagName {
  uint32_t flag;
  const char* name;
};
// The table order is the order in which names are shown, whatever the bit positions.
constexpr FlagName kFlagNames[] = {
    {kTimecodeDropFrame, "drop-frame"}, {kTimecodeColorFrame, "colour-frame"},
    {kTimecodeFieldMark, "field-mark"}, {kTimecodeBinaryGroup0, "bg0"},
    {kTimecodeBinaryGroup1, "bg1"},     {kTimecodeBinaryGroup2, "bg2"},
};

// Drop-frame and bg1 set together give ["drop-frame", "bg1"]; a bit missing from the table is left
// out without notice.
std::vector<std::string> FlagNames(uint32_t flags) {
  std::vector<std::string> names;
  for (const FlagName& f : kFlagNames)
    if (flags & f.flag) names.push_back(f.name);
  return names;
}

// Pads to eight digits, so 0x1A becomes "0000001A". Eight digits and the terminator fit well
// within the buffer.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

// One timecode word as JSON, and as the text after the label of its line.
json TimecodeJson(uint32_t low, uint32_t high) {
  // The raw text puts the high word first so that it reads as one 64-bit number: high 1 and low 2
  // give "0000000100000002".
  const KIVOTimecode tc = UnpackTimecode(TimecodeWord(low, high));
  return {{"timecode", TimecodeText(tc)},
          {"userBits", Hex(tc.userBits)},
          {"flags", FlagNames(tc.flags)},
          {"raw", Hex(high) + Hex(low)}};
}
// Needs an object holding the keys TimecodeJson writes; extra keys do no harm. Indexing a const
// json by a missing key is undefined, so callers must not pass the empty entry of a failed read.
std::string TimecodeLine(const json& tc) {
  std::string line =
      tc["timecode"].get<std::string>() + "  user bits " + tc["userBits"].get<std::string>();
  for (const auto& flag : tc["flags"]) line += "  " + flag.get<std::string>();
  return line;
}

void ShowChannel(const GlobalOptions& options, CKIVOCard& card, uint32_t channel, json& all) {
  RP188Data data;
  // The result of GetRP188Mode is not tested; if the mode stays at this value it is shown as
  // "unreadable".
  KIVORP188Mode mode = KIVO_RP188_INVALID;
  KIVOInputSource source{};
  const bool haveData = card.GetRP188Data(channel, data);
  card.GetRP188Mode(channel, mode);
  // Empty when the source cannot be read, and also when it is not an SDI input; both end up as
  // null in the JSON.
  const auto input = card.GetRP188Source(channel, source) ? SDIInputOfSource(source) : std::nullopt;
  const char* modeText = mode == KIVO_RP188_INPUT    ? "input"
                         : mode == KIVO_RP188_OUTPUT ? "output"
                                                     : "unreadable";
  // After a failed read the entry has no timecode keys at all, only channel, mode and source,
  // which is how a JSON reader can tell.
  json entry = haveData ? TimecodeJson(data.Low, data.High) : json::object();
  entry["channel"] = channel + 1;
  entry["mode"] = modeText;
  entry["source"] = input ? json("sdi" + std::to_string(*input + 1)) : json(nullptr);
  all.push_back(entry);
  if (options.json) return;
  // Text mode names the source only in input mode, while the JSON gives it in output mode too.
  const std::string from =
      mode == KIVO_RP188_INPUT && input ? " from SDI In " + std::to_string(*input + 1) : "";
  // The fixed widths keep the timecodes in one column: " from SDI In 3" is 14 characters and is
  // padded to 16.
  std::printf("Channel %u  %-6s%-16s %s\n", channel + 1, modeText, from.c_str(),
              haveData ? TimecodeLine(entry).c_str() : "unreadable");
}

// Works like ShowChannel but has no mode or source to report; a failed read leaves only the "ltc"
// number in the entry.
void ShowLTC(const GlobalOptions& options, CKIVOCard& card, uint32_t ltc, json& all) {
  RP188Data data;
  const bool have = card.GetLTCInputData(ltc, data);
  json entry = have ? TimecodeJson(data.Low, data.High) : json::object();
  entry["ltc"] = ltc + 1;
  all.push_back(entry);
  if (!options.json)
    std::printf("LTC In %u   %s\n", ltc + 1, have ? TimecodeLine(entry).c_str() : "unreadable");
}

struct TimecodeRequest {
  std::optional<int> channel;
  std::string source;  // "sdiN": take timecode from that input; "none": output mode
};

// The SDI input (0-7) named by `source`, checked against the device and the channel's group of
// four; nothing for "none".
std::optional<uint32_t> CheckedSource(uint32_t device, uint32_t channel, const std::string& text) {
  // An empty result means output mode and nothing else, since a bad name throws.
  if (text == "none") return std::nullopt;
  const auto input = DeviceInputFromName(text);
  // The order matters: the optional is tested before it is read. The range test turns away names
  // of inputs that are not SDI.
  if (!input || *input >= kNumDeviceSDIInputs || !DeviceHasInput(device, *input))
    throw CommandError("this card has no SDI input '" + text + "'");
  // Both numbers are 0-based here, so dividing by four gives the group. sdi6 is index 5, group 1;
  // channel 3 is index 2, group 0, so the pair is refused, while channel 5 (index 4, group 1)
  // accepts sdi6.
  if (*input / 4 != channel / 4)
    throw CommandError("SDI In " + std::to_string(*input + 1) + " cannot feed channel " +
                       std::to_string(channel + 1) +
                       " (channels 1-4 take SDI inputs 1-4, channels 5-8 SDI inputs 5-8)");
  return input;
}

void RunTimecode(const GlobalOptions& options, const TimecodeRequest& request) {
  // Needs no card, so it is tested before one is opened.
  if (!request.source.empty() && !request.channel) throw CommandError("--source needs --channel N");
  auto card = OpenCard(options);
  const uint32_t device = DeviceOf(*card);
  const uint32_t channels = DeviceCountVideoOutputs(device);
  // Must come before the subtraction below, where a channel of 0 would wrap round to a huge index.
  if (request.channel && (*request.channel < 1 || uint32_t(*request.channel) > channels))
    throw CommandError("this card has no channel " + std::to_string(*request.channel) +
                       " (channels 1-" + std::to_string(channels) + " carry timecode)");
  // --channel 2 gives first 1 and last 2, a single pass; with no channel the range covers them
  // all.
  const uint32_t first = request.channel ? *request.channel - 1 : 0;
  const uint32_t last = request.channel ? *request.channel : channels;
  if (!request.source.empty()) {
    const auto input = CheckedSource(device, first, request.source);
    // The source is written before the mode, and a failed source write skips the mode write, so
    // the channel is not switched to input mode on a source that was not set. For "none" the
    // stored source is left as it is.
    const bool written = input ? card->SetRP188Source(first, *SourceOfSDIInput(*input)) &&
                                     card->SetRP188Mode(first, KIVO_RP188_INPUT)
                               : card->SetRP188Mode(first, KIVO_RP188_OUTPUT);
    if (!written) throw OperationError("cannot write the timecode source of the channel");
  }
  json result = {{"channels", json::array()}, {"ltc", json::array()}};
  // Runs after any write, so the listing shows the state the card reports afterwards.
  for (uint32_t c = first; c < last; ++c) ShowChannel(options, *card, c, result["channels"]);
  // The LTC inputs belong to no channel, so naming one leaves them out and the "ltc" array stays
  // empty.
  if (!request.channel)
    for (uint32_t ltc = 0; ltc < kNumLTCInputs; ++ltc) ShowLTC(options, *card, ltc, result["ltc"]);
  if (options.json) PrintJson(result);
}

// One VPID word decoded, as JSON (null for 0: no VPID).
json VPIDJson(uint32_t word) {
  if (word == 0) return nullptr;
  const KIVOVPIDText t = DescribeVPID(word);
  json entry = {{"raw", Hex(word)},       {"standard", t.standard}, {"rate", t.rate},
                {"scanning", t.scanning}, {"sampling", t.sampling}, {"bitDepth", t.bitDepth},
                {"link", t.link}};
  // A width of 0 is left out, and VPIDLine tests for the key before using it.
  if (t.width) entry["width"] = t.width;
  return entry;
}
// Null has to be handled first, as it has no keys to index. The "unreadable" string must not get
// here either; ShowVPID returns before that can happen.
std::string VPIDLine(const json& v) {
  if (v.is_null()) return "none";
  std::string line = v["raw"].get<std::string>() + "  " + v["standard"].get<std::string>() + ", " +
                     v["rate"].get<std::string>() + ", " + v["scanning"].get<std::string>();
  if (v.contains("width")) line += ", " + std::to_string(v["width"].get<uint32_t>()) + " wide";
  return line + ", " + v["sampling"].get<std::string>() + ", " + v["bitDepth"].get<std::string>() +
         ", " + v["link"].get<std::string>();
}

// One connector's two words: a line each (the second only when present).
void ShowVPID(const GlobalOptions& options, const std::string& label, bool read, uint32_t a,
              uint32_t b, json& entry) {
  // Each key has three possible forms: an object for a decoded word, null for a word of 0, and the
  // string "unreadable" when the read failed.
  entry["vpidA"] = read ? VPIDJson(a) : json("unreadable");
  entry["vpidB"] = read ? VPIDJson(b) : json("unreadable");
  if (options.json) return;
  if (!read) {
    std::printf("%-11s unreadable\n", label.c_str());
    return;
  }
  std::printf("%-11s %s\n", label.c_str(), VPIDLine(entry["vpidA"]).c_str());
  // The empty label is padded to the same width, so the second word lines up under the first.
  if (b != 0) std::printf("%-11s %s\n", "", VPIDLine(entry["vpidB"]).c_str());
}

struct VPIDRequest {
  std::optional<int> input, output;
};

// Expects at most one of input and output to be set, which the vpid callback ensures. Each one
// switches off the other's loop, so with both set nothing would be listed.
void RunVPID(const GlobalOptions& options, const VPIDRequest& request) {
  auto card = OpenCard(options);
  const uint32_t device = DeviceOf(*card);
  const uint32_t outputs = DeviceCountVideoOutputs(device);
  const bool inputOnly = request.input.has_value(), outputOnly = request.output.has_value();
  // The lower bound is tested first, so the index passed to DeviceHasInput cannot be negative.
  if (inputOnly && (*request.input < 1 || *request.input > int(kNumDeviceSDIInputs) ||
                    !DeviceHasInput(device, *request.input - 1)))
    throw CommandError("this card has no SDI input " + std::to_string(*request.input));
  if (outputOnly && (*request.output < 1 || uint32_t(*request.output) > outputs))
    throw CommandError("this card has no SDI output " + std::to_string(*request.output));

  json result = {{"inputs", json::array()}, {"outputs", json::array()}};
  for (uint32_t input = 0; input < kNumDeviceSDIInputs && !outputOnly; ++input) {
    if (!DeviceHasInput(device, input) || (inputOnly && input + 1 != uint32_t(*request.input)))
      continue;
    uint32_t a = 0, b = 0;
    // The index comes first here but last in GetSDIOutputVPID below. All three arguments are
    // uint32_t, so the compiler would not notice them being swapped.
    const bool read = card->GetSDIInputVPID(input, a, b);
    json entry = {{"input", input + 1}};
    ShowVPID(options, "SDI In " + std::to_string(input + 1), read, a, b, entry);
    result["inputs"].push_back(entry);
  }
  for (uint32_t output = 0; output < outputs && !inputOnly; ++output) {
    // Indices count from 0 and the option from 1, so --output 2 keeps only index 1.
    if (outputOnly && output + 1 != uint32_t(*request.output)) continue;
    uint32_t a = 0, b = 0;
    const bool read = card->GetSDIOutputVPID(a, b, output);
    json entry = {{"output", output + 1}};
    ShowVPID(options, "SDI Out " + std::to_string(output + 1), read, a, b, entry);
    result["outputs"].push_back(entry);
  }
  if (options.json) PrintJson(result);
}

}  // namespace

void AddTimecodeCommands(CLI::App& app, GlobalOptions& options) {
  // Static because CLI11 writes to these fields while parsing, after this function has returned.
  static TimecodeRequest timecodeRequest;
  auto* timecode = app.add_subcommand(
      "timecode", "Show each channel's RP188 timecode (user bits, flags) and the LTC inputs");
  // This check is deliberately wide: 0 or 9 passes it, and RunTimecode then refuses the number
  // with a message that gives the card's own channel range. The two vpid options work the same way
  // with RunVPID.
  timecode
      ->add_option("--channel", timecodeRequest.channel,
                   "Only this channel, 1-8 (default: every channel)")
      ->check(NumberIn("channel", 0, 0xFFFF));
  timecode->add_option("--source", timecodeRequest.source,
                       "With --channel: take its timecode from SDI input sdiN (of the channel's "
                       "group of four), or 'none' to send the timecode the host writes");
  timecode->callback([&options] { RunTimecode(options, timecodeRequest); });

  static VPIDRequest request;
  auto* vpid =
      app.add_subcommand("vpid", "Show the VPID of each SDI input and output, decoded and raw");
  vpid->add_option("--input", request.input, "Only this SDI input, 1-8")
      ->check(NumberIn("SDI input", 0, 0xFFFF));
  vpid->add_option("--output", request.output, "Only this SDI output, 1-8")
      ->check(NumberIn("SDI output", 0, 0xFFFF));
  vpid->callback([&options] {
    // Tested here, before RunVPID opens the card.
    if (request.input && request.output) throw CommandError("give --input or --output, not both");
    RunVPID(options, request);
  });
}

}  // namespace kivoctl
