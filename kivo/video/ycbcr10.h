#pragma once
// The 10-bit YCbCr 4:2:2 sample line and its frame-buffer word layout.
//
// A sample line holds 10-bit codes in 16-bit values in the order Cb0, Y0, Cr0, Y1, Cb1, Y2, ...:
// 2P values for P pixels, the Cb/Cr pair belonging to the even pixel. Lines are at most
// kMaxLinePixels wide. The frame-buffer layout puts three samples in each little-endian 32-bit
// word (bits 0-9, 10-19, 20-29; bits 30-31 zero), 12 samples (6 pixels) to a group of 4 words.

#include <cstddef>
#include <cstdint>

namespace kivo::video {

inline constexpr uint32_t kMaxLinePixels = 2048;
inline constexpr uint32_t kMaxLineSamples = 2 * kMaxLinePixels;
inline constexpr uint16_t kBlackLuma = 64;
inline constexpr uint16_t kBlackChroma = 512;

// Words a line of `pixels` pixels takes in the 10-bit layout: 4 per started group of 6 pixels.
constexpr uint32_t YCbCr10Words(uint32_t pixels) { return (2 * pixels + 11) / 12 * 4; }

// Fills the first `pixels` pixels of `samples` with black (Cb 512, Y 64, Cr 512, Y 64, ...).
void FillBlackSamples(uint16_t* samples, uint32_t pixels);

// Reads YCbCr10Words(pixels) words and writes exactly 2 x pixels samples.
void UnpackYCbCr10(const uint32_t* words, uint16_t* samples, uint32_t pixels);

// Writes YCbCr10Words(pixels) words from the 2 x pixels samples; the unused places of a partial
// last group are filled with black, so nothing past the line's samples is read. Samples are
// taken modulo 1024.
void PackYCbCr10(const uint16_t* samples, uint32_t* words, uint32_t pixels);

}  // namespace kivo::video
