// Format subcommands: format get|set (video format), fbformat get|set (frame-buffer format) and
// channel (mode, frame numbers, flip). Each prints what the card holds afterwards.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>

#include "kivo/card/channel/channel_verticals.h"
#include "kivo/video/video_format_table.h"
#include "kivo/video/video_names.h"
#include "tools/kivoctl/kivoctl.h"

namespace kivoctl {
namespace {

using nlohmann::json;

// A number when the whole text is digits (or 0x hex), else nothing.
bool IsNumber(const std::string& text) {
  // The leading digit keeps names spelled with hex letters from passing as numbers: "0x1A" passes,
  // "abc" does not. This is only a filter; the conversion is left to ParseU32.
  return !text.empty() && text.find_first_not_of("0123456789abcdefABCDEFx") == std::string::npos &&
         std::isdigit(static_cast<unsigned char>(text[0]));
}

// The first value below `count` whose number or one of whose names matches `text`.
template <typename Names>
std::optional<uint32_t> FindByNameOrNumber(const std::string& text, uint32_t count, Names names,
                                           const char* what) {
  // Names are tried over the whole range before the text is considered as a number, so a text that
  // could be both is taken as a name. Values without a name have an empty one, which is skipped so
  // that it cannot match an empty text.
  for (uint32_t v = 0; v < count; ++v)
    for (std::string_view name : names(v))
      if (!name.empty() && SameText(name, text)) return v;
  if (IsNumber(text)) {
    const uint32_t v = ParseU32(text, what);
    // A number at or above `count` ends in nullopt just like an unknown name, which leaves the
    // wording of the error to the caller.
    if (v < count) return v;
  }
  return std::nullopt;
}

}  // namespace

// A named video format given by name ("1080i 50.00", any case) or number.
KIVOVideoFormat ParseVideoFormat(const std::string& text) {
  // One name for each format, wrapped in an array because FindByNameOrNumber loops over whatever
  // the function returns.
  auto names = [](uint32_t v) {
    return std::array{GetVideoFormatName(static_cast<KIVOVideoFormat>(v))};
  };
  const auto v = FindByNameOrNumber(text, kNumVideoFormats, names, "format");
  // A number can fall on a value below kNumVideoFormats that has no name. The lookup accepts it,
  // so it is refused here with the same message as an unknown name.
  if (v && !GetVideoFormatName(static_cast<KIVOVideoFormat>(*v)).empty())
    return static_cast<KIVOVideoFormat>(*v);
  throw CommandError("no video format '" + text + "' (kivoctl formats lists them)");
}

// Either the short or the display name will do. A lower value is tried with both of its names
// before the next value is looked at.
KIVOFrameBufferFormat ParseFrameBufferFormat(const std::string& text) {
  auto names = [](uint32_t f) {
    const auto format = static_cast<KIVOFrameBufferFormat>(f);
    return std::array{GetFrameBufferFormatShortName(format),
                      GetFrameBufferFormatDisplayName(format)};
  };
  if (const auto f = FindByNameOrNumber(text, kNumFrameBufferFormats, names, "frame-buffer format"))
    return static_cast<KIVOFrameBufferFormat>(*f);
  throw CommandError("no frame-buffer format '" + text + "' (0-25, or a name such as ARGB)");
}

// Users count channels from 1 and the card's calls from 0, so 1 becomes 0 and 8 becomes 7. The
// range is tested before the subtraction, because 0 or a negative number would wrap to a huge
// unsigned index.
uint32_t CheckedChannel(int channel) {
  if (channel < 1 || channel > 8) throw CommandError("channel must be 1-8");
  return static_cast<uint32_t>(channel - 1);
}

namespace {

void PrintVideoFormat(const GlobalOptions& options, CKIVOCard& card, uint32_t channel) {
  KIVOVideoFormat format = KIVO_FORMAT_UNKNOWN;
  // A failed read is not an error here: it is shown as "no video format", and the standard,
  // geometry and rate are still printed.
  const bool known = card.GetVideoFormat(format, channel);
  KIVOStandard standard = KIVO_STANDARD_UNKNOWN;
  KIVOFrameGeometry geometry = KIVO_FG_UNKNOWN;
  KIVOFrameRate rate = KIVO_FRAMERATE_UNKNOWN;
  // The results of these three reads are not tested; a variable that a read leaves alone keeps the
  // UNKNOWN value it was given above.
  card.GetStandard(standard, channel);
  card.GetFrameGeometry(geometry, channel);
  card.GetFrameRate(rate, channel);
  // Taken from the geometry and not from the format, so a size can be shown even when the format
  // is not known.
  const KIVORaster raster = GetFrameGeometryRaster(geometry);
  const std::string name = known ? std::string(GetVideoFormatName(format)) : "";
  if (options.json) {
    json shown = VideoFormatJson(known ? format : KIVO_FORMAT_UNKNOWN, standard, geometry, rate);
    // Overwrites the entry after the helper has built the object, so that a script sees null
    // instead of the number or name of the unknown format.
    if (!known) shown["format"] = nullptr;
    shown["channel"] = channel + 1;
    shown["frameBytes"] = card.GetFrameBufferByteSize();
    shown["frames"] = card.GetNumFrameBuffers();
    PrintJson(shown);
    return;
  }
  if (known)
    std::printf("Channel %u: %u \"%s\"\n", channel + 1, format, name.c_str());
  else
    std::printf("Channel %u: no video format\n", channel + 1);
  std::printf("  standard %u \"%s\", geometry %u (%ux%u), rate %u \"%s\"\n", standard,
              std::string(GetStandardName(standard)).c_str(), geometry, raster.width, raster.lines,
              rate, std::string(GetFrameRateName(rate)).c_str());
  std::printf("  frames: %u of %u bytes\n", card.GetNumFrameBuffers(),
              card.GetFrameBufferByteSize());
}

void PrintFrameBufferFormat(const GlobalOptions& options, CKIVOCard& card, uint32_t channel) {
  KIVOFrameBufferFormat format = KIVO_FBF_UNKNOWN;
  // The frame-buffer format is all this function has to show, so here a failed read ends the
  // command, where PrintVideoFormat carries on.
  if (!card.GetFrameBufferFormat(channel, format))
    throw OperationError("cannot read the frame-buffer format of channel " +
                         std::to_string(channel + 1));
  // Copied into a std::string so that printf gets a zero-terminated text that is still alive
  // during the call.
  const std::string display(GetFrameBufferFormatDisplayName(format));
  if (options.json) {
    json shown = FrameBufferFormatJson(format);
    shown["channel"] = channel + 1;
    shown["frameBytes"] = card.GetFrameBufferByteSize();
    shown["frames"] = card.GetNumFrameBuffers();
    PrintJson(shown);
    return;
  }
  std::printf("Channel %u: frame-buffer format %u \"%s\"; frames: %u of %u bytes\n", channel + 1,
              format, display.c_str(), card.GetNumFrameBuffers(), card.GetFrameBufferByteSize());
}

// An empty text means that the option was not given and the setting stays as it is. The frame
// numbers are kept as text for this reason: 0 is a valid frame and could not also stand for "not
// given".
struct ChannelRequest {
  std::string mode;
  std::string outputFrame, inputFrame, accessFrame;
  bool flip = false;
  bool stop = false;
};

// Turns a false answer from the card into an OperationError. `what` completes the sentence, so
// "read the channel" becomes "cannot read the channel".
void Need(bool ok, const char* what) {
  if (!ok) throw OperationError(std::string("cannot ") + what);
}

// Shows a channel's mode and frames: text unless the options ask for JSON; answers the JSON.
json ShowChannel(const GlobalOptions& options, CKIVOCard& card, uint32_t channel) {
  KIVOMode mode = KIVOModeDisplay;
  uint32_t output = 0, input = 0, access = 0;
  bool enabled = false;
  // The && chain stops at the first read that fails, and Need throws before anything is printed,
  // so a half-read channel is never shown.
  Need(card.GetMode(channel, mode) && card.GetOutputFrame(channel, output) &&
           card.GetInputFrame(channel, input) && card.GetPCIAccessFrame(channel, access) &&
           card.IsChannelEnabled(channel, enabled),
       "read the channel");
  // Whatever is not capture reads as "display".
  const char* modeName = mode == KIVOModeCapture ? "capture" : "display";
  const json shown{{"channel", channel + 1},
                   {"mode", modeName},
                   {"enabled", enabled},
                   {"outputFrame", output},
                   {"inputFrame", input},
                   {"accessFrame", access},
                   {"frames", card.GetNumFrameBuffers()}};
  // In JSON mode printing is left to the caller, because ShowChannels gathers several of these
  // objects into one array while RunChannel prints a single one.
  if (options.json) return shown;
  std::printf("Channel %u: %s, %s\n", channel + 1, modeName, enabled ? "enabled" : "disabled");
  std::printf("  output frame %u, input frame %u, access frame %u (of %u)\n", output, input, access,
              card.GetNumFrameBuffers());
  return shown;
}

// Sets what the request names (every value checked before the first write), then shows the
// channel.
void RunChannel(const GlobalOptions& options, uint32_t channel, const ChannelRequest& request) {
  // The comparison is exact, so "Capture" is refused. The check stands ahead of OpenCard, as do
  // the frame numbers below, so a mistyped value leaves the card untouched.
  if (!request.mode.empty() && request.mode != "display" && request.mode != "capture")
    throw CommandError("mode must be display or capture: '" + request.mode + "'");
  // Keeps "not given" apart from zero: an empty text gives nullopt and its write is skipped, while
  // "0" asks for frame 0.
  auto frame = [](const std::string& text, const char* what) -> std::optional<uint32_t> {
    if (text.empty()) return std::nullopt;
    return ParseU32(text, what);
  };
  const auto outputFrame = frame(request.outputFrame, "output frame");
  const auto inputFrame = frame(request.inputFrame, "input frame");
  const auto accessFrame = frame(request.accessFrame, "access frame");
  auto card = OpenCard(options);
  if (!request.mode.empty())
    Need(card->SetMode(channel, request.mode == "capture" ? KIVOModeCapture : KIVOModeDisplay),
         "set the mode");
  // The settings are written one at a time and each failure throws, so the ones written before a
  // failure stay in effect.
  if (outputFrame) Need(card->SetOutputFrame(channel, *outputFrame), "set the output frame");
  if (inputFrame) Need(card->SetInputFrame(channel, *inputFrame), "set the input frame");
  if (accessFrame) Need(card->SetPCIAccessFrame(channel, *accessFrame), "set the access frame");
  // Comes after the frame numbers, so a flip in the same command works on the frames just set.
  if (request.flip) Need(card->FlipFrameBuffers(channel), "flip the frame buffers");
  // Abort both rings, whichever program set them up (one may have forgotten its ring).
  if (request.stop)
    Need(card->AutoCirculateAbort(kivo::kAcOutputChannels[channel]) &&
             card->AutoCirculateAbort(kivo::kAcInputChannels[channel]),
         "stop the channel's rings");
  // The values shown are read back from the card, not copied from the request.
  PrintJsonIf(options, ShowChannel(options, *card, channel));
}

// Programs the video format `text` (a name or number) for channel `index` and shows the
// channel that runs it.
void ProgramVideoFormat(const GlobalOptions& options, uint32_t index, const std::string& text) {
  // Parsed before the card is opened, so an unknown name fails without a card being needed.
  const KIVOVideoFormat wanted = ParseVideoFormat(text);
  auto card = OpenCard(options);
  // Outside per-channel-format mode every channel runs channel 1's format: say so when
  // another channel was named, and show channel 1.
  const uint32_t programmed = card->IsMultiFormatActive() ? index : 0;
  // With channel 3 named (index 2) outside per-channel-format mode, `programmed` is 0 and the note
  // appears; for channel 1 both are 0 and it does not. The note goes to stderr, so JSON on stdout
  // stays readable by a script.
  if (programmed != index)
    std::fprintf(stderr,
                 "kivoctl: the card is not in per-channel-format mode: the format was "
                 "programmed on channel 1, which every channel follows\n");
  card->SetVideoFormat(wanted, false, false, programmed);
  // Takes `programmed` and not `index`, so the answer describes the channel that was written, as
  // the card reports it.
  PrintVideoFormat(options, *card, programmed);
}

// Programs the frame-buffer format `text` (a name or number) on channel `index` and shows it.
void ProgramFrameBufferFormat(const GlobalOptions& options, uint32_t index,
                              const std::string& text) {
  const KIVOFrameBufferFormat wanted = ParseFrameBufferFormat(text);
  auto card = OpenCard(options);
  // A refusal counts as an unfit request, hence CommandError; a failed read in
  // PrintFrameBufferFormat afterwards is an OperationError.
  if (!card->SetFrameBufferFormat(index, wanted))
    throw CommandError("the card refused frame-buffer format " + std::to_string(wanted) +
                       " on channel " + std::to_string(index + 1));
  PrintFrameBufferFormat(options, *card, index);
}

// A command that reads or programs one format of a channel: its name and help texts, and the
// operations that show and program the format (channel numbered from 0).
struct FormatCommand {
  const char* name;
  const char* help;
  const char* getHelp;
  const char* setHelp;
  const char* formatHelp;   // of the FORMAT argument
  const char* channelHelp;  // of --channel
  // Plain function pointers, not std::function, which lets the table of commands be constexpr.
  // Both take the 0-based index that CheckedChannel produces.
  void (*show)(const GlobalOptions&, CKIVOCard&, uint32_t channel);
  void (*program)(const GlobalOptions&, uint32_t channel, const std::string& format);
};

// The callbacks made in AddFormatCommand keep references to these entries, so the table needs
// static storage. A new format command needs only another entry here with its show and program
// functions.
constexpr FormatCommand kFormatCommands[] = {
    {.name = "format",
     .help = "Read or program a channel's video format",
     .getHelp = "Show the video format",
     .setHelp = "Program a video format (name or number)",
     .formatHelp = "Video format, e.g. \"1080i 50.00\" or 1",
     .channelHelp = "Channel 1-8 (per-channel-format mode only)",
     .show = PrintVideoFormat,
     .program = ProgramVideoFormat},
    {.name = "fbformat",
     .help = "Read or program a channel's frame-buffer format",
     .getHelp = "Show the frame-buffer format",
     .setHelp = "Program a frame-buffer format (name or number)",
     .formatHelp = "Frame-buffer format, e.g. ARGB or 2",
     .channelHelp = "Channel 1-8",
     .show = PrintFrameBufferFormat,
     .program = ProgramFrameBufferFormat},
};

// `NAME get` and `NAME set FORMAT`, both on the channel of --channel (kept in `channel`), and
// `NAME` alone, which shows what get shows; set's FORMAT is kept in `format`.
void AddFormatCommand(CLI::App& app, const GlobalOptions& options, const FormatCommand& f,
                      int& channel, std::string& format) {
  // The callbacks capture `options`, `f`, `channel` and `format` by reference and run after this
  // function has returned, so the caller must pass objects that outlive the parse.
  auto* command = app.add_subcommand(f.name, f.help);
  auto* get = command->add_subcommand("get", f.getHelp);
  auto* set = command->add_subcommand("set", f.setHelp);
  set->add_option("FORMAT", format, f.formatHelp)->required();
  // Both subcommands write the same variable. The option is not added to the bare command, which
  // shows whatever `channel` holds, 1 by default.
  for (auto* cmd : {get, set})
    cmd->add_option("--channel,-c", channel, f.channelHelp)
        ->check(NumberIn("channel", 1, 8))
        ->capture_default_str();
  // Shared by "get" and the bare command, so the two cannot drift apart. The channel is checked
  // when the callback runs, not when it is set up, since only then has the parser filled it in.
  auto show = [&options, &f, &channel] {
    const uint32_t index = CheckedChannel(channel);
    auto card = OpenCard(options);
    f.show(options, *card, index);
  };
  get->callback(show);
  ShowWhenBare(command, show);
  set->callback(
      [&options, &f, &channel, &format] { f.program(options, CheckedChannel(channel), format); });
}

}  // namespace

// Opens the card once for all channels. Channels the device lacks are left out, so the array may
// hold fewer than eight entries and its positions are not channel numbers; the "channel" field of
// each entry is. Without JSON the text has already been printed by the time the array is returned.
json ShowChannels(const GlobalOptions& options) {
  auto card = OpenCard(options);
  json all = json::array();
  for (uint32_t channel = 0; channel < 8; ++channel)
    if (CardHasChannel(*card, channel)) all.push_back(ShowChannel(options, *card, channel));
  return all;
}

// `channel` serves all the commands added here and `value` the FORMAT of both set commands. They
// are static because the callbacks read them after this function has returned.
void AddFormatCommands(CLI::App& app, GlobalOptions& options) {
  static int channel = 1;
  static std::string value;
  static ChannelRequest request;

  // `f` must stay a reference: a copy would end with each turn of the loop and leave the callbacks
  // pointing at nothing.
  for (const FormatCommand& f : kFormatCommands) AddFormatCommand(app, options, f, channel, value);

  auto* ch = app.add_subcommand("channel", "Show or set a channel's mode and frame numbers");
  ch->add_option("--channel,-c", channel, "Channel 1-8")
      ->check(NumberIn("channel", 1, 8))
      ->capture_default_str();
  ch->add_option("--mode", request.mode, "display or capture");
  ch->add_option("--output-frame", request.outputFrame, "Frame the channel plays out");
  ch->add_option("--input-frame", request.inputFrame, "Frame the channel records into");
  ch->add_option("--access-frame", request.accessFrame, "Frame the host may reach");
  ch->add_flag("--flip", request.flip, "Put the access frame on air and take the output frame");
  ch->add_flag("--stop", request.stop,
               "Abort the channel's playout and capture rings, also another program's");
  ch->callback([&options] { RunChannel(options, CheckedChannel(channel), request); });
}

}  // namespace kivoctl
