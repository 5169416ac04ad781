// The board, host and channel properties of both elements.

#include "gstreamer/card_properties.h"

namespace kivo::gst {

// Registers three properties on a GObject class and moves their values between GValues and a
// CardProperties under its mutex. GObject checks numbers against the ranges given here before a
// setter runs, so SetCardProperty stores them unchecked. Another id gets false, which the class
// hooks turn into a warning.
void InstallCardPropertySpecs(GObjectClass* klass, guint defaultChannel, const char* channelText) {
  // G_PARAM_STATIC_STRINGS keeps pointers instead of copying the texts, so channelText has to live
  // as long as the class, as a string literal does.
  const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                              GST_PARAM_MUTABLE_READY);
  g_object_class_install_property(
      klass, kPropBoard,
      g_param_spec_uint("board", "Board", "Board number of the card", 0, 255, 0, flags));
  g_object_class_install_property(
      klass, kPropHost,
      g_param_spec_string("host", "Host",
                          "Computer whose kivod serves the card (empty: this computer)", "",
                          flags));
  g_object_class_install_property(
      klass, kPropChannel,
      g_param_spec_uint("channel", "Channel", channelText, 1, 8, defaultChannel, flags));
}

bool SetCardProperty(CardProperties& properties, guint id, const GValue* value) {
  std::lock_guard<std::mutex> hold(properties.lock);
  switch (id) {
    case kPropBoard:
      properties.board = g_value_get_uint(value);
      return true;
    case kPropHost: {
      const char* host = g_value_get_string(value);
      // A string property can be set to NULL, from which std::string cannot be built; it becomes
      // empty, meaning this computer.
      properties.host = host ? host : "";
      return true;
    }
    case kPropChannel:
      properties.channel = g_value_get_uint(value);
      return true;
    default:
      return false;
  }
}

bool GetCardProperty(CardProperties& properties, guint id, GValue* value) {
  std::lock_guard<std::mutex> hold(properties.lock);
  switch (id) {
    case kPropBoard:
      g_value_set_uint(value, properties.board);
      return true;
    case kPropHost:
      // The value gets its own copy, so it stays valid after the lock is released.
      g_value_set_string(value, properties.host.c_str());
      return true;
    case kPropChannel:
      g_value_set_uint(value, properties.channel);
      return true;
    default:
      return false;
  }
}

}  // namespace kivo::gst
