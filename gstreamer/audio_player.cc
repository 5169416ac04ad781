// AudioPlayer: an audio system's output buffer written ahead of the card's play position.

#include "gstreamer/audio_player.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "gstreamer/audio_buffers.h"

namespace kivo::gst {
namespace {

// Where writing starts when play starts or after falling behind (10 ms ahead).
constexpr uint64_t kLeadFrames = 480;
constexpr auto kPoll = std::chrono::milliseconds(2);

}  // namespace

AudioPlayer::AudioPlayer(uint32_t board, const std::string& host, uint32_t system)
    : card_(static_cast<uint16_t>(board), false, 0, host.empty() ? nullptr : host.c_str()),
      system_(system - 1) {}

// The constructor is private, out of reach of std::make_unique. After a failed check the
// destructor leaves the play side alone, as playing_ is still false.
std::unique_ptr<AudioPlayer> AudioPlayer::Open(uint32_t board, const std::string& host,
                                               uint32_t system, std::string& error) {
  std::unique_ptr<AudioPlayer> player(new AudioPlayer(board, host, system));
  if (!CheckAudioSystem(player->card_, board, host, system, error)) return nullptr;
  return player;
}

AudioPlayer::~AudioPlayer() { Stop(); }

bool AudioPlayer::Start(const ConnectorRow& connector, uint32_t channels, std::string& error) {
  // Stop takes lock_ itself and std::mutex is not recursive, so it has to run before the lock is
  // taken here.
  Stop();
  std::lock_guard<std::mutex> hold(lock_);
  if (connector.sdi < 0) {
    error = std::string(connector.name) + " carries no embedded audio: use sdi1-sdi8";
    return false;
  }
  const auto sdi = static_cast<uint32_t>(connector.sdi);
  const uint32_t cardChannels = channels <= 8 ? 8 : 16;
  uint32_t wrap = 0;
  bool transmits = true;
  // The chain ends at the first refusal and started_ stays false, so Write fails until a Start
  // succeeds.
  if (!card_.SetNumberAudioChannels(cardChannels, system_) ||
      !card_.GetAudioWrapAddress(wrap, system_) ||
      !card_.SetSDIOutputAudioSystem(sdi, system_) ||
      (card_.GetSDIDirection(sdi, transmits) && !transmits && !card_.SetSDIDirection(sdi, true))) {
    error = "cannot play " + std::to_string(channels) + " channels out of " + connector.name +
            " on audio system " + std::to_string(system_ + 1);
    return false;
  }
  channels_ = channels;
  cardChannels_ = cardChannels;
  // A card frame is one 4-byte word per card channel: 32 bytes at 8 channels, 64 at 16.
  wrapFrames_ = wrap / (cardChannels * 4);
  started_ = true;
  return true;
}

bool AudioPlayer::StartPlaying() {
  // The whole buffer is silenced first: play starts at offset 0 with nothing old in it.
  if (!Put(nullptr, 0, wrapFrames_) || !card_.SetAudioControlBit9(system_, true)) return false;
  playing_ = true;
  lastOffset_ = 0;
  wrapsSeen_ = 0;
  // Frames 0 to 479 stay silent, so the first words land ahead of a play position that is already
  // moving.
  written_ = kLeadFrames;
  cleared_ = 0;
  return true;
}

// Turns the offset in the circular buffer into a growing count. With 1000 frames to a wrap,
// reading 990 and then 10 counts the first wrap and gives 1010.
bool AudioPlayer::Played(uint64_t& played) {
  uint32_t offset = 0;
  if (!card_.ReadAudioOutputLastAddress(offset, system_)) return false;
  offset /= cardChannels_ * 4;
  // The play position is read far more often than it wraps (0.34 s at 16 channels).
  if (offset < lastOffset_) ++wrapsSeen_;
  lastOffset_ = offset;
  played = wrapsSeen_ * wrapFrames_ + offset;
  return true;
}

// Splits the range where the buffer ends. With 1000 frames to a wrap, 20 frames at 2990 go to
// slots 990-999 and then 0-9.
bool AudioPlayer::Put(const uint32_t* cardWords, uint64_t at, uint64_t frames) {
  while (frames > 0) {
    const uint64_t slot = at % wrapFrames_;
    const uint64_t n = std::min(frames, wrapFrames_ - slot);
    const size_t words = static_cast<size_t>(n) * cardChannels_;
    if (!cardWords) scratch_.assign(words, 0);
    const uint32_t* from = cardWords ? cardWords : scratch_.data();
    if (!TransferAudio(card_, system_, false, true, const_cast<uint32_t*>(from),
                       static_cast<uint32_t>(slot * cardChannels_ * 4),
                       static_cast<uint32_t>(words * 4)))
      return false;
    if (cardWords) cardWords += words;
    at += n;
    frames -= n;
  }
  return true;
}

// Skips slots that may already hold coming sound. With 10000 frames to a wrap and 20000 played,
// writing may have reached frame 21920, so frames below 11920 share slots with new words and must
// not be cleared.
bool AudioPlayer::ClearPlayed(uint64_t played) {
  // Each slot behind the play position is also that of a frame one wrap on, not written yet.
  const uint64_t oldest = played + kMarginFrames > wrapFrames_ ? played + kMarginFrames - wrapFrames_ : 0;
  const uint64_t from = std::max(cleared_, oldest);
  cleared_ = std::max(cleared_, played);
  return from >= played || Put(nullptr, from, played - from);
}

bool AudioPlayer::Write(const uint32_t* words, size_t frames, const std::atomic<bool>& stop) {
  std::vector<uint32_t> card;
  while (frames > 0 && !stop) {
    // The lock is taken anew on each pass, so other calls get in between. After a Stop the next
    // pass finds started_ false and returns false.
    std::unique_lock<std::mutex> hold(lock_);
    uint64_t played = 0;
    if (!started_ || (!playing_ && !StartPlaying()) || !Played(played) || !ClearPlayed(played))
      return false;
    // Fallen behind (the stream came late): go on a lead ahead of what plays now.
    if (written_ <= played) written_ = played + kLeadFrames;
    // With 5000 played and 6500 written, 6920 - 6500 leaves room for 420 frames.
    const uint64_t room = played + kMarginFrames > written_ ? played + kMarginFrames - written_ : 0;
    if (room == 0) {
      // Sleeping with the lock held would block Pause, Stop and Queued for the whole wait.
      hold.unlock();
      std::this_thread::sleep_for(kPoll);
      continue;
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(room, frames));
    card.assign(n * cardChannels_, 0);
    // Spreads narrow frames over wider ones: with 2 channels on 8, frame 3 goes from word 6 to
    // word 24, and the other 6 words keep their zeros.
    for (size_t f = 0; f < n; ++f)
      std::copy_n(words + f * channels_, channels_, card.begin() + long(f * cardChannels_));
    if (!Put(card.data(), written_, n)) return false;
    written_ += n;
    words += n * channels_;
    frames -= n;
  }
  return true;
}

uint32_t AudioPlayer::Queued() {
  std::lock_guard<std::mutex> hold(lock_);
  uint64_t played = 0;
  if (!playing_ || !Played(played) || written_ <= played) return 0;
  return static_cast<uint32_t>(written_ - played);
}

void AudioPlayer::Reset() {
  std::lock_guard<std::mutex> hold(lock_);
  uint64_t played = 0;
  if (!playing_ || !Played(played)) return;
  // What lies within the lead still plays. With 1900 frames queued, the last 1420 are silenced and
  // the next Write goes on 480 ahead.
  const uint64_t from = played + kLeadFrames;
  if (written_ > from) Put(nullptr, from, written_ - from);
  written_ = from;
}

void AudioPlayer::Pause() {
  std::lock_guard<std::mutex> hold(lock_);
  if (playing_) card_.SetAudioControlBit9(system_, false);
  // started_ stays true, so the next Write runs StartPlaying and counts from zero again.
  playing_ = false;
}

void AudioPlayer::Stop() {
  Pause();
  std::lock_guard<std::mutex> hold(lock_);
  started_ = false;
}

}  // namespace kivo::gst
