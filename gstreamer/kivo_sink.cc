// kivosink: caps from the device, format programming, ring feeding paced by the pipeline clock.

#include "gstreamer/kivo_sink.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "gstreamer/card_properties.h"
#include "gstreamer/channel_ring.h"
#include "gstreamer/element_errors.h"
#include "gstreamer/frame_lines.h"
#include "gstreamer/kivo_caps.h"
#include "kivo/hardware/device_caps.h"

using namespace kivo::gst;

namespace {

// Frames in the ring. Buffers go into the ring when the pipeline clock reaches them, and the
// ring starts once kPrerollFrames are in: every frame goes on air that many frames after its
// time, and the ring keeps that margin against scheduling delays.
constexpr uint32_t kRingFrames = 8;
constexpr uint32_t kPrerollFrames = 4;
// Verticals a full ring may take to make room before the sink gives up.
constexpr int kFullRingWaits = 40;

struct SinkState {
  CardProperties properties;
  std::atomic<int32_t> deviceId{-1};  // read by caps queries from any thread
  std::unique_ptr<ChannelRing> ring;
  CardRaster raster;
  std::vector<uint8_t> staging;
  uint32_t queued = 0;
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

gboolean Start(GstBaseSink* sink) {
  SinkState& s = StateOf(sink);
  std::string error;
  guint board, channel;
  std::string host;
  {
    std::lock_guard<std::mutex> hold(s.properties.lock);
    board = s.properties.board;
    host = s.properties.host;
    channel = s.properties.channel;
  }
  s.ring = ChannelRing::Open(board, host, channel, Direction::kOutput, error);
  if (!s.ring) {
    PostOpenError(GST_ELEMENT(sink), error);
    return FALSE;
  }
  s.deviceId = s.ring->DeviceId();
  s.queued = 0;
  s.refusalPosted = false;
  return TRUE;
}

gboolean Stop(GstBaseSink* sink) {
  SinkState& s = StateOf(sink);
  s.ring.reset();
  s.deviceId = -1;
  return TRUE;
}

GstCaps* GetCaps(GstBaseSink* sink, GstCaps* filter) {
  SinkState& s = StateOf(sink);
  const int32_t id = s.deviceId;
  GstCaps* caps = id < 0 ? TemplateCaps() : DeviceCaps(static_cast<uint32_t>(id));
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
  if (!s.ring || !fbFormat || !format ||
      !DeviceSupportsVideoFormat(static_cast<uint32_t>(s.deviceId.load()), *format) ||
      !CardRasterOf(*format, *fbFormat).lineBytes) {
    if (!s.refusalPosted.exchange(true)) PostRefusedCaps(GST_ELEMENT(sink), caps);
    return FALSE;
  }
  std::string error;
  if (!s.ring->Program(*format, *fbFormat, kRingFrames, error)) {
    PostSettingsError(GST_ELEMENT(sink), error);
    return FALSE;
  }
  s.raster = CardRasterOf(*format, *fbFormat);
  s.queued = 0;
  // A buffer is late when it can no longer make its vertical: the ring's margin is
  // kPrerollFrames frames, so up to one frame less of lateness still plays on time.
  gst_base_sink_set_max_lateness(
      sink, static_cast<gint64>(gst_util_uint64_scale((kPrerollFrames - 1) * GST_SECOND,
                                                      GST_VIDEO_INFO_FPS_D(&info),
                                                      GST_VIDEO_INFO_FPS_N(&info))));
  return TRUE;
}

GstFlowReturn ShowFrame(GstVideoSink* videoSink, GstBuffer* buffer) {
  GstBaseSink* sink = GST_BASE_SINK(videoSink);
  SinkState& s = StateOf(sink);
  if (!s.ring) return GST_FLOW_NOT_NEGOTIATED;
  GstVideoFrame frame;
  GstVideoInfo info;
  GstCaps* caps = gst_pad_get_current_caps(GST_BASE_SINK_PAD(sink));
  const bool known = caps && gst_video_info_from_caps(&info, caps);
  if (caps) gst_caps_unref(caps);
  if (!known || !gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
    GST_ELEMENT_ERROR(sink, STREAM, FAILED, ("Cannot read a video frame"), (nullptr));
    return GST_FLOW_ERROR;
  }
  CopyToCard(frame, s.raster, s.staging);
  gst_video_frame_unmap(&frame);
  for (int waits = 0; !s.ring->Put(s.staging); ++waits) {
    // The ring is full: it makes room one frame per vertical once it runs.
    if (s.flushing) return GST_FLOW_FLUSHING;
    if (waits == kFullRingWaits || !s.ring->Start()) {
      GST_ELEMENT_ERROR(sink, RESOURCE, WRITE, ("The card's ring takes no more frames"),
                        ("no room after %d verticals", waits));
      return GST_FLOW_ERROR;
    }
    s.ring->WaitVertical();
  }
  if (++s.queued >= kPrerollFrames && !s.ring->Start()) {
    GST_ELEMENT_ERROR(sink, RESOURCE, WRITE, ("Cannot start playing out"), (nullptr));
    return GST_FLOW_ERROR;
  }
  return GST_FLOW_OK;
}

// Lets the ring play what it holds, then posts the counts.
void PlayOut(GstBaseSink* sink) {
  SinkState& s = StateOf(sink);
  if (!s.ring || s.queued == 0 || !s.ring->Start()) return;
  ChannelRing::Counts counts;
  for (uint32_t waits = 0; waits < 4 * kRingFrames && !s.flushing; ++waits) {
    if (!s.ring->ReadCounts(counts) || counts.level == 0) break;
    s.ring->WaitVertical();
  }
  GstStructure* stats =
      gst_structure_new("kivosink-stats", "received", G_TYPE_UINT, s.queued, "played", G_TYPE_UINT,
                        counts.processed, "dropped", G_TYPE_UINT, counts.dropped, nullptr);
  gst_element_post_message(GST_ELEMENT(sink), gst_message_new_element(GST_OBJECT(sink), stats));
}

// Every buffer is played once, when its time comes: the preroll buffer is not shown early.
GstFlowReturn Preroll(GstBaseSink*, GstBuffer*) { return GST_FLOW_OK; }

gboolean Event(GstBaseSink* sink, GstEvent* event) {
  if (GST_EVENT_TYPE(event) == GST_EVENT_EOS) PlayOut(sink);
  return GST_BASE_SINK_CLASS(kivo_sink_parent_class)->event(sink, event);
}

gboolean Unlock(GstBaseSink* sink) {
  StateOf(sink).flushing = true;
  return TRUE;
}

gboolean UnlockStop(GstBaseSink* sink) {
  StateOf(sink).flushing = false;
  return TRUE;
}

void Finalize(GObject* object) {
  delete KIVO_SINK(object)->state;
  G_OBJECT_CLASS(kivo_sink_parent_class)->finalize(object);
}

}  // namespace

static void kivo_sink_class_init(KivoSinkClass* klass) {
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->finalize = Finalize;
  InstallCardProperties<KivoSink>(object, 1, "Channel 1-8 that plays the video out");

  GstElementClass* element = GST_ELEMENT_CLASS(klass);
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
  base->preroll = Preroll;
  base->unlock = Unlock;
  base->unlock_stop = UnlockStop;
  GST_VIDEO_SINK_CLASS(klass)->show_frame = ShowFrame;
}

static void kivo_sink_init(KivoSink* sink) { sink->state = new SinkState; }
