// Bus errors of the two elements.

#include "gstreamer/element_errors.h"

namespace kivo::gst {

// Posts failures as GStreamer bus errors and tells whether caps already settle the picture.
void PostOpenError(GstElement* element, const std::string& why) {
  // The text goes through "%s" so that a percent sign in it is not read as a format.
  GST_ELEMENT_ERROR(element, RESOURCE, NOT_FOUND, ("%s", why.c_str()), (nullptr));
}

void PostSettingsError(GstElement* element, const std::string& why) {
  GST_ELEMENT_ERROR(element, RESOURCE, SETTINGS, ("%s", why.c_str()), (nullptr));
}

void PostRefusedCaps(GstElement* element, const GstCaps* caps) {
  gchar* text = gst_caps_to_string(caps);
  GST_ELEMENT_ERROR(element, STREAM, FORMAT,
                    ("The card cannot carry %s (see the element's caps for what it can)", text),
                    (nullptr));
  // The message has been formatted by now, so the string can go.
  g_free(text);
}

bool IsDecidedPicture(const GstCaps* caps) {
  // Empty and ANY caps have no structures to loop over and would otherwise answer true.
  if (gst_caps_is_empty(caps) || gst_caps_is_any(caps)) return false;
  for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
    const GstStructure* s = gst_caps_get_structure(caps, i);
    for (const char* field : {"width", "height", "framerate"}) {
      const GValue* value = gst_structure_get_value(s, field);
      // A missing field allows any value, and a range or list is not fixed.
      if (!value || !gst_value_is_fixed(value)) return false;
    }
  }
  return true;
}

}  // namespace kivo::gst
