/*
 * Decides whether a device has a crosspoint by joining three tables: the catalogue's select
 * fields, the widget ownership and the device's capabilities.
 */
#include "kivo/hardware/crosspoint_presence.h"

#include <algorithm>

#include "kivo/hardware/crosspoint_catalogue.h"
#include "kivo/hardware/crosspoint_widgets.h"
#include "kivo/hardware/device_caps.h"

bool DeviceCanRouteInput(uint32_t deviceID, int32_t input) {
  return CrosspointIsRoutable(input) &&
         CrosspointSelectDescriptor(input).registerNum <= DeviceMaxRegisterNumber(deviceID);
}

bool DeviceHasInputCrosspoint(uint32_t deviceID, int32_t input) {
  if (!DeviceIsWidgetBased(deviceID) || !CrosspointInputDefined(input)) return false;
  const std::vector<uint32_t> widgets = WidgetsOfInput(input);
  // Without an owning widget, only the register range can tell whether the device has the input.
  if (widgets.empty()) return DeviceCanRouteInput(deviceID, input);
  return std::any_of(widgets.begin(), widgets.end(),
                     [deviceID](uint32_t w) { return DeviceHasWidget(deviceID, w); });
}

bool DeviceHasOutputCrosspoint(uint32_t deviceID, uint32_t output) {
  if (!DeviceIsWidgetBased(deviceID) || !CrosspointOutputDefined(output)) return false;
  uint32_t widget = kNoWidget;
  // WidgetOfOutput must run first, as it fills in the widget that DeviceHasWidget then tests.
  return !WidgetOfOutput(output, widget) || DeviceHasWidget(deviceID, widget);
}
