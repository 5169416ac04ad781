// kivodeviceprovider: one source and one sink device per channel and per audio system of every
// card found.

#include "gstreamer/kivo_device_provider.h"

#include <cstdlib>
#include <string>

#include "gstreamer/kivo_caps.h"
#include "kivo/card/card.h"
#include "kivo/card/channel/channel_verticals.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_table.h"
#include "kivo/platform/driver_port.h"

using namespace kivo::gst;

// Presents the channels and audio systems of the cards as GStreamer devices. Probe goes through
// the boards of this computer and then those of the host in KIVO_HOST; ProbeHost opens each board
// and has NewDevice describe every channel or audio system found, once for capture and once for
// playing. Each device remembers its board, host, channel and element factory, from which
// CreateElement later makes an element already set to that place.
struct _KivoDevice {
  GstDevice parent;
  guint board, channel;
  // The device's own copy, freed in FinalizeDevice; empty for this computer.
  gchar* host;
  // Points to a string literal in kDeviceKinds, so it is not freed.
  const char* element;  // the factory name of the element it makes
};

G_DEFINE_TYPE(KivoDevice, kivo_device, GST_TYPE_DEVICE)

struct _KivoDeviceProvider {
  GstDeviceProvider parent;
};

G_DEFINE_TYPE(KivoDeviceProvider, kivo_device_provider, GST_TYPE_DEVICE_PROVIDER)

namespace {

// A remote host is asked board by board until one does not open.
constexpr int kRemoteBoards = 16;

// What a device is: a channel capturing or playing video, or an audio system recording or
// playing sound.
struct DeviceKind {
  const char* element;
  const char* deviceClass;
  const char* what;  // "channel" or "audio system"
  const char* role;
  bool audio;
};
// The element names must be those the factories are registered under, because CreateElement looks
// them up. The order here is the order of a board's devices in the list.
constexpr DeviceKind kDeviceKinds[] = {
    {"kivosrc", "Video/Source", "channel", "capture", false},
    {"kivosink", "Video/Sink", "channel", "playout", false},
    {"kivoaudiosrc", "Audio/Source", "audio system", "record", true},
    {"kivoaudiosink", "Audio/Sink", "audio system", "play", true},
};

GstElement* CreateElement(GstDevice* device, const gchar* name) {
  KivoDevice* d = KIVO_DEVICE(device);
  // Gives null when no such factory is registered, and the caller gets that null.
  GstElement* element = gst_element_factory_make(d->element, name);
  if (element)
    g_object_set(element, "board", d->board, "host", d->host, "channel", d->channel, nullptr);
  return element;
}

void FinalizeDevice(GObject* object) {
  g_free(KIVO_DEVICE(object)->host);
  G_OBJECT_CLASS(kivo_device_parent_class)->finalize(object);
}

GstDevice* NewDevice(CKIVOCard& card, guint board, const std::string& host, guint channel,
                     const DeviceKind& kind) {
  const auto id = static_cast<uint32_t>(card.GetDeviceID());
  // Reads like "<model> board 0 channel 1 capture", with " on <host>" after the board number for a
  // remote card.
  const std::string name = std::string(DeviceIDToName(id, true)) + " board " +
                           std::to_string(board) + (host.empty() ? "" : " on " + host) + " " +
                           kind.what + " " + std::to_string(channel) + " " + kind.role;
  GstCaps* caps = kind.audio ? AudioCaps() : DeviceCaps(id);
  GstStructure* props =
      gst_structure_new("kivo-device", "board", G_TYPE_UINT, board, "host", G_TYPE_STRING,
                        host.c_str(), "channel", G_TYPE_UINT, channel, "device-id", G_TYPE_UINT, id,
                        "device.api", G_TYPE_STRING, "kivo", nullptr);
  auto* device = static_cast<KivoDevice*>(g_object_new(
      KIVO_TYPE_DEVICE, "display-name", name.c_str(), "device-class", kind.deviceClass, "caps",
      caps, "properties", props, nullptr));
  // The device keeps its own reference to the caps and its own copy of the properties, so both are
  // released here.
  gst_caps_unref(caps);
  gst_structure_free(props);
  device->board = board;
  device->channel = channel;
  device->host = g_strdup(host.c_str());
  device->element = kind.element;
  return GST_DEVICE(device);
}

// The devices of every channel and audio system of the boards of `host` ("" for this computer).
void ProbeHost(const std::string& host, GList*& devices) {
  // Local boards can be counted. For a remote host the number is only an upper limit, and the loop
  // ends earlier at the first board that does not open.
  const int boards = host.empty()
                         ? static_cast<int>(kivo::platform::GetDriverPort().Enumerate().size())
                         : kRemoteBoards;
  for (int board = 0; board < boards; ++board) {
    CKIVOCard card(static_cast<uint16_t>(board), false, 0, host.empty() ? nullptr : host.c_str());
    if (!card.IsOpen()) {
      // A local board that does not open is skipped, since a later one still may.
      if (!host.empty()) break;
      continue;
    }
    const auto systems = DeviceCountAudioSystems(static_cast<uint32_t>(card.GetDeviceID()));
    for (const DeviceKind& kind : kDeviceKinds)
      for (guint number = 0; number < 8; ++number) {
        // `number` counts from 0 but channels from 1: with 4 audio systems, numbers 0 to 3 become
        // channels 1 to 4.
        if (kind.audio ? number >= systems : !CardHasChannel(card, number)) continue;
        devices = g_list_append(
            devices, NewDevice(card, static_cast<guint>(board), host, number + 1, kind));
      }
  }
}

GList* Probe(GstDeviceProvider*) {
  GList* devices = nullptr;
  ProbeHost("", devices);
  // An unset and an empty KIVO_HOST both mean local boards only; an empty name would otherwise
  // list them twice.
  if (const char* host = std::getenv("KIVO_HOST"); host && *host) ProbeHost(host, devices);
  return devices;
}

}  // namespace

static void kivo_device_class_init(KivoDeviceClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = FinalizeDevice;
  GST_DEVICE_CLASS(klass)->create_element = CreateElement;
}

static void kivo_device_init(KivoDevice*) {}

static void kivo_device_provider_class_init(KivoDeviceProviderClass* klass) {
  GstDeviceProviderClass* provider = GST_DEVICE_PROVIDER_CLASS(klass);
  provider->probe = Probe;
  gst_device_provider_class_set_static_metadata(
      provider, "kivo card channels", "Source/Sink/Video/Audio/Hardware",
      "Lists the channels and audio systems of kivo cards, local and served by kivod "
      "(KIVO_HOST)",
      "kivo developers <kivo@localhost>");
}

static void kivo_device_provider_init(KivoDeviceProvider*) {}
