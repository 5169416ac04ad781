// kivoaudiosrc: an audio system's recording as S32LE buffers stamped from the sample count.

#include "gstreamer/kivo_audio_src.h"

#include <gst/audio/audio.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "gstreamer/audio_recorder.h"
#include "gstreamer/card_properties.h"
#include "gstreamer/element_errors.h"
#include "gstreamer/flushing_hooks.h"
#include "gstreamer/kivo_caps.h"

using namespace kivo::gst;

namespace {

// Polls one of a card's audio systems for recorded samples and cuts them into 10 ms buffers for a
// live push source. ChangeState opens the recorder and resolves the input, SetCaps starts the
// recording with the negotiated channel count, and Create gathers words until a buffer is full.
// They share one AudioSrcState, which lives from instance init to Finalize. Time stamps come from
// a single clock reading at the first samples plus a running frame count, so the polling adds no
// jitter to them.
constexpr int kRate = 48000;
// Frames of one buffer at most (10 ms), and how long to wait for more.
constexpr uint32_t kBufferFrames = 480;
// 2 ms bring about 96 frames at 48 kHz, so a buffer of 480 frames takes roughly five polls.
constexpr gulong kPollMicroseconds = 2000;

struct AudioSrcState {
  CardProperties properties;
  // Copied from `properties` on NULL to READY; a property changed later takes effect at the next
  // opening.
  CardSettings settings;
  const ConnectorRow* connector = nullptr;
  std::unique_ptr<AudioRecorder> recorder;
  GstAudioInfo info;
  // Interleaved, one word per channel and frame. It can hold more than one buffer's worth; the
  // rest waits for the next Create.
  std::vector<uint32_t> pending;  // words recorded, not yet pushed
  guint64 samples = 0;            // frames pushed since recording started
  // Running time of the first recorded frame; none until Create sees the first words.
  GstClockTime startTime = GST_CLOCK_TIME_NONE;
  // Atomic because unlock can come from another thread while Create is polling.
  std::atomic<bool> flushing{false};
};

}  // namespace

struct _KivoAudioSrc {
  GstPushSrc parent;
  // GObject hands out zeroed memory and runs no C++ constructors, so the C++ members live behind
  // this pointer, made in init and deleted in Finalize.
  AudioSrcState* state;
};

G_DEFINE_TYPE(KivoAudioSrc, kivo_audio_src, GST_TYPE_PUSH_SRC)

namespace {

AudioSrcState& StateOf(GstBaseSrc* src) { return *KIVO_AUDIO_SRC(src)->state; }

// Opens the recorder before the parent's change and closes it after, so it is there for as long as
// the base class may call SetCaps, Create or Stop.
GstStateChangeReturn ChangeState(GstElement* element, GstStateChange transition) {
  AudioSrcState& s = StateOf(GST_BASE_SRC(element));
  if (transition == GST_STATE_CHANGE_NULL_TO_READY) {
    s.settings = s.properties.Snapshot();
    std::string error;
    s.recorder = AudioRecorder::Open(s.settings.board, s.settings.host, s.settings.channel, error);
    if (!s.recorder) {
      PostOpenError(element, error);
      return GST_STATE_CHANGE_FAILURE;
    }
    // With no input set, channel 3 gives "sdi3".
    const std::string name = s.settings.connector.empty()
                                 ? "sdi" + std::to_string(s.settings.channel)
                                 : s.settings.connector;
    s.connector = ConnectorNamed(name);
    if (!s.connector || (s.connector->sdi < 0 && s.connector->input != KIVO_INPUTSOURCE_HDMI)) {
      PostSettingsError(element, "input \"" + name +
                                     "\" carries no audio the card records: use sdi1-sdi8 or "
                                     "hdmi");
      s.recorder.reset();
      return GST_STATE_CHANGE_FAILURE;
    }
  }
  const GstStateChangeReturn result =
      GST_ELEMENT_CLASS(kivo_audio_src_parent_class)->change_state(element, transition);
  // When the parent fails the way up, the element stays in NULL and no READY to NULL change
  // follows, so the recorder is closed here too.
  if (transition == GST_STATE_CHANGE_READY_TO_NULL ||
      (transition == GST_STATE_CHANGE_NULL_TO_READY && result == GST_STATE_CHANGE_FAILURE))
    s.recorder.reset();
  return result;
}

gboolean SetCaps(GstBaseSrc* src, GstCaps* caps) {
  AudioSrcState& s = StateOf(src);
  if (!s.recorder || !gst_audio_info_from_caps(&s.info, caps)) return FALSE;
  std::string error;
  if (!s.recorder->Start(*s.connector, static_cast<uint32_t>(GST_AUDIO_INFO_CHANNELS(&s.info)),
                         error)) {
    PostSettingsError(GST_ELEMENT(src), error);
    return FALSE;
  }
  // Words left from earlier caps may have another channel count and would shift the interleaving.
  // Clearing the start time makes Create anchor the new recording afresh.
  s.pending.clear();
  s.samples = 0;
  s.startTime = GST_CLOCK_TIME_NONE;
  return TRUE;
}

// Ends the recording: the pipeline stops, or an error ends the stream.
gboolean Stop(GstBaseSrc* src) {
  // The recorder object stays, so SetCaps can start it again; ChangeState is what releases it.
  if (AudioRecorder* recorder = StateOf(src).recorder.get()) recorder->Stop();
  return TRUE;
}

// The running time now on the element's clock; none without a clock.
GstClockTime RunningTimeNow(GstElement* element) {
  GstClock* clock = gst_element_get_clock(element);
  if (!clock) return GST_CLOCK_TIME_NONE;
  const GstClockTime now = gst_clock_get_time(clock);
  gst_object_unref(clock);
  const GstClockTime base = gst_element_get_base_time(element);
  // Clock times are unsigned: a clock still short of the base time would wrap to a huge value
  // without this test.
  return now > base ? now - base : 0;
}

GstFlowReturn Create(GstPushSrc* push, GstBuffer** out) {
  GstBaseSrc* src = GST_BASE_SRC(push);
  AudioSrcState& s = StateOf(src);
  // The channel count is 0 from gst_audio_info_init until SetCaps has parsed caps.
  if (!s.recorder || !GST_AUDIO_INFO_CHANNELS(&s.info)) return GST_FLOW_NOT_NEGOTIATED;
  const size_t channels = static_cast<size_t>(GST_AUDIO_INFO_CHANNELS(&s.info));
  // Counted in words: 16 channels need 480 * 16 = 7680 words, or 30720 bytes.
  const size_t wanted = kBufferFrames * channels;
  while (s.pending.size() < wanted) {
    if (s.flushing) return GST_FLOW_FLUSHING;
    const size_t before = s.pending.size();
    if (!s.recorder->Take(s.pending)) {
      GST_ELEMENT_ERROR(src, RESOURCE, READ, ("Cannot read the card's audio input buffer"),
                        (nullptr));
      Stop(src);
      return GST_FLOW_ERROR;
    }
    // The first samples start the clock of the stream.
    if (s.startTime == GST_CLOCK_TIME_NONE && s.pending.size() > before) {
      const GstClockTime now = RunningTimeNow(GST_ELEMENT(src));
      // The words already here were recorded before `now`, so the start is moved back by their
      // length: 960 stereo words are 480 frames, 10 ms. It is held at 0 when that would fall
      // before the base time.
      const GstClockTime age =
          gst_util_uint64_scale(s.pending.size() / channels, GST_SECOND, kRate);
      s.startTime = now == GST_CLOCK_TIME_NONE ? 0 : now > age ? now - age : 0;
    }
    if (s.pending.size() < wanted) g_usleep(kPollMicroseconds);
  }
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, wanted * 4, nullptr);
  gst_buffer_fill(buffer, 0, s.pending.data(), wanted * 4);
  s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<long>(wanted));
  // Scaled from the total count instead of summing durations, so rounding cannot build up: with
  // 4800 frames pushed, the stamp is the start time plus 100 ms.
  GST_BUFFER_PTS(buffer) = s.startTime + gst_util_uint64_scale(s.samples, GST_SECOND, kRate);
  GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(kBufferFrames, GST_SECOND, kRate);
  GST_BUFFER_OFFSET(buffer) = s.samples;
  s.samples += kBufferFrames;
  GST_BUFFER_OFFSET_END(buffer) = s.samples;
  *out = buffer;
  return GST_FLOW_OK;
}

gboolean Query(GstBaseSrc* src, GstQuery* query) {
  if (GST_QUERY_TYPE(query) != GST_QUERY_LATENCY)
    return GST_BASE_SRC_CLASS(kivo_audio_src_parent_class)->query(src, query);
  // A buffer is pushed once its last sample is recorded.
  const GstClockTime buffer = gst_util_uint64_scale(kBufferFrames, GST_SECOND, kRate);
  // Live, at least one buffer (10 ms) of latency, and no upper limit.
  gst_query_set_latency(query, TRUE, buffer, GST_CLOCK_TIME_NONE);
  return TRUE;
}

void Finalize(GObject* object) {
  delete KIVO_AUDIO_SRC(object)->state;
  G_OBJECT_CLASS(kivo_audio_src_parent_class)->finalize(object);
}

}  // namespace

static void kivo_audio_src_class_init(KivoAudioSrcClass* klass) {
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->finalize = Finalize;
  InstallCardProperties<KivoAudioSrc>(
      object, {2, "Audio system 1-8 that records", "input",
               "Input whose audio the system records: sdi1-sdi8 (embedded) or hdmi (empty: "
               "the SDI input of the system's number)",
               0, 0, false, false});

  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  element->change_state = ChangeState;
  gst_element_class_set_static_metadata(element, "kivo card audio source", "Source/Audio/Hardware",
                                        "Records the audio of an input of a kivo card",
                                        "kivo developers <kivo@localhost>");
  AddAudioTemplatePad(element, "src", GST_PAD_SRC);

  GstBaseSrcClass* base = GST_BASE_SRC_CLASS(klass);
  base->set_caps = SetCaps;
  base->stop = Stop;
  base->query = Query;
  base->unlock = StartFlushing<KivoAudioSrc, GstBaseSrc>;
  base->unlock_stop = StopFlushing<KivoAudioSrc, GstBaseSrc>;
  GST_PUSH_SRC_CLASS(klass)->create = Create;
}

static void kivo_audio_src_init(KivoAudioSrc* src) {
  src->state = new AudioSrcState;
  src->state->properties.settings.channel = 2;
  gst_audio_info_init(&src->state->info);
  // A live source delivers data in PLAYING only, and the pipeline does not wait for it to preroll.
  gst_base_src_set_live(GST_BASE_SRC(src), TRUE);
  gst_base_src_set_format(GST_BASE_SRC(src), GST_FORMAT_TIME);
}
