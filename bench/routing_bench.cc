// Applying a 32-connection route to the simulated card as one register batch (one driver
// message) beside the same 32 masked writes made one by one. Run through `make bench`, which
// gives the program a private card directory.

#include <benchmark/benchmark.h>

#include <set>
#include <vector>

#include "bench/bench_peers.h"
#include "kivo/card/card.h"
#include "kivo/hardware/crosspoint_widgets.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/routing/signal_router.h"

namespace {

constexpr uint32_t kConnections = 32;

// 32 connections over the widgets of the card's device, each with its own source.
CKIVOSignalRouter WideRoute(CKIVOCard& card) {
  const auto deviceID = static_cast<uint32_t>(card.GetDeviceID());
  CKIVOSignalRouter router;
  std::set<int32_t> inputs;
  uint32_t source = 1;
  for (uint32_t w = 0; w < kNumWidgets; ++w) {
    if (!DeviceHasWidget(deviceID, w) || !WidgetInputs(w, inputs)) continue;
    for (int32_t input : inputs) {
      if (router.ConnectionCount() < kConnections) router.AddConnection(input, source++);
    }
  }
  return router;
}

void BM_ApplyRoute32AsOneBatch(benchmark::State& state) {
  CKIVOCard card;
  const CKIVOSignalRouter route = WideRoute(card);
  if (route.ConnectionCount() != kConnections) state.SkipWithError("device has too few inputs");
  for (auto _ : state) {
    bool ok = card.ApplyRouter(route);
    benchmark::DoNotOptimize(ok);
  }
  state.SetItemsProcessed(state.iterations() * kConnections);
}
BENCHMARK(BM_ApplyRoute32AsOneBatch);

void BM_ApplyRoute32OneByOne(benchmark::State& state) {
  CKIVOCard card;
  std::vector<RegisterInfo> writes;
  WideRoute(card).ToRegisterWriteList(writes);
  if (writes.size() != kConnections) state.SkipWithError("device has too few inputs");
  for (auto _ : state) {
    for (const RegisterInfo& w : writes) {
      bool ok = card.WriteRegister(w.registerNum, w.registerValue, w.registerMask, w.registerShift);
      benchmark::DoNotOptimize(ok);
    }
  }
  state.SetItemsProcessed(state.iterations() * kConnections);
}
BENCHMARK(BM_ApplyRoute32OneByOne);

KIVO_BENCH_PEER("BM_ApplyRoute32AsOneBatch", "BM_ApplyRoute32OneByOne",
                "32-connection route: one batch vs the same writes one by one (connections/s)");

}  // namespace
