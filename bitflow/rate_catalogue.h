// The calculator's fixed catalogues and its rate arithmetic.
//
// Every catalogue is a constant, ordered table; a row's index is the position at which the
// window lists it. Results are formed in double precision from the single-precision operands,
// multiplied in the order each function states, and rounded to float once at the end.
#pragma once

#include <array>
#include <cstddef>

namespace bitflow {

// One catalogue row: the text listed in the window and the number behind it.
struct RateEntry {
  const char* label;
  float value;
};

// Pixels per frame (width times height).
extern const std::array<RateEntry, 7> kFrameSizes;
// Frames per second. Row 0 is labelled 14.98 but holds 14.985, half of 29.97.
extern const std::array<RateEntry, 10> kFrameRates;
// Meaning of the value depends on the row's kind (see CompressionKindOf).
extern const std::array<RateEntry, 11> kCompressions;
// Size of one frame of a block-based compression at factor 1, in 4096-byte blocks,
// indexed by frame-size row.
extern const std::array<float, 7> kProResFrameBlocks;
// Audio samples per second per channel.
extern const std::array<RateEntry, 5> kSampleRates;
// Label: bits per sample; value: bytes one sample occupies (20-bit samples take 3).
extern const std::array<RateEntry, 5> kSampleSizes;
// Number of audio channels.
extern const std::array<RateEntry, 9> kChannelCounts;
// Seconds.
extern const std::array<RateEntry, 9> kTimeSpans;

enum class CompressionKind {
  kPerPixel,     // value: bytes per pixel
  kFixedStream,  // value: bytes per second, whatever the frame size and rate
  kBlockBased,   // value: factor on the frame's block count
};

// The kind of compression row `row` (0 <= row < kCompressions.size()).
CompressionKind CompressionKindOf(std::size_t row);

// Video data rate in bytes per second for the given catalogue rows:
// per pixel: pixels x fps x bytes per pixel; fixed stream: the row's value;
// block-based: blocks x factor x 4096 x fps.
float ComputeVideoRate(std::size_t frame_size_row, std::size_t frame_rate_row,
                       std::size_t compression_row);

// Audio data rate in bytes per second: samples per second x bytes per sample x channels.
float ComputeAudioRate(std::size_t sample_rate_row, std::size_t sample_size_row,
                       std::size_t channel_count_row);

// Storage in bytes: (audio rate + video rate) x seconds of the time span x multiplier.
float ComputeStorage(float video_rate, float audio_rate, std::size_t time_span_row,
                     float multiplier);

}  // namespace bitflow
