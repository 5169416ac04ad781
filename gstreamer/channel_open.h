#pragma once
// What both elements do when they go from NULL to READY: open the card channel their
// properties name and check the mode and the connector against it. Any failure posts one error
// on the bus that says what to do.

#include <gst/gst.h>

#include <memory>

#include "gstreamer/card_properties.h"
#include "gstreamer/channel_ring.h"
#include "gstreamer/connectors.h"
#include "gstreamer/kivo_caps.h"

namespace kivo::gst {

struct OpenChannel {
  CardSettings settings;
  std::unique_ptr<ChannelRing> ring;
  const PictureFormatRow* mode = nullptr;   // null: "auto"
  const ConnectorRow* connector = nullptr;  // null: the input the crosspoint routes now
};

// Opens the channel `settings` name for `direction`. Output connects to the connector named,
// by default the channel's own SDI output; input to the one named, by default none. False
// after posting the error when the card does not open, lacks the channel, or the mode or the
// connector is not one it has.
bool OpenChannelOf(GstElement* element, const CardSettings& settings, Direction direction,
                   OpenChannel& open);

}  // namespace kivo::gst
