// Loopback cables between simulated cards (rules in sim_cables.h).

#include "kivo/sim/sim_cables.h"

#include <cstring>

#include "kivo/hardware/crosspoint_types.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_inputs.h"
#include "kivo/sim/sim_inputs.h"
#include "kivo/sim/sim_pictures.h"

namespace kivo::sim {
namespace {

constexpr KIVOInputCrosspointID kSDIOutputInputs[8] = {
    KIVO_XptSDIOut1Input, KIVO_XptSDIOut2Input, KIVO_XptSDIOut3Input, KIVO_XptSDIOut4Input,
    KIVO_XptSDIOut5Input, KIVO_XptSDIOut6Input, KIVO_XptSDIOut7Input, KIVO_XptSDIOut8Input};

// Returns the stored entry itself, so writes change the card's state. The index is not checked
// here; callers must first make sure it is below kNumDeviceSDIInputs.
SimInputCable& CableWord(const SimCardView& card, uint32_t input) {
  return card.StateAt<SimInputState>(kInputStateOffset)->cable[input];
}

std::string FileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Refuse(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

}  // namespace

std::optional<SimCable> SimCableOf(const SimCardView& card, uint32_t input) {
  if (input >= kNumDeviceSDIInputs) return std::nullopt;
  const SimInputCable& cable = CableWord(card, input);
  // The length is bounded by the field, so a name without a closing zero is not read past its end.
  // An empty name means no cable, whatever output is stored.
  const std::string name(cable.card, strnlen(cable.card, sizeof cable.card));
  if (name.empty()) return std::nullopt;
  return SimCable{name, LoadWord(cable.output)};
}

std::optional<CableSource> CableSourceOf(const SimMapping& mapping, uint32_t input) {
  const auto cable = SimCableOf(mapping.view(), input);
  if (!cable) return std::nullopt;
  // Only a file name is stored with the cable, so the far card is looked for beside this one:
  // /sims/a gives the directory /sims/, slash included, and a path without a slash gives an empty
  // prefix.
  const std::string dir =
      mapping.path().substr(0, mapping.path().size() - FileName(mapping.path()).size());
  CableSource source;
  source.card = MapCard(dir + cable->card);
  if (!source.card) return std::nullopt;
  source.output = cable->output;
  const CaptureSource routed = RoutedSource(source.card->view(), kSDIOutputInputs[cable->output]);
  source.routed = routed.kind == CaptureSource::kFrameBuffer;
  // With no frame buffer routed, the output's own number stands in as the channel, so there is
  // still a channel to take the format from.
  source.channel = source.routed ? routed.index : cable->output;
  source.format = ChannelVideoFormat(source.card->view(), source.channel);
  return source;
}

bool ConnectSimCable(const SimMapping& from, uint32_t output, const SimMapping& to, uint32_t input,
                     std::string* error) {
  const uint32_t fromDevice = from.view().header->deviceId;
  if (output >= kNumDeviceSDIInputs || output >= DeviceCountVideoOutputs(fromDevice))
    return Refuse(error,
                  "the card at the output's end has no SDI output " + std::to_string(output + 1));
  if (input >= kNumDeviceSDIInputs || !DeviceHasInput(to.view().header->deviceId, input))
    return Refuse(error,
                  "the card at the input's end has no SDI input " + std::to_string(input + 1));
  // Joining two connectors of one card is allowed as long as their numbers differ: output 0 into
  // input 1 passes, output 0 into input 0 does not.
  if (from.path() == to.path() && output == input)
    return Refuse(error, "a cable cannot join SDI " + std::to_string(input + 1) + " to itself");
  if (const auto cable = SimCableOf(to.view(), input))
    return Refuse(error, "SDI input " + std::to_string(input + 1) +
                             " already has a cable (from SDI output " +
                             std::to_string(cable->output + 1) + " of " + cable->card + ")");
  const std::string name = FileName(from.path());
  SimInputCable& cable = CableWord(to.view(), input);
  if (name.size() >= sizeof cable.card) return Refuse(error, "card file name too long: " + name);
  // The output is stored before the name, because a non-empty name is what marks the cable as
  // present. The length check above leaves room for the closing zero copied with the name.
  StoreWord(cable.output, output);
  std::memcpy(cable.card, name.c_str(), name.size() + 1);
  // Reads back the cable just stored, so this must follow the two writes.
  const auto source = CableSourceOf(to, input);
  SetSimInputSignal(to.view(), input, source ? source->format : KIVO_FORMAT_UNKNOWN, nullptr);
  return true;
}

bool RemoveSimCable(const SimMapping& to, uint32_t input, std::string* error) {
  if (!SimCableOf(to.view(), input))
    return Refuse(error, "SDI input " + std::to_string(input + 1) + " has no cable");
  // Clearing the name is enough to remove the cable; the output number left behind is ignored.
  std::memset(CableWord(to.view(), input).card, 0, sizeof(SimInputCable::card));
  SetSimInputSignal(to.view(), input, KIVO_FORMAT_UNKNOWN, nullptr);
  return true;
}

void RefreshCabledInput(const SimMapping& mapping, uint32_t input, KIVOVideoFormat format) {
  if (SimInputSignal(mapping.view(), input) != format)
    SetSimInputSignal(mapping.view(), input, format, nullptr);
}

void RefreshCabledInputs(const SimMapping& mapping) {
  for (uint32_t input = 0; input < kNumDeviceSDIInputs; ++input) {
    // Testing the first byte skips uncabled inputs without mapping another card.
    if (CableWord(mapping.view(), input).card[0] == 0) continue;  // no cable
    // A far card that cannot be mapped leaves the last reported format in place.
    if (const auto source = CableSourceOf(mapping, input))
      RefreshCabledInput(mapping, input, source->format);
  }
}

}  // namespace kivo::sim
