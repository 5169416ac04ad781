// Catmull-Rom line resampling in 16.16 fixed point.

#include "kivo/video/resample.h"

#include <algorithm>
#include <vector>

#include "kivo/video/ycbcr10.h"

namespace kivo::video {
namespace {

// The kernel taps of every phase, times 2 x 32768 (exact integers).
constexpr std::array<std::array<int32_t, 4>, 32> MakeKernel() {
  std::array<std::array<int32_t, 4>, 32> taps{};
  for (int64_t k = 0; k < 32; ++k) {
    // With t = k / 32, 65536 x f(t) / 2 = 32768 x f(k / 32) is an integer polynomial in k.
    const int64_t k2 = k * k, k3 = k2 * k;
    taps[k][0] = static_cast<int32_t>((-k3 + 64 * k2 - 1024 * k));
    taps[k][1] = static_cast<int32_t>(3 * k3 - 160 * k2 + 65536);
    taps[k][2] = static_cast<int32_t>(-3 * k3 + 128 * k2 + 1024 * k);
    taps[k][3] = static_cast<int32_t>(k3 - 32 * k2);
  }
  return taps;
}
constexpr auto kKernel = MakeKernel();

// One plane with its padding: one copy of the first value in front, two of the last behind.
struct Plane {
  std::vector<int32_t> v;
  int32_t At(uint32_t n) const { return v[n + 1]; }  // n may run from -1 to size
};

Plane Split(const uint16_t* in, uint32_t count, uint32_t stride, uint32_t first) {
  Plane p;
  p.v.resize(count + 3);
  for (uint32_t i = 0; i < count; ++i) p.v[i + 1] = in[first + i * stride];
  p.v[0] = p.v[1];
  p.v[count + 1] = p.v[count + 2] = p.v[count];
  return p;
}

uint16_t Tap(const Plane& p, uint32_t d) {
  const uint32_t n = d >> 16;
  const auto& c = kKernel[(d >> 11) & 31];
  // p.v[n] is L[n - 1] in the plane's own numbering.
  const int64_t sum = int64_t{c[0]} * p.v[n] + int64_t{c[1]} * p.v[n + 1] +
                      int64_t{c[2]} * p.v[n + 2] + int64_t{c[3]} * p.v[n + 3];
  return static_cast<uint16_t>(std::clamp<int64_t>(sum >> 16, 4, 1019));
}

}  // namespace

std::array<int32_t, 4> ResampleKernelPhase(uint32_t k) { return kKernel[k & 31]; }

void ResampleLine(const uint16_t* in, uint16_t* out, uint32_t inPixels, uint32_t outPixels) {
  if (inPixels == 0 || outPixels == 0) return;
  inPixels = std::min(inPixels, kMaxLinePixels);
  outPixels = std::min(outPixels, kMaxLinePixels);
  const Plane luma = Split(in, inPixels, 2, 1);
  const Plane cb = Split(in, inPixels / 2, 4, 0);
  const Plane cr = Split(in, inPixels / 2, 4, 2);
  const uint32_t step = static_cast<uint32_t>(uint64_t{inPixels} * 65536 / outPixels);
  uint32_t d = 0;
  for (uint32_t i = 0; i < outPixels; ++i, d += step) out[2 * i + 1] = Tap(luma, d);
  d = 0;
  for (uint32_t j = 0; j < outPixels / 2; ++j, d += step) {
    out[4 * j] = Tap(cb, d);
    out[4 * j + 2] = Tap(cr, d);
  }
}

}  // namespace kivo::video
