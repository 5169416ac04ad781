// The calculator's rate arithmetic: exact single-precision results and their texts for the
// catalogue rows, including cases where computing in float instead of double, or rounding
// an intermediate, gives a different float.
#include <gtest/gtest.h>

#include <string>

#include "bitflow/quantity_text.h"
#include "bitflow/rate_catalogue.h"

namespace bitflow {
namespace {

std::string RateText(float rate) { return FormatQuantity(rate) + "/sec"; }

struct VideoCase {
  std::size_t frame_size, frame_rate, compression;
  float rate;
  const char* text;
};

class VideoRate : public testing::TestWithParam<VideoCase> {};

TEST_P(VideoRate, IsTheDoubleProductRoundedOnce) {
  const VideoCase& c = GetParam();
  const float rate = ComputeVideoRate(c.frame_size, c.frame_rate, c.compression);
  EXPECT_EQ(rate, c.rate);
  EXPECT_EQ(RateText(rate), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, VideoRate,
    testing::Values(
        // 720x486, 14.98 fps (14.985), 8-bit YUV: the start-up selection.
        VideoCase{0, 0, 0, 10487102.0f, "10.49 MBytes/sec"},
        VideoCase{3, 5, 1, 165722112.0f, "165.72 MBytes/sec"},  // 1080, 29.97, 10-bit YUV
        VideoCase{6, 9, 2, 3019898880.0f, "3.02 GBytes/sec"},   // 4K, 60, 8-bit RGBA
        VideoCase{6, 4, 3, 1258291200.0f, "1.26 GBytes/sec"},   // 4K, 25, 10-bit RGB
        VideoCase{4, 7, 4, 37926420.0f, "37.93 MBytes/sec"},    // 2K, 50, DV25
        VideoCase{2, 6, 5, 18962934.0f, "18.96 MBytes/sec"},    // 720p, 30, DV50
        VideoCase{5, 8, 6, 49742844.0f, "49.74 MBytes/sec"},    // 2K full, 59.94, DVCProHD
        // Rounding each product to float on the way would give 26515540 and 4262393.
        VideoCase{1, 2, 1, 26515538.0f, "26.52 MBytes/sec"},
        VideoCase{1, 0, 5, 4262393.5f, "4.26 MBytes/sec"},
        // Block-based: blocks x factor x 4096 x fps.
        VideoCase{3, 5, 9, 20623196.0f, "20.62 MBytes/sec"},  // 84 x 2 x 4096 x 29.97
        VideoCase{0, 2, 10, 7070810.0f, "7.07 MBytes/sec"},   // NTSC and PAL: 24 blocks each
        VideoCase{1, 2, 10, 7070810.0f, "7.07 MBytes/sec"},
        // Fixed streams.
        VideoCase{2, 3, 7, 2375000.0f, "2.38 MBytes/sec"},
        VideoCase{6, 0, 8, 3125000.0f, "3.12 MBytes/sec"}));

TEST(VideoRate, FixedStreamsIgnoreFrameSizeAndRate) {
  for (std::size_t size = 0; size < kFrameSizes.size(); ++size) {
    for (std::size_t rate = 0; rate < kFrameRates.size(); ++rate) {
      EXPECT_EQ(ComputeVideoRate(size, rate, 7), 2375000.0f) << size << "," << rate;
      EXPECT_EQ(ComputeVideoRate(size, rate, 8), 3125000.0f) << size << "," << rate;
    }
  }
}

TEST(VideoRate, BlockBasedUsesTheFrameSizeRowNotItsPixels) {
  // NTSC and PAL differ in pixels but share 24 blocks per frame.
  for (std::size_t rate = 0; rate < kFrameRates.size(); ++rate) {
    for (std::size_t compression : {9u, 10u}) {
      EXPECT_EQ(ComputeVideoRate(0, rate, compression), ComputeVideoRate(1, rate, compression));
    }
    EXPECT_NE(ComputeVideoRate(0, rate, 0), ComputeVideoRate(1, rate, 0));
  }
}

TEST(VideoRate, KindsFollowTheCompressionRow) {
  for (std::size_t row = 0; row < kCompressions.size(); ++row) {
    const CompressionKind expected = row <= 6   ? CompressionKind::kPerPixel
                                     : row <= 8 ? CompressionKind::kFixedStream
                                                : CompressionKind::kBlockBased;
    EXPECT_EQ(CompressionKindOf(row), expected) << kCompressions[row].label;
  }
}

struct AudioCase {
  std::size_t sample_rate, sample_size, channels;
  float rate;
  const char* text;
};

class AudioRate : public testing::TestWithParam<AudioCase> {};

TEST_P(AudioRate, IsSamplesTimesBytesTimesChannels) {
  const AudioCase& c = GetParam();
  const float rate = ComputeAudioRate(c.sample_rate, c.sample_size, c.channels);
  EXPECT_EQ(rate, c.rate);
  EXPECT_EQ(RateText(rate), c.text);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, AudioRate,
                         testing::Values(AudioCase{2, 1, 1, 192000.0f, "192.00 KBytes/sec"},
                                         AudioCase{2, 3, 4, 1152000.0f, "1.15 MBytes/sec"},
                                         AudioCase{4, 4, 8, 6144000.0f, "6.14 MBytes/sec"},
                                         AudioCase{1, 2, 3, 793800.0f, "793.80 KBytes/sec"},
                                         AudioCase{0, 0, 0, 0.0f, "0.00 Bytes/sec"}));

TEST(AudioRate, TwentyBitSamplesTakeThreeBytesLikeTwentyFour) {
  EXPECT_EQ(ComputeAudioRate(2, 2, 1), ComputeAudioRate(2, 3, 1));
  EXPECT_EQ(ComputeAudioRate(2, 2, 1), 48000.0f * 3 * 2);
}

struct StorageCase {
  float video, audio;
  std::size_t time_span;
  float multiplier;
  float storage;
  const char* text;
};

class Storage : public testing::TestWithParam<StorageCase> {};

TEST_P(Storage, IsTheSumTimesSecondsTimesMultiplier) {
  const StorageCase& c = GetParam();
  const float storage = ComputeStorage(c.video, c.audio, c.time_span, c.multiplier);
  EXPECT_EQ(storage, c.storage);
  EXPECT_EQ(FormatQuantity(storage), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, Storage,
    testing::Values(
        // Start-up selection, one hour, multipliers 1, 2.5, 0 and -1.
        StorageCase{10487102.0f, 192000.0f, 4, 1.0f, 38444765184.0f, "38.44 GBytes"},
        StorageCase{10487102.0f, 192000.0f, 4, 2.5f, 96111919104.0f, "96.11 GBytes"},
        StorageCase{10487102.0f, 192000.0f, 4, 0.0f, 0.0f, "0.00 Bytes"},
        StorageCase{10487102.0f, 192000.0f, 4, -1.0f, -38444765184.0f, "-38444765184.00 Bytes"},
        StorageCase{165722112.0f, 1152000.0f, 4, 1.0f, 600746819584.0f, "600.75 GBytes"},
        StorageCase{3019898880.0f, 6144000.0f, 8, 1.0f, 9.542928564433715e16f, "95.43 PBytes"},
        // Without audio the storage is the video rate's alone.
        StorageCase{2375000.0f, 0.0f, 1, 1.0f, 142500000.0f, "142.50 MBytes"},
        // The sum is not rounded to float: rounding it first would give 60498735104.
        StorageCase{13982803.0f, 2822400.0f, 4, 1.0f, 60498731008.0f, "60.50 GBytes"},
        // Rounding after each product would give 1573065216.
        StorageCase{10487102.0f, 0.0f, 1, 2.5f, 1573065344.0f, "1.57 GBytes"}));

}  // namespace
}  // namespace bitflow
