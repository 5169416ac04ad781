// Interrupt and auto-circulation subcommands: wait vertical (print each vertical's count and
// time), playout (a raw file of frames out through a channel's ring) and capture (frames from
// an input channel's ring into a file). Playout and capture show a progress line and stop
// cleanly on Ctrl-C.

#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "kivo/card/channel/channel_verticals.h"
#include "kivo/video/format_descriptor.h"
#include "kivo/video/video_format_table.h"
#include "tools/kivoctl/kivoctl.h"

namespace kivoctl {
namespace {

using nlohmann::json;
using namespace kivo;

volatile std::sig_atomic_t g_interrupted = 0;

// Ctrl-C asks the running loop to stop; a second one ends the program at once.
void OnInterrupt(int) {
  if (g_interrupted) std::_Exit(130);
  g_interrupted = 1;
}

void CatchInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void RequireRing(uint32_t ring) {
  if (ring < 2 || ring > 255) throw CommandError("--ring must be 2-255");
}

// Fails with a clear error when the card lacks the channel.
void RequireChannel(CKIVOCard& card, uint32_t channel) {
  if (!CardHasChannel(card, channel))
    throw CommandError("the card has no channel " + std::to_string(channel + 1));
}

double SecondsNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// One vertical of the channel, retried for up to a second.
bool WaitOneVertical(CKIVOCard& card, uint32_t channel, bool input) {
  for (int tries = 0; tries < 20 && !g_interrupted; ++tries)
    if (input ? card.WaitForInputVerticalInterrupt(channel)
              : card.WaitForOutputVerticalInterrupt(channel))
      return true;
  return false;
}

// Subscribes to the channel's vertical (enabling it) for the life of the object.
class VerticalSubscription {
 public:
  VerticalSubscription(CKIVOCard& card, uint32_t channel, bool input)
      : card_(card), channel_(channel), input_(input) {
    if (!SubscribeChannelVertical(card, channel, input))
      throw CommandError("cannot subscribe to the vertical of channel " +
                         std::to_string(channel + 1));
  }
  ~VerticalSubscription() { UnsubscribeChannelVertical(card_, channel_, input_); }

 private:
  CKIVOCard& card_;
  uint32_t channel_;
  bool input_;
};

void RunWaitVertical(const GlobalOptions& options, int channelNumber, bool input, int count) {
  const uint32_t channel = CheckedChannel(channelNumber);
  if (count < 1) throw CommandError("--count must be at least 1");
  auto card = OpenCard(options);
  RequireChannel(*card, channel);
  VerticalSubscription subscription(*card, channel, input);
  CatchInterrupt();
  json all = json::array();
  for (int i = 0; i < count && !g_interrupted; ++i) {
    if (!WaitOneVertical(*card, channel, input)) {
      if (g_interrupted) break;
      throw CommandError("no vertical on channel " + std::to_string(channelNumber) +
                         " within a second");
    }
    const double time = SecondsNow();
    uint32_t verticals = 0;
    if (!(input ? card->GetInputVerticalInterruptCount(verticals, channel)
                : card->GetOutputVerticalInterruptCount(verticals, channel)))
      throw CommandError("cannot read the interrupt count");
    if (options.json)
      all.push_back({{"count", verticals}, {"time", time}});
    else
      std::printf("vertical %u at %.6f s\n", verticals, time);
    std::fflush(stdout);
  }
  if (options.json) std::printf("%s\n", all.dump().c_str());
}

// Bytes of one whole picture of `format` in frame-buffer format `fbFormat` (no ancillary lines;
// all four quadrants of a quad format).
uint64_t RasterBytes(KIVOVideoFormat format, KIVOFrameBufferFormat fbFormat) {
  const KIVOFormatDescriptor d = GetPictureDescriptor(format, fbFormat);
  return uint64_t(d.numLines) * uint64_t(d.linePitch) * 4;
}

AutoCirculateTransferDescription Description(uint32_t acChannel, std::vector<char>& buffer,
                                             uint64_t bytes) {
  return DescribeVideoTransfer(acChannel, buffer.data(), static_cast<uint32_t>(buffer.size()),
                               static_cast<uint32_t>(bytes));
}

void Progress(const char* verb, uint32_t done, uint32_t dropped, bool last) {
  std::fprintf(stderr, "\r%s %u frames, dropped %u%s", verb, done, dropped, last ? "\n" : "");
}

struct PlayoutRequest {
  std::string file;
  int channel = 1;
  std::string format;
  std::string fbFormat;
  bool loop = false;
  uint32_t ring = 8;
};

void RunPlayout(const GlobalOptions& options, const PlayoutRequest& request) {
  const uint32_t channel = CheckedChannel(request.channel);
  RequireRing(request.ring);
  const KIVOVideoFormat format = ParseVideoFormat(request.format);
  const KIVOFrameBufferFormat fbFormat = ParseFrameBufferFormat(request.fbFormat);
  const uint64_t frameBytes = RasterBytes(format, fbFormat);
  if (frameBytes == 0) throw CommandError("that format has no raster in that frame-buffer format");
  std::ifstream in(request.file, std::ios::binary | std::ios::ate);
  if (!in) throw CommandError("cannot open " + request.file);
  const uint64_t fileBytes = static_cast<uint64_t>(in.tellg());
  if (fileBytes == 0 || fileBytes % frameBytes != 0)
    throw CommandError(request.file + " holds " + std::to_string(fileBytes) +
                       " bytes, not a whole number of " + std::to_string(frameBytes) +
                       "-byte frames");
  const uint64_t frames = fileBytes / frameBytes;

  auto card = OpenCard(options);
  RequireChannel(*card, channel);
  card->SetMode(channel, KIVOModeDisplay, true);
  card->SetVideoFormat(format, false, false, channel);
  if (!card->SetFrameBufferFormat(channel, fbFormat, true))
    throw CommandError("the card refused that frame-buffer format on channel " +
                       std::to_string(request.channel));
  if (frameBytes > card->GetFrameBufferByteSize())
    throw CommandError("a frame is larger than the card's frame buffer");
  const uint32_t acChannel = kAcOutputChannels[channel];
  if (!card->AutoCirculateInitOutput(channel, request.ring, 8, 0, 1))
    throw CommandError("cannot set up a ring of " + std::to_string(request.ring) +
                       " frames on channel " + std::to_string(request.channel) +
                       " (busy, or not enough free frames)");
  VerticalSubscription subscription(*card, channel, false);
  CatchInterrupt();

  std::vector<char> buffer(frameBytes);
  in.seekg(0);
  uint64_t sent = 0;
  bool started = false, finished = false;
  AutoCirculateStatusRecord status{};
  uint32_t droppedWhilePlaying = 0;
  while (!g_interrupted) {
    // Fill the ring with as many frames as it takes.
    while (!finished && !g_interrupted) {
      if (sent == frames) {
        if (!request.loop) {
          finished = true;
          break;
        }
        sent = 0;
        in.seekg(0);
      }
      if (sent == 0 || in.tellg() != std::streampos(sent * frameBytes)) in.seekg(sent * frameBytes);
      in.read(buffer.data(), frameBytes);
      if (!in) throw CommandError("cannot read " + request.file);
      AutoCirculateTransferDescription d = Description(acChannel, buffer, frameBytes);
      AutoCirculateTransferStatus transferStatus{};
      if (!card->TransferAutoCirculate(&d, &transferStatus)) break;  // ring full
      ++sent;
    }
    if (!started) {
      if (!card->AutoCirculateStart(acChannel)) throw CommandError("cannot start the ring");
      started = true;
    }
    WaitOneVertical(*card, channel, false);
    if (!card->AutoCirculateGetStatus(acChannel, status)) throw CommandError("status failed");
    if (!finished || status.bufferLevel > 0) droppedWhilePlaying = status.framesDropped;
    Progress("played", status.framesProcessed, droppedWhilePlaying, false);
    if (finished && status.bufferLevel == 0) break;  // the last frame is on air
  }
  card->AutoCirculateStop(acChannel);
  Progress("played", status.framesProcessed, droppedWhilePlaying, true);
  if (g_interrupted) std::fprintf(stderr, "stopped\n");
}

struct CaptureRequest {
  std::string file;
  int channel = 2;
  uint32_t frames = 0;
  uint32_t ring = 8;
};

void RunCapture(const GlobalOptions& options, const CaptureRequest& request) {
  const uint32_t channel = CheckedChannel(request.channel);
  if (request.frames == 0) throw CommandError("--frames must be at least 1");
  RequireRing(request.ring);
  auto card = OpenCard(options);
  RequireChannel(*card, channel);
  card->SetMode(channel, KIVOModeCapture, true);
  const uint32_t acChannel = kAcInputChannels[channel];
  if (!card->AutoCirculateInitInput(channel, request.ring, 8, 0, 1))
    throw CommandError("cannot set up a ring of " + std::to_string(request.ring) +
                       " frames on channel " + std::to_string(request.channel) +
                       " (busy, or not enough free frames)");
  std::ofstream out(request.file, std::ios::binary | std::ios::trunc);
  if (!out) {
    card->AutoCirculateAbort(acChannel);
    throw CommandError("cannot write " + request.file);
  }
  VerticalSubscription subscription(*card, channel, true);
  CatchInterrupt();
  if (!card->AutoCirculateStart(acChannel)) throw CommandError("cannot start the ring");

  std::vector<char> buffer(card->GetFrameBufferByteSize());
  uint32_t captured = 0;
  AutoCirculateStatusRecord status{};
  while (captured < request.frames && !g_interrupted) {
    AutoCirculateTransferDescription d = Description(acChannel, buffer, 0);
    AutoCirculateTransferStatus transferStatus{};
    if (card->TransferAutoCirculate(&d, &transferStatus)) {
      out.write(buffer.data(), transferStatus.bytes);
      if (!out) throw CommandError("cannot write " + request.file);
      ++captured;
      continue;
    }
    WaitOneVertical(*card, channel, true);  // nothing captured yet
    card->AutoCirculateGetStatus(acChannel, status);
    Progress("captured", captured, status.framesDropped, false);
  }
  card->AutoCirculateGetStatus(acChannel, status);
  card->AutoCirculateStop(acChannel);
  Progress("captured", captured, status.framesDropped, true);
  if (g_interrupted) std::fprintf(stderr, "stopped\n");
}

}  // namespace

void AddCirculateCommands(CLI::App& app, GlobalOptions& options) {
  static int channel = 1;
  static bool input = false;
  static int count = 1;
  auto* wait = app.add_subcommand("wait", "Wait for interrupts");
  wait->require_subcommand(1);
  auto* vertical = wait->add_subcommand("vertical", "Print each vertical's count and time");
  vertical->add_option("--channel,-c", channel, "Channel 1-8")->capture_default_str();
  vertical->add_flag("--input", input, "The channel's input vertical (default: output)");
  vertical->add_option("--count,-n", count, "Verticals to wait for")->capture_default_str();
  vertical->callback([&options] { RunWaitVertical(options, channel, input, count); });

  static PlayoutRequest play;
  auto* playout = app.add_subcommand("playout", "Play a raw file of frames out of a channel");
  playout->add_option("FILE", play.file, "Raw frames, back to back")->required();
  playout->add_option("--channel,-c", play.channel, "Channel 1-8")->capture_default_str();
  playout->add_option("--format", play.format, "Video format, e.g. \"525 59.94\"")->required();
  playout
      ->add_option("--fbformat", play.fbFormat,
                   "Frame-buffer format by name or number, e.g. 8BIT_YCBCR")
      ->required();
  playout->add_flag("--loop", play.loop, "Start again at the end until Ctrl-C");
  playout->add_option("--ring", play.ring, "Frames in the ring")->capture_default_str();
  playout->callback([&options] { RunPlayout(options, play); });

  static CaptureRequest cap;
  auto* capture = app.add_subcommand("capture", "Record frames from an input channel");
  capture->add_option("FILE", cap.file, "Output file")->required();
  capture->add_option("--channel,-c", cap.channel, "Channel 1-8")->capture_default_str();
  capture->add_option("--frames,-n", cap.frames, "Frames to record")->required();
  capture->add_option("--ring", cap.ring, "Frames in the ring")->capture_default_str();
  capture->callback([&options] { RunCapture(options, cap); });
}

}  // namespace kivoctl
