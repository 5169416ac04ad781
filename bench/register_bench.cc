// Local register access through the full path (CKIVOCard -> backend -> driver port ->
// simulated card), beside a bare compare-and-swap on a word of the same shared mapping, and the
// cost of constructing, opening and closing a card.

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>

#include "bench/bench_peers.h"
#include "bench/bench_sim_dir.h"
#include "kivo/card/card.h"
#include "kivo/sim/sim_store.h"

namespace {

void BM_MaskedWriteFullPath(benchmark::State& state) {
  CKIVOCard card;
  uint32_t i = 0;
  for (auto _ : state) {
    bool ok = card.WriteRegister(9, ++i & 3, 0x3000000, 24);
    benchmark::DoNotOptimize(ok);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MaskedWriteFullPath);

void BM_MaskedReadFullPath(benchmark::State& state) {
  CKIVOCard card;
  for (auto _ : state) {
    uint32_t value = 0;
    bool ok = card.ReadRegister(9, &value, 0x3000000, 24);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MaskedReadFullPath);

// The floor: the compare-and-swap loop the simulated card runs, on the same shared word.
void BM_BareCompareAndSwap(benchmark::State& state) {
  auto mapping = kivo::sim::MapCard(kivo::sim::ListCards().at(0));
  uint32_t* word = mapping->view().Register(9);
  uint32_t i = 0;
  for (auto _ : state) {
    kivo::sim::MaskedStore(*word, ++i & 3, 0x3000000, 24);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareCompareAndSwap);

KIVO_BENCH_PEER("BM_MaskedWriteFullPath", "BM_BareCompareAndSwap",
                "full masked write path vs bare CAS; goal >= 0.25");
KIVO_BENCH_PEER("BM_MaskedReadFullPath", "BM_BareCompareAndSwap",
                "full masked read path vs bare CAS");

void BM_ConstructOpenClose(benchmark::State& state) {
  for (auto _ : state) {
    CKIVOCard card;
    benchmark::DoNotOptimize(card.IsOpen());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConstructOpenClose);

}  // namespace
