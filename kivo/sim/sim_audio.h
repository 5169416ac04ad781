#pragma once
// The record side of the simulated card's audio systems (rules in hardware/audio_layout.h): the
// input last address of every audio system the device has advances with the monotonic clock
// while the system records. Each system keeps an anchor in the card's audio region: its offset
// and the time it was taken, and the control word it was taken under. A write of a control
// register moves the anchor to "now" under the old word first, so changing the channel count,
// the buffer size or pausing never makes the offset jump back or forth; every process computes
// the same offset from the shared anchor. A fresh card records nothing until a system is run.

#include <cstdint>

#include "kivo/sim/sim_image.h"

namespace kivo::sim {

struct SimHandle;

inline constexpr uint32_t kSimAudioSystems = 8;

struct SimAudioAnchor {
  uint64_t timeNs;   // monotonic time the anchor was taken at
  uint32_t offset;   // input last address at that time
  uint32_t control;  // the control word in force since then
};

struct SimAudioState {
  SimAudioAnchor systems[kSimAudioSystems];
};
static_assert(sizeof(SimAudioState) <= kAudioStateSize);

// True for the control and input last address registers of the audio systems.
bool IsAudioControlRegister(uint32_t registerNumber);
bool IsAudioInputPositionRegister(uint32_t registerNumber);
// Stores the current record offset into an input last address register before it is read.
void AudioBeforeRead(SimHandle& handle, uint32_t registerNumber);
// Moves the system's anchor after its control register was written.
void AudioAfterWrite(SimHandle& handle, uint32_t registerNumber);
// The record offset of a system at `nowNs` under its anchor (0 for a system above 7).
uint32_t AudioRecordOffset(const SimCardView& card, uint32_t system, uint64_t nowNs);
// Clears every anchor (card reset).
void ResetSimAudio(const SimCardView& card);

}  // namespace kivo::sim
