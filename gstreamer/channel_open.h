#pragma once
// What both elements do when they go from NULL to READY: open the card channel their
// properties name and check the mode and the connector against it. Any failure posts one error
// on the bus that says what to do.

#include <gst/gst.h>
#include <gst/video/video.h>

#include <memory>

#include "gstreamer/card_properties.h"
#include "gstreamer/channel_ring.h"
#include "gstreamer/connectors.h"
#include "gstreamer/kivo_caps.h"

namespace kivo::gst {

struct ClockUnref {
  void operator()(GstClock* clock) const { gst_object_unref(clock); }
};

struct OpenChannel {
  CardSettings settings;
  std::unique_ptr<ChannelRing> ring;
  std::unique_ptr<GstClock, ClockUnref> clock;  // on the channel's verticals; null when served
  const PictureFormatRow* mode = nullptr;       // null: "auto"
  const ConnectorRow* connector = nullptr;      // null: the input the crosspoint routes now
};

// Opens the channel `settings` name for `direction`, with a clock on its verticals when the
// card is one of this computer. Output takes the connector named, by default the channel's own
// SDI output (routed when the caps are set); input routes the one named to the channel, by
// default none. False after posting the error when the card does not open, lacks the channel,
// the mode or the connector is not one it has, or the route fails.
bool OpenChannelOf(GstElement* element, const CardSettings& settings, Direction direction,
                   OpenChannel& open);

// The change_state of both elements (`State` has `properties`, `open` and `deviceId`): opens
// the channel from NULL to READY, then lets `opened(state)` take what the element keeps of it,
// and closes it from READY to NULL (and after a failed open). `parent` is the parent class's
// change_state.
template <typename State, typename Opened>
GstStateChangeReturn ChangeChannelState(GstElement* element, GstStateChange transition, State& s,
                                        Direction direction,
                                        GstStateChangeReturn (*parent)(GstElement*, GstStateChange),
                                        Opened opened) {
  if (transition == GST_STATE_CHANGE_NULL_TO_READY) {
    if (!OpenChannelOf(element, s.properties.Snapshot(), direction, s.open)) {
      s.open = OpenChannel{};
      return GST_STATE_CHANGE_FAILURE;
    }
    s.deviceId = s.open.ring->DeviceId();
    opened(s);
  }
  const GstStateChangeReturn result = parent(element, transition);
  if (transition == GST_STATE_CHANGE_READY_TO_NULL ||
      (transition == GST_STATE_CHANGE_NULL_TO_READY && result == GST_STATE_CHANGE_FAILURE)) {
    s.deviceId = -1;
    s.open = OpenChannel{};
  }
  return result;
}

// The element's provide_clock: the open channel's clock (a new reference), or null.
GstClock* ProvideChannelClock(const OpenChannel& open);
// Tells the channel's clock the vertical period of the caps `info` describes.
void SetChannelClockPeriod(const OpenChannel& open, const GstVideoInfo& info);
// Vertical `vertical` of the channel came at monotonic time `atNs` (once a frame).
void ObserveChannelClock(const OpenChannel& open, uint64_t vertical, uint64_t atNs);

}  // namespace kivo::gst
