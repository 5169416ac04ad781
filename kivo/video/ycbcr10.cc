// Packing and unpacking of the 10-bit YCbCr word layout.

#include "kivo/video/ycbcr10.h"

#include <cstring>
#include <initializer_list>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kivo::video {
namespace {

inline uint32_t PackWord(uint32_t a, uint32_t b, uint32_t c) {
  return (a & 0x3FF) | (b & 0x3FF) << 10 | (c & 0x3FF) << 20;
}

#if defined(__x86_64__)
// Packs `pairs` x 2 whole groups with AVX2: each 128-bit half of a register carries one group
// (12 samples), whose three samples per word are gathered with byte shuffles.
// Two 128-bit loads in the halves of one register.
__attribute__((target("avx2"))) inline __m256i Load2(const uint16_t* a, const uint16_t* b) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
}

// A byte-shuffle mask for both halves.
__attribute__((target("avx2"))) inline __m256i Mask(std::initializer_list<int> bytes) {
  alignas(16) int8_t m[16];
  int i = 0;
  for (int b : bytes) m[i++] = static_cast<int8_t>(b);
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(m)));
}

// Packs `pairs` x 2 whole groups with AVX2: each 128-bit half of a register carries one group
// (12 samples), whose three samples per word are gathered with byte shuffles.
__attribute__((target("avx2"))) void PackGroupPairsAvx2(const uint16_t* s, uint32_t* w,
                                                        uint32_t pairs) {
  constexpr int Z = -1;
  // X holds samples 0-7 of a group, Y samples 4-11.
  const __m256i ax = Mask({0, 1, Z, Z, 6, 7, Z, Z, 12, 13, Z, Z, Z, Z, Z, Z});
  const __m256i ay = Mask({Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 10, 11, Z, Z});
  const __m256i bx = Mask({2, 3, Z, Z, 8, 9, Z, Z, 14, 15, Z, Z, Z, Z, Z, Z});
  const __m256i by = Mask({Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 12, 13, Z, Z});
  const __m256i cx = Mask({4, 5, Z, Z, 10, 11, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z});
  const __m256i cy = Mask({Z, Z, Z, Z, Z, Z, Z, Z, 8, 9, Z, Z, 14, 15, Z, Z});
  const __m256i ten = _mm256_set1_epi16(0x3FF);
  for (uint32_t p = 0; p < pairs; ++p, s += 24, w += 8) {
    const __m256i x = _mm256_and_si256(Load2(s, s + 12), ten);
    const __m256i y = _mm256_and_si256(Load2(s + 4, s + 16), ten);
    const __m256i a = _mm256_or_si256(_mm256_shuffle_epi8(x, ax), _mm256_shuffle_epi8(y, ay));
    const __m256i b = _mm256_or_si256(_mm256_shuffle_epi8(x, bx), _mm256_shuffle_epi8(y, by));
    const __m256i c = _mm256_or_si256(_mm256_shuffle_epi8(x, cx), _mm256_shuffle_epi8(y, cy));
    const __m256i word =
        _mm256_or_si256(a, _mm256_or_si256(_mm256_slli_epi32(b, 10), _mm256_slli_epi32(c, 20)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(w), word);
  }
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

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
  uint32_t g = 0;
#if defined(__x86_64__)
  if (HasAvx2() && whole >= 2) {
    PackGroupPairsAvx2(s, w, whole / 2);
    g = whole / 2 * 2;
    s += 12 * g;
    w += 4 * g;
  }
#endif
  for (; g < whole; ++g, s += 12, w += 4) {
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

}  // namespace kivo::video
