// ChannelRing: a channel's auto-circulation ring driven through CKIVOCard.

#include "gstreamer/channel_ring.h"

#include "kivo/card/channel/channel_verticals.h"
#include "kivo/device/remote_protocol.h"
#include "gstreamer/kivo_caps.h"
#include "kivo/hardware/crosspoint_types.h"

namespace kivo::gst {

namespace {

constexpr uint32_t kPrefaultDmaEngine = 1;
// The input crosspoint of each frame-buffer channel.
constexpr KIVOInputCrosspointID kFrameBufferInputs[8] = {
    KIVO_XptFrameBuffer1Input, KIVO_XptFrameBuffer2Input, KIVO_XptFrameBuffer3Input,
    KIVO_XptFrameBuffer4Input, KIVO_XptFrameBuffer5Input, KIVO_XptFrameBuffer6Input,
    KIVO_XptFrameBuffer7Input, KIVO_XptFrameBuffer8Input};

// The crosspoint sources that carry an input's picture, and the input whose format they carry.
struct InputSourceRow {
  KIVOOutputCrosspointID source;
  KIVOInputSource input;
};
constexpr InputSourceRow kInputSources[] = {
    {KIVO_XptSDIIn1, KIVO_INPUTSOURCE_SDI1},     {KIVO_XptSDIIn2, KIVO_INPUTSOURCE_SDI2},
    {KIVO_XptSDIIn3, KIVO_INPUTSOURCE_SDI3},     {KIVO_XptSDIIn4, KIVO_INPUTSOURCE_SDI4},
    {KIVO_XptSDIIn5, KIVO_INPUTSOURCE_SDI5},     {KIVO_XptSDIIn6, KIVO_INPUTSOURCE_SDI6},
    {KIVO_XptSDIIn7, KIVO_INPUTSOURCE_SDI7},     {KIVO_XptSDIIn8, KIVO_INPUTSOURCE_SDI8},
    {KIVO_XptHDMIIn, KIVO_INPUTSOURCE_HDMI},     {KIVO_XptHDMIInRGB, KIVO_INPUTSOURCE_HDMI},
    {KIVO_XptAnalogIn, KIVO_INPUTSOURCE_ANALOG},
};

}  // namespace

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

ChannelRing::~ChannelRing() { Stop(); }

KIVOVideoFormat ChannelRing::VideoFormat() {
  KIVOVideoFormat format = KIVO_FORMAT_UNKNOWN;
  return card_.GetVideoFormat(format, channel_) ? format : KIVO_FORMAT_UNKNOWN;
}

KIVOVideoFormat ChannelRing::DetectedFormat() {
  uint32_t source = 0;
  if (!card_.ReadSourceOf(kFrameBufferInputs[channel_], source)) return KIVO_FORMAT_UNKNOWN;
  for (const InputSourceRow& row : kInputSources)
    if (row.source == source) return card_.GetInputVideoFormat(row.input);
  return KIVO_FORMAT_UNKNOWN;
}

KIVOFrameBufferFormat ChannelRing::FrameBufferFormat() {
  KIVOFrameBufferFormat format = KIVO_FBF_UNKNOWN;
  return card_.GetFrameBufferFormat(channel_, format) ? format : KIVO_FBF_UNKNOWN;
}

bool ChannelRing::Program(KIVOVideoFormat format, KIVOFrameBufferFormat fbFormat,
                          uint32_t ringFrames, std::string& error) {
  const bool output = direction_ == Direction::kOutput;
  const std::string name = "channel " + std::to_string(channel_ + 1);
  Stop();
  if (!card_.SetMode(channel_, output ? KIVOModeDisplay : KIVOModeCapture, true)) {
    error = "cannot set " + name + " to " + (output ? "play out" : "capture");
    return false;
  }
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
  subscribed_ = SubscribeChannelVertical(card_, channel_, !output);
  if (!subscribed_) {
    error = "cannot subscribe to the vertical of " + name;
    Stop();
    return false;
  }
  return true;
}

void ChannelRing::Prefault(KIVOVideoFormat format, KIVOFrameBufferFormat fbFormat) {
  AutoCirculateStatusRecord status{};
  if (!card_.AutoCirculateGetStatus(acChannel_, status)) return;
  std::vector<uint32_t> zeros(CardRasterOf(format, fbFormat).Bytes() / 4);
  for (uint32_t frame = status.firstFrame; frame <= status.lastFrame; ++frame)
    card_.DmaWriteFrame(kPrefaultDmaEngine, frame, zeros.data(),
                        static_cast<uint32_t>(zeros.size() * 4), true);
}

bool ChannelRing::Start() {
  if (started_) return true;
  started_ = ringSet_ && card_.AutoCirculateStart(acChannel_);
  return started_;
}

namespace {

AutoCirculateTransferDescription Describe(uint32_t acChannel, std::vector<uint8_t>& buffer,
                                          uint64_t bytes) {
  return DescribeVideoTransfer(acChannel, buffer.data(), static_cast<uint32_t>(buffer.size()),
                               static_cast<uint32_t>(bytes));
}

}  // namespace

bool ChannelRing::Put(std::vector<uint8_t>& frame) {
  if (!ringSet_ || frame.empty()) return false;
  AutoCirculateTransferDescription d = Describe(acChannel_, frame, frame.size());
  AutoCirculateTransferStatus status{};
  return card_.TransferAutoCirculate(&d, &status);
}

bool ChannelRing::Take(std::vector<uint8_t>& frame, uint64_t& capturedAtNs) {
  if (!ringSet_) return false;
  frame.resize(card_.GetFrameBufferByteSize());
  AutoCirculateTransferDescription d = Describe(acChannel_, frame, 0);
  AutoCirculateTransferStatus status{};
  if (!card_.TransferAutoCirculate(&d, &status) || status.bytes > frame.size()) return false;
  frame.resize(status.bytes);
  capturedAtNs = uint64_t{status.frameTimeHigh} << 32 | status.frameTimeLow;
  return true;
}

bool ChannelRing::WaitVertical() {
  return direction_ == Direction::kOutput ? card_.WaitForOutputVerticalInterrupt(channel_)
                                          : card_.WaitForInputVerticalInterrupt(channel_);
}

bool ChannelRing::ReadCounts(Counts& counts) {
  AutoCirculateStatusRecord status{};
  if (!ringSet_ || !card_.AutoCirculateGetStatus(acChannel_, status)) return false;
  counts = {status.framesProcessed, status.framesDropped, status.bufferLevel};
  return true;
}

void ChannelRing::Stop() {
  if (ringSet_) card_.AutoCirculateStop(acChannel_);
  if (subscribed_) UnsubscribeChannelVertical(card_, channel_, direction_ == Direction::kInput);
  ringSet_ = subscribed_ = started_ = false;
}

}  // namespace kivo::gst
