// Test-pattern subcommands: pattern (download to a channel, or render to a PNG file) and frame
// save (read a frame back from the card and write it as a PNG file).

#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "kivo/video/line_formats.h"
#include "kivo/video/pattern_canvas.h"
#include "kivo/video/video_names.h"
#include "tools/kivoctl/kivoctl.h"
#include "tools/kivoctl/png_file.h"

namespace kivoctl {
namespace {

using nlohmann::json;

constexpr uint32_t kDmaEngine = 7;

// Decodes `frame` (lines of `lineBytes` bytes in `format`) into 8-bit RGB.
std::vector<uint8_t> DecodeFrame(const std::vector<uint8_t>& frame, KIVOFrameBufferFormat format,
                                 uint32_t width, uint32_t lines, uint32_t lineBytes, bool sd) {
  // Three bytes for each pixel with no padding between rows: 1920 x 1080 takes 6,220,800 bytes.
  // Rows of the source are lineBytes apart instead, so the two buffers cannot be stepped through
  // alike.
  std::vector<uint8_t> rgb(size_t{width} * lines * 3);
  if (!kivo::video::DecodeFrameToRgb8(format, frame.data(), frame.size(), width, lines, lineBytes,
                                      sd, rgb.data()))
    throw CommandError("frame-buffer format " +
                       std::string(GetFrameBufferFormatDisplayName(format)) + " cannot be decoded");
  return rgb;
}

// Whether channel index `channel` is at an SD standard (its frames decode with the SD matrix).
bool IsSD(CKIVOTestPattern& card, uint32_t channel = 0) {
  // Starts as false, so a standard that the call does not report is decoded as not SD.
  bool sd = false;
  card.IsSDStandard(sd, channel);
  return sd;
}

// The defaults are those of a bare command: channel 1, all three component bits set, DMA in use.
// An empty `format` means the channel's own, an empty `png` means the download to the card, and
// `videoFormat` is read only when a PNG is asked for.
struct PatternRequest {
  std::string pattern;
  int channel = 1;
  std::string format;
  int mask = 7;
  bool noDma = false;
  bool route = false;
  std::string png;
  std::string videoFormat;
};

// Renders into a buffer of the size query's bytes and writes the picture; the card's frame
// memory is not touched (a chosen video format is put back afterwards).
void RenderToPng(const GlobalOptions& options, CKIVOTestPattern& card, uint16_t number,
                 const PatternRequest& request) {
  // Stays empty when no video format was asked for or the current one could not be read; in both
  // cases nothing is put back later.
  std::optional<KIVOVideoFormat> previous;
  if (!request.videoFormat.empty()) {
    // An unknown name throws here, before the card's format has been changed.
    const KIVOVideoFormat wanted = ParseVideoFormat(request.videoFormat);
    KIVOVideoFormat current = KIVO_FORMAT_UNKNOWN;
    if (card.GetVideoFormat(current, 0)) previous = current;
    card.SetVideoFormat(wanted, false, false, 0);
  }
  uint32_t width = 0, lines = 0, lineBytes = 0;
  // The size query, the rendering and the SD test all stand between setting the chosen video
  // format and restoring the old one, because each has to see the chosen one.
  const uint32_t size = card.GetTestPatternSize(&width, &lines, &lineBytes, nullptr);
  std::vector<uint8_t> frame(size);
  // A size of 0 means there is no picture to make; testing it first keeps the renderer from being
  // given an empty buffer.
  const bool rendered = size != 0 && card.RenderTestPatternToBuffer(number, frame.data());
  const bool sd = IsSD(card);
  // Stands before the throw below, so a pattern that cannot be rendered does not leave the card in
  // the chosen format.
  if (previous) card.SetVideoFormat(*previous, false, false, 0);
  if (!rendered)
    throw CommandError("pattern \"" + card.GetTestPatternNames()[number] +
                       "\" cannot be rendered in this format and raster");
  // Decoding works on the dimensions and the SD flag saved above, so it does not matter that the
  // card may be back in another format by now.
  WriteRgbPng(
      request.png, width, lines,
      DecodeFrame(frame, card.GetTestPatternFrameBufferFormat(), width, lines, lineBytes, sd));
  if (options.json)
    PrintJson(json{{"pattern", card.GetTestPatternNames()[number]},
                   {"png", request.png},
                   {"width", width},
                   {"lines", lines}});
  else
    std::printf("Wrote \"%s\" (%u x %u) to %s\n", card.GetTestPatternNames()[number].c_str(), width,
                lines, request.png.c_str());
}

void RunPattern(const GlobalOptions& options, const PatternRequest& request) {
  auto card = OpenCard(options, true);
  const uint16_t number = ParsePatternName(request.pattern);
  const uint32_t channel = CheckedChannel(request.channel);
  if (request.mask < 0 || request.mask > 7) throw CommandError("mask must be 0-7");
  // These settings stay with the card object, and both ways below, the rendering and the download,
  // work from them; they must be complete before either starts.
  card->SetTestPatternChannel(channel);
  card->SetComponentMask(static_cast<uint16_t>(request.mask));
  card->SetUseDMA(!request.noDma);
  card->SetRouteOutput(request.route);
  // Stands when the channel's format is wanted but the read does not fill it in.
  KIVOFrameBufferFormat format = KIVO_FBF_10BIT_YCBCR;
  if (!request.format.empty())
    format = ParseFrameBufferFormat(request.format);
  else
    card->GetFrameBufferFormat(channel, format);
  card->SetTestPatternFrameBufferFormat(format);
  // Leaves before the channel's own frame-buffer format is written and before anything is
  // downloaded.
  if (!request.png.empty()) return RenderToPng(options, *card, number, request);

  // The channel takes the format first, so that its frames are laid out for it (a format no
  // pattern is written in is left to the download to refuse).
  if (!card->IsRemote() && kivo::video::FormatPacksLines(format))
    card->SetFrameBufferFormat(channel, format, false);
  if (!card->DownloadTestPattern(number))
    throw OperationError("pattern \"" + card->GetTestPatternNames()[number] +
                         "\" was not delivered to channel " + std::to_string(channel + 1));
  // Asked after the download, so the report names the frame that the channel plays out now.
  uint32_t shown = 0;
  card->GetOutputFrame(channel, shown);
  const std::string formatName(GetFrameBufferFormatDisplayName(format));
  if (options.json)
    PrintJson(json{{"pattern", card->GetTestPatternNames()[number]},
                   {"channel", channel + 1},
                   {"frameBufferFormat", FrameBufferFormatJson(format)},
                   {"frame", shown}});
  else
    std::printf("Channel %u shows \"%s\" in %s (frame %u)\n", channel + 1,
                card->GetTestPatternNames()[number].c_str(), formatName.c_str(), shown);
}

// Reads frame `frame` of the card by DMA.
std::vector<uint8_t> ReadFrame(CKIVOTestPattern& card, uint32_t frame, uint32_t bytes) {
  // The buffer is made of 32-bit words, so the byte count is rounded up: 10 bytes take 3 words.
  // The copy returned below is cut back to the 10 bytes asked for.
  std::vector<uint32_t> words((bytes + 3) / 4);
  if (!card.DmaTransfer(kDmaEngine, true, frame, words.data(), 0, bytes, true))
    throw OperationError("frame " + std::to_string(frame) + " cannot be read from the card");
  const auto* first = reinterpret_cast<const uint8_t*>(words.data());
  return std::vector<uint8_t>(first, first + bytes);
}

void RunFrameSave(const GlobalOptions& options, const std::string& path, int channelNumber,
                  std::optional<uint32_t> frameNumber) {
  auto card = OpenCard(options);
  const uint32_t channel = CheckedChannel(channelNumber);
  KIVOFrameBufferFormat format = KIVO_FBF_10BIT_YCBCR;
  card->GetFrameBufferFormat(channel, format);
  // Refused before the transfer, so no frame is read that could not be turned into a picture.
  if (!kivo::video::FormatPacksLines(format))
    throw CommandError("channel " + std::to_string(channel + 1) + " holds frames in " +
                       std::string(GetFrameBufferFormatDisplayName(format)) +
                       ", which cannot be decoded");
  card->SetTestPatternFrameBufferFormat(format);
  uint32_t lines = 0, width = 0, pitch = 0, first = 0;
  card->GetChannelRaster(channel, lines, width, pitch, first);
  // The pitch counts 32-bit words, hence the 4: 1080 lines of 1280 words make 5,529,600 bytes. The
  // product is taken in 64 bits so that it cannot wrap and slip past the size check below, which
  // also makes the later cast to 32 bits lossless.
  const uint64_t bytes = uint64_t{lines} * pitch * 4;
  // The raster values start at 0, so a raster the card does not fill in ends here as well.
  if (bytes == 0) throw CommandError("the channel's format and raster do not make a frame");
  if (bytes > card->GetFrameBufferByteSize())
    throw OperationError("a frame of the channel's raster does not fit the card's frames");
  uint32_t frame = 0;
  if (frameNumber)
    frame = *frameNumber;
  else
    card->GetOutputFrame(channel, frame);
  // Applies to a number given by the user and to one read from the card alike. Frames count from
  // 0, so with 8 frames the last valid number is 7.
  if (frame >= card->GetNumFrameBuffers())
    throw CommandError("no frame " + std::to_string(frame) + " (the card holds " +
                       std::to_string(card->GetNumFrameBuffers()) + ")");
  const std::vector<uint8_t> data = ReadFrame(*card, frame, static_cast<uint32_t>(bytes));
  // The decoder wants the distance between lines in bytes, so the pitch is multiplied by 4 again.
  WriteRgbPng(path, width, lines,
              DecodeFrame(data, format, width, lines, pitch * 4, IsSD(*card, channel)));
  if (options.json)
    PrintJson(json{{"png", path}, {"frame", frame}, {"width", width}, {"lines", lines}});
  else
    std::printf("Wrote frame %u of channel %u (%u x %u, %s) to %s\n", frame, channel + 1, width,
                lines, std::string(GetFrameBufferFormatDisplayName(format)).c_str(), path.c_str());
}

}  // namespace

uint16_t ParsePatternName(const std::string& text) {
  using kivo::video::kNumTestPatterns;
  using kivo::video::TestPatternName;
  // An exact match over the whole table comes first, so names that differ only in case could still
  // be told apart; the second loop then ignores case.
  for (uint16_t n = 0; n < kNumTestPatterns; ++n)
    if (text == TestPatternName(n)) return n;
  for (uint16_t n = 0; n < kNumTestPatterns; ++n)
    if (SameText(TestPatternName(n), text)) return n;
  // Numbers come last, so a name that begins with a digit has already had its chance. The range
  // handed to ParseNumber ends at the last pattern, which keeps the result usable as an index into
  // the pattern names.
  if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])))
    return static_cast<uint16_t>(ParseNumber(text, "pattern number", 0, kNumTestPatterns - 1));
  // Built only when nothing matched. The empty test leaves out the comma before the first name.
  std::string list;
  for (uint16_t n = 0; n < kNumTestPatterns; ++n)
    list += (list.empty() ? "" : ", ") + ("\"" + std::string(TestPatternName(n)) + "\"");
  throw CommandError("no test pattern '" + text + "'; patterns: " + list);
}

void AddPatternCommands(CLI::App& app, GlobalOptions& options) {
  // The callback holds a copy of this pointer, which keeps the request alive after this function
  // returns; the options are bound to its fields, so the parser writes where the callback reads.
  auto request = std::make_shared<PatternRequest>();
  CLI::App* pattern = app.add_subcommand(
      "pattern", "Download a test pattern to a channel, or render it to a PNG file (--png)");
  pattern->add_option("pattern", request->pattern, "Pattern name or number (0-12)")->required();
  pattern->add_option("--channel,-c", request->channel, "Channel 1-8")
      ->check(NumberIn("channel", 1, 8))
      ->capture_default_str();
  pattern->add_option("--format,-f", request->format,
                      "Frame-buffer format (name or number; default: the channel's)");
  pattern->add_option("--mask,-m", request->mask, "Components kept: bit 0 luma, bit 1 Cb, bit 2 Cr")
      ->check(NumberIn("mask", 0, 7))
      ->capture_default_str();
  pattern->add_flag("--no-dma", request->noDma, "Write through the mapped frame memory");
  pattern->add_flag("--route", request->route, "Route the channel to the outputs afterwards");
  pattern->add_option("--png", request->png, "Render into a PNG file instead of the card")
      ->check(NonEmpty("--png"));
  pattern->add_option("--video-format", request->videoFormat,
                      "With --png: the video format to render for (default: the card's)");
  pattern->callback([&options, request] { RunPattern(options, *request); });

  CLI::App* frame = app.add_subcommand("frame", "Frames of the card");
  frame->require_subcommand(1);
  CLI::App* save = frame->add_subcommand("save", "Read a frame back and write it as a PNG file");
  auto path = std::make_shared<std::string>();
  auto channel = std::make_shared<int>(1);
  // -1 stands for "--frame not given". The range check admits only 0 to 0xFFFFFFFF, so a user
  // cannot enter it, and 64 bits are needed to hold both it and the largest frame number.
  auto number = std::make_shared<int64_t>(-1);
  save->add_option("file", *path, "PNG file to write")->check(NonEmpty("file"))->required();
  save->add_option("--channel,-c", *channel, "Channel 1-8")
      ->check(NumberIn("channel", 1, 8))
      ->capture_default_str();
  save->add_option("--frame", *number, "Frame number (default: the frame the channel shows)")
      ->check(NumberIn("frame", 0, 0xFFFFFFFF));
  save->callback([&options, path, channel, number] {
    std::optional<uint32_t> frameNumber;
    // Only a number that was really given becomes a value; otherwise RunFrameSave gets an empty
    // optional and takes the frame the channel shows.
    if (*number >= 0) frameNumber = static_cast<uint32_t>(*number);
    RunFrameSave(options, *path, *channel, frameNumber);
  });
}

}  // namespace kivoctl
