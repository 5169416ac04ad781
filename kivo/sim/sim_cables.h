#pragma once
// Loopback cables between simulated cards: an SDI output of one card (or of the same card)
// plugged into an SDI input. The cable is kept on the input's card (SimInputState::cable); the
// input then carries what goes on air at the output: the output's video format (reported by the
// input's receiver when the cable is plugged in, and brought up to date before the card's
// registers are read and at every capture),
// the frame on air on the channel routed to the output, and that channel's timecode.
// Its embedded audio is what the audio system the output's control register names plays
// (sim_audio.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kivo/sim/sim_store.h"
#include "kivo/video/video_types.h"

namespace kivo::sim {

// Plugs SDI output `output` (0-7) of `from` into SDI input `input` (0-7) of `to` (the same
// card or another). False, with the reason in *error and nothing changed, when a card lacks the
// connector, the cable would join a connector to itself, or the input already has a cable.
bool ConnectSimCable(const SimMapping& from, uint32_t output, const SimMapping& to, uint32_t input,
                     std::string* error);
// Unplugs the cable of SDI input `input`; the input then has no signal. False (with *error)
// when it has none.
bool RemoveSimCable(const SimMapping& to, uint32_t input, std::string* error);

// The cable into `input` of `card`: the image file name of the card at its other end and the
// SDI output; nothing when none.
struct SimCable {
  std::string card;
  uint32_t output = 0;
};
std::optional<SimCable> SimCableOf(const SimCardView& card, uint32_t input);

// What arrives through the cable into `input` of `mapping`: the card at the other end, its SDI
// output, the channel routed to that output (the output's own number when no channel is), and
// the format it carries. Nothing without a cable or when the other card is gone.
struct CableSource {
  std::shared_ptr<SimMapping> card;
  uint32_t output = 0;
  uint32_t channel = 0;
  bool routed = false;  // a frame buffer feeds the output (else the output shows black)
  KIVOVideoFormat format = KIVO_FORMAT_UNKNOWN;
};
std::optional<CableSource> CableSourceOf(const SimMapping& mapping, uint32_t input);

// Reports the format now arriving through the cable into `input` when it has changed.
void RefreshCabledInput(const SimMapping& mapping, uint32_t input, KIVOVideoFormat format);
// The same for every cabled input of the card (before its registers are read, so a change at
// the far end shows at once); nothing to do on a card without cables.
void RefreshCabledInputs(const SimMapping& mapping);

}  // namespace kivo::sim
