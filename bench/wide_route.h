#pragma once
// The routing benchmarks' two ways of applying the wide route (tests/support/wide_route.h).

#include <benchmark/benchmark.h>

#include <vector>

#include "kivo/card/card.h"
#include "tests/support/wide_route.h"

namespace kivo::bench {

using kivo::testing::kRouteConnections;
using kivo::testing::WideRoute;

// The route applied as one register batch per iteration (connections/s).
inline void ApplyRouteAsOneBatch(benchmark::State& state, CKIVOCard& card) {
  const CKIVOSignalRouter route = WideRoute(card);
  if (route.ConnectionCount() != kRouteConnections)
    return state.SkipWithError("device has too few inputs");
  for (auto _ : state) {
    if (!card.ApplyRouter(route)) return state.SkipWithError("the route was refused");
  }
  state.SetItemsProcessed(state.iterations() * kRouteConnections);
}

// The route's register writes made one by one per iteration (connections/s).
inline void ApplyRouteOneByOne(benchmark::State& state, CKIVOCard& card) {
  std::vector<RegisterInfo> writes;
  WideRoute(card).ToRegisterWriteList(writes);
  if (writes.size() != kRouteConnections) return state.SkipWithError("device has too few inputs");
  for (auto _ : state) {
    for (const RegisterInfo& w : writes) {
      if (!card.WriteRegister(w.registerNum, w.registerValue, w.registerMask, w.registerShift))
        return state.SkipWithError("a write failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * kRouteConnections);
}

}  // namespace kivo::bench
