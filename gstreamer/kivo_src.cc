// kivosrc: caps from the channel and the device, format programming, frames taken from the
// channel's capture ring and stamped with their capture time.

#include "gstreamer/kivo_src.h"

#include <time.h>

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

// Frames in the ring: up to half a second at 30 frames a second before a slow pipeline loses one.
constexpr uint32_t kRingFrames = 16;
// Verticals to wait for a captured frame before the source reports that none comes.
constexpr int kNoFrameWaits = 40;

struct SrcState {
  CardProperties properties;
  std::atomic<int32_t> deviceId{-1};
  // The format detected on the SDI input routed to the channel, else the one it was programmed
  // with, and its frame-buffer format, when the source started (caps offer these first).
  std::atomic<KIVOVideoFormat> programmed{KIVO_FORMAT_UNKNOWN};
  std::atomic<KIVOFrameBufferFormat> programmedFb{KIVO_FBF_UNKNOWN};
  std::unique_ptr<ChannelRing> ring;
  GstVideoInfo info;
  CardRaster raster;
  std::vector<uint8_t> captured;
  guint64 frames = 0;
  std::atomic<bool> flushing{false};
};

}  // namespace

struct _KivoSrc {
  GstPushSrc parent;
  SrcState* state;
};

G_DEFINE_TYPE(KivoSrc, kivo_src, GST_TYPE_PUSH_SRC)

namespace {

SrcState& StateOf(GstBaseSrc* src) { return *KIVO_SRC(src)->state; }

uint64_t MonotonicNowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

gboolean Start(GstBaseSrc* src) {
  SrcState& s = StateOf(src);
  std::string error;
  guint board, channel;
  std::string host;
  {
    std::lock_guard<std::mutex> hold(s.properties.lock);
    board = s.properties.board;
    host = s.properties.host;
    channel = s.properties.channel;
  }
  s.ring = ChannelRing::Open(board, host, channel, Direction::kInput, error);
  if (!s.ring) {
    PostOpenError(GST_ELEMENT(src), error);
    return FALSE;
  }
  const KIVOVideoFormat detected = s.ring->DetectedFormat();
  s.programmed = detected ? detected : s.ring->VideoFormat();
  s.programmedFb = s.ring->FrameBufferFormat();
  s.deviceId = s.ring->DeviceId();
  s.frames = 0;
  return TRUE;
}

gboolean Stop(GstBaseSrc* src) {
  SrcState& s = StateOf(src);
  s.ring.reset();
  s.deviceId = -1;
  return TRUE;
}

GstCaps* GetCaps(GstBaseSrc* src, GstCaps* filter) {
  SrcState& s = StateOf(src);
  const int32_t id = s.deviceId;
  GstCaps* caps =
      id < 0 ? TemplateCaps()
             : DeviceCaps(static_cast<uint32_t>(id), s.programmed.load(), s.programmedFb.load());
  if (!filter) return caps;
  GstCaps* both = gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST);
  gst_caps_unref(caps);
  return both;
}

// Negotiates as every source does; when nothing downstream accepts fits the device, says so.
gboolean Negotiate(GstBaseSrc* src) {
  if (GST_BASE_SRC_CLASS(kivo_src_parent_class)->negotiate(src)) return TRUE;
  GstCaps* wanted = gst_pad_peer_query_caps(GST_BASE_SRC_PAD(src), nullptr);
  PostRefusedCaps(GST_ELEMENT(src), wanted);
  gst_caps_unref(wanted);
  return FALSE;
}

gboolean SetCaps(GstBaseSrc* src, GstCaps* caps) {
  SrcState& s = StateOf(src);
  if (!gst_video_info_from_caps(&s.info, caps)) return FALSE;
  const auto fbFormat = FrameBufferFormatOf(GST_VIDEO_INFO_FORMAT(&s.info));
  const auto format = VideoFormatOf(s.info);
  if (!s.ring || !fbFormat || !format ||
      !DeviceSupportsVideoFormat(static_cast<uint32_t>(s.deviceId.load()), *format)) {
    PostRefusedCaps(GST_ELEMENT(src), caps);
    return FALSE;
  }
  std::string error;
  if (!s.ring->Program(*format, *fbFormat, kRingFrames, error)) {
    PostSettingsError(GST_ELEMENT(src), error);
    return FALSE;
  }
  if (!s.ring->Start()) {
    PostSettingsError(GST_ELEMENT(src), "cannot start capturing");
    return FALSE;
  }
  s.raster = CardRasterOf(*format, *fbFormat);
  gst_base_src_set_blocksize(src, static_cast<guint>(GST_VIDEO_INFO_SIZE(&s.info)));
  return TRUE;
}

// The capture time `capturedAtNs` (monotonic) as running time on the element's clock.
GstClockTime RunningTimeOf(GstElement* element, uint64_t capturedAtNs) {
  GstClock* clock = gst_element_get_clock(element);
  if (!clock) return GST_CLOCK_TIME_NONE;
  const GstClockTime now = gst_clock_get_time(clock);
  gst_object_unref(clock);
  const uint64_t monotonic = MonotonicNowNs();
  const GstClockTime age = monotonic > capturedAtNs ? monotonic - capturedAtNs : 0;
  const GstClockTime base = gst_element_get_base_time(element);
  return now > base + age ? now - age - base : 0;
}

GstFlowReturn Create(GstPushSrc* push, GstBuffer** out) {
  GstBaseSrc* src = GST_BASE_SRC(push);
  SrcState& s = StateOf(src);
  if (!s.ring) return GST_FLOW_NOT_NEGOTIATED;
  uint64_t capturedAt = 0;
  for (int waits = 0; !s.ring->Take(s.captured, capturedAt); ++waits) {
    if (s.flushing) return GST_FLOW_FLUSHING;
    if (waits == kNoFrameWaits) {
      GST_ELEMENT_ERROR(src, RESOURCE, READ, ("No frame comes from the channel"),
                        ("nothing captured after %d verticals", waits));
      return GST_FLOW_ERROR;
    }
    s.ring->WaitVertical();
  }
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&s.info), nullptr);
  GstVideoFrame frame;
  if (!gst_video_frame_map(&frame, &s.info, buffer, GST_MAP_WRITE)) {
    gst_buffer_unref(buffer);
    return GST_FLOW_ERROR;
  }
  CopyFromCard(s.captured, s.raster, frame);
  gst_video_frame_unmap(&frame);
  GST_BUFFER_PTS(buffer) = RunningTimeOf(GST_ELEMENT(src), capturedAt);
  GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(GST_SECOND, GST_VIDEO_INFO_FPS_D(&s.info),
                                                      GST_VIDEO_INFO_FPS_N(&s.info));
  GST_BUFFER_OFFSET(buffer) = s.frames++;
  GST_BUFFER_OFFSET_END(buffer) = s.frames;
  *out = buffer;
  return GST_FLOW_OK;
}

gboolean Query(GstBaseSrc* src, GstQuery* query) {
  SrcState& s = StateOf(src);
  if (GST_QUERY_TYPE(query) != GST_QUERY_LATENCY || !s.ring || !GST_VIDEO_INFO_FPS_N(&s.info))
    return GST_BASE_SRC_CLASS(kivo_src_parent_class)->query(src, query);
  // A frame is ready one frame after its vertical; the ring holds up to kRingFrames - 1.
  const GstClockTime frame = gst_util_uint64_scale(GST_SECOND, GST_VIDEO_INFO_FPS_D(&s.info),
                                                   GST_VIDEO_INFO_FPS_N(&s.info));
  gst_query_set_latency(query, TRUE, frame, frame * (kRingFrames - 1));
  return TRUE;
}

gboolean Unlock(GstBaseSrc* src) {
  StateOf(src).flushing = true;
  return TRUE;
}

gboolean UnlockStop(GstBaseSrc* src) {
  StateOf(src).flushing = false;
  return TRUE;
}

void Finalize(GObject* object) {
  delete KIVO_SRC(object)->state;
  G_OBJECT_CLASS(kivo_src_parent_class)->finalize(object);
}

}  // namespace

static void kivo_src_class_init(KivoSrcClass* klass) {
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->finalize = Finalize;
  InstallCardProperties<KivoSrc>(object, 2, "Channel 1-8 that captures the video");

  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  gst_element_class_set_static_metadata(element, "kivo card video source", "Source/Video/Hardware",
                                        "Captures raw video from a channel of a kivo card",
                                        "kivo developers <kivo@localhost>");
  AddTemplatePad(element, "src", GST_PAD_SRC);

  GstBaseSrcClass* base = GST_BASE_SRC_CLASS(klass);
  base->start = Start;
  base->stop = Stop;
  base->get_caps = GetCaps;
  base->negotiate = Negotiate;
  base->set_caps = SetCaps;
  base->query = Query;
  base->unlock = Unlock;
  base->unlock_stop = UnlockStop;
  GST_PUSH_SRC_CLASS(klass)->create = Create;
}

static void kivo_src_init(KivoSrc* src) {
  src->state = new SrcState;
  gst_video_info_init(&src->state->info);
  gst_base_src_set_live(GST_BASE_SRC(src), TRUE);
  gst_base_src_set_format(GST_BASE_SRC(src), GST_FORMAT_TIME);
}
