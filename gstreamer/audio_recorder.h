#pragma once
// One audio system of a card (local or served by kivod) recording the embedded audio of an SDI
// input or the HDMI input: 48 kHz, 2, 8 or 16 channels of 32-bit little-endian words (24-bit
// samples in the upper bits), read from the system's input buffer in card memory as the card
// writes it, following its input last address. One thread at a time uses an object.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gstreamer/connectors.h"
#include "kivo/card/card.h"

namespace kivo::gst {

class AudioRecorder {
 public:
  // Opens `board` (on `host` when not empty) for audio system `system` (1-8). Null with a
  // message in `error` when the board does not open or has no such system.
  static std::unique_ptr<AudioRecorder> Open(uint32_t board, const std::string& host,
                                             uint32_t system, std::string& error);
  // Stops recording.
  ~AudioRecorder();

  // Records the first `channels` (1-16) channels from `connector` (an SDI input or HDMI); the
  // card records 8 or 16, the fewer that hold them. False with a message in `error` when
  // the card refuses.
  bool Start(const ConnectorRow& connector, uint32_t channels, std::string& error);
  // Appends to `words` the frames (`channels` words each) the card recorded since the last call
  // (nothing at the first); false when the card cannot be read.
  bool Take(std::vector<uint32_t>& words);
  void Stop();

 private:
  AudioRecorder(uint32_t board, const std::string& host, uint32_t system);
  bool Copy(uint32_t from, uint32_t to, std::vector<uint32_t>& words);

  CKIVOCard card_;
  const uint32_t system_;  // 0-7
  uint32_t channels_ = 0, cardChannels_ = 0;
  uint32_t frameBytes_ = 0, wrap_ = 0, next_ = 0;  // of the card's frames
  std::vector<uint32_t> recorded_;
  bool recording_ = false;
};

}  // namespace kivo::gst
