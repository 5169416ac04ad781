// One refresh of the control panel as it reaches the card: construct a CLumo2VidProc (which
// opens the simulated card), read the mode, the coefficient and both layer controls, destroy it
// (which closes the card). The peer is the same four reads on a card held open, so the ratio
// shows what opening and closing on every refresh costs. Run through scripts/run-bench.sh,
// which gives the program a private card directory.

#include <benchmark/benchmark.h>

#include "bench/bench_peers.h"
#include "kivo/signals/lumo2_vid_proc.h"

namespace {

void FourReads(CLumo2VidProc& card) {
  VidProcMode mode{};
  VidProcLayerControl foreground{}, background{};
  benchmark::DoNotOptimize(card.GetVidProc1Mode(mode));
  benchmark::DoNotOptimize(card.GetMixer1Coefficient());
  benchmark::DoNotOptimize(card.GetVidProc1LayerControl(false, foreground));
  benchmark::DoNotOptimize(card.GetVidProc1LayerControl(true, background));
  benchmark::DoNotOptimize(mode);
  benchmark::DoNotOptimize(foreground);
  benchmark::DoNotOptimize(background);
}

void BM_PanelRefreshCycle(benchmark::State& state) {
  for (auto _ : state) {
    CLumo2VidProc card(0, false, 0);
    if (!card.IsOpen()) {
      state.SkipWithError("board 0 does not open");
      break;
    }
    FourReads(card);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PanelRefreshCycle);

void BM_PanelReadsOnOpenCard(benchmark::State& state) {
  CLumo2VidProc card(0, false, 0);
  if (!card.IsOpen()) state.SkipWithError("board 0 does not open");
  for (auto _ : state) FourReads(card);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PanelReadsOnOpenCard);

KIVO_BENCH_PEER("BM_PanelRefreshCycle", "BM_PanelReadsOnOpenCard",
                "refresh with open and close vs the same reads on an open card");

}  // namespace
