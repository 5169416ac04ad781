// DMA of one 1080p frame (1920 x 1080 x 2 bytes, 8-bit 4:2:2) to and from the simulated card
// through the full path (CKIVOCard -> backend -> driver port -> simulated driver), beside a
// plain memcpy of the same bytes between two host buffers.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_peers.h"
#include "bench/bench_sim_dir.h"
#include "kivo/card/card.h"

namespace {

constexpr uint32_t kFrameBytes = 1920 * 1080 * 2;

std::vector<uint32_t> HostFrame() { return std::vector<uint32_t>(kFrameBytes / 4, 0x10801080); }

void Count(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * kFrameBytes);
}

// Times `transfer` (card, host frame) of one frame; frame 2 of channel 1 is written once first,
// so that a read has the frame to read. `failure` names the call when it fails.
template <typename Transfer>
void TimeFrames(benchmark::State& state, const char* failure, Transfer transfer) {
  CKIVOCard card;
  auto frame = HostFrame();
  card.DmaWriteFrame(1, 2, frame.data(), kFrameBytes, true);
  for (auto _ : state) {
    if (!transfer(card, frame.data())) state.SkipWithError(failure);
    benchmark::ClobberMemory();
  }
  Count(state);
}

void BM_DmaWriteFrame1080(benchmark::State& state) {
  TimeFrames(state, "DmaWriteFrame failed", [](CKIVOCard& card, uint32_t* frame) {
    return card.DmaWriteFrame(1, 2, frame, kFrameBytes, true);
  });
}
BENCHMARK(BM_DmaWriteFrame1080);

void BM_DmaReadFrame1080(benchmark::State& state) {
  TimeFrames(state, "DmaReadFrame failed", [](CKIVOCard& card, uint32_t* frame) {
    return card.DmaReadFrame(1, 2, frame, kFrameBytes, true);
  });
}
BENCHMARK(BM_DmaReadFrame1080);

// The floor: the same bytes copied between two host buffers.
void BM_MemcpyFrame1080(benchmark::State& state) {
  auto from = HostFrame(), to = HostFrame();
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kFrameBytes);
    benchmark::ClobberMemory();
  }
  Count(state);
}
BENCHMARK(BM_MemcpyFrame1080);

KIVO_BENCH_PEER("BM_DmaWriteFrame1080", "BM_MemcpyFrame1080",
                "1080p frame DMA to the card vs memcpy; goal >= 0.8");
KIVO_BENCH_PEER("BM_DmaReadFrame1080", "BM_MemcpyFrame1080",
                "1080p frame DMA from the card vs memcpy; goal >= 0.8");

}  // namespace
