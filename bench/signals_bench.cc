// Test-signal speed: packing a 1080-line frame of 10-bit YCbCr beside libavcodec's v210
// encoder, every other frame-buffer line format beside a memcpy of its bytes, a table pattern
// rendered and delivered to the simulated card beside a memcpy of the frame, and the zone
// plate and vertical sweep beside a straightforward per-pixel evaluation of their formulas
// (whose output they must match byte for byte).

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_peers.h"
#include "bench/bench_sim_dir.h"
#include "kivo/signals/test_pattern.h"
#include "kivo/video/line_formats.h"
#include "kivo/video/ycbcr10.h"

namespace {

using namespace kivo::video;

constexpr uint32_t kWidth = 1920, kLines = 1080;

// A frame of random 10-bit sample lines.
const std::vector<uint16_t>& Samples() {
  // The samples are generated on the first call and shared by every benchmark here, so a packer
  // and its peer read identical input.
  static const std::vector<uint16_t> samples = [] {
    // Two samples a pixel, since each pixel has its own Y and shares Cb and Cr with its neighbour:
    // 2 * 1920 * 1080 = 4,147,200 values.
    std::vector<uint16_t> s(size_t{2} * kWidth * kLines);
    std::mt19937 random(42);
    // The remainder is 0 to 876, so each sample lies in 64 to 940. The fixed seed above gives the
    // same frame on every run.
    for (auto& v : s) v = static_cast<uint16_t>(64 + random() % 877);
    return s;
  }();
  return samples;
}

// ---- 10-bit YCbCr frame packing against libavcodec's v210 encoder
// --------------------------------

void BM_PackYCbCr10Frame(benchmark::State& state) {
  // Fetched before the timed loop, so that generating the samples on first use is not counted.
  const auto& s = Samples();
  std::vector<uint32_t> frame(size_t{YCbCr10Words(kWidth)} * kLines);
  for (auto _ : state) {
    for (uint32_t n = 0; n < kLines; ++n)
      PackYCbCr10(&s[size_t{n} * 2 * kWidth], &frame[size_t{n} * YCbCr10Words(kWidth)], kWidth);
    // These two calls make the packed frame count as used; without them the compiler could drop
    // stores that nothing reads.
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  // One item is one whole frame, so the reported rate is frames per second, as it is for the peer.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PackYCbCr10Frame)->Unit(benchmark::kMillisecond);

void BM_LibavcodecV210Frame(benchmark::State& state) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_V210);
  AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (!context) return state.SkipWithError("no v210 encoder");
  context->width = kWidth;
  context->height = kLines;
  context->pix_fmt = AV_PIX_FMT_YUV422P10LE;
  context->time_base = {1, 25};
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  // av_frame_get_buffer sizes the planes from format, width and height, so all three must be set
  // before it is called.
  frame->format = context->pix_fmt;
  frame->width = kWidth;
  frame->height = kLines;
  if (avcodec_open2(context, codec, nullptr) < 0 || av_frame_get_buffer(frame, 0) < 0)
    return state.SkipWithError("v210 encoder does not open");
  // The same samples, split into the encoder's planes.
  const auto& s = Samples();
  // The split runs once, outside the timed loop, so the peer is charged for encoding only.
  for (uint32_t n = 0; n < kLines; ++n) {
    // linesize is a byte count and may include padding, so the row offset is added to the byte
    // pointer before the cast to 16-bit samples.
    auto* y = reinterpret_cast<uint16_t*>(frame->data[0] + n * frame->linesize[0]);
    auto* u = reinterpret_cast<uint16_t*>(frame->data[1] + n * frame->linesize[1]);
    auto* v = reinterpret_cast<uint16_t*>(frame->data[2] + n * frame->linesize[2]);
    const uint16_t* line = &s[size_t{n} * 2 * kWidth];
    // Each step takes one Cb Y Cr Y group, which covers two pixels. For p = 1, line[4] to line[7]
    // go to u[1], y[2], v[1] and y[3].
    for (uint32_t p = 0; p < kWidth / 2; ++p) {
      u[p] = line[4 * p];
      y[2 * p] = line[4 * p + 1];
      v[p] = line[4 * p + 2];
      y[2 * p + 1] = line[4 * p + 3];
    }
  }
  int64_t pts = 0;
  for (auto _ : state) {
    frame->pts = pts++;
    // Each frame sent must yield its packet at once; a negative result from either call, including
    // a request for more input, ends the run as an error.
    if (avcodec_send_frame(context, frame) < 0 || avcodec_receive_packet(context, packet) < 0) {
      state.SkipWithError("v210 encoding failed");
      // Leaving with break rather than return lets the packet, frame and context still be freed
      // below.
      break;
    }
    benchmark::DoNotOptimize(packet->data);
    av_packet_unref(packet);
  }
  state.SetItemsProcessed(state.iterations());
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&context);
}
BENCHMARK(BM_LibavcodecV210Frame)->Unit(benchmark::kMillisecond);
KIVO_BENCH_PEER("BM_PackYCbCr10Frame", "BM_LibavcodecV210Frame",
                "10-bit YCbCr packing of a 1080-line frame, times the speed of libavcodec's v210 "
                "encoder (goal >= 1.0)");

// ---- Every other line format against a memcpy of its bytes
// ----------------------------------------

void PackFrame(benchmark::State& state, KIVOFrameBufferFormat format) {
  // The source is the same sample frame for every format; only the packed line length, and with it
  // the spacing of lines in the output, changes.
  const auto& s = Samples();
  const uint32_t lineBytes = PackedLineBytes(format, kWidth);
  std::vector<uint8_t> frame(size_t{lineBytes} * kLines);
  for (auto _ : state) {
    for (uint32_t n = 0; n < kLines; ++n)
      PackSampleLine(format, &s[size_t{n} * 2 * kWidth], &frame[size_t{n} * lineBytes], kWidth,
                     false);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void CopyFrame(benchmark::State& state, KIVOFrameBufferFormat format) {
  // Copies exactly as many bytes as PackFrame writes for this format, so the two timings compare
  // frame for frame.
  kivo::bench::MemcpyPeer(state, size_t{PackedLineBytes(format, kWidth)} * kLines);
}

#define KIVO_FORMAT_BENCH(NAME, FORMAT)                                    \
  KIVO_FORMAT_BENCH_PAIR(Pack, Memcpy, NAME, FORMAT, PackFrame, CopyFrame, \
                         "PackLine of a 1080-line frame in " #NAME         \
                         ", times the speed of a memcpy "                  \
                         "of its bytes (goal >= 0.25)")

KIVO_FORMAT_BENCH(YCbCr10Dpx, KIVO_FBF_10BIT_YCBCR_DPX);
KIVO_FORMAT_BENCH(Uyvy8, KIVO_FBF_8BIT_YCBCR);
KIVO_FORMAT_BENCH(Yuy2, KIVO_FBF_8BIT_YCBCR_YUY2);
KIVO_FORMAT_BENCH(YCbCrA, KIVO_FBF_10BIT_YCBCRA);
KIVO_FORMAT_BENCH(Argb, KIVO_FBF_ARGB);
KIVO_FORMAT_BENCH(Rgba, KIVO_FBF_RGBA);
KIVO_FORMAT_BENCH(Abgr, KIVO_FBF_ABGR);
KIVO_FORMAT_BENCH(Rgb24, KIVO_FBF_24BIT_RGB);
KIVO_FORMAT_BENCH(Bgr24, KIVO_FBF_24BIT_BGR);
KIVO_FORMAT_BENCH(Rgb10, KIVO_FBF_10BIT_RGB);
KIVO_FORMAT_BENCH(RgbDpx, KIVO_FBF_10BIT_DPX);
KIVO_FORMAT_BENCH(RgbDpxLE, KIVO_FBF_DPX_LITTLEENDIAN);
KIVO_FORMAT_BENCH(Rgb10Packed, KIVO_FBF_10BIT_RGB_PACKED);
KIVO_FORMAT_BENCH(Rgb48, KIVO_FBF_48BIT_RGB);

// ---- A table pattern rendered and delivered to the simulated card
// --------------------------------

std::unique_ptr<CKIVOTestPattern> OpenCard() {
  auto card = std::make_unique<CKIVOTestPattern>(0, false, 0, false, nullptr, 0);
  card->SetVideoFormat(KIVO_FORMAT_1080i_5000);
  card->SetFrameBufferFormat(0, KIVO_FBF_10BIT_YCBCR);
  return card;
}

void BM_TablePatternToCard(benchmark::State& state) {
  auto card = OpenCard();
  // Written into the mapped frame memory; showing the frame waits for a vertical interrupt,
  // which is not rendering work.
  card->SetUseDMA(false);
  card->SetFlipAfterDownload(false);
  for (auto _ : state)
    if (!card->DownloadTestPattern(uint16_t{7})) state.SkipWithError("download failed");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TablePatternToCard)->Unit(benchmark::kMillisecond);

void BM_MemcpyFrameToCard(benchmark::State& state) {
  auto card = OpenCard();
  uintptr_t address = 0;
  card->GetPCIAccessFrameAddress(0, address);
  // YCbCr10Words counts 32-bit words, hence the factor 4 to get bytes.
  const size_t bytes = size_t{kLines} * YCbCr10Words(kWidth) * 4;
  std::vector<uint8_t> frame(bytes, 3);
  for (auto _ : state) {
    std::memcpy(reinterpret_cast<void*>(address), frame.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemcpyFrameToCard)->Unit(benchmark::kMillisecond);
KIVO_BENCH_PEER("BM_TablePatternToCard", "BM_MemcpyFrameToCard",
                "a 1080-line table pattern rendered into the card's frame memory, times the speed "
                "of a memcpy of the frame there (goal >= 0.25, i.e. at most 4x the time)");

// ---- Zone plate and vertical sweep against their formulas evaluated pixel by pixel
// ---------------

// The frame the library renders for pattern `number` into a client buffer.
std::vector<uint8_t> LibraryFrame(CKIVOTestPattern& card, uint16_t number) {
  // The buffer is allocated anew on each call, so allocation is part of the timed work, as it is
  // in StraightforwardFrame.
  std::vector<uint8_t> frame(card.GetTestPatternSize(nullptr, nullptr, nullptr, nullptr));
  card.RenderTestPatternToBuffer(number, frame.data());
  return frame;
}

// The formulas, pixel by pixel, three tone values a pixel, packed line by line.
std::vector<uint8_t> StraightforwardFrame(CKIVOTestPattern& card, uint16_t number) {
  const double pi = 3.1415926535898;
  // The pitch is that of 10-bit YCbCr, so the card must already be set to pack that format, as
  // ComputedPattern does before calling.
  const uint32_t h = kLines, w = kWidth, pitchBytes = YCbCr10Words(kWidth) * 4;
  std::vector<uint8_t> frame(size_t{h} * pitchBytes);
  std::vector<uint8_t> out(pitchBytes);
  uint16_t line[kMaxLineSamples];
  FillBlackSamples(line, kMaxLinePixels);
  double p = -1.5707963267949, d = 0;
  // For 1080 lines of 1920 pixels, e is 108 lines and t is 192 columns.
  const uint32_t e = h / 10, t = w / 10;
  const double k = pi / (w + 1);
  for (uint32_t i = 0; i < h; ++i) {
    // The cast keeps i / h from being an integer division, which would give 0 on every line.
    // Pattern 12 leaves d at 0 and does not use p.
    if (number == 11 && i > 0) d = static_cast<double>(i) / h * pi;
    const uint32_t f = i % e;
    for (uint32_t j = 0; j < w; ++j) {
      int32_t y, cb, cr;
      if (number == 12) {
        const double x = j - w * 0.5, yy = i - h * 0.5, q = k * (x * x + yy * yy);
        y = card.ToneValue(q, false), cb = card.ToneValue(q, true), cr = card.ToneValue(q, true);
      } else if (j > t) {
        // Only columns 193 and up get the sweep, with hh running from about 0.1 pi to just under
        // pi. Columns 0 to 192 take the marker branches below.
        const double hh = j * pi / w;
        y = card.ToneValue(p + hh, false), cb = card.ToneValue(p + hh, true);
        cr = card.ToneValue(p + hh, true);
      } else if (f == 0) {
        y = 940, cb = cr = 940;
      } else if (f == 1 || f == e - 1) {
        y = 740, cb = cr = 850;
      } else if (f == 2 || f == e - 2) {
        y = 260, cb = cr = 620;
      } else {
        y = 64, cb = cr = 512;
      }
      // Luma goes to the odd positions for every pixel, while chroma is kept from even pixels
      // only. Pixel 2 fills line[4], line[5] and line[6], and pixel 3 adds just line[7].
      line[2 * j + 1] = static_cast<uint16_t>(y);
      if (j % 2 == 0)
        line[2 * j] = static_cast<uint16_t>(cb), line[2 * j + 2] = static_cast<uint16_t>(cr);
    }
    card.PackLine(line, out.data(), w);
    std::memcpy(&frame[size_t{i} * pitchBytes], out.data(), pitchBytes);
    p = p + d;
  }
  return frame;
}

// Times one of the two renderers, chosen by `library`. Both are run and compared first, outside
// the timing, so a mismatch stops either benchmark from reporting a speed.
void ComputedPattern(benchmark::State& state, uint16_t number, bool library) {
  auto card = OpenCard();
  card->SetTestPatternFrameBufferFormat(KIVO_FBF_10BIT_YCBCR);
  if (LibraryFrame(*card, number) != StraightforwardFrame(*card, number))
    return state.SkipWithError("the rendered frame differs from the formulas' frame");
  for (auto _ : state) {
    auto frame = library ? LibraryFrame(*card, number) : StraightforwardFrame(*card, number);
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetItemsProcessed(state.iterations());
}

// The number selects the formula in StraightforwardFrame: 12 is the zone plate and 11 the vertical
// sweep.
void BM_ZonePlate(benchmark::State& state) { ComputedPattern(state, 12, true); }
void BM_ZonePlateStraightforward(benchmark::State& state) { ComputedPattern(state, 12, false); }
void BM_VerticalSweep(benchmark::State& state) { ComputedPattern(state, 11, true); }
void BM_VerticalSweepStraightforward(benchmark::State& state) { ComputedPattern(state, 11, false); }
// UseRealTime measures wall-clock time rather than the main thread's CPU time, so work done on
// other threads would still show in the result. It also appends "/real_time" to the benchmark's
// name, which the peer entries below must include.
BENCHMARK(BM_ZonePlate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZonePlateStraightforward)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VerticalSweep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VerticalSweepStraightforward)->Unit(benchmark::kMillisecond)->UseRealTime();
KIVO_BENCH_PEER("BM_ZonePlate/real_time", "BM_ZonePlateStraightforward/real_time",
                "1080-line zone plate, times the speed of evaluating its formula pixel by pixel, "
                "byte-identical output (goal >= 3)");
KIVO_BENCH_PEER("BM_VerticalSweep/real_time", "BM_VerticalSweepStraightforward/real_time",
                "1080-line vertical sweep, times the speed of evaluating its formula pixel by "
                "pixel, byte-identical output (goal >= 3)");

}  // namespace
