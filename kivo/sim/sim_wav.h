#pragma once
// WAV files that a simulated input plays in its embedded audio: RIFF/WAVE, linear PCM (plain or
// extensible), 48 kHz, 1-16 channels of 16, 24 or 32 bits. The samples are kept as the card's
// sample words (audio_layout.h: 24 bits in the upper bits of 32).

#include <cstdint>
#include <string>
#include <vector>

namespace kivo::sim {

struct WavAudio {
  uint32_t channels = 0;
  uint64_t frames = 0;
  std::vector<uint32_t> words;  // frames x channels sample words, frame by frame
};

// Reads and checks `path`. False, with one line naming what is wrong in *error, for a file that
// cannot be read, is not a WAV file, is not linear PCM at 48 kHz, or holds no samples.
bool ReadWav(const std::string& path, WavAudio& audio, std::string* error);

}  // namespace kivo::sim
