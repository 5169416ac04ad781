#pragma once
// A route of 32 connections for the routing tests and benchmarks: the first 32 crosspoint
// inputs of the card's widgets, each with a source of its own, so every connection is one
// masked write.

#include <set>

#include "kivo/card/card.h"
#include "kivo/hardware/crosspoint_widgets.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/routing/signal_router.h"

namespace kivo::testing {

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

}  // namespace kivo::testing
