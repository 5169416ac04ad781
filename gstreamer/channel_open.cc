// Opening an element's channel and checking its mode and connector.

#include "gstreamer/channel_open.h"

#include "gstreamer/card_clock.h"
#include "gstreamer/element_errors.h"
#include "kivo/hardware/device_caps.h"

namespace kivo::gst {

// Brings up the card channel an element works on and feeds the clock that follows it.
// OpenChannelOf opens the ring first, since the mode check needs its device id and an input is
// routed through it. A failure returns false with `open` partly filled, which ChangeChannelState
// then clears. The clock functions do nothing, or give null, when `open.clock` is empty, as it is
// for a served card. SetChannelClockPeriod has to come before ObserveChannelClock, because the
// clock ignores verticals while its period is zero.
bool OpenChannelOf(GstElement* element, const CardSettings& settings, Direction direction,
                   OpenChannel& open) {
  std::string error;
  open = OpenChannel{};
  open.settings = settings;
  open.ring = ChannelRing::Open(settings.board, settings.host, settings.channel, direction, error);
  if (!open.ring) {
    PostOpenError(element, error + (settings.host.empty()
                                        ? " (see kivoctl list for the boards of this computer)"
                                        : ""));
    return false;
  }
  const auto deviceId = static_cast<uint32_t>(open.ring->DeviceId());
  if (settings.host.empty())
    open.clock.reset(kivo_clock_new((std::string(GST_ELEMENT_NAME(element)) + "-clock").c_str()));
  if (settings.mode != "auto") {
    open.mode = PictureNamed(settings.mode);
    if (!open.mode || !DeviceSupportsVideoFormat(deviceId, open.mode->format)) {
      PostSettingsError(element,
                        "mode \"" + settings.mode +
                            "\" is not a video format of this card: use \"auto\" or "
                            "a name such as \"1080i 50.00\" (gst-inspect-1.0 lists the caps)");
      return false;
    }
  }
  const bool output = direction == Direction::kOutput;
  // An unnamed output on channel 3 becomes \"sdi3\"; an unnamed input stays empty and leaves the
  // present routing alone.
  const std::string name = settings.connector.empty() && output
                               ? "sdi" + std::to_string(settings.channel)
                               : settings.connector;
  if (name.empty()) return true;
  open.connector = ConnectorNamed(name);
  if (!open.connector ||
      (output ? open.connector->transmitter == 0 : open.connector->picture == 0)) {
    PostSettingsError(element, std::string(output ? "output" : "input") + " \"" + name +
                                   "\" is not a connector that " +
                                   (output ? "transmits" : "receives") + ": use one of " +
                                   ConnectorNames(output));
    return false;
  }
  if (!output && !open.ring->RouteFrom(*open.connector, error)) {
    PostSettingsError(element, error);
    return false;
  }
  return true;
}

// The caller gets a reference of its own, so the clock outlives a close of the channel while the
// pipeline still holds it.
GstClock* ProvideChannelClock(const OpenChannel& open) {
  return open.clock ? GST_CLOCK(gst_object_ref(open.clock.get())) : nullptr;
}

// At 25 interlaced frames a second the period is 1 s / (25 * 2) = 20 ms. A frame rate of 0 is
// skipped, as it would mean dividing by zero.
void SetChannelClockPeriod(const OpenChannel& open, const GstVideoInfo& info) {
  // An interlaced format has a vertical per field.
  const int fields = GST_VIDEO_INFO_IS_INTERLACED(&info) ? 2 : 1;
  if (open.clock && GST_VIDEO_INFO_FPS_N(&info) > 0)
    kivo_clock_set_vertical_period(
        open.clock.get(), gst_util_uint64_scale(GST_SECOND, GST_VIDEO_INFO_FPS_D(&info),
                                                uint64_t{GST_VIDEO_INFO_FPS_N(&info)} * fields));
}

void ObserveChannelClock(const OpenChannel& open, uint64_t vertical, uint64_t atNs) {
  if (open.clock) kivo_clock_observe(open.clock.get(), vertical, atNs);
}

}  // namespace kivo::gst
