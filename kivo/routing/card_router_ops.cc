// The CKIVOCard operations that take a CKIVOSignalRouter: applying a route and reading the
// card's route back. They live beside the router because card/ does not build on routing/.

#include <deque>
#include <map>
#include <new>
#include <set>
#include <vector>

#include "kivo/card/card.h"
#include "kivo/hardware/crosspoint_catalogue.h"
#include "kivo/hardware/crosspoint_presence.h"
#include "kivo/hardware/crosspoint_widgets.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/routing/signal_router.h"

namespace {

// The select registers of every input the device can route, read whole in one batch.
class SelectSnapshot {
 public:
  SelectSnapshot(CKIVOCard& card, uint32_t deviceID) : deviceID_(deviceID) {
    std::set<uint32_t> registers;
    for (int32_t input = kFirstInputCrosspoint; input <= kLastInputCrosspoint; ++input) {
      if (DeviceCanRouteInput(deviceID, input))
        registers.insert(CrosspointSelectDescriptor(input).registerNum);
    }
    read_ = !registers.empty() && card.ReadRegisters(registers, values_);
  }

  bool Read() const { return read_; }

  // The input's source, or 0 when the device cannot route the input.
  uint32_t SourceOf(int32_t input) const {
    if (!DeviceCanRouteInput(deviceID_, input)) return 0;
    const XptSelectDescriptor field = CrosspointSelectDescriptor(input);
    const auto it = values_.find(field.registerNum);
    return it == values_.end() ? 0 : (it->second & field.mask) >> field.shift;
  }

 private:
  uint32_t deviceID_;
  std::map<uint32_t, uint32_t> values_;
  bool read_ = false;
};

// SDI output n's input crosspoint, n = channel + 1: 45, 47, ..., 59.
int32_t SDIOutputInput(uint32_t channel) {
  return KIVO_XptSDIOut1Input + 2 * static_cast<int32_t>(channel);
}

constexpr uint32_t kLastChannel = 7;

}  // namespace

bool CKIVOCard::ApplyRouter(const CKIVOSignalRouter& router, bool replace) {
  const auto deviceID = static_cast<uint32_t>(GetDeviceID());
  // The router's register write list, less the fields this device cannot route.
  std::vector<RegisterInfo> writes;
  try {
    writes.reserve(router.ConnectionCount());
    for (const auto& [input, output] : router.Connections()) {
      if (!DeviceCanRouteInput(deviceID, input)) continue;
      if (output > CrosspointMaxSource(input)) return false;
      const XptSelectDescriptor field = CrosspointSelectDescriptor(input);
      writes.push_back({field.registerNum, output, field.mask, field.shift});
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (replace && !ClearAllSelects()) return false;
  return WriteRegisters(writes);
}

bool CKIVOCard::CaptureRouting(CKIVOSignalRouter& router) {
  router.ClearConnections();
  const auto deviceID = static_cast<uint32_t>(GetDeviceID());
  const SelectSnapshot selects(*this, deviceID);
  if (!selects.Read()) return false;
  std::set<int32_t> inputs;
  for (uint32_t widget = 0; widget < kNumWidgets; ++widget) {
    if (!DeviceHasWidget(deviceID, widget) || !WidgetInputs(widget, inputs)) continue;
    for (int32_t input : inputs) {
      if (const uint32_t source = selects.SourceOf(input)) router.AddConnection(input, source);
    }
  }
  return true;
}

bool CKIVOCard::CaptureChannelRouting(uint32_t channel, CKIVOSignalRouter& router) {
  router.ClearConnections();
  if (channel > kLastChannel) return false;
  const auto deviceID = static_cast<uint32_t>(GetDeviceID());
  const SelectSnapshot selects(*this, deviceID);
  if (!selects.Read()) return false;
  std::deque<int32_t> queue{SDIOutputInput(channel)};
  std::set<int32_t> visited;
  std::set<int32_t> upstream;
  while (!queue.empty()) {
    const int32_t input = queue.front();
    queue.pop_front();
    if (!visited.insert(input).second) continue;
    const uint32_t source = selects.SourceOf(input);
    if (source == 0) continue;
    router.AddConnection(input, source);
    uint32_t widget = kNoWidget;
    if (WidgetOfOutput(source, widget) && DeviceHasWidget(deviceID, widget) &&
        WidgetInputs(widget, upstream)) {
      queue.insert(queue.end(), upstream.begin(), upstream.end());
    }
  }
  return true;
}
