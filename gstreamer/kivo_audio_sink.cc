// kivoaudiosink: GstAudioSink's ring of segments written into an audio system's output buffer.

#include "gstreamer/kivo_audio_sink.h"

#include <atomic>
#include <memory>
#include <string>

#include "gstreamer/audio_player.h"
#include "gstreamer/card_properties.h"
#include "gstreamer/element_errors.h"
#include "gstreamer/kivo_caps.h"

using namespace kivo::gst;

namespace {

// Plays GStreamer audio as the embedded audio of an SDI output, by handing the base class's
// segments to an AudioPlayer. Open picks the connector and creates the player, Prepare starts it
// with the negotiated channel count, Write feeds it, and Unprepare and Close stop and destroy it.
// The hooks share one AudioSinkState, where frameBytes is valid only after Prepare. The flag that
// Reset raises is atomic because the write it ends runs on another thread.
struct AudioSinkState {
  CardProperties properties;
  CardSettings settings;
  const ConnectorRow* connector = nullptr;
  std::unique_ptr<AudioPlayer> player;
  guint frameBytes = 0;
  std::atomic<bool> flushing{false};  // set by reset: the write in progress ends
};

}  // namespace

struct _KivoAudioSink {
  GstAudioSink parent;
  // Held by pointer because GObject allocates this struct as zeroed memory and runs no C++
  // constructors; kivo_audio_sink_init creates it and Finalize deletes it.
  AudioSinkState* state;
};

G_DEFINE_TYPE(KivoAudioSink, kivo_audio_sink, GST_TYPE_AUDIO_SINK)

namespace {

AudioSinkState& StateOf(GstAudioSink* sink) { return *KIVO_AUDIO_SINK(sink)->state; }

gboolean Open(GstAudioSink* sink) {
  AudioSinkState& s = StateOf(sink);
  // Works on a snapshot, so property changes made later take effect at the next Open.
  s.settings = s.properties.Snapshot();
  // An empty connector follows the system's number, so channel 3 gives sdi3. The names hdmi and
  // analog are in the table too, but their sdi is -1 and the check below refuses them.
  const std::string name = s.settings.connector.empty() ? "sdi" + std::to_string(s.settings.channel)
                                                        : s.settings.connector;
  s.connector = ConnectorNamed(name);
  if (!s.connector || s.connector->sdi < 0) {
    PostSettingsError(GST_ELEMENT(sink),
                      "output \"" + name + "\" carries no embedded audio: use sdi1-sdi8");
    return FALSE;
  }
  std::string error;
  s.player = AudioPlayer::Open(s.settings.board, s.settings.host, s.settings.channel, error);
  if (!s.player) {
    PostOpenError(GST_ELEMENT(sink), error);
    return FALSE;
  }
  return TRUE;
}

gboolean Prepare(GstAudioSink* sink, GstAudioRingBufferSpec* ring) {
  AudioSinkState& s = StateOf(sink);
  const auto channels = static_cast<uint32_t>(GST_AUDIO_INFO_CHANNELS(&ring->info));
  std::string error;
  if (!s.player || !s.player->Start(*s.connector, channels, error)) {
    PostSettingsError(GST_ELEMENT(sink), error);
    return FALSE;
  }
  s.frameBytes = static_cast<guint>(GST_AUDIO_INFO_BPF(&ring->info));
  // The card's margin lies beyond the ring's segments: it counts in the latency.
  const guint marginBytes = AudioPlayer::kMarginFrames * s.frameBytes;
  // Rounds the margin up to whole segments: 5,000 margin bytes with 1,920-byte segments count as
  // 3, so a ring of 20 segments reports 23.
  ring->seglatency = ring->segtotal + static_cast<gint>((marginBytes + guint(ring->segsize) - 1) /
                                                        guint(ring->segsize));
  return TRUE;
}

gboolean Unprepare(GstAudioSink* sink) {
  // Stops the player but keeps it, so Prepare can start it again without another Open.
  if (AudioPlayer* player = StateOf(sink).player.get()) player->Stop();
  return TRUE;
}

gboolean Close(GstAudioSink* sink) {
  StateOf(sink).player.reset();
  return TRUE;
}

gint Write(GstAudioSink* sink, gpointer data, guint length) {
  AudioSinkState& s = StateOf(sink);
  // Prepare must have run: it starts the player and sets frameBytes, the divisor here. The length
  // is in bytes, so 1,920 bytes of 8-byte frames are passed on as 240 frames.
  const bool written =
      s.player->Write(static_cast<const uint32_t*>(data), length / s.frameBytes, s.flushing);
  s.flushing = false;
  if (!written) {
    GST_ELEMENT_ERROR(sink, RESOURCE, WRITE, ("Cannot write the card's audio output buffer"),
                      (nullptr));
    return -1;
  }
  return static_cast<gint>(length);
}

guint Delay(GstAudioSink* sink) {
  AudioPlayer* player = StateOf(sink).player.get();
  return player ? player->Queued() : 0;
}

void Reset(GstAudioSink* sink) {
  AudioSinkState& s = StateOf(sink);
  s.flushing = true;
  if (s.player) s.player->Reset();
}

void Pause(GstAudioSink* sink) {
  if (AudioPlayer* player = StateOf(sink).player.get()) player->Pause();
}

void Finalize(GObject* object) {
  // Freed before chaining up, as the parent's finalize ends the object's life.
  delete KIVO_AUDIO_SINK(object)->state;
  G_OBJECT_CLASS(kivo_audio_sink_parent_class)->finalize(object);
}

}  // namespace

static void kivo_audio_sink_class_init(KivoAudioSinkClass* klass) {
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->finalize = Finalize;
  InstallCardProperties<KivoAudioSink>(
      object, {2, "Audio system 1-8 that plays", "output",
               "SDI output that carries the system's audio: sdi1-sdi8 (empty: the SDI output of "
               "the system's number)",
               0, 0, false, false});

  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  gst_element_class_set_static_metadata(element, "kivo card audio sink", "Sink/Audio/Hardware",
                                        "Plays audio embedded in an SDI output of a kivo card",
                                        "kivo developers <kivo@localhost>");
  AddAudioTemplatePad(element, "sink", GST_PAD_SINK);

  GstAudioSinkClass* audio = GST_AUDIO_SINK_CLASS(klass);
  audio->open = Open;
  audio->prepare = Prepare;
  audio->unprepare = Unprepare;
  audio->close = Close;
  audio->write = Write;
  audio->delay = Delay;
  audio->reset = Reset;
  audio->pause = Pause;
}

static void kivo_audio_sink_init(KivoAudioSink* sink) {
  sink->state = new AudioSinkState;
  // With no properties set, the sink therefore uses audio system 2 and connector sdi2.
  sink->state->properties.settings.channel = 2;
}
