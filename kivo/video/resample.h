#pragma once
// The 4-tap cubic convolution resampler that shrinks a sample line to a narrower raster.

#include <array>
#include <cstdint>

namespace kivo::video {

// Taps c0-c3 (16.16 fixed point, summing to 65536) of phase k = 0-31 of the Catmull-Rom kernel
// (a = -0.5) at t = k / 32.
std::array<int32_t, 4> ResampleKernelPhase(uint32_t k);

// Resamples a line of `inPixels` pixels to `outPixels` pixels (both even, at most 2048; meant
// for outPixels <= inPixels). Each output value is clamped to 4-1019. `in` and `out` may be the
// same buffer.
void ResampleLine(const uint16_t* in, uint16_t* out, uint32_t inPixels, uint32_t outPixels);

}  // namespace kivo::video
