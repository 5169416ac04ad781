#pragma once
// kivodeviceprovider: lists every channel and audio system of every card for
// gst-device-monitor-1.0 and applications: the boards of this computer and, when the
// environment variable KIVO_HOST names a computer, the boards its kivod serves. Each channel is
// one Video/Source device (kivosrc) and one Video/Sink device (kivosink) with the caps the
// device can carry; each audio system one Audio/Source (kivoaudiosrc) and one Audio/Sink
// (kivoaudiosink) with the audio caps. The device's element has board, host and channel set.
// Probing only, no monitoring.

#include <gst/gst.h>

G_BEGIN_DECLS

#define KIVO_TYPE_DEVICE_PROVIDER (kivo_device_provider_get_type())
G_DECLARE_FINAL_TYPE(KivoDeviceProvider, kivo_device_provider, KIVO, DEVICE_PROVIDER,
                     GstDeviceProvider)

#define KIVO_TYPE_DEVICE (kivo_device_get_type())
G_DECLARE_FINAL_TYPE(KivoDevice, kivo_device, KIVO, DEVICE, GstDevice)

G_END_DECLS
