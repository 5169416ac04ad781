// The properties of both elements.

#include "gstreamer/card_properties.h"

namespace kivo::gst {
namespace {

// Moves settings between GObject property values and the CardSettings an element keeps.
// InstallCardPropertySpecs registers the properties on a class, and SetCardProperty and
// GetCardProperty then carry single values under the same lock that Snapshot takes, so a snapshot
// never catches a string half written. The property ids tie the three together: an id installed
// here needs a case in both switches, or the class hooks warn about it.
std::string StringOf(const GValue* value) {
  const char* text = g_value_get_string(value);
  return text ? text : "";
}

}  // namespace

// The caller's defaults must lie within the ranges given here (channel 1-8, ring minRing-255), as
// GLib makes no spec from a default outside them.
void InstallCardPropertySpecs(GObjectClass* klass, const CardPropertyTexts& texts) {
  // With G_PARAM_STATIC_STRINGS GLib keeps the pointers instead of copying, so the strings in
  // `texts` must live as long as the class; literals do.
  const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                              GST_PARAM_MUTABLE_READY);
  g_object_class_install_property(
      klass, kPropBoard,
      g_param_spec_uint("board", "Board", "Board number of the card", 0, 65535, 0, flags));
  g_object_class_install_property(
      klass, kPropHost,
      g_param_spec_string("host", "Host",
                          "Computer whose kivod serves the card (empty: this computer)", "",
                          flags));
  g_object_class_install_property(klass, kPropChannel,
                                  g_param_spec_uint("channel", "Channel", texts.channelText, 1, 8,
                                                    texts.defaultChannel, flags));
  // The name differs by element, \"input\" or \"output\", but the id is the same, so one case in
  // each switch serves both.
  g_object_class_install_property(klass, kPropConnector,
                                  g_param_spec_string(texts.connectorName, texts.connectorName,
                                                      texts.connectorText, "", flags));
  // Without `video` the signal-timeout property is left out too, whatever `signalTimeout` says.
  if (!texts.video) return;
  g_object_class_install_property(
      klass, kPropMode,
      g_param_spec_string("mode", "Mode",
                          "Video format, e.g. \"1080i 50.00\", or \"auto\" to follow the caps "
                          "(kivosink) or the input (kivosrc)",
                          "auto", flags));
  g_object_class_install_property(klass, kPropRing,
                                  g_param_spec_uint("ring", "Ring", "Frames in the channel's ring",
                                                    texts.minRing, 255, texts.defaultRing, flags));
  if (texts.signalTimeout)
    g_object_class_install_property(
        klass, kPropSignalTimeout,
        g_param_spec_uint("signal-timeout", "Signal time-out",
                          "Milliseconds to wait for a signal on the input before an error "
                          "(0: wait for ever)",
                          0, G_MAXUINT, 5000, flags));
}

// Only stores the value. The channel is opened from a snapshot on the way from NULL to READY, so a
// later change waits for the next opening.
bool SetCardProperty(CardProperties& properties, guint id, const GValue* value) {
  std::lock_guard<std::mutex> hold(properties.lock);
  CardSettings& s = properties.settings;
  switch (id) {
    case kPropBoard:
      s.board = g_value_get_uint(value);
      return true;
    case kPropHost:
      s.host = StringOf(value);
      return true;
    case kPropChannel:
      s.channel = g_value_get_uint(value);
      return true;
    case kPropMode:
      // An empty or null mode becomes \"auto\", the one word OpenChannelOf tests for; an empty
      // connector is kept, as there it selects the default.
      s.mode = StringOf(value).empty() ? "auto" : StringOf(value);
      return true;
    case kPropConnector:
      s.connector = StringOf(value);
      return true;
    case kPropRing:
      s.ring = g_value_get_uint(value);
      return true;
    case kPropSignalTimeout:
      s.signalTimeoutMs = g_value_get_uint(value);
      return true;
    default:
      return false;
  }
}

bool GetCardProperty(CardProperties& properties, guint id, GValue* value) {
  std::lock_guard<std::mutex> hold(properties.lock);
  const CardSettings& s = properties.settings;
  switch (id) {
    case kPropBoard:
      g_value_set_uint(value, s.board);
      return true;
    case kPropHost:
      // g_value_set_string copies the text, so the pointer is needed only while the lock is held.
      g_value_set_string(value, s.host.c_str());
      return true;
    case kPropChannel:
      g_value_set_uint(value, s.channel);
      return true;
    case kPropMode:
      g_value_set_string(value, s.mode.c_str());
      return true;
    case kPropConnector:
      g_value_set_string(value, s.connector.c_str());
      return true;
    case kPropRing:
      g_value_set_uint(value, s.ring);
      return true;
    case kPropSignalTimeout:
      g_value_set_uint(value, s.signalTimeoutMs);
      return true;
    default:
      return false;
  }
}

}  // namespace kivo::gst
