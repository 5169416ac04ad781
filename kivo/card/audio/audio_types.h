#pragma once
// Vocabulary of the card's audio systems.

#include <cstdint>

inline constexpr uint32_t kAudioSystemCount = 8;   // audio system indexes 0-7
inline constexpr uint32_t kAudioChannelPairs = 8;  // PCM flag pairs 0-7 of one system

// Where an audio system records from. Each kind has its own code in bits 0-15 of the source
// select register: embedded 1, kind 1 0, analog 9, HDMI 10.
using KIVOAudioSource = uint32_t;
inline constexpr KIVOAudioSource KIVOAudioSourceEmbedded = 0;  // embedded in an SDI input
inline constexpr KIVOAudioSource KIVOAudioSourceKind1 = 1;
inline constexpr KIVOAudioSource KIVOAudioSourceAnalog = 2;
inline constexpr KIVOAudioSource KIVOAudioSourceHDMI = 3;
inline constexpr KIVOAudioSource KIVOAudioSourceNone = 4;  // what the getters preset

// The SDI input an audio system records embedded audio from, 0-7; 8 is none.
inline constexpr uint32_t kNoEmbeddedAudioInput = 8;
// The audio system an SDI output carries, 0-7; 8 is none (what the getters preset).
inline constexpr uint32_t kNoAudioSystem = 8;

// Buffer size codes of the audio control register: 1 is 4 MB, 3 is 8 MB, others 1 MB.
inline constexpr uint32_t kAudioBufferSizeCode1MB = 0;
inline constexpr uint32_t kAudioBufferSizeCode4MB = 1;
inline constexpr uint32_t kAudioBufferSizeCode8MB = 3;
