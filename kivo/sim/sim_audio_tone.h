#pragma once
// The line-up tone that every SDI and HDMI input of the simulated card carries by default in its
// embedded audio: 16 channels at 48 kHz, channel n (1-16) a sine of n x 250 Hz at -20 dBFS,
// each silent for 25 ms once a second, channel n at (n - 1) x 50 ms into the second, so that a
// meter shows the break walking across the channels in order. The tone is a function of the
// input's sample number, so a recording is continuous however it is read.

#include <cstdint>

namespace kivo::sim {

inline constexpr uint32_t kToneChannels = 16;
inline constexpr uint32_t kToneStepHz = 250;         // channel n sounds n x 250 Hz
inline constexpr double kToneLevelDbfs = -20.0;      // the sine's peak against full scale
inline constexpr uint32_t kToneBreakSamples = 1200;  // 25 ms of silence once a second
inline constexpr uint32_t kToneBreakStepSamples =
    2400;  // channel n's break starts (n-1) x 50 ms in

// The frequency of 0-based channel `channel` in Hz.
constexpr uint32_t ToneFrequency(uint32_t channel) { return (channel + 1) * kToneStepHz; }

// The sample word (24 bits in the upper bits of 32) of 0-based `channel` at sample `sample`; 0
// for a channel above 15.
uint32_t ToneWord(uint32_t channel, uint64_t sample);

}  // namespace kivo::sim
