// AudioRecorder: an audio system's input buffer read as the card fills it.

#include "gstreamer/audio_recorder.h"

#include "gstreamer/audio_buffers.h"
#include "kivo/card/audio/audio_types.h"

namespace kivo::gst {

// Hands over the frames a card records into its circular input buffer, cut down to the channels
// asked for. Start picks the source and channel count, reads the wrap address and sets next_ one
// frame past the card's last address. Take then reads from next_ up to the end of the newest
// frame, with Copy doing the transfers, and moves next_ along. Take returns false until a Start
// has succeeded and again after Stop.
AudioRecorder::AudioRecorder(uint32_t board, const std::string& host, uint32_t system)
    : card_(static_cast<uint16_t>(board), false, 0, host.empty() ? nullptr : host.c_str()),
      system_(system - 1) {}

std::unique_ptr<AudioRecorder> AudioRecorder::Open(uint32_t board, const std::string& host,
                                                   uint32_t system, std::string& error) {
  std::unique_ptr<AudioRecorder> recorder(new AudioRecorder(board, host, system));
  if (!CheckAudioSystem(recorder->card_, board, host, system, error)) return nullptr;
  return recorder;
}

AudioRecorder::~AudioRecorder() { Stop(); }

bool AudioRecorder::Start(const ConnectorRow& connector, uint32_t channels, std::string& error) {
  Stop();
  const uint32_t cardChannels = channels <= 8 ? 8 : 16;
  const bool hdmi = connector.input == KIVO_INPUTSOURCE_HDMI;
  if (connector.sdi < 0 && !hdmi) {
    error = std::string(connector.name) + " carries no embedded audio";
    return false;
  }
  if (!card_.SetAudioSource(system_, hdmi ? KIVOAudioSourceHDMI : KIVOAudioSourceEmbedded,
                            hdmi ? kNoEmbeddedAudioInput : uint32_t(connector.sdi)) ||
      !card_.SetNumberAudioChannels(cardChannels, system_) ||
      !card_.GetAudioWrapAddress(wrap_, system_) || !card_.SetAudioControlBit0(system_, true) ||
      !card_.ReadAudioInputLastAddress(next_, system_)) {
    error = "cannot record " + std::to_string(channels) + " channels from " + connector.name +
            " on audio system " + std::to_string(system_ + 1);
    return false;
  }
  recording_ = true;
  channels_ = channels;
  cardChannels_ = cardChannels;
  frameBytes_ = cardChannels * 4;
  // Whatever is in the buffer by now counts as old. With 32-byte frames and a wrap at 1024, a last
  // address of 992 gives 0.
  next_ = (next_ + frameBytes_) % wrap_;
  return true;
}

// With a wrap at 1024, next_ at 960 and an end of 64, it reads 960-1024 and then 0-64. An end
// equal to next_ means nothing new, so a whole lap between two calls would look like none.
bool AudioRecorder::Take(std::vector<uint32_t>& words) {
  uint32_t last = 0;
  if (!recording_ || !card_.ReadAudioInputLastAddress(last, system_)) return false;
  const uint32_t end = (last + frameBytes_) % wrap_;
  recorded_.clear();
  if (end < next_) {
    if (!Copy(next_, wrap_, recorded_)) return false;
    next_ = 0;
  }
  if (!Copy(next_, end, recorded_)) return false;
  next_ = end;
  // Keeps the first channels_ words of each card frame and drops the rest.
  for (size_t at = 0; at + cardChannels_ <= recorded_.size(); at += cardChannels_)
    words.insert(words.end(), recorded_.begin() + long(at),
                 recorded_.begin() + long(at + channels_));
  return true;
}

bool AudioRecorder::Copy(uint32_t from, uint32_t to, std::vector<uint32_t>& words) {
  if (to <= from) return true;
  const size_t at = words.size();
  words.resize(at + (to - from) / 4);
  return TransferAudio(card_, system_, true, false, words.data() + at, from, to - from);
}

void AudioRecorder::Stop() {
  if (recording_) card_.SetAudioControlBit0(system_, false);
  recording_ = false;
}

}  // namespace kivo::gst
