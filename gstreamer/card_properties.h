#pragma once
// The properties both elements share: board, host and channel (property ids 1-3). Each element
// keeps a CardProperties in its state and installs the three with InstallCardProperties.

#include <gst/gst.h>

#include <mutex>
#include <string>

namespace kivo::gst {

enum CardPropertyId : guint { kPropBoard = 1, kPropHost, kPropChannel, kCardPropertyCount };

struct CardProperties {
  std::mutex lock;  // properties may be set from any thread
  guint board = 0;
  std::string host;
  guint channel = 1;
};

// Installs board, host and channel (default `defaultChannel`) on the class.
void InstallCardPropertySpecs(GObjectClass* klass, guint defaultChannel, const char* channelText);
// Set / get one of the three; false for another id.
bool SetCardProperty(CardProperties& properties, guint id, const GValue* value);
bool GetCardProperty(CardProperties& properties, guint id, GValue* value);

// Installs the three on the class of `Instance` (an element whose `state->properties` holds
// them) with the class's property hooks, which warn of any other id.
template <typename Instance>
void InstallCardProperties(GObjectClass* klass, guint defaultChannel, const char* channelText) {
  klass->set_property = [](GObject* object, guint id, const GValue* value, GParamSpec* param) {
    if (!SetCardProperty(reinterpret_cast<Instance*>(object)->state->properties, id, value))
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param);
  };
  klass->get_property = [](GObject* object, guint id, GValue* value, GParamSpec* param) {
    if (!GetCardProperty(reinterpret_cast<Instance*>(object)->state->properties, id, value))
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param);
  };
  InstallCardPropertySpecs(klass, defaultChannel, channelText);
}

}  // namespace kivo::gst
