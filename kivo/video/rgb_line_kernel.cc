// The AVX-512 RGB line kernel. One 64-byte load holds sixteen pixels' samples (each pixel's
// chroma sample in the low half of a 32-bit lane, its luma in the high half). The lanes become
// fixed-point sums of red, green and blue with the rounding term and the code offsets folded
// into one constant per component; a store function per layout shifts, clamps and lays them out.

#include "kivo/video/rgb_line_kernel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kivo/video/ycbcr_rgb.h"

#if defined(__x86_64__)
#include <immintrin.h>
// GCC's shift intrinsics start from an "undefined" register it then warns about.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace kivo::video {

#if defined(__x86_64__)
namespace {

#define KIVO_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

constexpr uint32_t kLanes = 16;

// Lane tables, built once.
struct Tables {
  // Each pixel's Cb and Cr from the chroma lanes c (0-15) and the pair means (16-31): pixel 2k
  // takes its pair's samples, pixel 2k+1 the means of its pair's and the next pair's.
  alignas(64) int32_t cb[kLanes] = {};
  alignas(64) int32_t cr[kLanes] = {};
  // The 8-bit codes of sixteen pixels after the saturating packs: in each 16-byte lane red of
  // its four pixels, then green, blue and four zeros. byteBase[n][j] is the byte of pixel
  // j / n's red for output byte j of n-byte pixels, byteOf[n][j] = j % n (n = 3 or 4).
  alignas(64) uint8_t byteBase[5][64] = {};
  alignas(64) uint8_t byteOf[5][64] = {};
  // 10-bit words: a byte swap of each word; 48-bit pixels: bytes 0-3 of word A (red and green),
  // then bytes 0-1 of word B (blue), B's bytes numbered from 64.
  alignas(64) uint8_t byteSwap[64] = {};
  alignas(64) uint8_t rgb48[128] = {};
  constexpr Tables() {
    for (int32_t x = 0; x < static_cast<int32_t>(kLanes); ++x) {
      cb[x] = x % 2 ? 16 + x - 1 : x;
      cr[x] = x % 2 ? 16 + x : x + 1;
    }
    for (uint32_t n : {3u, 4u})
      for (uint32_t j = 0; j < n * kLanes; ++j) {
        const uint32_t pixel = j / n;
        byteBase[n][j] = static_cast<uint8_t>(16 * (pixel / 4) + pixel % 4);
        byteOf[n][j] = static_cast<uint8_t>(j % n);
      }
    for (uint32_t j = 0; j < 64; ++j) byteSwap[j] = static_cast<uint8_t>(j / 4 * 4 + 3 - j % 4);
    for (uint32_t j = 0; j < 96; ++j) {
      const uint32_t pixel = j / 6, at = j % 6;
      rgb48[j] = static_cast<uint8_t>(at < 4 ? 4 * pixel + at : 64 + 4 * pixel + at - 4);
    }
  }
};
constexpr Tables kTables;

struct Kernel {
  __m512i kY, kR, kB, kGb, kGr;  // the matrix
  __m512i cR, cG, cB;            // 32768 less the code offsets (64 luma, 512 chroma) times factors
  __m512i low16, cbLanes, crLanes;
  __m512i max10;                   // 10-bit layouts
  __m512i byteIndex;               // kBytes8: output byte j takes packed byte byteIndex[j]
  __m128i shiftR, shiftG, shiftB;  // kWord10 and kWord10Swapped
};

KIVO_AVX512 Kernel MakeKernel(const RgbLineLayout& layout, bool sd) {
  const bool bytes8 = layout.store == RgbStore::kBytes8;
  const RgbMatrix& m = GetRgbMatrix(bytes8 ? 8 : 10, sd);
  Kernel k{};
  k.kY = _mm512_set1_epi32(m.kY);
  k.kR = _mm512_set1_epi32(m.kR);
  k.kB = _mm512_set1_epi32(m.kB);
  k.kGb = _mm512_set1_epi32(m.kGb);
  k.kGr = _mm512_set1_epi32(m.kGr);
  k.cR = _mm512_set1_epi32(32768 - 64 * m.kY - 512 * m.kR);
  k.cG = _mm512_set1_epi32(32768 - 64 * m.kY + 512 * m.kGb + 512 * m.kGr);
  k.cB = _mm512_set1_epi32(32768 - 64 * m.kY - 512 * m.kB);
  k.low16 = _mm512_set1_epi32(0xFFFF);
  k.cbLanes = _mm512_load_si512(kTables.cb);
  k.crLanes = _mm512_load_si512(kTables.cr);
  k.max10 = _mm512_set1_epi32(1023);
  if (bytes8) {
    // Byte k of a pixel takes component 0 (red), 1, 2 or 3 (a zero), 4 bytes apart when packed.
    uint32_t offsets = 0;
    for (uint32_t byte = 0; byte < 4; ++byte) {
      const uint32_t component = byte == layout.r   ? 0
                                 : byte == layout.g ? 1
                                 : byte == layout.b ? 2
                                                    : 3;
      offsets |= 4 * component << 8 * byte;
    }
    const uint32_t n = layout.pixelBytes == 3 ? 3 : 4;
    k.byteIndex =
        _mm512_add_epi8(_mm512_load_si512(kTables.byteBase[n]),
                        _mm512_permutexvar_epi8(_mm512_load_si512(kTables.byteOf[n]),
                                                _mm512_set1_epi32(static_cast<int32_t>(offsets))));
  } else {
    k.shiftR = _mm_cvtsi32_si128(layout.r);
    k.shiftG = _mm_cvtsi32_si128(layout.g);
    k.shiftB = _mm_cvtsi32_si128(layout.b);
  }
  return k;
}

// Sixteen pixels' sums: the component is the sum's top 16 bits (an arithmetic shift by 16),
// clamped to the code range.
struct Sums {
  __m512i r, g, b;
};

// The pixels of the 32 samples at `s`; the pair after them (two more pixels) must be readable.
KIVO_AVX512 inline Sums Convert16(const Kernel& k, const uint16_t* s) {
  const __m512i w = _mm512_loadu_si512(s);
  const __m512i c = _mm512_and_si512(w, k.low16);
  // The next pair's Cb and Cr (samples 0 and 2 after the block) in lanes 0 and 1.
  const __m512i next = _mm512_maskz_loadu_epi16(0x5, s + 2 * kLanes);
  // Lanes 2k and 2k+1: the means of pair k's and pair k+1's Cb and Cr.
  const __m512i mean = _mm512_srli_epi32(_mm512_add_epi32(c, _mm512_alignr_epi32(next, c, 2)), 1);
  const __m512i cb = _mm512_permutex2var_epi32(c, k.cbLanes, mean);
  const __m512i cr = _mm512_permutex2var_epi32(c, k.crLanes, mean);
  const __m512i luma = _mm512_mullo_epi32(_mm512_srli_epi32(w, 16), k.kY);
  return {_mm512_add_epi32(_mm512_add_epi32(luma, k.cR), _mm512_mullo_epi32(cr, k.kR)),
          _mm512_sub_epi32(
              _mm512_sub_epi32(_mm512_add_epi32(luma, k.cG), _mm512_mullo_epi32(cb, k.kGb)),
              _mm512_mullo_epi32(cr, k.kGr)),
          _mm512_add_epi32(_mm512_add_epi32(luma, k.cB), _mm512_mullo_epi32(cb, k.kB))};
}

KIVO_AVX512 inline __m512i Code10(const Kernel& k, __m512i sum) {
  return _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(sum, 16), _mm512_setzero_si512()),
                          k.max10);
}

KIVO_AVX512 inline __m512i Or3(__m512i a, __m512i b, __m512i c) {
  return _mm512_ternarylogic_epi32(a, b, c, 0xFE);
}

// (a | b) & mask.
KIVO_AVX512 inline __m512i Masked(__m512i a, __m512i b, uint32_t mask) {
  return _mm512_ternarylogic_epi32(a, b, _mm512_set1_epi32(static_cast<int32_t>(mask)), 0xA8);
}

// Bytes Store16 writes after its sixteen pixels.
constexpr uint32_t StoreSpill(RgbStore store, uint32_t pixelBytes) {
  return store == RgbStore::kBytes8 && pixelBytes == 3 ? 16 : 0;
}

// Lays out sixteen pixels at `out` (16 x kPixelBytes bytes, then StoreSpill bytes of no
// meaning).
template <RgbStore kStore, uint32_t kPixelBytes>
KIVO_AVX512 inline void Store16(const Kernel& k, const Sums& s, uint8_t* out) {
  if constexpr (kStore == RgbStore::kBytes8) {
    // The saturating packs clamp to 0-255: red, green, blue and zeros in each 16-byte lane.
    const __m512i rg = _mm512_packs_epi32(_mm512_srai_epi32(s.r, 16), _mm512_srai_epi32(s.g, 16));
    const __m512i b0 = _mm512_packs_epi32(_mm512_srai_epi32(s.b, 16), _mm512_setzero_si512());
    _mm512_storeu_si512(out, _mm512_permutexvar_epi8(k.byteIndex, _mm512_packus_epi16(rg, b0)));
  } else if constexpr (kStore == RgbStore::kWord10 || kStore == RgbStore::kWord10Swapped) {
    const __m512i word =
        Or3(_mm512_sll_epi32(Code10(k, s.r), k.shiftR), _mm512_sll_epi32(Code10(k, s.g), k.shiftG),
            _mm512_sll_epi32(Code10(k, s.b), k.shiftB));
    _mm512_storeu_si512(out, kStore == RgbStore::kWord10
                                 ? word
                                 : _mm512_shuffle_epi8(word, _mm512_load_si512(kTables.byteSwap)));
  } else if constexpr (kStore == RgbStore::kPacked10) {
    // Each component's top 8 bits and low 2 bits come from two shifted copies of its code under
    // one mask: blue to bits 0-7 and 24-25, green to 8-15 and 26-27, red to 16-23 and 28-29.
    const __m512i r = Code10(k, s.r), g = Code10(k, s.g), b = Code10(k, s.b);
    _mm512_storeu_si512(
        out, Or3(Masked(_mm512_srli_epi32(b, 2), _mm512_slli_epi32(b, 24), 0x030000FF),
                 Masked(_mm512_slli_epi32(g, 6), _mm512_slli_epi32(g, 26), 0x0C00FF00),
                 Masked(_mm512_slli_epi32(r, 14), _mm512_slli_epi32(r, 28), 0x30FF0000)));
  } else {
    const __m512i rg = _mm512_or_si512(_mm512_slli_epi32(Code10(k, s.r), 6),
                                       _mm512_slli_epi32(Code10(k, s.g), 22));
    const __m512i b = _mm512_slli_epi32(Code10(k, s.b), 6);
    _mm512_storeu_si512(out, _mm512_permutex2var_epi8(rg, _mm512_load_si512(kTables.rgb48), b));
    const __m512i rest = _mm512_permutex2var_epi8(rg, _mm512_load_si512(kTables.rgb48 + 64), b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64), _mm512_castsi512_si256(rest));
  }
}

template <RgbStore kStore, uint32_t kPixelBytes>
KIVO_AVX512 void PackLine(const Kernel& k, const uint16_t* s, uint8_t* out, uint32_t pixels) {
  constexpr uint32_t kSpill = StoreSpill(kStore, kPixelBytes);
  // Pixels that must follow a block in the line: the next pair, and those the store spills on.
  constexpr uint32_t kAfter = std::max<uint32_t>(2, (kSpill + kPixelBytes - 1) / kPixelBytes);
  static_assert(kAfter <= kLanes, "the rest of a line must fit two blocks");
  uint32_t x = 0;
  for (; x + kLanes + kAfter <= pixels; x += kLanes)
    Store16<kStore, kPixelBytes>(k, Convert16(k, s + 2 * x), out + size_t{x} * kPixelBytes);
  const uint32_t n = pixels - x;  // fewer than kLanes + kAfter
  if (n == 0) return;
  // The rest of the line goes through a local copy that ends the way the line does: an odd
  // pixel count leaves the last pair's Cr at 512, and the pair after the last repeats it.
  alignas(64) uint16_t local[2 * (2 * kLanes + 2)] = {};
  std::memcpy(local, s + 2 * x, size_t{n} * 4);
  const uint32_t pairs = (n + 1) / 2;
  if (n % 2) local[2 * n] = 512;
  local[4 * pairs] = local[4 * pairs - 4];
  local[4 * pairs + 2] = local[4 * pairs - 2];
  alignas(64) uint8_t bytes[2 * kLanes * kPixelBytes + kSpill];
  for (uint32_t block = 0; block * kLanes < n; ++block)
    Store16<kStore, kPixelBytes>(k, Convert16(k, local + 2 * kLanes * block),
                                 bytes + kLanes * kPixelBytes * block);
  std::memcpy(out + size_t{x} * kPixelBytes, bytes, size_t{n} * kPixelBytes);
}

KIVO_AVX512 void PackLineAs(const RgbLineLayout& layout, const uint16_t* s, uint8_t* out,
                            uint32_t pixels, bool sd) {
  const Kernel k = MakeKernel(layout, sd);
  switch (layout.store) {
    case RgbStore::kBytes8:
      if (layout.pixelBytes == 3) return PackLine<RgbStore::kBytes8, 3>(k, s, out, pixels);
      return PackLine<RgbStore::kBytes8, 4>(k, s, out, pixels);
    case RgbStore::kWord10:
      return PackLine<RgbStore::kWord10, 4>(k, s, out, pixels);
    case RgbStore::kWord10Swapped:
      return PackLine<RgbStore::kWord10Swapped, 4>(k, s, out, pixels);
    case RgbStore::kPacked10:
      return PackLine<RgbStore::kPacked10, 4>(k, s, out, pixels);
    case RgbStore::kRgb48:
      return PackLine<RgbStore::kRgb48, 6>(k, s, out, pixels);
  }
}

bool KernelUsable() {
  const char* portable = std::getenv("KIVO_PORTABLE_PACKING");
  if (portable && std::strcmp(portable, "0") != 0) return false;
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi");
}

}  // namespace

bool PackRgbLineFast(const RgbLineLayout& layout, const uint16_t* samples, uint8_t* out,
                     uint32_t pixels, bool sd) {
  static const bool usable = KernelUsable();
  if (!usable) return false;
  PackLineAs(layout, samples, out, pixels, sd);
  return true;
}

#else

bool PackRgbLineFast(const RgbLineLayout&, const uint16_t*, uint8_t*, uint32_t, bool) {
  return false;
}

#endif

}  // namespace kivo::video
