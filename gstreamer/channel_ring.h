#pragma once
// One frame-buffer channel of a card (local or served by kivod), set up to play frames out
// (output) or capture them (input) through the card's auto-circulation ring. Frames cross as
// the card lays them out: CardRasterOf() lines of the programmed formats, back to back.
// One thread at a time uses an object, as every card object.

#include <cstdint>
#include <memory>
#include <string>

#include "gstreamer/connectors.h"
#include "kivo/card/card.h"
#include "kivo/video/rp188_timecode.h"

namespace kivo::gst {

enum class Direction { kOutput, kInput };

class ChannelRing {
 public:
  // Opens `board` (on `host` when not empty) for `channel` (1-8). Null with a message in
  // `error` when the board does not open or has no such channel.
  static std::unique_ptr<ChannelRing> Open(uint32_t board, const std::string& host,
                                           uint32_t channel, Direction direction,
                                           std::string& error);
  // Aborts the ring when it is set up.
  ~ChannelRing();

  int32_t DeviceId() { return card_.GetDeviceID(); }
  // The video and frame-buffer format the channel is programmed with (0 / 26 when none).
  KIVOVideoFormat VideoFormat();
  KIVOFrameBufferFormat FrameBufferFormat();
  // The format of the signal the channel's crosspoint routes to it: that of the SDI, HDMI or
  // analog input, or the format of the channel whose frame buffer it takes; 0 when it routes
  // nothing or the input has no signal.
  KIVOVideoFormat DetectedFormat();

  // Input: routes `connector`'s picture to the channel's frame buffer. False with a message in
  // `error` when the connector receives nothing or the card refuses the route.
  bool RouteFrom(const ConnectorRow& connector, std::string& error);
  // Output: routes the channel's frame buffer (its RGB or YCbCr picture) to `connector`, turns an
  // SDI connector to transmit and sets the standard it transmits to that of `format`. False with
  // a message in `error` when the connector transmits nothing or the card refuses.
  bool RouteTo(const ConnectorRow& connector, KIVOVideoFormat format, bool rgb, std::string& error);

  // Programs the channel's direction, video format and frame-buffer format and sets up a ring
  // of `ringFrames` (2-255) frames. False with a message in `error` when the card refuses, or
  // when it is served by a kivod whose protocol version moves no frames (before 4).
  bool Program(KIVOVideoFormat format, KIVOFrameBufferFormat fbFormat, uint32_t ringFrames,
               std::string& error);
  // Starts the ring at the next vertical (once; later calls answer true).
  bool Start();
  bool started() const { return started_; }

  struct Counts {
    uint32_t processed = 0;  // frames put on air (output) or captured (input)
    uint32_t dropped = 0;    // verticals without a frame to play, or captures without room
    uint32_t level = 0;      // frames waiting in the ring
    // Output: the vertical that put the frame on air (the driver's count) and its
    // monotonic time; 0 while nothing has played.
    uint32_t onAirVertical = 0;
    uint64_t onAirNs = 0;
  };
  // Output: copies one frame of `bytes` bytes into the ring and answers the ring's counts just
  // after it (the one call a frame needs). False when the ring is full (or the card fails).
  bool Put(const uint8_t* frame, uint64_t bytes, Counts& counts);
  // The bytes of one frame of the card's frame memory: the most a capture can hold.
  uint64_t FrameBytes() { return card_.GetFrameBufferByteSize(); }
  // Input: takes the oldest captured frame out of the ring straight into `frame` (room for
  // `size` bytes), answering the bytes captured, the vertical it was captured at (the driver's
  // count) and that vertical's monotonic time. False when none is waiting (or it does not fit).
  bool Take(uint8_t* frame, uint64_t size, uint64_t& bytes, uint32_t& vertical,
            uint64_t& capturedAtNs);
  // Input: true when the last frame taken left none waiting: the next comes at a vertical.
  bool drained() const { return drained_; }
  // Waits for the channel's next vertical (at most 50 ms); false on time-out. Subscribes to the
  // channel's vertical first when the ring is set up and not subscribed yet.
  bool WaitVertical();

  // Input: the RP188 timecode the channel receives now from the SDI input routed to it; false
  // when no SDI input is routed. Output: sets the timecode the channel's output sends.
  bool ReadTimecode(KIVOTimecode& tc);
  bool WriteTimecode(const KIVOTimecode& tc);

  bool ReadCounts(Counts& counts);
  // Stops the ring after the frame on air (at once when it never started).
  void Stop();
  // Ends the ring at once, whatever it holds: after an error, or when the element stops.
  void Abort();

 private:
  ChannelRing(uint32_t board, const std::string& host, uint32_t channel, Direction direction);
  // Writes every frame of a new output ring once (zeros, never on air: the ring plays only
  // frames put into it), so the first frames played do not wait for frame memory that was
  // never written before (the simulated card's image allocates it on first write). A served
  // card is written through its server alike.
  void Prefault(KIVOVideoFormat format, KIVOFrameBufferFormat fbFormat);
  void End(bool abort);
  // Subscribes to the channel's vertical of the ring's direction, unless it is already.
  bool Subscribe();
  // Sets the channel's RP188 registers to send (output) or to show what the routed SDI input
  // receives (input); `timecodeInput_` tells whether an SDI input is routed.
  void SetUpTimecode();

  CKIVOCard card_;
  const uint32_t channel_;  // 0-7
  const Direction direction_;
  uint32_t acChannel_ = kAcChannelNone;
  bool ringSet_ = false;
  bool subscribed_ = false;
  bool started_ = false;
  bool timecodeInput_ = false;
  bool drained_ = false;
};

}  // namespace kivo::gst
