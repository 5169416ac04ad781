// The capture path's source, and the pictures of the simulated inputs (rules in sim_pictures.h).

#include "kivo/sim/sim_pictures.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "kivo/hardware/crosspoint_catalogue.h"
#include "kivo/hardware/crosspoint_widgets.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_inputs.h"
#include "kivo/hardware/register_tables.h"
#include "kivo/sim/sim_cables.h"
#include "kivo/sim/sim_dma.h"
#include "kivo/sim/sim_inputs.h"
#include "kivo/video/line_formats.h"
#include "kivo/video/rp188_timecode.h"
#include "kivo/video/video_format_lookup.h"
#include "kivo/video/video_format_table.h"

namespace kivo::sim {
namespace {

constexpr uint64_t kNsPerSecond = 1000000000;
// A vertical computed from the channel's clock may fall a few nanoseconds before the instant
// the signal's frame starts; this much earlier still counts as the frame.
constexpr uint64_t kFrameStartTolerance = 100000;

// Virtual register: the progressive-picture flag of the card's format.
constexpr uint32_t kProgressivePictureRegister = 10260;

// Indexed by channel counted from 0.
constexpr KIVOInputCrosspointID kFrameBufferInputs[8] = {
    KIVO_XptFrameBuffer1Input, KIVO_XptFrameBuffer2Input, KIVO_XptFrameBuffer3Input,
    KIVO_XptFrameBuffer4Input, KIVO_XptFrameBuffer5Input, KIVO_XptFrameBuffer6Input,
    KIVO_XptFrameBuffer7Input, KIVO_XptFrameBuffer8Input};
// Output crosspoints of the frame buffers: YCbCr, RGB and 4:2:5 YCbCr, channels 1-8.
constexpr uint8_t kFrameBufferSources[3][8] = {{8, 15, 36, 37, 81, 82, 83, 84},
                                               {136, 143, 164, 165, 209, 210, 211, 212},
                                               {112, 113, 114, 115, 116, 117, 118, 119}};

// The source an input crosspoint's select field holds (0 when it has no field).
uint32_t SourceOf(const SimCardView& card, int32_t input) {
  const XptSelectDescriptor d = CrosspointSelectDescriptor(input);
  // A zero mask means the input has no select field; a register the card does not have gives no
  // word. Both read as source 0, which callers take as unconnected.
  const uint32_t* word = d.mask ? card.Register(d.registerNum) : nullptr;
  return word ? MaskedLoad(*word, d.mask, d.shift) : 0;
}

// Finds the frame buffer behind any of its three outputs: source 164 is in the second row, third
// column, so the answer is 2. Any other source gives -1.
int FrameBufferOfSource(uint32_t source) {
  for (const auto& row : kFrameBufferSources)
    for (int c = 0; c < 8; ++c)
      if (row[c] == source) return c;
  return -1;
}

// "SDI3 1080i 59.94".
std::string LabelOf(uint32_t input, KIVOVideoFormat format) {
  std::string name(DeviceInputName(input));
  // Only the input's name is put in capitals; the format name is added afterwards as it is. The
  // cast to unsigned char is needed because toupper is undefined for negative values.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name + "  " + std::string(GetVideoFormatName(format));
}

// What makes an input's picture, the same in every process: the input, its picture choice
// (whose generation counts every change of it), the format it carries and the raster. Every
// field but the input, the generation and the format is below 256.
SimPictureId PictureIdOf(uint32_t input, const SimInputPicture& choice, KIVOVideoFormat format,
                         const video::PictureRaster& raster) {
  // The fields are packed side by side, so a value of 256 or more would spill into its neighbour
  // and could make two pictures share an ID. Example: input 2, kind 1, interlaced gives 0x00020101
  // as the first word.
  return {
      {input << 16 | choice.kind << 8 | uint32_t{raster.interlaced}, choice.generation,
       static_cast<uint32_t>(format),
       uint32_t(raster.format) << 16 | uint32_t(raster.standard) << 8 | uint32_t(raster.geometry)}};
}

// The pictures made in this process, by card and picture.
using PictureKey = std::pair<std::string, SimPictureId>;
// The mutex guards the map. Pictures are shared pointers to const, so a caller can go on drawing
// from one after the cache has dropped it.
struct PictureCache {
  std::mutex mutex;
  std::map<PictureKey, std::shared_ptr<const video::InputPicture>> pictures;
};
constexpr size_t kMaxCachedPictures = 32;

std::shared_ptr<const video::InputPicture> PictureFor(const SimMapping& mapping, uint32_t input,
                                                      const SimInputPicture& choice,
                                                      KIVOVideoFormat format,
                                                      const video::PictureRaster& raster) {
  // One cache serves the whole process, which is why the card's path is part of the key: two cards
  // can have equal picture IDs.
  static PictureCache cache;
  const PictureKey key{mapping.path(), PictureIdOf(input, choice, format, raster)};
  // Held while the image is loaded and the picture built, so two threads never build the same
  // picture twice; callers wanting other pictures wait meanwhile.
  std::lock_guard lock(cache.mutex);
  if (auto it = cache.pictures.find(key); it != cache.pictures.end()) return it->second;
  video::PictureSource source;
  source.label = LabelOf(input, format);
  // Any other kind leaves the source at its default kind, with just the label set.
  if (choice.kind == kSimPattern) {
    source.kind = video::PictureSource::Kind::kPattern;
    source.pattern = choice.pattern;
  } else if (choice.kind == kSimImage) {
    source.kind = video::PictureSource::Kind::kImage;
    source.image = LoadSimInputImage(mapping.path(), input);
  }
  // The picture is stored without a check of valid(), so an unusable one is also found again under
  // its key; RenderInputFrame makes that check.
  auto picture = std::make_shared<const video::InputPicture>(source, raster);
  // A full cache is emptied whole instead of dropping its oldest entry. Pictures still wanted are
  // rebuilt at their next use.
  if (cache.pictures.size() >= kMaxCachedPictures) cache.pictures.clear();
  cache.pictures.emplace(key, picture);
  return picture;
}

}  // namespace

CaptureSource RoutedCaptureSource(const SimCardView& card, uint32_t channel) {
  return channel < 8 ? RoutedSource(card, kFrameBufferInputs[channel]) : CaptureSource{};
}

// Walks the routing upstream from one input, breadth first, until it meets a frame buffer or a
// connector. The source with the fewest blocks in between wins; at equal distance the order of the
// block inputs decides. The answer is a default CaptureSource when every path ends unconnected.
CaptureSource RoutedSource(const SimCardView& card, int32_t crosspointInput) {
  const uint32_t device = card.header->deviceId;
  std::deque<int32_t> queue{crosspointInput};
  std::set<int32_t> visited, upstream;
  while (!queue.empty()) {
    const int32_t input = queue.front();
    queue.pop_front();
    // Routing can form a loop; without this test the walk would go round it forever.
    if (!visited.insert(input).second) continue;
    const uint32_t source = SourceOf(card, input);
    // An unconnected input ends only its own path; the others in the queue are still followed.
    if (source == 0) continue;
    if (const int fb = FrameBufferOfSource(source); fb >= 0)
      return {CaptureSource::kFrameBuffer, static_cast<uint32_t>(fb)};
    if (const auto connector = DeviceInputOfCrosspoint(source))
      return {CaptureSource::kInput, *connector};
    // A block between: its own inputs, in crosspoint order (the video input first).
    uint32_t widget = kNoWidget;
    // A block this device does not have ends the path, even if the select field names its output.
    if (WidgetOfOutput(source, widget) && DeviceHasWidget(device, widget) &&
        WidgetInputs(widget, upstream))
      queue.insert(queue.end(), upstream.begin(), upstream.end());
  }
  return {};
}

video::PictureRaster ChannelRaster(const SimCardView& card, uint32_t channel) {
  // With bit 16 of register 267 set, each channel has its own global control register; otherwise
  // all follow the first one. The channel indexes the register tables unchecked, so it must be
  // valid. ChannelVideoFormat selects the register the same way, and the two must agree.
  const bool multi = LoadWord(card.regs->main[267]) & (1u << 16);
  const uint32_t global = LoadWord(card.regs->main[kGlobalControlRegs[multi ? channel : 0]]);
  const uint32_t control = LoadWord(card.regs->main[kChannelControlRegs[channel]]);
  const auto standard = static_cast<KIVOStandard>((global >> 7) & 7);
  const auto geometry = static_cast<KIVOFrameGeometry>((global >> 3) & 0xF);
  // The format number is split: bit 6 of the control word is its bit 4, and bits 1-4 are its low
  // four bits. Example: 0x46 gives 16 + 3 = 19.
  const auto format =
      static_cast<KIVOFrameBufferFormat>(((control >> 6) & 1) << 4 | ((control >> 1) & 0xF));
  const bool smpte372 = (global >> 15) & 1;
  // Bit 15 of the global control makes the raster progressive even for the standards that are
  // otherwise interlaced.
  const bool interlaced =
      !smpte372 && (standard == KIVO_STANDARD_1080 || standard == KIVO_STANDARD_525 ||
                    standard == KIVO_STANDARD_625);
  return video::PictureRaster::Of(standard, geometry, format, interlaced);
}

KIVOVideoFormat ChannelVideoFormat(const SimCardView& card, uint32_t channel) {
  const bool multi = LoadWord(card.regs->main[267]) & (1u << 16);
  const uint32_t global = LoadWord(card.regs->main[kGlobalControlRegs[multi ? channel : 0]]);
  // The rate is split too: bit 22 is its bit 3 and bits 0-2 are the rest, so 0x400001 gives rate
  // 9.
  const auto rate = static_cast<KIVOFrameRate>(((global >> 22) & 1) << 3 | (global & 7));
  const auto standard = static_cast<KIVOStandard>((global >> 7) & 7);
  const auto geometry = static_cast<KIVOFrameGeometry>((global >> 3) & 0xF);
  // A card without this register counts as not having the progressive flag set.
  const uint32_t* progressive = card.Register(kProgressivePictureRegister);
  KIVOVideoFormat format = KIVO_FORMAT_UNKNOWN;
  GetVideoFormatFromState(&format, rate, geometry, standard, (global >> 15) & 1,
                          progressive && LoadWord(*progressive) != 0);
  return format;
}

// Counts whole frames from time 0. At 30000/1001 frames a second, frame 1 starts at about 33366667
// ns; a time of 33366600 would still fall in frame 0, but the tolerance lifts it into frame 1. A
// format with no known rate stays at frame 0.
uint64_t InputFrameAt(KIVOVideoFormat format, uint64_t timeNs) {
  const auto fraction = FrameRateFraction(GetFrameRateForFormat(format));
  if (!fraction) return 0;
  using u128 = unsigned __int128;
  // The product needs 128 bits: nanoseconds times 30000 would overflow 64 bits after about seven
  // days.
  return static_cast<uint64_t>(u128{timeNs + kFrameStartTolerance} * fraction->num /
                               (u128{fraction->den} * kNsPerSecond));
}

namespace {

// The frame on air at the far end of a cable, in `raster`: copied when the rasters agree, else
// converted line by line through 10-bit YCbCr samples; black where nothing is on air.
void CopyCableFrame(const CableSource& source, const video::PictureRaster& raster, uint8_t* dest) {
  const SimCardView& card = source.card->view();
  const video::PictureRaster from = ChannelRaster(card, source.channel);
  const uint64_t frameBytes = FrameBytes(card);
  const uint64_t onAir = LoadWord(card.regs->main[kChannelOutputFrameRegs[source.channel]]);
  const uint8_t* memory = source.card->frameMemory();
  const uint64_t start = onAir * frameBytes;
  // The frame number comes from a register and may point anywhere, so the whole frame must lie
  // inside the far card's memory before it is read. Widths must match because lines are converted
  // pixel by pixel, without scaling.
  if (!source.routed || !memory || from.lines == 0 || from.width != raster.width ||
      from.FrameBytes() > frameBytes ||
      start + from.FrameBytes() > source.card->frameMemorySize()) {
    video::RenderBlackFrame(raster, dest);
    return;
  }
  const uint8_t* frame = memory + start;
  if (from.format == raster.format && from.pitchBytes == raster.pitchBytes) {
    std::memcpy(dest, frame, std::min(from.FrameBytes(), raster.FrameBytes()));
    // With equal pitch the source's lines fill the top of the picture and the remainder is drawn
    // black: 1080 lines into a raster of 1112 leave 32.
    if (raster.lines > from.lines) {
      video::PictureRaster rest = raster;
      rest.lines -= from.lines;
      video::RenderBlackFrame(rest, dest + from.FrameBytes());
    }
    return;
  }
  // Black goes down first, so lines beyond the source's height, or after a line that cannot be
  // unpacked, are not left with old contents.
  video::RenderBlackFrame(raster, dest);
  video::DecodedLine line;
  std::vector<uint16_t> samples(size_t{2} * raster.width);
  std::vector<uint8_t> rgb(size_t{3} * raster.width);
  for (uint32_t y = 0; y < std::min(from.lines, raster.lines); ++y) {
    if (!video::UnpackFrameLine(from.format, frame + size_t{y} * from.pitchBytes, from.width, line))
      return;
    if (line.rgb) {
      video::DecodedLineToRgb8(line, rgb.data(), from.sd);
      for (uint32_t x = 0; x < raster.width; ++x) {
        const video::YCbCr10 c =
            video::RgbToYCbCr10(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2], raster.sd);
        // Samples run Cb Y Cr Y: each pixel gives its own Y and only one chroma value, Cb at even
        // x and Cr at odd x. RGB is decoded with the source's SD flag and encoded with the
        // destination's.
        samples[2 * x] = x % 2 == 0 ? c.cb : c.cr;
        samples[2 * x + 1] = c.y;
      }
    } else {
      samples = line.samples;
    }
    video::PackSampleLine(raster.format, samples.data(), dest + size_t{y} * raster.pitchBytes,
                          raster.width, raster.sd);
  }
}

}  // namespace

// Fills dest in each case, with black when there is nothing to show. `held` is the picture dest
// already contains; the result is what to pass as `held` next time for the same buffer. No ID
// means that the next generated picture must be drawn in full.
std::optional<SimPictureId> RenderInputFrame(const SimMapping& mapping, uint32_t input,
                                             const video::PictureRaster& raster, uint64_t timeNs,
                                             uint8_t* dest,
                                             const std::optional<SimPictureId>& held) {
  // A cable takes precedence over the input's own signal and picture choice.
  if (const auto cable = CableSourceOf(mapping, input)) {
    RefreshCabledInput(mapping, input, cable->format);
    CopyCableFrame(*cable, raster, dest);
    return std::nullopt;
  }
  if (SimCableOf(mapping.view(), input)) {  // the card at the other end is gone
    video::RenderBlackFrame(raster, dest);
    return std::nullopt;
  }
  const KIVOVideoFormat format = SimInputSignal(mapping.view(), input);
  const SimInputPicture choice = SimInputPictureOf(mapping.view(), input);
  // A zero format means no signal, so no picture is made and the input shows black.
  const auto picture = format ? PictureFor(mapping, input, choice, format, raster) : nullptr;
  if (!picture || !picture->valid()) {
    video::RenderBlackFrame(raster, dest);
    return std::nullopt;
  }
  const uint64_t frame = InputFrameAt(format, timeNs);
  const auto tc = TimecodeOfFrame(frame, GetFrameRateForFormat(format));
  const std::string timecode = tc ? TimecodeText(*tc) : "--:--:--:--";
  const SimPictureId id = PictureIdOf(input, choice, format, raster);
  // The shortcut redraws only what changes between frames, so dest must still hold this very
  // picture. An empty `held` never equals an ID and leads to a full drawing, as does a new picture
  // choice, format or raster.
  if (held == id)
    picture->RenderChanges(frame, timecode, dest);
  else
    picture->Render(frame, timecode, dest);
  return id;
}

}  // namespace kivo::sim
