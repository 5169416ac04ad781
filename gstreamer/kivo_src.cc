// kivosrc: caps from the channel and the device, format programming, frames taken from the
// channel's capture ring and stamped with their capture time.

#include "gstreamer/kivo_src.h"

#include <gst/video/gstvideopool.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <memory>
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
#include "kivo/video/video_format_table.h"

using namespace kivo::gst;

namespace {

// Frames in the ring by default: up to half a second at 30 frames a second before a slow
// pipeline loses one.
constexpr uint32_t kRingFrames = 16;
// Verticals to wait for a captured frame before the source reports that none comes.
constexpr int kNoFrameWaits = 40;

struct SrcState {
  CardProperties properties;
  std::atomic<int32_t> deviceId{-1};
  // The format of the signal the channel takes (the caps offer only it), or of the mode; and
  // the channel's frame-buffer format, offered first.
  std::atomic<KIVOVideoFormat> signal{KIVO_FORMAT_UNKNOWN};
  std::atomic<KIVOFrameBufferFormat> programmedFb{KIVO_FBF_UNKNOWN};
  OpenChannel open;  // from READY on
  GstVideoInfo info;
  CardRaster raster;
  // Where a frame is taken out of the ring when the buffers are not laid out as the card's
  // raster: one frame of the card.
  std::vector<uint8_t> staging;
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

GstClock* ProvideClock(GstElement* element) {
  return ProvideChannelClock(StateOf(GST_BASE_SRC(element)).open);
}

GstStateChangeReturn ChangeState(GstElement* element, GstStateChange transition) {
  return ChangeChannelState(element, transition, StateOf(GST_BASE_SRC(element)), Direction::kInput,
                            GST_ELEMENT_CLASS(kivo_src_parent_class)->change_state,
                            [](SrcState& s) {
                              s.programmedFb = s.open.ring->FrameBufferFormat();
                              s.signal = s.open.mode ? s.open.mode->format : KIVO_FORMAT_UNKNOWN;
                            });
}

gboolean Start(GstBaseSrc* src) {
  StateOf(src).frames = 0;
  return TRUE;
}

// Ends the ring at once: the pipeline stops, or an error ends the stream.
gboolean Stop(GstBaseSrc* src) {
  if (ChannelRing* ring = StateOf(src).open.ring.get()) ring->Abort();
  return TRUE;
}

GstFlowReturn Fail(GstBaseSrc* src) {
  Stop(src);
  return GST_FLOW_ERROR;
}

// What the channel receives, by name for messages: the connector or "the routed input".
std::string InputName(const SrcState& s) {
  return s.open.connector ? s.open.connector->name : "the input routed to the channel";
}

void PostElementMessage(GstBaseSrc* src, GstStructure* structure) {
  gst_element_post_message(GST_ELEMENT(src), gst_message_new_element(GST_OBJECT(src), structure));
}

// Waits for a signal on the channel's input (signal-timeout, then an error), posting
// "no-signal" once when there is none. The detected format, or 0 after the error (or when the
// source flushes).
KIVOVideoFormat WaitForSignal(GstBaseSrc* src) {
  SrcState& s = StateOf(src);
  ChannelRing& ring = *s.open.ring;
  KIVOVideoFormat format = ring.DetectedFormat();
  if (format) return format;
  PostElementMessage(
      src, gst_structure_new("no-signal", "input", G_TYPE_STRING, InputName(s).c_str(), "channel",
                             G_TYPE_UINT, s.open.settings.channel, nullptr));
  const guint timeoutMs = s.open.settings.signalTimeoutMs;
  const uint64_t until = MonotonicNowNs() + uint64_t{timeoutMs} * 1000000u;
  while (!(format = ring.DetectedFormat())) {
    if (s.flushing) return KIVO_FORMAT_UNKNOWN;
    if (timeoutMs && MonotonicNowNs() >= until) {
      GST_ELEMENT_ERROR(src, RESOURCE, NOT_FOUND,
                        ("No signal on %s of channel %u within %u ms: connect a source, or "
                         "raise signal-timeout (0 waits for ever)",
                         InputName(s).c_str(), s.open.settings.channel, timeoutMs),
                        (nullptr));
      return KIVO_FORMAT_UNKNOWN;
    }
    if (!ring.WaitVertical()) g_usleep(20000);
  }
  return format;
}

// Takes `format` as the signal's: posts "signal" with its name and picture.
void TakeSignal(GstBaseSrc* src, KIVOVideoFormat format) {
  SrcState& s = StateOf(src);
  s.signal = format;
  const PictureFormatRow* picture = PictureOf(format);
  GstStructure* message =
      gst_structure_new("signal", "input", G_TYPE_STRING, InputName(s).c_str(), "format",
                        G_TYPE_STRING, std::string(GetVideoFormatName(format)).c_str(), nullptr);
  if (picture)
    gst_structure_set(message, "width", G_TYPE_INT, picture->width, "height", G_TYPE_INT,
                      picture->height, "framerate", GST_TYPE_FRACTION, picture->rateNumerator,
                      picture->rateDenominator, nullptr);
  PostElementMessage(src, message);
}

// False after an error when the signal's format is not the mode's, or one the card cannot
// capture.
bool CheckSignal(GstBaseSrc* src, KIVOVideoFormat format) {
  SrcState& s = StateOf(src);
  const std::string name(GetVideoFormatName(format));
  if (s.open.mode && s.open.mode->format != format) {
    GST_ELEMENT_ERROR(
        src, STREAM, WRONG_TYPE,
        ("%s carries %s, not the mode %s: set mode=auto to follow the input", InputName(s).c_str(),
         name.c_str(), std::string(GetVideoFormatName(s.open.mode->format)).c_str()),
        (nullptr));
    return false;
  }
  if (!PictureOf(format) ||
      !DeviceSupportsVideoFormat(static_cast<uint32_t>(s.deviceId.load()), format)) {
    GST_ELEMENT_ERROR(
        src, STREAM, WRONG_TYPE,
        ("%s carries %s, which the element cannot capture", InputName(s).c_str(), name.c_str()),
        (nullptr));
    return false;
  }
  return true;
}

GstCaps* GetCaps(GstBaseSrc* src, GstCaps* filter) {
  SrcState& s = StateOf(src);
  const int32_t id = s.deviceId;
  const KIVOVideoFormat signal = s.signal;
  // Before the signal is known the source could give any format of the device.
  GstCaps* caps = id < 0 ? TemplateCaps()
                  : !signal
                      ? DeviceCaps(static_cast<uint32_t>(id))
                      : DeviceCaps(static_cast<uint32_t>(id), signal, s.programmedFb.load(), true);
  if (!filter) return caps;
  GstCaps* both = gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST);
  gst_caps_unref(caps);
  return both;
}

// Waits for the signal, then negotiates caps of its format only; when downstream accepts none
// of them, says so.
gboolean Negotiate(GstBaseSrc* src) {
  SrcState& s = StateOf(src);
  if (!s.open.ring) return FALSE;
  const KIVOVideoFormat format = WaitForSignal(src);
  if (!format || !CheckSignal(src, format)) return FALSE;
  if (format != s.signal) TakeSignal(src, format);
  if (GST_BASE_SRC_CLASS(kivo_src_parent_class)->negotiate(src)) return TRUE;
  GstCaps* wanted = gst_pad_peer_query_caps(GST_BASE_SRC_PAD(src), nullptr);
  gchar* text = gst_caps_to_string(wanted);
  GST_ELEMENT_ERROR(src, CORE, NEGOTIATION,
                    ("%s carries %s, which downstream does not accept (it wants %s)",
                     InputName(s).c_str(), std::string(GetVideoFormatName(format)).c_str(), text),
                    (nullptr));
  g_free(text);
  gst_caps_unref(wanted);
  return FALSE;
}

gboolean SetCaps(GstBaseSrc* src, GstCaps* caps) {
  SrcState& s = StateOf(src);
  if (!gst_video_info_from_caps(&s.info, caps)) return FALSE;
  const auto fbFormat = FrameBufferFormatOf(GST_VIDEO_INFO_FORMAT(&s.info));
  const auto format = VideoFormatOf(s.info);
  ChannelRing* ring = s.open.ring.get();
  if (!ring || !fbFormat || !format || *format != s.signal) {
    PostRefusedCaps(GST_ELEMENT(src), caps);
    return FALSE;
  }
  std::string error;
  if (!ring->Program(*format, *fbFormat, s.open.settings.ring, error)) {
    PostSettingsError(GST_ELEMENT(src), error);
    return FALSE;
  }
  if (!ring->Start()) {
    ring->Abort();
    PostSettingsError(GST_ELEMENT(src), "cannot start capturing");
    return FALSE;
  }
  s.raster = CardRasterOf(*format, *fbFormat);
  s.staging.resize(ring->FrameBytes());
  SetChannelClockPeriod(s.open, s.info);
  gst_base_src_set_blocksize(src, static_cast<guint>(GST_VIDEO_INFO_SIZE(&s.info)));
  return TRUE;
}

// Buffers come from a pool that keeps their memory from frame to frame (downstream's, or a
// video pool of the negotiated caps), so a frame writes into pages already in place.
gboolean DecideAllocation(GstBaseSrc* src, GstQuery* query) {
  GstCaps* caps = nullptr;
  gst_query_parse_allocation(query, &caps, nullptr);
  GstVideoInfo info;
  if (!caps || !gst_video_info_from_caps(&info, caps)) return FALSE;
  GstBufferPool* pool = nullptr;
  guint size = static_cast<guint>(GST_VIDEO_INFO_SIZE(&info)), min = 0, max = 0;
  const bool offered = gst_query_get_n_allocation_pools(query) > 0;
  if (offered) {
    gst_query_parse_nth_allocation_pool(query, 0, &pool, &size, &min, &max);
    size = std::max(size, static_cast<guint>(GST_VIDEO_INFO_SIZE(&info)));
  }
  if (!pool) pool = gst_video_buffer_pool_new();
  GstStructure* config = gst_buffer_pool_get_config(pool);
  gst_buffer_pool_config_set_params(config, caps, size, min, max);
  if (gst_query_find_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr))
    gst_buffer_pool_config_add_option(config, GST_BUFFER_POOL_OPTION_VIDEO_META);
  gst_buffer_pool_set_config(pool, config);
  if (offered)
    gst_query_set_nth_allocation_pool(query, 0, pool, size, min, max);
  else
    gst_query_add_allocation_pool(query, pool, size, min, max);
  gst_object_unref(pool);
  return GST_BASE_SRC_CLASS(kivo_src_parent_class)->decide_allocation(src, query);
}

// A buffer for the next frame, from the pool that allocation decided on.
GstBuffer* NewBuffer(GstBaseSrc* src) {
  GstBuffer* buffer = nullptr;
  GstBufferPool* pool = gst_base_src_get_buffer_pool(src);
  if (pool) {
    if (gst_buffer_pool_acquire_buffer(pool, &buffer, nullptr) != GST_FLOW_OK) buffer = nullptr;
    gst_object_unref(pool);
    return buffer;
  }
  return gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&StateOf(src).info), nullptr);
}

// Follows the signal before each frame: when it is lost, waits for it; when it comes back in
// another format, renegotiates. False when the stream cannot go on (an error was posted, or the
// source flushes).
bool FollowSignal(GstBaseSrc* src) {
  SrcState& s = StateOf(src);
  KIVOVideoFormat format = s.open.ring->DetectedFormat();
  if (format == s.signal) return true;
  if (!format) {
    s.open.ring->Abort();  // nothing to capture until the signal is back (Create restarts it)
    if (!(format = WaitForSignal(src))) return false;
    if (format == s.signal) {
      TakeSignal(src, format);
      return true;
    }
  }
  if (!CheckSignal(src, format)) return false;
  TakeSignal(src, format);
  if (gst_base_src_negotiate(src)) return true;
  s.open.ring->Abort();
  return false;
}

// The capture time `capturedAtNs` (monotonic) as running time on the element's clock.
GstClockTime RunningTimeOf(GstElement* element, uint64_t capturedAtNs) {
  GstClock* clock = gst_element_get_clock(element);
  // Without a clock the buffer goes out with no timestamp.
  if (!clock) return GST_CLOCK_TIME_NONE;
  const GstClockTime now = gst_clock_get_time(clock);
  gst_object_unref(clock);
  // The frame's age is measured on the monotonic clock and taken off the pipeline clock, so the
  // two need not share a starting point. With the pipeline clock at 10 s, a base time of 4 s and a
  // frame 30 ms old, the result is 5.97 s.
  const uint64_t monotonic = MonotonicNowNs();
  // A capture time ahead of this reading counts as age 0, because the unsigned difference would
  // wrap to a huge value.
  const GstClockTime age = monotonic > capturedAtNs ? monotonic - capturedAtNs : 0;
  const GstClockTime base = gst_element_get_base_time(element);
  // Comparing the sums first avoids the same wrap; a frame captured before the base time gets 0.
  return now > base + age ? now - age - base : 0;
}

GstFlowReturn Create(GstPushSrc* push, GstBuffer** out) {
  GstBaseSrc* src = GST_BASE_SRC(push);
  SrcState& s = StateOf(src);
  if (!s.open.ring) return GST_FLOW_NOT_NEGOTIATED;
  if (!FollowSignal(src)) return s.flushing ? GST_FLOW_FLUSHING : Fail(src);
  ChannelRing& ring = *s.open.ring;
  if (!ring.started()) {
    // Captures again after a loss of signal in the same format.
    std::string error;
    if (!ring.Program(s.signal, *FrameBufferFormatOf(GST_VIDEO_INFO_FORMAT(&s.info)),
                      s.open.settings.ring, error) ||
        !ring.Start()) {
      PostSettingsError(GST_ELEMENT(src), error.empty() ? "cannot start capturing" : error);
      return Fail(src);
    }
  }
  GstBuffer* buffer = NewBuffer(src);
  GstVideoFrame frame;
  if (!buffer || !gst_video_frame_map(&frame, &s.info, buffer, GST_MAP_WRITE)) {
    if (buffer) gst_buffer_unref(buffer);
    GST_ELEMENT_ERROR(src, RESOURCE, NO_SPACE_LEFT, ("Cannot allocate a video frame"), (nullptr));
    return Fail(src);
  }
  // The ring's frame goes straight into a buffer laid out as the card's raster; into any other
  // through the staging frame, line by line.
  uint64_t room = 0, bytes = 0, capturedAt = 0;
  uint32_t vertical = 0;
  uint8_t* into = CardLayoutOf(frame, s.raster, room);
  if (!into) {
    into = s.staging.data();
    room = s.staging.size();
  }
  // With no frame waiting the next comes at a vertical: waiting for it first spares a call
  // that takes nothing.
  if (ring.drained()) ring.WaitVertical();
  for (int waits = 0; !ring.Take(into, room, bytes, vertical, capturedAt); ++waits) {
    if (s.flushing || waits == kNoFrameWaits) {
      gst_video_frame_unmap(&frame);
      gst_buffer_unref(buffer);
      if (s.flushing) return GST_FLOW_FLUSHING;
      GST_ELEMENT_ERROR(src, RESOURCE, READ, ("No frame comes from the channel"),
                        ("nothing captured after %d verticals", waits));
      return Fail(src);
    }
    ring.WaitVertical();
  }
  if (into == s.staging.data()) CopyFromCard(into, bytes, s.raster, frame);
  gst_video_frame_unmap(&frame);
  ObserveChannelClock(s.open, vertical, capturedAt);
  KIVOTimecode tc;
  if (ring.ReadTimecode(tc)) AddTimecodeMeta(buffer, s.info, tc);
  GST_BUFFER_PTS(buffer) = RunningTimeOf(GST_ELEMENT(src), capturedAt);
  GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(GST_SECOND, GST_VIDEO_INFO_FPS_D(&s.info),
                                                      GST_VIDEO_INFO_FPS_N(&s.info));
  if (GST_VIDEO_INFO_IS_INTERLACED(&s.info)) {
    GST_BUFFER_FLAG_SET(buffer, GST_VIDEO_BUFFER_FLAG_INTERLACED);
    if (GST_VIDEO_INFO_FIELD_ORDER(&s.info) == GST_VIDEO_FIELD_ORDER_TOP_FIELD_FIRST)
      GST_BUFFER_FLAG_SET(buffer, GST_VIDEO_BUFFER_FLAG_TFF);
  }
  GST_BUFFER_OFFSET(buffer) = s.frames++;
  GST_BUFFER_OFFSET_END(buffer) = s.frames;
  *out = buffer;
  return GST_FLOW_OK;
}

gboolean Query(GstBaseSrc* src, GstQuery* query) {
  SrcState& s = StateOf(src);
  if (GST_QUERY_TYPE(query) != GST_QUERY_LATENCY || !s.open.ring || !GST_VIDEO_INFO_FPS_N(&s.info))
    return GST_BASE_SRC_CLASS(kivo_src_parent_class)->query(src, query);
  // A frame is ready one frame after its vertical; the ring holds up to kRingFrames - 1.
  const GstClockTime frame = gst_util_uint64_scale(GST_SECOND, GST_VIDEO_INFO_FPS_D(&s.info),
                                                   GST_VIDEO_INFO_FPS_N(&s.info));
  gst_query_set_latency(query, TRUE, frame, frame * (s.open.settings.ring - 1));
  return TRUE;
}

void Finalize(GObject* object) {
  // Deleted before chaining up, because the parent's finalize ends the object that holds the
  // pointer. A ring still open goes with it.
  delete KIVO_SRC(object)->state;
  G_OBJECT_CLASS(kivo_src_parent_class)->finalize(object);
}

}  // namespace

static void kivo_src_class_init(KivoSrcClass* klass) {
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->finalize = Finalize;
  InstallCardProperties<KivoSrc>(
      object, {2, "Channel 1-8 that captures the video", "input",
               "Connector the channel captures: sdi1-sdi8, hdmi or analog, routed to it "
               "through the crosspoint (empty: what the crosspoint routes to it now)",
               kRingFrames, 2, true});

  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  element->change_state = ChangeState;
  element->provide_clock = ProvideClock;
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
  base->decide_allocation = DecideAllocation;
  base->query = Query;
  base->unlock = StartFlushing<KivoSrc, GstBaseSrc>;
  base->unlock_stop = StopFlushing<KivoSrc, GstBaseSrc>;
  GST_PUSH_SRC_CLASS(klass)->create = Create;
}

static void kivo_src_init(KivoSrc* src) {
  src->state = new SrcState;
  GST_OBJECT_FLAG_SET(src, GST_ELEMENT_FLAG_PROVIDE_CLOCK);
  src->state->properties.settings.channel = 2;
  src->state->properties.settings.ring = kRingFrames;
  gst_video_info_init(&src->state->info);
  gst_base_src_set_live(GST_BASE_SRC(src), TRUE);
  gst_base_src_set_format(GST_BASE_SRC(src), GST_FORMAT_TIME);
}
