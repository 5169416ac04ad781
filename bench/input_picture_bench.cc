// One frame of a simulated input's picture (the moving test signal with its box, burnt-in text
// and block row) written into a capture channel's frame-buffer format, against a memcpy of the
// frame's bytes: what eight channels of 1080-line capture cost the simulated card; and the
// same frame written over the previous one, against writing it whole.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_peers.h"
#include "kivo/video/input_picture.h"

namespace {

using namespace kivo::video;

PictureRaster Raster(KIVOFrameBufferFormat format) {
  return PictureRaster::Of(KIVO_STANDARD_1080, KIVO_FG_1920x1080, format, true);
}

void RenderFrames(benchmark::State& state, KIVOFrameBufferFormat format) {
  const InputPicture picture({.label = "SDI3  1080i 59.94"}, Raster(format));
  std::vector<uint8_t> frame(picture.raster().FrameBytes());
  uint64_t number = 1000;
  for (auto _ : state) {
    picture.Render(++number, "01:02:03;04", frame.data());
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

// The same frames written over the previous one (a capture ring frame that holds an earlier
// frame of the picture): only the box's band, the counter line and the block row.
void RenderChangedFrames(benchmark::State& state, KIVOFrameBufferFormat format) {
  const InputPicture picture({.label = "SDI3  1080i 59.94"}, Raster(format));
  std::vector<uint8_t> frame(picture.raster().FrameBytes());
  uint64_t number = 1000;
  picture.Render(number, "01:02:03;04", frame.data());
  for (auto _ : state) {
    picture.RenderChanges(++number, "01:02:03;04", frame.data());
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void CopyFrames(benchmark::State& state, KIVOFrameBufferFormat format) {
  kivo::bench::MemcpyPeer(state, Raster(format).FrameBytes());
}

#define KIVO_INPUT_FRAME_BENCH(NAME, FORMAT)                                                   \
  KIVO_FORMAT_BENCH_PAIR(InputFrame, MemcpyInputFrame, NAME, FORMAT, RenderFrames, CopyFrames, \
                         "one 1080-line input frame (picture, text, block row) in " #NAME      \
                         ", times the speed of a memcpy of the frame (goal >= 0.5)")

KIVO_INPUT_FRAME_BENCH(YCbCr10, KIVO_FBF_10BIT_YCBCR);
KIVO_INPUT_FRAME_BENCH(YCbCr8, KIVO_FBF_8BIT_YCBCR);
KIVO_INPUT_FRAME_BENCH(Argb8, KIVO_FBF_ARGB);

void BM_InputFrameChanges_YCbCr10(benchmark::State& state) {
  RenderChangedFrames(state, KIVO_FBF_10BIT_YCBCR);
}
BENCHMARK(BM_InputFrameChanges_YCbCr10)->Unit(benchmark::kMillisecond);
KIVO_BENCH_PEER("BM_InputFrameChanges_YCbCr10", "BM_InputFrame_YCbCr10",
                "one 1080-line v210 input frame written over the previous one (its changing "
                "strips), times the speed of writing it whole (goal >= 4)");

}  // namespace
