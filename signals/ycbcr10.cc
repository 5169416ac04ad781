// Packing and unpacking of the 10-bit YCbCr word layout.

#include "signals/ycbcr10.h"

#include <cstring>

namespace kivo::signals {
namespace {

inline uint32_t PackWord(uint32_t a, uint32_t b, uint32_t c) {
  return (a & 0x3FF) | (b & 0x3FF) << 10 | (c & 0x3FF) << 20;
}

}  // namespace

void FillBlackSamples(uint16_t* samples, uint32_t pixels) {
  for (uint32_t i = 0; i < pixels; ++i) {
    samples[2 * i] = kBlackChroma;
    samples[2 * i + 1] = kBlackLuma;
  }
}

void UnpackYCbCr10(const uint32_t* words, uint16_t* samples, uint32_t pixels) {
  const uint32_t count = 2 * pixels;
  uint32_t s = 0;
  for (uint32_t w = 0; s < count; ++w) {
    const uint32_t word = words[w];
    for (uint32_t k = 0; k < 3 && s < count; ++k, ++s)
      samples[s] = static_cast<uint16_t>(word >> (10 * k) & 0x3FF);
  }
}

void PackYCbCr10(const uint16_t* samples, uint32_t* words, uint32_t pixels) {
  const uint32_t count = 2 * pixels;
  const uint32_t whole = count / 12;
  // Whole groups: each output word takes three consecutive samples.
  const uint16_t* s = samples;
  uint32_t* w = words;
  for (uint32_t g = 0; g < whole; ++g, s += 12, w += 4) {
    w[0] = PackWord(s[0], s[1], s[2]);
    w[1] = PackWord(s[3], s[4], s[5]);
    w[2] = PackWord(s[6], s[7], s[8]);
    w[3] = PackWord(s[9], s[10], s[11]);
  }
  const uint32_t rest = count - whole * 12;
  if (rest == 0) return;
  // A partial last group: the missing samples are black.
  uint16_t tail[12];
  FillBlackSamples(tail, 6);
  std::memcpy(tail, s, rest * sizeof *s);
  for (uint32_t k = 0; k < 4; ++k) w[k] = PackWord(tail[3 * k], tail[3 * k + 1], tail[3 * k + 2]);
}

}  // namespace kivo::signals
