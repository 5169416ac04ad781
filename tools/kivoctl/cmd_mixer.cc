// Mixer subcommand: each video processor's mode and the key control of its two layers, shown
// and set by the names procdesk shows (kVidProcModeNames, kVidProcLayerControlNames).

#include <cstdio>
#include <iterator>
#include <optional>
#include <string>

#include "kivo/card/vidproc/vidproc_types.h"
#include "kivo/hardware/device_table.h"
#include "tools/kivoctl/kivoctl.h"

namespace kivoctl {
namespace {

using nlohmann::json;

// Empty texts mean options that were not given. The processor number stays as the user counts it,
// from 1, until RunMixer turns it into an index.
struct MixerRequest {
  int processor = 0;  // 1-4; 0 shows every processor
  std::string mode, foreground, background;
};

// The value whose name is `text` (any case); throws CommandError naming the choices.
template <size_t N>
uint32_t ValueNamed(const std::string& text, const char* const (&names)[N], const char* what) {
  std::string choices;
  // N is deduced from the table itself, so the loop covers exactly its entries, and the position
  // of a name is the value returned. Reordering a table would therefore change what each name
  // sets.
  for (uint32_t value = 0; value < N; ++value) {
    if (SameText(text, names[value])) return value;
    // Collects the names passed over, so that when the loop ends without a match the error can
    // list them all. The comma is left out at value 0: two names A and B give 'A', 'B'.
    choices += std::string(value ? ", " : "") + "'" + names[value] + "'";
  }
  throw CommandError(std::string("unknown ") + what + " '" + text + "' (one of " + choices + ")");
}

// A name, or the number of a value without one (a layer control of 3).
std::string NameOr(const char* name, uint32_t value) { return name ? name : std::to_string(value); }

// Shows processor `index` (0-based): text unless the options ask for JSON; answers the JSON.
json ShowProcessor(const GlobalOptions& options, CKIVOCard& card, uint16_t index) {
  VidProcMode mode{};
  VidProcLayerControl foreground{}, background{};
  // All three reads must succeed before anything is shown; the first that fails stops the others
  // and throws.
  if (!card.GetMixerMode(index, mode) || !card.GetMixerForegroundControl(index, foreground) ||
      !card.GetMixerBackgroundControl(index, background))
    throw OperationError("cannot read video processor " + std::to_string(index + 1));
  // The text and the JSON answer share these strings, and a value without a name appears in both
  // as its number, for example "3".
  const std::string modeText = NameOr(VidProcModeName(mode), mode);
  const std::string foregroundText = NameOr(VidProcLayerControlName(foreground), foreground);
  const std::string backgroundText = NameOr(VidProcLayerControlName(background), background);
  if (!options.json)
    std::printf("Video processor %u: %s, foreground %s, background %s\n", index + 1,
                modeText.c_str(), foregroundText.c_str(), backgroundText.c_str());
  // Returned in text mode too; RunMixer passes the result to PrintJsonIf together with the
  // options.
  return {{"processor", index + 1},
          {"mode", modeText},
          {"foreground", foregroundText},
          {"background", backgroundText}};
}

void RunMixer(const GlobalOptions& options, const MixerRequest& request) {
  // One given setting is enough to turn the command from showing into setting.
  const bool setting =
      !request.mode.empty() || !request.foreground.empty() || !request.background.empty();
  // Processor 0 stands for all of them, which can be shown together but not set together.
  if (setting && request.processor == 0)
    throw CommandError("--mode, --foreground and --background need --processor");
  // All names are resolved before the card is opened and written, so a misspelled background
  // cannot leave the mode already changed.
  std::optional<uint32_t> mode, foreground, background;
  if (!request.mode.empty()) mode = ValueNamed(request.mode, kVidProcModeNames, "mode");
  if (!request.foreground.empty())
    foreground = ValueNamed(request.foreground, kVidProcLayerControlNames, "layer control");
  if (!request.background.empty())
    background = ValueNamed(request.background, kVidProcLayerControlNames, "layer control");

  auto card = OpenCard(options);
  // The count follows from the device, so a card without mixers has 0 and the loop below yields an
  // empty array.
  const uint32_t count = DeviceCountMixers(static_cast<uint32_t>(card->GetDeviceID()));
  if (request.processor == 0) {
    json all = json::array();
    for (uint16_t index = 0; index < count; ++index)
      all.push_back(ShowProcessor(options, *card, index));
    return PrintJsonIf(options, all);
  }
  // The parser admits 1 to 4 for every card, but the card at hand may have fewer. Zero has
  // returned above and the parser refuses negative numbers, so the cast to unsigned keeps the
  // value.
  if (static_cast<uint32_t>(request.processor) > count)
    throw CommandError("this card has " + std::to_string(count) + " video processor(s), not " +
                       std::to_string(request.processor));
  // The card's mixer calls count from 0: processor 1 is index 0.
  const auto index = static_cast<uint16_t>(request.processor - 1);
  // A setting that was not given is an empty optional and is skipped. The three are written one
  // after the other, so when a later one fails the earlier ones stay in effect.
  if (mode && !card->SetMixerMode(index, static_cast<VidProcMode>(*mode)))
    throw OperationError("cannot set the mode of video processor " +
                         std::to_string(request.processor));
  if (foreground &&
      !card->SetMixerForegroundControl(index, static_cast<VidProcLayerControl>(*foreground)))
    throw OperationError("cannot set the foreground control of video processor " +
                         std::to_string(request.processor));
  if (background &&
      !card->SetMixerBackgroundControl(index, static_cast<VidProcLayerControl>(*background)))
    throw OperationError("cannot set the background control of video processor " +
                         std::to_string(request.processor));
  // Reads the processor back after the writes, so the answer shows the card's state and includes
  // the settings that were not named.
  PrintJsonIf(options, ShowProcessor(options, *card, index));
}

}  // namespace

// The request is static because the parser fills it, and the callback reads it, after this
// function has returned.
void AddMixerCommands(CLI::App& app, GlobalOptions& options) {
  auto* mixer = app.add_subcommand(
      "mixer", "Show or set the video processors' mode and foreground and background control");
  static MixerRequest request;
  mixer->add_option("--processor,-p", request.processor, "Video processor 1-4 (default: show all)")
      ->check(NumberIn("video processor", 1, 4));
  mixer->add_option("--mode", request.mode,
                    "Foreground On, Mix, Split or Foreground Off (any case; quote the spaces)");
  mixer->add_option("--foreground", request.foreground, "Full Raster, Shaped or Unshaped");
  mixer->add_option("--background", request.background, "Full Raster, Shaped or Unshaped");
  mixer->callback([&options] { RunMixer(options, request); });
}

}  // namespace kivoctl
