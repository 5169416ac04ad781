#pragma once
// A route of 32 connections for the routing benchmarks: the first 32 crosspoint inputs of the
// card's widgets, each with a source of its own, so every connection is one masked write.

#include <benchmark/benchmark.h>

#include <set>
#include <vector>

#include "kivo/card/card.h"
#include "kivo/hardware/crosspoint_widgets.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/routing/signal_router.h"

namespace kivo::bench {

inline constexpr uint32_t kRouteConnections = 32;

// 32 connections over the widgets of the card's device (fewer when it has fewer inputs).
inline CKIVOSignalRouter WideRoute(CKIVOCard& card) {
  const auto deviceID = static_cast<uint32_t>(card.GetDeviceID());
  CKIVOSignalRouter router;
  std::set<int32_t> inputs;
  uint32_t source = 1;
  for (uint32_t w = 0; w < kNumWidgets; ++w) {
    if (!DeviceHasWidget(deviceID, w) || !WidgetInputs(w, inputs)) continue;
    for (int32_t input : inputs) {
      if (router.ConnectionCount() < kRouteConnections) router.AddConnection(input, source++);
    }
  }
  return router;
}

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
