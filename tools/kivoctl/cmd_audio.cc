// Audio subcommands: audio (each audio system's set-up, record state and positions, the SDI
// outputs that carry it, and the output source map) and audio set (channels, source, buffer,
// delay, PCM flags, record state and SDI output assignment of one system). A set request is
// checked whole against the device before the card is touched.

#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kivo/hardware/audio_layout.h"
#include "kivo/hardware/device_caps.h"
#include "tools/kivoctl/kivoctl.h"

namespace kivoctl {
namespace {

using nlohmann::json;

// Indexed by the audio source code, both to print a source and to parse --source, so the order
// must follow the codes 0 to 3. The name "other" can be shown but CheckRequest refuses it as a
// request.
constexpr const char* kSourceNames[] = {"embedded", "other", "analog", "hdmi"};
// The delay field is 13 bits wide, bits 0 to 12, so its largest value is 8191.
constexpr uint32_t kMaxDelay = 0x1FFF;
// SDI output 5 is present on devices with this widget whatever their output count.
constexpr uint32_t kOutput5Widget = 60;

struct BufferSize {
  uint32_t megabytes, code;
};
constexpr BufferSize kBufferSizes[] = {
    {1, kAudioBufferSizeCode1MB}, {4, kAudioBufferSizeCode4MB}, {8, kAudioBufferSizeCode8MB}};

// The order is shared with kRecordNames and kRecordVerbs: the enum value indexes the first, and
// CheckRequest casts an index of the second back to the enum. Change all three together.
enum class RecordState { kRunning, kPaused, kStopped };
constexpr const char* kRecordNames[] = {"running", "paused", "stopped"};
constexpr const char* kRecordVerbs[] = {"run", "pause", "stop"};

// The running test comes first, so a system that is not running is reported as stopped even if its
// pause flag is set.
RecordState RecordStateOf(uint32_t control) {
  if (!AudioRecordRunning(control)) return RecordState::kStopped;
  return AudioRecordPaused(control) ? RecordState::kPaused : RecordState::kRunning;
}

// Pads to six digits but prints up to eight, so the longest text takes 11 bytes with its
// terminator and fits the buffer.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", value);
  return text;
}

// The 0-based SDI outputs the device has.
std::vector<uint32_t> SDIOutputs(uint32_t deviceID) {
  // The result can have a gap: a device with two outputs and the output 5 widget yields 0, 1 and
  // 4. Callers must therefore test membership and not compare with a count.
  std::vector<uint32_t> outputs;
  for (uint32_t o = 0; o < 8; ++o)
    if (o < DeviceCountVideoOutputs(deviceID) ||
        (o == 4 && DeviceHasWidget(deviceID, kOutput5Widget)))
      outputs.push_back(o);
  return outputs;
}

// The 0-based index of a 1-based --system the device has.
uint32_t CheckedSystem(uint32_t deviceID, int system) {
  // The range test runs on the signed value first, so the cast to unsigned never sees a negative
  // number. System 1 becomes index 0.
  const uint32_t count = DeviceCountAudioSystems(deviceID);
  if (count == 0) throw CommandError("this device has no audio systems");
  if (system < 1 || static_cast<uint32_t>(system) > count)
    throw CommandError("no audio system " + std::to_string(system) + " (this device has 1-" +
                       std::to_string(count) + ")");
  return static_cast<uint32_t>(system - 1);
}

// Reads the whole state of system s, a 0-based index, before reporting any of it. A failed read
// does not stop the command; that item becomes null in the JSON or "unreadable" in the text. The
// JSON is built and returned in text mode too.
json ShowSystem(const GlobalOptions& options, CKIVOCard& card, uint32_t s) {
  const uint32_t id = card.GetDeviceID();
  const bool extended = DeviceSupportsExtendedControls(id);
  uint32_t channels = 0, bytes = 0, wrap = 0, control = 0, inPos = 0, outPos = 0, input = 0;
  KIVOAudioSource kind = KIVOAudioSourceNone;
  const bool haveChannels = card.GetNumberAudioChannels(channels, s);
  // Size and wrap address stand or fall together: if either read fails, neither is reported.
  const bool haveBuffer = card.GetAudioBufferBytes(bytes, s) && card.GetAudioWrapAddress(wrap, s);
  const bool haveSource = card.GetAudioSource(s, kind, input);
  const bool haveControl = card.ReadAudioControl(control, s);
  const bool haveIn = card.ReadAudioInputLastAddress(inPos, s);
  const bool haveOut = card.ReadAudioOutputLastAddress(outPos, s);
  // Both stay empty when the device lacks the extended controls and also when a read fails. JSON
  // shows null in either case, while the text leaves the lines out for the first and prints
  // "unreadable" for the second.
  std::optional<uint32_t> delay;
  std::optional<std::vector<uint32_t>> pcmPairs;
  if (extended) {
    uint32_t d = 0;
    if (card.GetAudioDelayBits0To12(s, d)) delay = d;
    std::vector<uint32_t> pairs;
    bool pcm = false, all = true;
    for (uint32_t p = 0; p < kAudioChannelPairs; ++p) {
      // The call stands before "&& all" so that the remaining pairs are still read after a
      // failure. One failure makes the whole list unavailable, because a partial list would look
      // like a complete one.
      all = card.GetPCMControl(s, p, pcm) && all;
      if (pcm) pairs.push_back(p + 1);
    }
    if (all) pcmPairs = pairs;
  }
  json outputs = json::array();
  for (uint32_t o : SDIOutputs(id)) {
    // Each output has a separate assignment for its two data streams, so one output can be listed
    // twice. An assignment that cannot be read counts as not carrying this system.
    uint32_t ds1 = kNoAudioSystem, ds2 = kNoAudioSystem;
    if (card.GetSDIOutputAudioSystem(o, ds1) && ds1 == s)
      outputs.push_back({{"output", o + 1}, {"stream", 1}});
    if (card.GetSDIOutputDS2AudioSystem(o, ds2) && ds2 == s)
      outputs.push_back({{"output", o + 1}, {"stream", 2}});
  }
  // The value argument is evaluated even when the read failed, so the variables above need their
  // initial values; the result computed from them is then dropped in favour of null.
  auto orNull = [](bool have, const json& value) { return have ? value : json(nullptr); };
  json j = {
      {"system", s + 1},
      {"channels", orNull(haveChannels, channels)},
      {"source", orNull(haveSource, kind < 4 ? kSourceNames[kind] : "unknown")},
      {"embeddedInput", orNull(haveSource && kind == KIVOAudioSourceEmbedded, input + 1)},
      {"bufferBytes", orNull(haveBuffer, bytes)},
      {"wrapAddress", orNull(haveBuffer, wrap)},
      {"record", orNull(haveControl, kRecordNames[static_cast<int>(RecordStateOf(control))])},
      {"inputPosition", orNull(haveIn, inPos)},
      {"outputPosition", orNull(haveOut, outPos)},
      {"delay", delay ? json(*delay) : json(nullptr)},
      {"pcmPairs", pcmPairs ? json(*pcmPairs) : json(nullptr)},
      {"sdiOutputs", outputs},
  };
  // In JSON mode nothing is printed here, so that the caller can put several systems into a single
  // document.
  if (options.json) return j;

  std::printf("Audio system %u\n", s + 1);
  std::printf("  channels:        %s\n",
              haveChannels ? std::to_string(channels).c_str() : "unreadable");
  std::string source = "unreadable";
  if (haveSource) {
    source = kind < 4 ? kSourceNames[kind] : "unknown code";
    if (kind == KIVOAudioSourceEmbedded) source += ", SDI input " + std::to_string(input + 1);
  }
  std::printf("  source:          %s\n", source.c_str());
  // The size is held in bytes, and shifting by 20 gives megabytes: 4194304 prints as 4 MB.
  if (haveBuffer)
    std::printf("  buffer:          %u MB, wraps at %s\n", bytes >> 20, Hex(wrap).c_str());
  else
    std::printf("  buffer:          unreadable\n");
  std::printf("  record:          %s, position %s\n",
              haveControl ? kRecordNames[static_cast<int>(RecordStateOf(control))] : "unreadable",
              haveIn ? Hex(inPos).c_str() : "unreadable");
  std::printf("  play position:   %s\n", haveOut ? Hex(outPos).c_str() : "unreadable");
  if (extended) {
    std::printf("  delay:           %s\n", delay ? std::to_string(*delay).c_str() : "unreadable");
    std::string pairs = "unreadable";
    if (pcmPairs) {
      std::ostringstream text;
      // The stream position is 0 before the first item, so only later items get a space in front:
      // pairs 1 and 3 give "1 3".
      for (uint32_t p : *pcmPairs) text << (text.tellp() ? " " : "") << p;
      // An empty list was read successfully and means that no pair carries PCM, which is different
      // from "unreadable".
      pairs = pcmPairs->empty() ? "none" : text.str();
    }
    std::printf("  PCM pairs:       %s\n", pairs.c_str());
  }
  std::string streams[2];
  // Stream numbers 1 and 2 select strings 0 and 1. Every entry brings its own leading space, as
  // does the " none" printed when the first string is empty.
  for (const json& o : outputs)
    streams[o["stream"].get<int>() - 1] += " " + std::to_string(o["output"].get<uint32_t>());
  std::printf("  SDI outputs:    %s%s%s\n", streams[0].empty() ? " none" : streams[0].c_str(),
              streams[1].empty() ? "" : "; data stream 2:", streams[1].c_str());
  return j;
}

// The map belongs to the card and not to one audio system, so RunShow reports it once after the
// systems. Its two halves are read separately: JSON keeps whichever half succeeded, the text needs
// both.
json OutputSourceMap(const GlobalOptions& options, CKIVOCard& card) {
  uint32_t selector = 0, pair = 0, low = 0, system = 0;
  const bool havePair = card.GetAudioOutputSourceMapPairRaw(selector, pair);
  const bool haveLow = card.GetAudioOutputSourceMapBits16To21(low, system);
  json j = {{"selector", havePair ? json(selector) : json(nullptr)},
            {"pair", havePair ? json(pair) : json(nullptr)},
            {"bits16To19", haveLow ? json(low) : json(nullptr)},
            {"bits20To21", haveLow ? json(system) : json(nullptr)}};
  if (!options.json) {
    if (havePair && haveLow)
      std::printf("Output source map: selector %u, pair %u; bits 16-19 %u, bits 20-21 %u\n",
                  selector, pair, low, system);
    else
      std::printf("Output source map: unreadable\n");
  }
  return j;
}

// System 0 means all of them; other values are 1-based. Text appears while each system is read,
// but JSON is collected and printed once at the end.
void RunShow(const GlobalOptions& options, int system) {
  auto card = OpenCard(options);
  const uint32_t id = card->GetDeviceID();
  json systems = json::array();
  if (system != 0) {
    systems.push_back(ShowSystem(options, *card, CheckedSystem(id, system)));
  } else {
    const uint32_t count = DeviceCountAudioSystems(id);
    if (count == 0) throw CommandError("this device has no audio systems");
    for (uint32_t s = 0; s < count; ++s) systems.push_back(ShowSystem(options, *card, s));
  }
  const json map = OutputSourceMap(options, *card);
  if (options.json) PrintJson(json{{"systems", systems}, {"outputSourceMap", map}});
}

// The options as typed, with 1-based numbers. An empty optional means the option was not given and
// that setting stays as it is; system 0 likewise means not given.
struct SetRequest {
  int system = 0;
  std::optional<uint32_t> channels;
  std::optional<std::string> source;
  std::optional<int> input;
  std::optional<uint32_t> bufferMB;
  std::optional<uint32_t> delay;
  std::optional<std::string> pcm;
  std::optional<std::string> record;
  std::optional<std::string> play;
  std::optional<int> sdiOutput;
  int stream = 1;
};

// What a checked request writes.
struct SetPlan {
  uint32_t system = 0;
  std::optional<uint32_t> channels, bufferCode, delay, sdiOutput;
  std::optional<KIVOAudioSource> kind;
  uint32_t embeddedInput = kNoEmbeddedAudioInput;
  std::optional<std::vector<bool>> pcm;
  std::optional<RecordState> record;
  std::optional<bool> play;
};

// "none" or a comma-separated list of channel pairs 1-8.
std::vector<bool> ParsePCMPairs(const std::string& text) {
  // Starts with all pairs off, so the list is the complete new state and not a change to the old
  // one: "1,3" turns on flags 0 and 2 and turns the other six off. Repeating a pair has no further
  // effect.
  std::vector<bool> pcm(kAudioChannelPairs, false);
  if (text == "none") return pcm;
  std::istringstream list(text);
  std::string item;
  while (std::getline(list, item, ',')) {
    const uint32_t pair = ParseU32(item, "channel pair");
    if (pair < 1 || pair > kAudioChannelPairs)
      throw CommandError("no channel pair " + item + " (pairs are 1-8, or none)");
    pcm[pair - 1] = true;
  }
  return pcm;
}

// Works from the device ID alone and never touches the card. It throws at the first problem, so
// RunSet has a plan only if the whole request is valid.
SetPlan CheckRequest(const SetRequest& r, uint32_t id) {
  SetPlan plan;
  if (r.system == 0) throw CommandError("audio set needs --system N");
  plan.system = CheckedSystem(id, r.system);
  if (r.channels) {
    if (*r.channels != 6 && *r.channels != 8 && *r.channels != 16)
      throw CommandError("channels must be 6, 8 or 16");
    plan.channels = r.channels;
  }
  if (r.source || r.input) {
    // Giving --input without --source implies an embedded source.
    const std::string source = r.source.value_or("embedded");
    for (KIVOAudioSource k = 0; k < 4; ++k)
      if (source == kSourceNames[k]) plan.kind = k;
    // An unknown name leaves the kind empty, while "other" does match a code; both end in the same
    // error.
    if (!plan.kind || *plan.kind == KIVOAudioSourceKind1)
      throw CommandError("no audio source '" + source + "' (embedded, analog or hdmi)");
    if (*plan.kind == KIVOAudioSourceEmbedded) {
      const uint32_t inputs = DeviceCountVideoInputs(id);
      // The input is required and not defaulted. The option parser accepts 0 to 65535, so the real
      // limit is applied here, where the device's input count is known.
      if (!r.input) throw CommandError("an embedded source needs --input N (an SDI input)");
      if (*r.input < 1 || static_cast<uint32_t>(*r.input) > inputs)
        throw CommandError("no SDI input " + std::to_string(*r.input) + " (this device has " +
                           (inputs ? "1-" + std::to_string(inputs) : std::string("none")) + ")");
      // The group test that follows compares 0-based halves: system 5 with input 3 becomes 4 and
      // 2, which fall in different halves, so it is refused. With one or two inputs the test is
      // skipped and any system can use them.
      plan.embeddedInput = static_cast<uint32_t>(*r.input - 1);
      // Systems 5-8 of a device with more than two inputs reach only SDI inputs 5-8, and
      // systems 1-4 only inputs 1-4.
      if (inputs > 2 && (plan.embeddedInput >= 4) != (plan.system >= 4))
        throw CommandError("audio system " + std::to_string(r.system) +
                           " cannot record SDI input " + std::to_string(*r.input) +
                           " (systems 1-4 reach inputs 1-4, 5-8 reach 5-8)");
    } else if (r.input) {
      throw CommandError("--input applies to an embedded source only");
    }
  }
  if (r.bufferMB) {
    for (const BufferSize& b : kBufferSizes)
      if (b.megabytes == *r.bufferMB) plan.bufferCode = b.code;
    if (!plan.bufferCode) throw CommandError("buffer must be 1, 4 or 8 (MB)");
  }
  const bool extended = DeviceSupportsExtendedControls(id);
  if (r.delay) {
    // Support is tested before the range, so a device without the control gets that message
    // whatever the value was.
    if (!extended) throw CommandError("this device has no audio delay control");
    if (*r.delay > kMaxDelay) throw CommandError("delay must be 0-8191");
    plan.delay = r.delay;
  }
  if (r.pcm) {
    if (!extended) throw CommandError("this device has no PCM flags");
    plan.pcm = ParsePCMPairs(*r.pcm);
  }
  if (r.record) {
    // The position of the verb is the enum value, so "pause" at index 1 becomes kPaused.
    for (int i = 0; i < 3; ++i)
      if (*r.record == kRecordVerbs[i]) plan.record = static_cast<RecordState>(i);
    if (!plan.record) throw CommandError("record must be run, pause or stop");
  }
  if (r.play) {
    if (*r.play != "run" && *r.play != "stop") throw CommandError("play must be run or stop");
    plan.play = *r.play == "run";
  }
  if (r.sdiOutput) {
    bool present = false;
    // Compares against the list of outputs because output 5 can exist where 3 and 4 do not. The
    // comparison is signed and listed numbers start at 1, so 0 is refused as well.
    for (uint32_t o : SDIOutputs(id)) present = present || static_cast<int>(o + 1) == *r.sdiOutput;
    if (!present)
      throw CommandError("no SDI output " + std::to_string(*r.sdiOutput) + " on this device");
    if (r.stream != 1 && r.stream != 2) throw CommandError("stream must be 1 or 2");
    plan.sdiOutput = static_cast<uint32_t>(*r.sdiOutput - 1);
  } else if (r.stream != 1) {
    // The default stream is 1, so an explicit --stream 1 without an output cannot be told from
    // none and passes; 2 is refused.
    throw CommandError("--stream applies with --sdi-output only");
  }
  return plan;
}

void RunSet(const GlobalOptions& options, const SetRequest& request) {
  // The card is opened before the check because the limits depend on its device ID; the first
  // write comes only after the complete plan exists.
  auto card = OpenCard(options);
  const SetPlan plan = CheckRequest(request, card->GetDeviceID());
  const uint32_t s = plan.system;
  // Stops at the first write the card refuses. Settings written before that one stay in effect,
  // since nothing here restores them.
  auto check = [](bool ok, const char* what) {
    if (!ok) throw OperationError(std::string("the card refused ") + what);
  };
  if (plan.channels) check(card->SetNumberAudioChannels(*plan.channels, s), "the channel count");
  if (plan.kind) check(card->SetAudioSource(s, *plan.kind, plan.embeddedInput), "the source");
  if (plan.bufferCode) check(card->SetAudioBufferSize(*plan.bufferCode, s), "the buffer size");
  if (plan.delay) check(card->SetAudioDelayBits0To12(s, *plan.delay), "the delay");
  // All eight flags are written, so pairs absent from the list are switched off.
  if (plan.pcm)
    for (uint32_t p = 0; p < kAudioChannelPairs; ++p)
      check(card->SetPCMControl(s, p, (*plan.pcm)[p]), "a PCM flag");
  if (plan.record) {
    // The pause bit is written before the run bit, so a stopped system asked to pause does not
    // start recording in between. Bits 11 and 0 end as 0 and 1 for run, 1 and 1 for pause, 0 and 0
    // for stop.
    check(card->SetAudioControlBit11(s, *plan.record == RecordState::kPaused), "the record state");
    check(card->SetAudioControlBit0(s, *plan.record != RecordState::kStopped), "the record state");
  }
  if (plan.play) check(card->SetAudioControlBit9(s, *plan.play), "the play state");
  if (plan.sdiOutput)
    check(request.stream == 2 ? card->SetSDIOutputDS2AudioSystem(*plan.sdiOutput, s)
                              : card->SetSDIOutputAudioSystem(*plan.sdiOutput, s),
          "the SDI output assignment");
  // Reads the system back from the card, so the output shows what it now holds and not an echo of
  // the request.
  const json shown = ShowSystem(options, *card, s);
  if (options.json) PrintJson(shown);
}

}  // namespace

void AddAudioCommands(CLI::App& app, GlobalOptions& options) {
  // Both are static because CLI11 keeps references to them and fills them during parsing, after
  // this function has returned. The options object is captured by reference and must outlive the
  // app for the same reason.
  static int showSystem = 0;
  static SetRequest request;

  auto* audio = app.add_subcommand(
      "audio",
      "Show the audio systems (channels, source, buffer, record state, positions, outputs)");
  audio->require_subcommand(0, 1);
  // The parser rejects 0, so the initial 0 remains a reliable sign that no system was chosen.
  audio->add_option("--system", showSystem, "Audio system 1-8 (default: all)")
      ->check(NumberIn("audio system", 1, 8));
  auto* set = audio->add_subcommand("set", "Set up one audio system");
  set->add_option("--system", request.system, "Audio system 1-8")
      ->check(NumberIn("audio system", 1, 8))
      ->required();
  // The range check is only coarse: 7 passes here and is refused later by CheckRequest, which
  // knows the exact choices.
  set->add_option("--channels", request.channels, "6, 8 or 16")->check(NumberIn("channels", 0, 16));
  set->add_option("--source", request.source, "embedded, analog or hdmi");
  set->add_option("--input", request.input, "SDI input 1-8 of an embedded source")
      ->check(NumberIn("SDI input", 0, 0xFFFF));
  set->add_option("--buffer", request.bufferMB, "Buffer size in MB: 1, 4 or 8")
      ->check(NumberIn("buffer", 0, 8));
  set->add_option("--delay", request.delay, "Delay field 0-8191")
      ->check(NumberIn("delay", 0, 8191));
  set->add_option("--pcm", request.pcm, "Channel pairs carrying PCM: a list such as 1,2 or none");
  set->add_option("--record", request.record, "run, pause or stop");
  set->add_option("--play", request.play, "run or stop: play the output buffer out at 48 kHz");
  set->add_option("--sdi-output", request.sdiOutput, "SDI output 1-8 that carries this system")
      ->check(NumberIn("SDI output", 0, 0xFFFF));
  set->add_option("--stream", request.stream, "Data stream of the SDI output, 1 or 2")
      ->check(NumberIn("stream", 0, 0xFFFF))
      ->capture_default_str();
  set->callback([&options] { RunSet(options, request); });
  // The parent's callback also runs when its subcommand was used, so without this test "audio set"
  // would print the full listing as well.
  audio->callback([&options, set] {
    if (!set->parsed()) RunShow(options, showSystem);
  });
}

}  // namespace kivoctl
