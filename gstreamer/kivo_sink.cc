// kivosink: caps from the device, format programming, ring feeding paced by the pipeline clock.

#include "gstreamer/kivo_sink.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gstreamer/card_properties.h"
#include "gstreamer/channel_open.h"
#include "gstreamer/channel_ring.h"
#include "gstreamer/element_errors.h"
#include "gstreamer/flushing_hooks.h"
#include "gstreamer/frame_lines.h"
#include "gstreamer/kivo_caps.h"
#include "gstreamer/timecode_meta.h"
#include "kivo/hardware/device_caps.h"

using namespace kivo::gst;

namespace {

// Frames in the ring by default. Buffers go into the ring when the pipeline clock reaches them,
// and the ring starts once kPrerollFrames are in (one less in a smaller ring): every frame goes
// on air that many frames after it is taken, the margin the ring keeps against scheduling
// delays, and the sink reports it as its render delay.
constexpr uint32_t kRingFrames = 8;
constexpr uint32_t kPrerollFrames = 4;
// Verticals a full ring may take to make room before the sink gives up.
constexpr int kFullRingWaits = 40;

struct SinkState {
  CardProperties properties;
  std::atomic<int32_t> deviceId{-1};  // read by caps queries from any thread
  OpenChannel open;                   // from READY on
  uint32_t preroll = kPrerollFrames;
  GstVideoInfo info;  // of the negotiated caps
  CardRaster raster;
  std::vector<uint8_t> staging;
  uint32_t queued = 0;
  // The timecode of each frame queued whose turn on air has not come, oldest first (none: its
  // buffer had no timecode meta), and the frames whose timecode went to the card.
  std::deque<std::optional<KIVOTimecode>> timecodes;
  uint32_t timecodesSent = 0;
  std::atomic<bool> flushing{false};
  std::atomic<bool> refusalPosted{false};
};

}  // namespace

struct _KivoSink {
  GstVideoSink parent;
  SinkState* state;
};

G_DEFINE_TYPE(KivoSink, kivo_sink, GST_TYPE_VIDEO_SINK)

namespace {

SinkState& StateOf(GstBaseSink* sink) { return *KIVO_SINK(sink)->state; }

GstClock* ProvideClock(GstElement* element) {
  return ProvideChannelClock(StateOf(GST_BASE_SINK(element)).open);
}

GstStateChangeReturn ChangeState(GstElement* element, GstStateChange transition) {
  return ChangeChannelState(
      element, transition, StateOf(GST_BASE_SINK(element)), Direction::kOutput,
      GST_ELEMENT_CLASS(kivo_sink_parent_class)->change_state, [](SinkState&) {});
}

gboolean Start(GstBaseSink* sink) {
  SinkState& s = StateOf(sink);
  s.queued = 0;
  s.refusalPosted = false;
  return TRUE;
}

// Ends the ring at once: the pipeline stops, or an error ends the stream.
gboolean Stop(GstBaseSink* sink) {
  if (ChannelRing* ring = StateOf(sink).open.ring.get()) ring->Abort();
  return TRUE;
}

GstFlowReturn Fail(GstBaseSink* sink) {
  Stop(sink);
  return GST_FLOW_ERROR;
}

GstCaps* GetCaps(GstBaseSink* sink, GstCaps* filter) {
  SinkState& s = StateOf(sink);
  const int32_t id = s.deviceId;
  const PictureFormatRow* mode = s.open.mode;
  GstCaps* caps = id < 0 ? TemplateCaps()
                  : mode ? DeviceCaps(static_cast<uint32_t>(id), mode->format, std::nullopt, true)
                         : DeviceCaps(static_cast<uint32_t>(id));
  if (!filter) return caps;
  GstCaps* both = gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST);
  if (id >= 0 && gst_caps_is_empty(both) && IsDecidedPicture(filter) &&
      !s.refusalPosted.exchange(true))
    PostRefusedCaps(GST_ELEMENT(sink), filter);
  gst_caps_unref(caps);
  return both;
}

gboolean SetCaps(GstBaseSink* sink, GstCaps* caps) {
  SinkState& s = StateOf(sink);
  GstVideoInfo info;
  if (!gst_video_info_from_caps(&info, caps)) return FALSE;
  const auto fbFormat = FrameBufferFormatOf(GST_VIDEO_INFO_FORMAT(&info));
  const auto format = VideoFormatOf(info);
  ChannelRing* ring = s.open.ring.get();
  if (!ring || !fbFormat || !format ||
      !DeviceSupportsVideoFormat(static_cast<uint32_t>(s.deviceId.load()), *format) ||
      (s.open.mode && s.open.mode->format != *format) ||
      !CardRasterOf(*format, *fbFormat).lineBytes) {
    if (!s.refusalPosted.exchange(true)) PostRefusedCaps(GST_ELEMENT(sink), caps);
    return FALSE;
  }
  std::string error;
  const guint ringFrames = s.open.settings.ring;
  const bool rgb = GST_VIDEO_FORMAT_INFO_IS_RGB(gst_video_format_get_info(info.finfo->format));
  if (!ring->Program(*format, *fbFormat, ringFrames, error) ||
      !ring->RouteTo(*s.open.connector, *format, rgb, error)) {
    ring->Abort();
    PostSettingsError(GST_ELEMENT(sink), error);
    return FALSE;
  }
  s.info = info;
  s.raster = CardRasterOf(*format, *fbFormat);
  SetChannelClockPeriod(s.open, info);
  s.queued = 0;
  s.timecodes.clear();
  s.timecodesSent = 0;
  s.preroll = std::min(kPrerollFrames, ringFrames - 1);
  const GstClockTime frame =
      gst_util_uint64_scale(GST_SECOND, GST_VIDEO_INFO_FPS_D(&info), GST_VIDEO_INFO_FPS_N(&info));
  // A frame goes on air `preroll` frames after the sink takes it, and a buffer is late when it
  // can no longer make its vertical: up to one frame less of lateness still plays on time.
  gst_base_sink_set_render_delay(sink, s.preroll * frame);
  gst_base_sink_set_max_lateness(sink, static_cast<gint64>((s.preroll - 1) * frame));
  return TRUE;
}

// Once a frame, with the ring's `counts`: lets the channel's clock observe the vertical count,
// and writes the timecode of the frame that goes on air next into the output's RP188 registers
// once the frames before it have played.
void FollowRing(SinkState& s, ChannelRing& ring, const ChannelRing::Counts& counts) {
  if (counts.onAirNs) ObserveChannelClock(s.open, counts.onAirVertical, counts.onAirNs);
  while (!s.timecodes.empty() && s.timecodesSent <= counts.processed) {
    if (s.timecodes.front()) ring.WriteTimecode(*s.timecodes.front());
    s.timecodes.pop_front();
    ++s.timecodesSent;
  }
}

GstFlowReturn ShowFrame(GstVideoSink* videoSink, GstBuffer* buffer) {
  GstBaseSink* sink = GST_BASE_SINK(videoSink);
  SinkState& s = StateOf(sink);
  ChannelRing* ring = s.open.ring.get();
  if (!ring) return GST_FLOW_NOT_NEGOTIATED;
  GstVideoFrame frame;
  if (!gst_video_frame_map(&frame, &s.info, buffer, GST_MAP_READ)) {
    GST_ELEMENT_ERROR(sink, STREAM, FAILED, ("Cannot read a video frame"), (nullptr));
    return Fail(sink);
  }
  // A buffer laid out as the card's raster goes to the card as it is; any other is copied line
  // by line first.
  uint64_t mapped = 0;
  const uint8_t* data = CardLayoutOf(frame, s.raster, mapped);
  if (!data) {
    CopyToCard(frame, s.raster, s.staging);
    data = s.staging.data();
  }
  GstFlowReturn result = GST_FLOW_OK;
  ChannelRing::Counts counts;
  for (int waits = 0; !ring->Put(data, s.raster.Bytes(), counts); ++waits) {
    // The ring is full: it makes room one frame per vertical once it runs.
    if (s.flushing) {
      result = GST_FLOW_FLUSHING;
      break;
    }
    if (waits == kFullRingWaits || !ring->Start()) {
      GST_ELEMENT_ERROR(sink, RESOURCE, WRITE,
                        ("The card's ring takes no more frames: the channel does not play"),
                        ("no room after %d verticals", waits));
      result = Fail(sink);
      break;
    }
    ring->WaitVertical();
  }
  gst_video_frame_unmap(&frame);
  if (result != GST_FLOW_OK) return result;
  if (++s.queued >= s.preroll && !ring->Start()) {
    GST_ELEMENT_ERROR(sink, RESOURCE, WRITE, ("Cannot start playing out"), (nullptr));
    return Fail(sink);
  }
  s.timecodes.push_back(TimecodeOfBuffer(buffer, s.info));
  FollowRing(s, *ring, counts);
  return GST_FLOW_OK;
}

// Lets the ring play what it holds, then posts the counts.
void PlayOut(GstBaseSink* sink) {
  SinkState& s = StateOf(sink);
  ChannelRing* ring = s.open.ring.get();
  if (!ring || s.queued == 0 || !ring->Start()) return;
  ChannelRing::Counts counts;
  bool read = ring->ReadCounts(counts);
  for (uint32_t waits = 0;
       read && counts.level > 0 && waits < 4 * s.open.settings.ring && !s.flushing; ++waits) {
    ring->WaitVertical();
    if ((read = ring->ReadCounts(counts))) FollowRing(s, *ring, counts);
  }
  GstStructure* stats =
      gst_structure_new("kivosink-stats", "received", G_TYPE_UINT, s.queued, "played", G_TYPE_UINT,
                        counts.processed, "dropped", G_TYPE_UINT, counts.dropped, nullptr);
  gst_element_post_message(GST_ELEMENT(sink), gst_message_new_element(GST_OBJECT(sink), stats));
}

// Caps are accepted when they can be played: caps that leave a field open (the scan, the pixel
// aspect ratio) are, as long as some caps the channel carries fit them.
gboolean Query(GstBaseSink* sink, GstQuery* query) {
  if (GST_QUERY_TYPE(query) != GST_QUERY_ACCEPT_CAPS)
    return GST_BASE_SINK_CLASS(kivo_sink_parent_class)->query(sink, query);
  GstCaps* caps = nullptr;
  gst_query_parse_accept_caps(query, &caps);
  GstCaps* ours = GetCaps(sink, nullptr);
  gst_query_set_accept_caps_result(query, gst_caps_can_intersect(caps, ours));
  gst_caps_unref(ours);
  return TRUE;
}

// Every buffer is played once, when its time comes: the preroll buffer is not shown early.
GstFlowReturn Preroll(GstBaseSink*, GstBuffer*) { return GST_FLOW_OK; }

gboolean Event(GstBaseSink* sink, GstEvent* event) {
  if (GST_EVENT_TYPE(event) == GST_EVENT_EOS) PlayOut(sink);
  return GST_BASE_SINK_CLASS(kivo_sink_parent_class)->event(sink, event);
}

void Finalize(GObject* object) {
  delete KIVO_SINK(object)->state;
  G_OBJECT_CLASS(kivo_sink_parent_class)->finalize(object);
}

}  // namespace

static void kivo_sink_class_init(KivoSinkClass* klass) {
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->finalize = Finalize;
  InstallCardProperties<KivoSink>(
      object, {1, "Channel 1-8 that plays the video out", "output",
               "Connector the channel plays to: sdi1-sdi8 or hdmi (empty: the SDI output of "
               "the channel's number)",
               kRingFrames, 2, false});

  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  element->change_state = ChangeState;
  element->provide_clock = ProvideClock;
  gst_element_class_set_static_metadata(element, "kivo card video sink", "Sink/Video/Hardware",
                                        "Plays raw video out of a channel of a kivo card",
                                        "kivo developers <kivo@localhost>");
  AddTemplatePad(element, "sink", GST_PAD_SINK);

  GstBaseSinkClass* base = GST_BASE_SINK_CLASS(klass);
  base->start = Start;
  base->stop = Stop;
  base->get_caps = GetCaps;
  base->set_caps = SetCaps;
  base->event = Event;
  base->query = Query;
  base->preroll = Preroll;
  base->unlock = StartFlushing<KivoSink, GstBaseSink>;
  base->unlock_stop = StopFlushing<KivoSink, GstBaseSink>;
  GST_VIDEO_SINK_CLASS(klass)->show_frame = ShowFrame;
}

static void kivo_sink_init(KivoSink* sink) {
  sink->state = new SinkState;
  gst_video_info_init(&sink->state->info);
  GST_OBJECT_FLAG_SET(sink, GST_ELEMENT_FLAG_PROVIDE_CLOCK);
  sink->state->properties.settings.ring = kRingFrames;
}
