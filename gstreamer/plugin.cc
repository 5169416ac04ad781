// The kivo GStreamer plugin: registers kivosink, kivosrc, kivoaudiosrc, kivoaudiosink and the device provider.

#include <gst/gst.h>

#include "gstreamer/kivo_audio_sink.h"
#include "gstreamer/kivo_audio_src.h"
#include "gstreamer/kivo_device_provider.h"
#include "gstreamer/kivo_sink.h"
#include "gstreamer/kivo_src.h"

#ifndef PACKAGE
// GST_PLUGIN_DEFINE below puts PACKAGE into the plugin descriptor, so it must be defined before
// that line; a value set by the build takes precedence.
#define PACKAGE "kivo"
#endif

static gboolean PluginInit(GstPlugin* plugin) {
  // The chain stops at the first registration that fails, and the FALSE makes the plugin fail to
  // load. Rank NONE keeps the elements out of autoplugging, so pipelines name them explicitly.
  return gst_element_register(plugin, "kivosink", GST_RANK_NONE, KIVO_TYPE_SINK) &&
         gst_element_register(plugin, "kivosrc", GST_RANK_NONE, KIVO_TYPE_SRC) &&
         gst_element_register(plugin, "kivoaudiosrc", GST_RANK_NONE, KIVO_TYPE_AUDIO_SRC) &&
         gst_element_register(plugin, "kivoaudiosink", GST_RANK_NONE, KIVO_TYPE_AUDIO_SINK) &&
         gst_device_provider_register(plugin, "kivodeviceprovider", GST_RANK_PRIMARY,
                                      KIVO_TYPE_DEVICE_PROVIDER);
}

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, kivo,
                  "Play out to and capture from kivo video I/O cards", PluginInit, KIVO_VERSION,
                  "MIT/X11", "kivo", KIVO_ORIGIN)
