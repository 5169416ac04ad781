#pragma once
// The properties the elements share: board, host, channel, the connector (input on the
// sources, output on kivosink); on the video elements mode and ring; on kivosrc signal-timeout.
// Each element keeps a CardProperties in its state and installs them with InstallCardProperties.

#include <gst/gst.h>

#include <mutex>
#include <string>

namespace kivo::gst {

enum CardPropertyId : guint {
  kPropBoard = 1,
  kPropHost,
  kPropChannel,
  kPropMode,
  kPropConnector,
  kPropRing,
  kPropSignalTimeout,
};

// The values of the properties at one moment.
struct CardSettings {
  guint board = 0;
  std::string host;              // "" for this computer
  guint channel = 1;             // 1-8
  std::string mode = "auto";     // "auto" or a video format name ("1080i 50.00")
  std::string connector;         // a connector name (connectors.h); "" for the element's default
  guint ring = 8;                // frames in the channel's ring
  guint signalTimeoutMs = 5000;  // kivosrc: how long to wait for a signal (0: for ever)
};

struct CardProperties {
  std::mutex lock;  // properties may be set from any thread
  CardSettings settings;
  CardSettings Snapshot() {
    std::lock_guard<std::mutex> hold(lock);
    return settings;
  }
};

// How one element describes its properties.
struct CardPropertyTexts {
  guint defaultChannel;
  const char* channelText;
  const char* connectorName;  // "input" or "output"
  const char* connectorText;
  guint defaultRing, minRing;
  bool signalTimeout;  // whether the element has signal-timeout
  bool video = true;   // whether it has mode and ring (the video elements)
};

// Installs the properties `texts` describes on the class.
void InstallCardPropertySpecs(GObjectClass* klass, const CardPropertyTexts& texts);
// Set / get one of them; false for another id.
bool SetCardProperty(CardProperties& properties, guint id, const GValue* value);
bool GetCardProperty(CardProperties& properties, guint id, GValue* value);

// Installs them on the class of `Instance` (an element whose `state->properties` holds them)
// with the class's property hooks, which warn of any other id.
template <typename Instance>
void InstallCardProperties(GObjectClass* klass, const CardPropertyTexts& texts) {
  klass->set_property = [](GObject* object, guint id, const GValue* value, GParamSpec* param) {
    if (!SetCardProperty(reinterpret_cast<Instance*>(object)->state->properties, id, value))
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param);
  };
  klass->get_property = [](GObject* object, guint id, GValue* value, GParamSpec* param) {
    if (!GetCardProperty(reinterpret_cast<Instance*>(object)->state->properties, id, value))
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param);
  };
  InstallCardPropertySpecs(klass, texts);
}

}  // namespace kivo::gst
