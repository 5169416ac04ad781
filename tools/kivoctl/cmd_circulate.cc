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
#include <optional>
#include <vector>

#include "kivo/card/channel/channel_verticals.h"
#include "kivo/video/format_descriptor.h"
#include "kivo/video/video_format_table.h"
#include "kivo/video/video_names.h"
#include "tools/kivoctl/kivoctl.h"
#include "tools/kivoctl/mapped_file.h"
#include "tools/kivoctl/output_file.h"

namespace kivoctl {
namespace {

using nlohmann::json;
using namespace kivo;

// Set by the signal handler and polled by each loop below. The type volatile std::sig_atomic_t is
// what the language lets a handler write while ordinary code reads it. Nothing clears the flag, so
// once set it ends the waits, the transfers and the loops around them.
volatile std::sig_atomic_t g_interrupted = 0;

// Ctrl-C asks the running loop to stop; a second one ends the program at once.
void OnInterrupt(int) {
  // std::_Exit may be called from a signal handler, which exit() may not; it runs no destructors
  // and flushes no streams. 130 is the shell's usual status for an end by SIGINT, 128 + 2.
  if (g_interrupted) std::_Exit(130);
  g_interrupted = 1;
}

// The commands call this once their setup is done; until then the signals keep the action they
// had, and a Ctrl-C during setup does not reach OnInterrupt.
void CatchInterrupt() {
  // The word struct is needed because the function sigaction hides the type of the same name. The
  // braces zero sa_flags, so SA_RESTART is off and a blocking system call can return early when
  // the signal comes.
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// Both ends are allowed: 2 and 255 pass, 1 and 256 throw. The commands call it before they open
// the card.
void RequireRing(uint32_t ring) {
  if (ring < 2 || ring > 255) throw CommandError("--ring must be 2-255");
}

// Fails with a clear error when the card lacks the channel.
void RequireChannel(CKIVOCard& card, uint32_t channel) {
  // Channels are counted from 0 inside the program and from 1 in messages, hence the + 1 in the
  // error.
  if (!CardHasChannel(card, channel))
    throw CommandError("the card has no channel " + std::to_string(channel + 1));
}

// steady_clock never runs backwards, so the difference between two results is a true interval. Its
// zero point is arbitrary: a single value is not a time of day.
double SecondsNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// One vertical of the channel, retried for up to a second.
bool WaitOneVertical(CKIVOCard& card, uint32_t channel, bool input) {
  // The flag is tested before each try, so a signal ends the wait after the current try at the
  // latest.
  for (int tries = 0; tries < 20 && !g_interrupted; ++tries)
    if (input ? card.WaitForInputVerticalInterrupt(channel)
              : card.WaitForOutputVerticalInterrupt(channel))
      return true;
  // False has two meanings, twenty tries without a vertical or an interruption; a caller that must
  // tell them apart looks at g_interrupted.
  return false;
}

// Subscribes to the channel's vertical (enabling it) for the life of the object.
class VerticalSubscription {
 public:
  // When subscribing fails the constructor throws, and the destructor of a half-built object does
  // not run, so only a subscription that succeeded is undone.
  VerticalSubscription(CKIVOCard& card, uint32_t channel, bool input)
      : card_(card), channel_(channel), input_(input) {
    if (!SubscribeChannelVertical(card, channel, input))
      throw OperationError("cannot subscribe to the vertical of channel " +
                           std::to_string(channel + 1));
  }
  ~VerticalSubscription() { UnsubscribeChannelVertical(card_, channel_, input_); }

 private:
  // Held by reference: the card must outlive this object. The commands ensure that by declaring
  // the card first, since locals are destroyed in reverse order.
  CKIVOCard& card_;
  uint32_t channel_;
  bool input_;
};

// Waits for one vertical at a time, then reads the card's own counter. The number printed is
// therefore the card's count and not the loop index, and a jump of more than one between lines
// shows that verticals passed unseen.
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
      // An interrupted wait is no error: the loop ends and the verticals gathered so far are still
      // printed as JSON.
      if (g_interrupted) break;
      throw OperationError("no vertical on channel " + std::to_string(channelNumber) +
                           " within a second");
    }
    // The time is taken before the counter is read, so that the length of that read is not added
    // to it.
    const double time = SecondsNow();
    uint32_t verticals = 0;
    if (!(input ? card->GetInputVerticalInterruptCount(verticals, channel)
                : card->GetOutputVerticalInterruptCount(verticals, channel)))
      throw OperationError("cannot read the interrupt count");
    // JSON entries are collected and printed after the loop as one array, while text lines go out
    // as they happen.
    if (options.json)
      all.push_back({{"count", verticals}, {"time", time}});
    else
      std::printf("vertical %u at %.6f s\n", verticals, time);
    // Output to a pipe is buffered in blocks; without the flush a reader would see the lines late
    // and in bursts.
    std::fflush(stdout);
  }
  if (options.json) PrintJson(all);
}

// Bytes of one whole picture of `format` in frame-buffer format `fbFormat` (no ancillary lines;
// all four quadrants of a quad format).
uint64_t RasterBytes(KIVOVideoFormat format, KIVOFrameBufferFormat fbFormat) {
  // linePitch counts 32-bit words, hence the factor 4. With 1080 lines and a pitch of 960 the
  // result is 1080 * 960 * 4 = 4147200 bytes. The casts make the product 64 bits wide, and a
  // descriptor with no lines or no pitch gives 0, which RunPlayout rejects.
  const KIVOFormatDescriptor d = GetPictureDescriptor(format, fbFormat);
  return uint64_t(d.numLines) * uint64_t(d.linePitch) * 4;
}

AutoCirculateTransferDescription Description(uint32_t acChannel, std::vector<char>& buffer,
                                             uint64_t bytes) {
  // The description is given the vector's raw storage, so the vector must not be resized or
  // destroyed before the transfer that uses it is done.
  return DescribeVideoTransfer(acChannel, buffer.data(), static_cast<uint32_t>(buffer.size()),
                               static_cast<uint32_t>(bytes));
}

void Progress(const char* verb, uint32_t done, uint32_t dropped, bool last) {
  // The carriage return moves back to the start of the line, so each call overwrites the one
  // before; only the last call ends the line. Standard error keeps the progress out of a
  // redirected standard output.
  std::fprintf(stderr, "\r%s %u frames, dropped %u%s", verb, done, dropped, last ? "\n" : "");
}

// The playout's progress: the file frames sent into the ring (of the file's count, or in all
// while the file loops), and the frames the card itself counts as played and as dropped (a
// vertical that found the ring empty) in the ring's status.
void PlayoutProgress(uint64_t sent, uint64_t fileFrames, bool loop,
                     const AutoCirculateStatusRecord& status, bool last) {
  // uint64_t may be unsigned long or unsigned long long depending on the platform; the cast makes
  // the argument match %llu on both.
  const auto s = static_cast<unsigned long long>(sent);
  const auto f = static_cast<unsigned long long>(fileFrames);
  if (loop)
    std::fprintf(stderr,
                 "\rsent %llu frames, looping a file of %llu; the card played %u, dropped %u%s", s,
                 f, status.framesProcessed, status.framesDropped, last ? "\n" : "");
  else
    std::fprintf(stderr, "\rsent %llu of %llu file frames; the card played %u, dropped %u%s", s, f,
                 status.framesProcessed, status.framesDropped, last ? "\n" : "");
}

// A ring of the card set up for the life of the object: it is stopped however the command
// ends, so a failure never leaves it claimed.
class RingInUse {
 public:
  // Takes over a ring that is already set up. It must be made only after the AutoCirculateInit
  // call succeeded: made earlier, its destructor would stop a ring this command had failed to get.
  RingInUse(CKIVOCard& card, uint32_t acChannel) : card_(card), acChannel_(acChannel) {}
  ~RingInUse() { card_.AutoCirculateStop(acChannel_); }

 private:
  CKIVOCard& card_;
  uint32_t acChannel_;
};

// Puts a channel in the mode its ring needs (display to play, capture to record), saying so on
// standard error when that changes the channel; Restore() puts the earlier mode back, unless
// the user asked to keep the new one.
class ChannelModeForRing {
 public:
  ChannelModeForRing(CKIVOCard& card, uint32_t channel, KIVOMode mode, bool keep)
      : card_(card), channel_(channel) {
    // The earlier mode is read before the new one is set, as it could not be learnt afterwards.
    // The card is told the mode even when it already has it.
    const std::string number = std::to_string(channel + 1);
    if (!card.GetMode(channel, previous_))
      throw OperationError("cannot read the mode of channel " + number);
    if (!card.SetMode(channel, mode, true))
      throw OperationError("cannot set channel " + number + " to " + Name(mode));
    // Only a real change is undone: a channel found in display mode and asked for display mode has
    // nothing to restore, with or without keep.
    restore_ = previous_ != mode && !keep;
    // The string built for the last argument is a temporary that lives until the whole fprintf
    // call is over, so its c_str() is valid while it is printed.
    if (previous_ != mode)
      std::fprintf(
          stderr, "channel %s set to %s%s\n", number.c_str(), Name(mode),
          restore_ ? (std::string(" (") + Name(previous_) + " again afterwards)").c_str() : "");
  }
  void Restore() {
    // A refusal is reported by an exception, which is why this is a call of its own and not the
    // work of a destructor. Call it after the ring is stopped, so that the mode does not change
    // under a running ring.
    if (restore_ && !card_.SetMode(channel_, previous_, true))
      throw OperationError("cannot set channel " + std::to_string(channel_ + 1) + " back to " +
                           Name(previous_));
  }

 private:
  // Only two names exist: any mode other than capture is shown as display.
  static const char* Name(KIVOMode mode) { return mode == KIVOModeCapture ? "capture" : "display"; }
  CKIVOCard& card_;
  uint32_t channel_;
  KIVOMode previous_ = KIVOModeDisplay;
  bool restore_ = false;
};

// Filled by the command-line parser. An empty format, fbFormat or describe means the option was
// not given, and the numbers set here are the defaults shown in the help.
struct PlayoutRequest {
  std::string file;
  int channel = 1;
  std::string format;
  std::string fbFormat;
  std::string describe;  // a capture's description, for the formats not given
  bool loop = false;
  uint32_t ring = 8;
  bool keepMode = false;
};

// The formats of a capture's description (written by capture --describe), by number.
std::pair<std::string, std::string> DescribedFormats(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw CommandError("cannot read " + path);
  // With exceptions turned off, text that is not JSON yields a discarded value. It is not an
  // object, so the check in the lambda turns it into the same error as a JSON file of the wrong
  // shape.
  const json described = json::parse(in, nullptr, false);
  auto number = [&](const char* member) -> std::string {
    // The tests run from the outside in, so no member is looked up in something that is not an
    // object. Negative numbers, fractions and strings fail is_number_unsigned.
    if (!described.is_object() || !described.contains(member) || !described[member].is_object() ||
        !described[member].contains("format") || !described[member]["format"].is_number_unsigned())
      throw CommandError(path + " is not a capture description (no \"" + member +
                         "\" with its \"format\")");
    // Handed on as text, so the number takes the same path through the parsers as a format typed
    // on the command line.
    return std::to_string(described[member]["format"].get<uint64_t>());
  };
  return {number("videoFormat"), number("frameBufferFormat")};
}

void RunPlayout(const GlobalOptions& options, const PlayoutRequest& request) {
  const uint32_t channel = CheckedChannel(request.channel);
  RequireRing(request.ring);
  std::string formatText = request.format, fbFormatText = request.fbFormat;
  // A format given on the command line wins over the description, each on its own: --format with
  // --describe takes just the frame-buffer format from the file.
  if (!request.describe.empty()) {
    const auto [described, describedFb] = DescribedFormats(request.describe);
    if (formatText.empty()) formatText = described;
    if (fbFormatText.empty()) fbFormatText = describedFb;
  }
  if (formatText.empty() || fbFormatText.empty())
    throw CommandError("playout needs --format and --fbformat, or --describe FILE.json");
  const KIVOVideoFormat format = ParseVideoFormat(formatText);
  const KIVOFrameBufferFormat fbFormat = ParseFrameBufferFormat(fbFormatText);
  const uint64_t frameBytes = RasterBytes(format, fbFormat);
  if (frameBytes == 0) throw CommandError("that format has no raster in that frame-buffer format");
  const MappedFile clip(request.file);
  const uint64_t fileBytes = clip.size();
  // With frames of 1000 bytes a file of 3000 holds 3, while 2500 leaves a remainder of 500 and is
  // refused. A remainder usually means that the formats do not match the file. An empty file is
  // refused too, so frames is at least 1 from here on.
  if (fileBytes == 0 || fileBytes % frameBytes != 0)
    throw CommandError(request.file + " holds " + std::to_string(fileBytes) +
                       " bytes, not a whole number of " + std::to_string(frameBytes) +
                       "-byte frames");
  const uint64_t frames = fileBytes / frameBytes;

  // The arguments and the file have been checked by now, so a mistake in them ends the command
  // before the card is opened or its channel changed.
  auto card = OpenCard(options);
  RequireChannel(*card, channel);
  ChannelModeForRing mode(*card, channel, KIVOModeDisplay, request.keepMode);
  card->SetVideoFormat(format, false, false, channel);
  if (!card->SetFrameBufferFormat(channel, fbFormat, true))
    throw OperationError("the card refused that frame-buffer format on channel " +
                         std::to_string(request.channel));
  // The size is asked for only after the formats are set on the channel.
  if (frameBytes > card->GetFrameBufferByteSize())
    throw CommandError("a frame is larger than the card's frame buffer");
  // A ring has its own number, looked up from the channel. Setting up takes the channel; starting,
  // transferring, reading the status and stopping take this number.
  const uint32_t acChannel = kAcOutputChannels[channel];
  if (!card->AutoCirculateInitOutput(channel, request.ring, 8, 0, 1))
    throw OperationError("cannot set up a ring of " + std::to_string(request.ring) +
                         " frames on channel " + std::to_string(request.channel) +
                         " (busy, or not enough free frames)");
  // The optional lets the ring be stopped early by reset(), before the mode is restored.
  // std::in_place builds the object inside it; a temporary RingInUse copied in would stop the ring
  // when it was destroyed.
  std::optional<RingInUse> ring(std::in_place, *card, acChannel);
  VerticalSubscription subscription(*card, channel, false);
  CatchInterrupt();

  // sent is the position in the file and goes back to 0 on each loop; sentInAll never does. After
  // five frames of a looping file of 3 they are 2 and 5.
  uint64_t sent = 0, sentInAll = 0;
  bool started = false, finished = false;
  // The ring's status while file frames are on air: once the last one is, the card repeats it
  // until the ring stops, which is no drop of the playout.
  AutoCirculateStatusRecord status{}, playing{};
  while (!g_interrupted) {
    // Fill the ring with as many frames as it takes.
    while (!finished && !g_interrupted) {
      // Tested before each transfer, so sent is always below frames when it is used as an offset
      // into the file. Without --loop this sets finished, and no further transfer is tried.
      if (sent == frames) {
        if (!request.loop) {
          finished = true;
          break;
        }
        sent = 0;
      }
      // The frame goes to the card straight from the mapped file.
      AutoCirculateTransferDescription d = DescribeVideoTransfer(
          acChannel, clip.data() + sent * frameBytes, static_cast<uint32_t>(frameBytes), 0);
      AutoCirculateTransferStatus transferStatus{};
      // sent has not moved on, so the same frame is offered again after the next vertical.
      if (!card->TransferAutoCirculate(&d, &transferStatus)) break;  // ring full
      ++sent;
      ++sentInAll;
    }
    // Started only after the first filling, so that the output has frames waiting at its first
    // vertical.
    if (!started) {
      if (!card->AutoCirculateStart(acChannel)) throw OperationError("cannot start the ring");
      started = true;
    }
    // The result is not needed: after a vertical, a timeout or a signal alike, the status read
    // below decides how to go on.
    WaitOneVertical(*card, channel, false);
    if (!card->AutoCirculateGetStatus(acChannel, status))
      throw OperationError("cannot read the status of the ring");
    // Once all frames are sent and the ring is empty, a new status is taken only if it counts
    // another played frame. From 9 played with 1 waiting to 10 played with 0 waiting, the count
    // moves from 9 to 10 and is kept; a status that differs only in its drops is not.
    if (!finished || status.bufferLevel > 0 || playing.framesProcessed < status.framesProcessed)
      playing = status;
    PlayoutProgress(sentInAll, frames, request.loop, playing, false);
    if (finished && status.bufferLevel == 0) break;  // the last frame is on air
  }
  // The ring stops here and not at the end of the scope, because the mode is restored below while
  // the object would still exist.
  ring.reset();
  PlayoutProgress(sentInAll, frames, request.loop, playing, true);
  if (g_interrupted) std::fprintf(stderr, "stopped\n");
  mode.Restore();
}

// frames has no usable default: 0 stands for not given and is refused by RunCapture.
struct CaptureRequest {
  std::string file;
  int channel = 2;
  uint32_t frames = 0;
  uint32_t ring = 8;
  std::string describe;  // the description file, or none
  bool keepMode = false;
};

// The channel's video format and frame-buffer format.
json ChannelFormats(CKIVOCard& card, uint32_t channel) {
  // The unknown values are what the description shows if a read does not fill them in.
  KIVOVideoFormat format = KIVO_FORMAT_UNKNOWN;
  KIVOFrameBufferFormat fbFormat = KIVO_FBF_UNKNOWN;
  card.GetVideoFormat(format, channel);
  card.GetFrameBufferFormat(channel, fbFormat);
  return {{"videoFormat", VideoFormatJson(format)},
          {"frameBufferFormat", FrameBufferFormatJson(fbFormat)}};
}

void RunCapture(const GlobalOptions& options, const CaptureRequest& request) {
  const uint32_t channel = CheckedChannel(request.channel);
  if (request.frames == 0) throw CommandError("--frames must be at least 1");
  RequireRing(request.ring);
  auto card = OpenCard(options);
  RequireChannel(*card, channel);
  OutputFile out(request.file);
  ChannelModeForRing mode(*card, channel, KIVOModeCapture, request.keepMode);
  const uint32_t acChannel = kAcInputChannels[channel];
  if (!card->AutoCirculateInitInput(channel, request.ring, 8, 0, 1))
    throw OperationError("cannot set up a ring of " + std::to_string(request.ring) +
                         " frames on channel " + std::to_string(request.channel) +
                         " (busy, or not enough free frames)");
  std::optional<RingInUse> ring(std::in_place, *card, acChannel);
  VerticalSubscription subscription(*card, channel, true);
  CatchInterrupt();
  // The ring is started empty, unlike in playout, since here it is the card that fills it.
  if (!card->AutoCirculateStart(acChannel)) throw OperationError("cannot start the ring");

  // One buffer of the card's full frame-buffer size serves every transfer, and its contents are
  // written out before the next one reuses it.
  std::vector<char> buffer(card->GetFrameBufferByteSize());
  uint32_t captured = 0;
  AutoCirculateStatusRecord status{};
  while (captured < request.frames && !g_interrupted) {
    AutoCirculateTransferDescription d = Description(acChannel, buffer, 0);
    AutoCirculateTransferStatus transferStatus{};
    if (card->TransferAutoCirculate(&d, &transferStatus)) {
      // Only the bytes the transfer reports are written, not the whole buffer, which can be larger
      // than the picture.
      out.Write(buffer.data(), transferStatus.bytes);
      ++captured;
      // Goes straight to the next frame, so a backlog is drained without a wait between frames.
      // The wait below is reached only when a transfer brings nothing.
      continue;
    }
    WaitOneVertical(*card, channel, true);  // nothing captured yet
    card->AutoCirculateGetStatus(acChannel, status);
    Progress("captured", captured, status.framesDropped, false);
  }
  // Read once more before the ring is stopped, so the final drop count covers frames taken since
  // the last wait.
  card->AutoCirculateGetStatus(acChannel, status);
  ring.reset();
  // Reached after Ctrl-C as well, so the frames captured up to then are kept. An exception leaves
  // the function before this call.
  out.Commit();
  Progress("captured", captured, status.framesDropped, true);
  if (g_interrupted) std::fprintf(stderr, "stopped\n");
  // Read while the channel is still set up as it was for the capture, before its earlier mode
  // comes back.
  const json formats = ChannelFormats(*card, channel);
  mode.Restore();
  json summary{{"file", request.file}, {"frames", captured}, {"dropped", status.framesDropped}};
  // Adds videoFormat and frameBufferFormat at the top level, where DescribedFormats looks for them
  // when playout is given this file. frames holds the number really captured, which is lower than
  // asked for after Ctrl-C.
  summary.update(formats);
  if (!request.describe.empty()) {
    OutputFile description(request.describe);
    description.Write(JsonLine(summary) + "\n");
    description.Commit();
  }
  if (options.json) {
    PrintJson(summary);
  } else {
    std::fprintf(stderr, "%s: %u frames of %s in %s\n", request.file.c_str(), captured,
                 formats["videoFormat"]["name"].get<std::string>().c_str(),
                 formats["frameBufferFormat"]["name"].get<std::string>().c_str());
  }
}

}  // namespace

void AddCirculateCommands(CLI::App& app, GlobalOptions& options) {
  // Static because the parser keeps references to these variables and fills them after this
  // function has returned. The lambdas can use them without capturing them; options is captured by
  // reference and must outlive the parse.
  static int channel = 1;
  static bool input = false;
  static int count = 1;
  auto* wait = app.add_subcommand("wait", "Wait for interrupts");
  wait->require_subcommand(1);
  auto* vertical = wait->add_subcommand("vertical", "Print each vertical's count and time");
  vertical->add_option("--channel,-c", channel, "Channel 1-8")
      ->check(NumberIn("channel", 1, 8))
      ->capture_default_str();
  vertical->add_flag("--input", input, "The channel's input vertical (default: output)");
  // The upper limit is the largest value a 32-bit int can hold, the type of count.
  vertical->add_option("--count,-n", count, "Verticals to wait for")
      ->check(NumberIn("count", 1, 0x7FFFFFFF))
      ->capture_default_str();
  vertical->callback([&options] { RunWaitVertical(options, channel, input, count); });

  static PlayoutRequest play;
  auto* playout = app.add_subcommand("playout", "Play a raw file of frames out of a channel");
  playout->add_option("FILE", play.file, "Raw frames, back to back")->required();
  playout->add_option("--channel,-c", play.channel, "Channel 1-8")
      ->check(NumberIn("channel", 1, 8))
      ->capture_default_str();
  playout->add_option("--format", play.format, "Video format, e.g. \"525 59.94\"");
  playout->add_option("--fbformat", play.fbFormat,
                      "Frame-buffer format by name or number, e.g. 8BIT_YCBCR");
  playout->add_option("--describe", play.describe,
                      "Take the formats not given from this description a capture wrote");
  playout->add_flag("--loop", play.loop, "Start again at the end until Ctrl-C");
  playout->add_option("--ring", play.ring, "Frames in the ring")
      ->check(NumberIn("--ring", 2, 255))
      ->capture_default_str();
  playout->add_flag("--keep-mode", play.keepMode,
                    "Leave a capture channel in display mode afterwards (default: restore it)");
  playout->callback([&options] { RunPlayout(options, play); });

  static CaptureRequest cap;
  auto* capture = app.add_subcommand("capture", "Record frames from an input channel");
  capture->add_option("FILE", cap.file, "Output file")->check(NonEmpty("FILE"))->required();
  capture->add_option("--channel,-c", cap.channel, "Channel 1-8")
      ->check(NumberIn("channel", 1, 8))
      ->capture_default_str();
  capture->add_option("--frames,-n", cap.frames, "Frames to record")
      ->check(NumberIn("--frames", 1, 0xFFFFFFFF))
      ->required();
  capture->add_option("--ring", cap.ring, "Frames in the ring")
      ->check(NumberIn("--ring", 2, 255))
      ->capture_default_str();
  // An empty name is refused, since RunCapture takes an empty string to mean that no description
  // is wanted.
  capture
      ->add_option("--describe", cap.describe,
                   "Also write the file's formats and frame count to this JSON file")
      ->check(NonEmpty("--describe"));
  capture->add_flag("--keep-mode", cap.keepMode,
                    "Leave a display channel in capture mode afterwards (default: restore it)");
  capture->callback([&options] { RunCapture(options, cap); });
}

}  // namespace kivoctl
