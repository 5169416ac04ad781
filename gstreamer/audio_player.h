#pragma once
// One audio system of a card (local or served by kivod) playing 2, 8 or 16 channels at 48 kHz
// (32-bit little-endian words, 24-bit samples in the upper bits) out of an SDI output: the
// words go into the system's output buffer in card memory ahead of its play position, by at
// most kMarginFrames, and what has been played is cleared behind it, so that a pause in the
// stream plays silence rather than old sound. Play starts at the first Write after Start or
// Pause. Calls may come from several threads.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gstreamer/connectors.h"
#include "kivo/card/card.h"

namespace kivo::gst {

class AudioPlayer {
 public:
  // How far ahead of the play position words are written, at most (40 ms).
  static constexpr uint32_t kMarginFrames = 1920;

  // Opens `board` (on `host` when not empty) for audio system `system` (1-8). Null with a
  // message in `error` when the board does not open or has no such system.
  static std::unique_ptr<AudioPlayer> Open(uint32_t board, const std::string& host,
                                           uint32_t system, std::string& error);
  // Stops playing.
  ~AudioPlayer();

  // Makes SDI output `connector` carry the system (turned to transmit) and gets ready to play
  // `channels` (1-16) channels; the card plays 8 or 16, the fewer that hold them, the rest
  // silent. False with a message in `error` when the connector is no SDI output or the card
  // refuses.
  bool Start(const ConnectorRow& connector, uint32_t channels, std::string& error);
  // Plays `frames` frames of `channels` words each after those written before, waiting while
  // the margin is full; ends early (true) once `stop` is set; false when the card fails.
  bool Write(const uint32_t* words, size_t frames, const std::atomic<bool>& stop);
  // Frames written and not yet played.
  uint32_t Queued();
  // Silences what is written and not yet played; the next Write goes on after a short lead.
  void Reset();
  // Stops the play side; the next Write starts it again.
  void Pause();
  void Stop();

 private:
  AudioPlayer(uint32_t board, const std::string& host, uint32_t system);
  // Starts the play side at offset 0 over a silent buffer. Lock held.
  bool StartPlaying();
  // Frames played since play started, from the output last address. Lock held.
  bool Played(uint64_t& played);
  // Writes `frames` card frames (null: silence) from frame `at` on, across the wrap. Lock held.
  bool Put(const uint32_t* cardWords, uint64_t at, uint64_t frames);
  // Clears what was played since the last call. Lock held.
  bool ClearPlayed(uint64_t played);

  std::mutex lock_;
  CKIVOCard card_;
  const uint32_t system_;  // 0-7
  uint32_t channels_ = 0, cardChannels_ = 0;
  uint64_t wrapFrames_ = 1;
  bool started_ = false, playing_ = false;
  uint32_t lastOffset_ = 0;  // the output last address read last, in frames
  uint64_t wrapsSeen_ = 0;   // wraps of the play position since play started
  uint64_t written_ = 0;     // frames written since play started (the next frame to write)
  uint64_t cleared_ = 0;     // frames below this are silent again
  std::vector<uint32_t> scratch_;
};

}  // namespace kivo::gst
