#pragma once
// The audio systems of the simulated card (rules in hardware/audio_layout.h) and the embedded
// audio its inputs carry.
//
// Positions. The input last address of every audio system the device has advances with the
// monotonic clock while the system records, and the output last address while it plays. Each
// side keeps an anchor in the card's audio region: its offset, the time it was taken, and the
// control word it was taken under. A write of a control register moves the anchors to "now"
// under the old word first, so changing the channel count, the buffer size or pausing never
// makes an offset jump back or forth; every process computes the same offsets from the shared
// anchors. A fresh card records and plays nothing until a system is run.
//
// Sound. Every SDI and HDMI input that carries a signal carries embedded audio as well: the
// line-up tone (sim_audio_tone.h) by default, silence, or a WAV file played in a loop, in step
// with the input's sample clock. A recording system whose source is such an input (embedded
// audio of an SDI input, or the HDMI input) writes those samples into its input buffer
// (audio_layout.h: AudioBufferAddress) frame by frame at the offsets its input last address
// walks through; any other source, or an input without a signal, records silence.
//
// Cables. An SDI input with a loopback cable (sim_cables.h) carries, in place of its own audio,
// what the far SDI output carries: the output buffer of the audio system the output's control
// register names (audio_layout.h: SDIOutputAudioSystemOfControl), frame by frame at its play
// position, with that system's channel count (the channels above it silent); silence while that
// system does not play. The input's own choice stays and is carried again once the cable is
// unplugged and a signal put on the input.
//
// Nobody runs this in the background: the buffers are brought up to "now" (at most one buffer's
// worth) when a position register is read, when a control register is written (before the
// anchors move) and before every transfer between card memory and the host (so a program that
// writes an output buffer overwrites only what a cable into the same card already carried).

#include <cstdint>
#include <string>

#include "kivo/hardware/device_inputs.h"
#include "kivo/sim/sim_image.h"

namespace kivo::sim {

struct SimHandle;
class SimMapping;

inline constexpr uint32_t kSimAudioSystems = 8;
inline constexpr uint32_t kMaxAudioPathBytes = 1024;

struct SimAudioAnchor {
  uint64_t timeNs;   // monotonic time the anchor was taken at
  uint32_t offset;   // the position (last address) at that time
  uint32_t control;  // the control word in force since then
};

// How far a recording system's input buffer is filled.
struct SimAudioFill {
  uint64_t sampleAtAnchor;  // the input's sample number recorded at the record anchor
  uint64_t filled;          // frames from the anchor on already written
};

// What an input's embedded audio carries.
enum SimInputAudioKind : uint32_t {
  kSimAudioTone = 0,
  kSimAudioSilence = 1,
  kSimAudioWav = 2,
};
struct SimInputAudio {
  uint32_t kind;                     // SimInputAudioKind
  char wavPath[kMaxAudioPathBytes];  // absolute path of the WAV file (kSimAudioWav)
};

struct SimAudioState {
  SimAudioAnchor systems[kSimAudioSystems];  // record side
  SimAudioAnchor play[kSimAudioSystems];
  SimAudioFill fill[kSimAudioSystems];
  SimInputAudio inputs[kNumDeviceInputs];  // by DeviceInput
};
static_assert(sizeof(SimAudioState) <= kAudioStateSize);

// True for the control registers and the two position registers of the audio systems.
bool IsAudioControlRegister(uint32_t registerNumber);
bool IsAudioPositionRegister(uint32_t registerNumber);
// Brings a position register up to now before it is read (filling the input buffer first).
void AudioBeforeRead(SimHandle& handle, uint32_t registerNumber);
// Moves the system's anchors after its control register was written.
void AudioAfterWrite(SimHandle& handle, uint32_t registerNumber);
// The record / play offset of a system at `nowNs` under its anchor (0 for a system above 7).
uint32_t AudioRecordOffset(const SimCardView& card, uint32_t system, uint64_t nowNs);
uint32_t AudioPlayOffset(const SimCardView& card, uint32_t system, uint64_t nowNs);
// Writes what every recording system has recorded up to now into its input buffer.
void FillAudioInputs(const SimMapping& mapping);

// Chooses what `input` carries: "tone", "silence" or the path of a WAV file (checked and kept
// as an absolute path). False, with one line in *error and nothing changed, for an input the
// device lacks, one that carries no embedded audio (analog, reference), or a WAV file that
// cannot be used.
bool SetSimInputAudio(const SimCardView& card, uint32_t input, const std::string& choice,
                      std::string* error);
// "tone", "silence" or the WAV file's path.
std::string SimInputAudioName(const SimCardView& card, uint32_t input);

// Clears every anchor; every input carries the tone again (card reset).
void ResetSimAudio(const SimCardView& card);

}  // namespace kivo::sim
