// ChannelRing: a channel's auto-circulation ring driven through CKIVOCard.

#include "gstreamer/channel_ring.h"

#include <vector>

#include "gstreamer/kivo_caps.h"
#include "kivo/card/channel/channel_verticals.h"
#include "kivo/device/remote_protocol.h"
#include "kivo/video/video_format_table.h"

namespace kivo::gst {

namespace {

// Runs one channel of a card as a ring of frames, filled by Put for playout or emptied by Take for
// capture. Open checks the board and channel, RouteFrom or RouteTo connects the picture, and
// Program must set up the ring before Start, Put or Take can succeed. Both transfers move one
// frame per call and bring back the driver's counts or stamps, while WaitVertical paces the
// caller. The flags record how far set-up has come; End, reached through Stop, Abort, Program and
// the destructor, undoes it and clears them.
constexpr uint32_t kPrefaultDmaEngine = 1;

}  // namespace

// The public channel number starts at 1 and the stored one at 0, so channel 3 is kept as 2. Open
// rejects 0 beforehand, which would wrap here.
ChannelRing::ChannelRing(uint32_t board, const std::string& host, uint32_t channel,
                         Direction direction)
    : card_(static_cast<uint16_t>(board), false, 0, host.empty() ? nullptr : host.c_str()),
      channel_(channel - 1),
      direction_(direction) {}

std::unique_ptr<ChannelRing> ChannelRing::Open(uint32_t board, const std::string& host,
                                               uint32_t channel, Direction direction,
                                               std::string& error) {
  const std::string where = "board " + std::to_string(board) + (host.empty() ? "" : " on " + host);
  if (channel < 1 || channel > 8) {
    error = "channel " + std::to_string(channel) + " is not 1-8";
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot call it. On the failures below the ring
  // is destroyed, and its Abort does nothing because no flag is set yet.
  std::unique_ptr<ChannelRing> ring(new ChannelRing(board, host, channel, direction));
  if (!ring->card_.IsOpen()) {
    error = "cannot open " + where;
    return nullptr;
  }
  if (!CardHasChannel(ring->card_, ring->channel_)) {
    error = where + " has no channel " + std::to_string(channel);
    return nullptr;
  }
  return ring;
}

ChannelRing::~ChannelRing() { Abort(); }

KIVOVideoFormat ChannelRing::VideoFormat() {
  KIVOVideoFormat format = KIVO_FORMAT_UNKNOWN;
  return card_.GetVideoFormat(format, channel_) ? format : KIVO_FORMAT_UNKNOWN;
}

// Follows the crosspoint back from the channel's frame buffer: a connector answers with its
// detected input signal, another channel's frame buffer with the format that channel is programmed
// to.
KIVOVideoFormat ChannelRing::DetectedFormat() {
  uint32_t source = 0;
  if (!card_.ReadSourceOf(FrameBufferInput(channel_), source)) return KIVO_FORMAT_UNKNOWN;
  if (const ConnectorRow* connector = ConnectorReceivingInto(source))
    return card_.GetInputVideoFormat(connector->input);
  const int channel = ChannelOfFrameBufferSource(source);
  KIVOVideoFormat format = KIVO_FORMAT_UNKNOWN;
  return channel >= 0 && card_.GetVideoFormat(format, static_cast<uint32_t>(channel))
             ? format
             : KIVO_FORMAT_UNKNOWN;
}

bool ChannelRing::RouteFrom(const ConnectorRow& connector, std::string& error) {
  if (!connector.picture) {
    error = std::string(connector.name) + " receives no picture";
    return false;
  }
  if (!card_.Connect(FrameBufferInput(channel_), connector.picture)) {
    error = "the card cannot route " + std::string(connector.name) + " to channel " +
            std::to_string(channel_ + 1);
    return false;
  }
  return true;
}

// Works in the order route, direction, standard, and a failure leaves the earlier steps applied.
bool ChannelRing::RouteTo(const ConnectorRow& connector, KIVOVideoFormat format, bool rgb,
                          std::string& error) {
  const std::string name = connector.name;
  if (!connector.transmitter) {
    error = name + " transmits nothing";
    return false;
  }
  if (!card_.Connect(connector.transmitter, FrameBufferSource(channel_, rgb))) {
    error = "the card cannot route channel " + std::to_string(channel_ + 1) + " to " + name;
    return false;
  }
  // HDMI and analog rows carry -1: they have no SDI direction or standard to set, so the route
  // alone completes them.
  if (connector.sdi < 0) return true;
  const auto sdi = static_cast<uint32_t>(connector.sdi);
  bool transmits = true;
  // Connectors of one direction only have no direction to set.
  if (card_.GetSDIDirection(sdi, transmits) && !transmits && !card_.SetSDIDirection(sdi, true)) {
    error = "cannot turn " + name + " to transmit";
    return false;
  }
  if (!card_.SetSDIOutputStandard(sdi, GetStandardForFormat(format))) {
    error = "cannot set the standard " + name + " transmits";
    return false;
  }
  return true;
}

KIVOFrameBufferFormat ChannelRing::FrameBufferFormat() {
  KIVOFrameBufferFormat format = KIVO_FBF_UNKNOWN;
  return card_.GetFrameBufferFormat(channel_, format) ? format : KIVO_FBF_UNKNOWN;
}

bool ChannelRing::Program(KIVOVideoFormat format, KIVOFrameBufferFormat fbFormat,
                          uint32_t ringFrames, std::string& error) {
  const bool output = direction_ == Direction::kOutput;
  const std::string name = "channel " + std::to_string(channel_ + 1);
  Abort();
  if (!card_.SetMode(channel_, output ? KIVOModeDisplay : KIVOModeCapture, true)) {
    error = "cannot set " + name + " to " + (output ? "play out" : "capture");
    return false;
  }
  // The setter's own result is ignored; reading the format back decides. A channel already in the
  // right format is not written again.
  if (VideoFormat() != format) card_.SetVideoFormat(format, false, false, channel_);
  if (VideoFormat() != format) {
    error = name + " did not take the video format";
    return false;
  }
  if (!card_.SetFrameBufferFormat(channel_, fbFormat, true)) {
    error = "the card refused the frame-buffer format on " + name;
    return false;
  }
  if (CardRasterOf(format, fbFormat).Bytes() > card_.GetFrameBufferByteSize()) {
    error = "a frame is larger than the card's frame buffer";
    return false;
  }
  // The init calls take channel_, but status, start, transfer and stop calls take acChannel_, so
  // this must be assigned before Prefault or End uses it.
  acChannel_ = output ? kAcOutputChannels[channel_] : kAcInputChannels[channel_];
  if (card_.IsRemote() && card_.GetRemoteProtocolVersion() < remote::kFrameVersion) {
    error = "the card on " + std::string(card_.GetHostName()) +
            " cannot circulate frames: its server speaks protocol version " +
            std::to_string(card_.GetRemoteProtocolVersion()) +
            ", which has no ring set-up or frame transfer (version " +
            std::to_string(remote::kFrameVersion) + " has)";
    return false;
  }
  ringSet_ = output ? card_.AutoCirculateInitOutput(channel_, ringFrames, 8, 0, 1)
                    : card_.AutoCirculateInitInput(channel_, ringFrames, 8, 0, 1);
  if (!ringSet_) {
    error = "cannot set up a ring of " + std::to_string(ringFrames) + " frames on " + name +
            (card_.IsRemote() ? " of the card on " + std::string(card_.GetHostName()) : "") +
            " (busy, or not enough free frames)";
    return false;
  }
  if (output) Prefault(format, fbFormat);
  SetUpTimecode();
  // A capture waits for every frame's vertical; a playout is paced by the pipeline's clock and
  // waits only when its ring is full or at the end, so it subscribes at its first wait and,
  // until then, keeps the driver from serving a vertical event nobody waits for.
  if (!output && !Subscribe()) {
    error = "cannot subscribe to the vertical of " + name;
    Abort();
    return false;
  }
  return true;
}

// A failed attempt leaves subscribed_ false, so the next call tries again; End gives the
// subscription back.
bool ChannelRing::Subscribe() {
  if (!subscribed_)
    subscribed_ = SubscribeChannelVertical(card_, channel_, direction_ == Direction::kInput);
  return subscribed_;
}

// Best effort: when the status or a write fails, playout still goes ahead, as Program gets no
// result from here. The ring must be set up first, since the status names its frames.
void ChannelRing::Prefault(KIVOVideoFormat format, KIVOFrameBufferFormat fbFormat) {
  AutoCirculateStatusRecord status{};
  if (!card_.AutoCirculateGetStatus(acChannel_, status)) return;
  // Counted in 32-bit words: a raster of 5,529,600 bytes gives 1,382,400 zeroed words.
  std::vector<uint32_t> zeros(CardRasterOf(format, fbFormat).Bytes() / 4);
  // lastFrame is included: a ring on frames 7 to 13 gets seven writes.
  for (uint32_t frame = status.firstFrame; frame <= status.lastFrame; ++frame)
    card_.DmaWriteFrame(kPrefaultDmaEngine, frame, zeros.data(),
                        static_cast<uint32_t>(zeros.size() * 4), true);
}

// Looks at the route once, so RouteFrom has to come before Program for ReadTimecode to work.
// Outputs and captures from HDMI or analog leave timecodeInput_ false.
void ChannelRing::SetUpTimecode() {
  const bool output = direction_ == Direction::kOutput;
  card_.SetRP188Mode(channel_, output ? KIVO_RP188_OUTPUT : KIVO_RP188_INPUT);
  uint32_t source = 0;
  const ConnectorRow* connector = !output && card_.ReadSourceOf(FrameBufferInput(channel_), source)
                                      ? ConnectorReceivingInto(source)
                                      : nullptr;
  // Each channel takes timecode from the SDI inputs of its group of four only.
  timecodeInput_ =
      connector && connector->sdi >= 0 && card_.SetRP188Source(channel_, connector->input);
}

bool ChannelRing::ReadTimecode(KIVOTimecode& tc) {
  RP188Data data;
  if (!timecodeInput_ || !card_.GetRP188Data(channel_, data)) return false;
  tc = UnpackTimecode(TimecodeWord(data.Low, data.High));
  return true;
}

bool ChannelRing::WriteTimecode(const KIVOTimecode& tc) {
  const std::optional<uint64_t> word = PackTimecode(tc);
  RP188Data data;
  // The current registers are read first so that whatever else RP188Data holds is written back as
  // read. A timecode that cannot be packed stops here before the card is touched.
  if (!word || !card_.GetRP188Data(channel_, data)) return false;
  data.Low = TimecodeLow(*word);
  data.High = TimecodeHigh(*word);
  return card_.SetRP188Data(channel_, data);
}

bool ChannelRing::Start() {
  if (started_) return true;
  started_ = ringSet_ && card_.AutoCirculateStart(acChannel_);
  return started_;
}

namespace {

// Sizes narrow to 32 bits here, so one frame must stay below 4 GiB. Put passes its length as both
// size and bytes; Take passes 0 bytes, as the captured amount comes back in the status.
AutoCirculateTransferDescription Describe(uint32_t acChannel, const uint8_t* buffer, uint64_t size,
                                          uint64_t bytes) {
  return DescribeVideoTransfer(acChannel, buffer, static_cast<uint32_t>(size),
                               static_cast<uint32_t>(bytes));
}

}  // namespace

bool ChannelRing::Put(const uint8_t* frame, uint64_t bytes, Counts& counts) {
  if (!ringSet_ || bytes == 0) return false;
  AutoCirculateTransferDescription d = Describe(acChannel_, frame, bytes, bytes);
  AutoCirculateTransferStatus status{};
  if (!card_.TransferAutoCirculate(&d, &status)) return false;
  // An output's transfer status carries the stamp of the frame on air.
  counts = {status.framesProcessed, status.framesDropped, status.bufferLevel};
  if (status.framesProcessed) {
    counts.onAirVertical = status.frameVertical;
    // Widening before the shift keeps the high word: high 2 and low 5 give 8,589,934,597.
    counts.onAirNs = uint64_t{status.frameTimeHigh} << 32 | status.frameTimeLow;
  }
  return true;
}

bool ChannelRing::Take(uint8_t* frame, uint64_t size, uint64_t& bytes, uint32_t& vertical,
                       uint64_t& capturedAtNs) {
  if (!ringSet_ || !frame || size == 0) return false;
  AutoCirculateTransferDescription d = Describe(acChannel_, frame, size, 0);
  AutoCirculateTransferStatus status{};
  // The out parameters are written only after this check, so a failed call leaves them and
  // drained_ as they were.
  if (!card_.TransferAutoCirculate(&d, &status) || status.bytes > size) return false;
  drained_ = status.bufferLevel == 0;
  bytes = status.bytes;
  capturedAtNs = uint64_t{status.frameTimeHigh} << 32 | status.frameTimeLow;
  vertical = status.frameVertical;
  return true;
}

bool ChannelRing::WaitVertical() {
  // A failed subscription also returns false, so the caller cannot tell it from a time-out.
  if (ringSet_ && !Subscribe()) return false;
  return direction_ == Direction::kOutput ? card_.WaitForOutputVerticalInterrupt(channel_)
                                          : card_.WaitForInputVerticalInterrupt(channel_);
}

bool ChannelRing::ReadCounts(Counts& counts) {
  AutoCirculateStatusRecord status{};
  if (!ringSet_ || !card_.AutoCirculateGetStatus(acChannel_, status)) return false;
  counts = {status.framesProcessed, status.framesDropped, status.bufferLevel};
  kivo::AutoCirculateFrameStamp stamp{};
  // The stamp belongs to the active frame and takes a second call. If that fails, the counts are
  // still delivered and the answer is still true, with the on-air fields at 0.
  if (direction_ == Direction::kOutput && status.framesProcessed &&
      card_.AutoCirculateGetFrameStamp(acChannel_, status.activeFrame, stamp)) {
    counts.onAirVertical = stamp.frameVertical;
    counts.onAirNs = uint64_t{stamp.frameTimeHigh} << 32 | stamp.frameTimeLow;
  }
  return true;
}

void ChannelRing::Stop() { End(false); }

void ChannelRing::Abort() { End(true); }

// The ring ends before its vertical subscription goes. Results of the card calls are ignored and
// the flags cleared regardless, so a repeated call does nothing, and Put, Take and Start fail
// until the next Program.
void ChannelRing::End(bool abort) {
  if (ringSet_) abort ? card_.AutoCirculateAbort(acChannel_) : card_.AutoCirculateStop(acChannel_);
  if (subscribed_) UnsubscribeChannelVertical(card_, channel_, direction_ == Direction::kInput);
  ringSet_ = subscribed_ = started_ = drained_ = false;
}

}  // namespace kivo::gst
