/*
 * Turns the rows picked in each list into byte rates and then into a storage size.
 * ComputeVideoRate chooses its formula by the compression row's kind, ComputeAudioRate multiplies
 * three table values, and ComputeStorage takes both results. Everything is addressed by row
 * number, so the order of the rows is part of the contract: kCompressionKinds runs parallel to
 * kCompressions, and kProResFrameBlocks to kFrameSizes. Rows are not range-checked here, so
 * callers pass valid ones.
 */
#include "bitflow/rate_catalogue.h"

namespace bitflow {

// The products are whole numbers below 2^24, so float holds them exactly.
const std::array<RateEntry, 7> kFrameSizes{{
    {"720x486 (NTSC)", 349920.0f},
    {"720x576 (PAL)", 414720.0f},
    {"1280x720 (HD)", 921600.0f},
    {"1920x1080 (HD)", 2073600.0f},
    {"2048x1080 (2K)", 2211840.0f},
    {"2048x1556 (2K)", 3186688.0f},
    {"4096x3072 (4K)", 12582912.0f},
}};

const std::array<RateEntry, 10> kFrameRates{{
    {"14.98 fps", 14.985f},
    {"15.00 fps", 15.0f},
    {"23.98 fps", 23.976f},
    {"24 fps", 24.0f},
    {"25 fps", 25.0f},
    {"29.97 fps", 29.97f},
    {"30 fps", 30.0f},
    {"50 fps", 50.0f},
    {"59.94 fps", 59.94f},
    {"60 fps", 60.0f},
}};

// The unit changes within the table: 8/3 is bytes per pixel, 2375000 is bytes per second (19
// Mbit/s), and the last two rows are factors.
const std::array<RateEntry, 11> kCompressions{{
    {"8-bit YUV", 2.0f},
    {"10-bit YUV", 8.0f / 3.0f},
    {"8-bit RGBA", 4.0f},
    {"10-bit RGB", 4.0f},
    {"DV25", 0.34294f},
    {"DV50", 0.68587f},
    {"DVCProHD", 0.26042f},
    {"HDV 720p", 2375000.0f},
    {"HDV 1080i", 3125000.0f},
    {"ProRes422", 2.0f},
    {"ProRes422 (HQ)", 3.0f},
}};

// A new frame size needs its block count at the same index. Row 3 at factor 2 gives 84 x 2 x 4096
// = 688128 bytes per frame.
const std::array<float, 7> kProResFrameBlocks{24, 24, 42, 84, 90, 130, 510};

const std::array<RateEntry, 5> kSampleRates{{
    {"32.0 KHz", 32000.0f},
    {"44.1 KHz", 44100.0f},
    {"48.0 KHz", 48000.0f},
    {"88.2 KHz", 88200.0f},
    {"96.0 KHz", 96000.0f},
}};

const std::array<RateEntry, 5> kSampleSizes{{
    {" 8", 1.0f},
    {"16", 2.0f},
    {"20", 3.0f},
    {"24", 3.0f},
    {"32", 4.0f},
}};

const std::array<RateEntry, 9> kChannelCounts{{
    {"0", 0.0f},
    {"2", 2.0f},
    {"4", 4.0f},
    {"6", 6.0f},
    {"8", 8.0f},
    {"10", 10.0f},
    {"12", 12.0f},
    {"14", 14.0f},
    {"16", 16.0f},
}};

// 31536000 exceeds 2^24 but is even, so float still holds it exactly.
const std::array<RateEntry, 9> kTimeSpans{{
    {"1 second", 1.0f},
    {"1 minute", 60.0f},
    {"15 minutes", 900.0f},
    {"30 minutes", 1800.0f},
    {"1 hour", 3600.0f},
    {"1 day", 86400.0f},
    {"1 week", 604800.0f},
    {"1 month", 2592000.0f},  // 30 days
    {"1 year", 31536000.0f},  // 365 days
}};

namespace {

// The kind of each compression row, row for row with kCompressions.
constexpr std::array<CompressionKind, 11> kCompressionKinds{
    CompressionKind::kPerPixel,   CompressionKind::kPerPixel,    CompressionKind::kPerPixel,
    CompressionKind::kPerPixel,   CompressionKind::kPerPixel,    CompressionKind::kPerPixel,
    CompressionKind::kPerPixel,   CompressionKind::kFixedStream, CompressionKind::kFixedStream,
    CompressionKind::kBlockBased, CompressionKind::kBlockBased,
};
// Catches a missing row, but not two rows in the wrong order.
static_assert(kCompressionKinds.size() == std::tuple_size_v<decltype(kCompressions)>);

constexpr double kBlockBytes = 4096.0;

}  // namespace

CompressionKind CompressionKindOf(std::size_t row) { return kCompressionKinds[row]; }

float ComputeVideoRate(std::size_t frame_size_row, std::size_t frame_rate_row,
                       std::size_t compression_row) {
  // Read for every kind, so the frame rate row must be valid even for a fixed stream, whose result
  // ignores it.
  const double fps = kFrameRates[frame_rate_row].value;
  const double value = kCompressions[compression_row].value;
  switch (CompressionKindOf(compression_row)) {
    case CompressionKind::kPerPixel:
      // 1920x1080 at 25 fps in 8-bit YUV: 2073600 x 25 x 2 = 103680000 bytes per second.
      return static_cast<float>(double{kFrameSizes[frame_size_row].value} * fps * value);
    case CompressionKind::kFixedStream:
      return static_cast<float>(value);
    case CompressionKind::kBlockBased:
      return static_cast<float>(double{kProResFrameBlocks[frame_size_row]} * value * kBlockBytes *
                                fps);
  }
  // Reached only by a kind that has no case above.
  return 0.0f;
}

float ComputeAudioRate(std::size_t sample_rate_row, std::size_t sample_size_row,
                       std::size_t channel_count_row) {
  // 48 KHz, 24 bits, 2 channels: 48000 x 3 x 2 = 288000. The "0" channel row makes the rate 0,
  // leaving storage to video alone.
  return static_cast<float>(double{kSampleRates[sample_rate_row].value} *
                            double{kSampleSizes[sample_size_row].value} *
                            double{kChannelCounts[channel_count_row].value});
}

float ComputeStorage(float video_rate, float audio_rate, std::size_t time_span_row,
                     float multiplier) {
  const double both = double{audio_rate} + double{video_rate};
  return static_cast<float>(both * double{kTimeSpans[time_span_row].value} * double{multiplier});
}

}  // namespace bitflow
