#pragma once
// The properties both elements share: board, host and channel. Each element keeps a
// CardProperties, installs the three with InstallCardProperties and forwards its property
// calls to SetCardProperty / GetCardProperty (property ids 1-3).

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
void InstallCardProperties(GObjectClass* klass, guint defaultChannel, const char* channelText);
// Set / get one of the three; false for another id.
bool SetCardProperty(CardProperties& properties, guint id, const GValue* value);
bool GetCardProperty(CardProperties& properties, guint id, GValue* value);

}  // namespace kivo::gst
