#include "kivo/sim/sim_audio_tone.h"

#include <array>
#include <cmath>
#include <memory>

#include "kivo/hardware/audio_layout.h"

namespace kivo::sim {
namespace {

// One second of a 1 Hz sine at the tone's level, as sample words: channel c at sample k reads
// entry (k x f) mod 48000, exactly, since every frequency is a whole number of hertz.
using SineTable = std::array<int32_t, kAudioSampleRate>;

std::unique_ptr<SineTable> MakeSine() {
  auto table = std::make_unique<SineTable>();
  const double peak = std::pow(10.0, kToneLevelDbfs / 20.0) * ((1 << 23) - 1);
  for (uint32_t i = 0; i < kAudioSampleRate; ++i) {
    const double value = peak * std::sin(2.0 * M_PI * i / kAudioSampleRate);
    (*table)[i] = static_cast<int32_t>(std::lround(value)) * (1 << kAudioSampleShift);
  }
  return table;
}

const SineTable& Sine() {
  static const std::unique_ptr<SineTable> table = MakeSine();
  return *table;
}

}  // namespace

uint32_t ToneWord(uint32_t channel, uint64_t sample) {
  if (channel >= kToneChannels) return 0;
  const uint64_t inSecond = sample % kAudioSampleRate;
  const uint64_t breakStart = uint64_t{channel} * kToneBreakStepSamples;
  if (inSecond >= breakStart && inSecond < breakStart + kToneBreakSamples) return 0;
  const uint64_t phase = inSecond * ToneFrequency(channel) % kAudioSampleRate;
  return static_cast<uint32_t>(Sine()[phase]);
}

}  // namespace kivo::sim
