#pragma once
// What the audio elements share about a card's audio systems: opening a board for one of its
// systems, and moving words between the host and a system's input or output buffer in card
// memory (audio_layout.h: AudioBufferAddress).

#include <cstdint>
#include <string>

#include "kivo/card/card.h"

namespace kivo::gst {

// True when `card` (board `board`, on `host` when not empty) is open and has audio system
// `system` (1-8); otherwise false with a message in `error`.
bool CheckAudioSystem(CKIVOCard& card, uint32_t board, const std::string& host, uint32_t system,
                      std::string& error);

// Reads (`write` false) or writes `bytes` bytes at byte `offset` of the input (`input`) or output
// buffer of audio system `system` (0-7); false when the card refuses the transfer.
bool TransferAudio(CKIVOCard& card, uint32_t system, bool input, bool write, uint32_t* words,
                   uint32_t offset, uint32_t bytes);

}  // namespace kivo::gst
