#pragma once
// Which crosspoints a device of the family has, as pure functions of its device ID (see
// device_caps.h): they touch no hardware and accept any value.

#include <cstdint>

// True when routing may read and write the input's select field on the device: the input is
// routable (CrosspointIsRoutable) and its register is not above DeviceMaxRegisterNumber.
bool DeviceCanRouteInput(uint32_t deviceID, int32_t input);

// True when the device has the crosspoint: the device is built of routable widgets and has a
// widget that owns the crosspoint. An input that no widget owns counts when the device can route
// it; an assigned output that no widget owns (black among them) counts on every such device.
bool DeviceHasInputCrosspoint(uint32_t deviceID, int32_t input);
bool DeviceHasOutputCrosspoint(uint32_t deviceID, uint32_t output);
