/*
 * Keeps each input's format and picture choice in the card's state region and turns the format
 * into the bits its receiver would report. SetSimInputSignal checks a request, stores the format
 * word and calls EncodeSimInput, which reads that word back, picks encoder and layout through
 * ReceiverOf and writes the registers under a mask, so state has to be stored before it is
 * reported. The encoders double as the test of what an input can carry: an empty result is a
 * refusal. Picture pixels go to a file beside the card image, while the state holds only kind,
 * pattern and generation.
 */
#include "kivo/sim/sim_inputs.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/input_status_layout.h"
#include "kivo/sim/sim_timecode.h"
#include "kivo/video/pattern_canvas.h"
#include "kivo/video/video_format_table.h"

namespace kivo::sim {
namespace {

constexpr uint32_t kMaxRateCode = 15;         // every receiver reports the rate in four bits
constexpr uint32_t kImageMagic = 0x4950564B;  // "KVPI" in memory

// What a receiver reports about a signal, from the format's standard, raster, rate and scan.
struct Signal {
  KIVOStandard standard;
  KIVOFrameGeometry geometry;
  uint32_t rate;
  bool levelB;  // carried as 3G level B (dual link in one cable)
};

Signal SignalOf(KIVOVideoFormat format) {
  return {GetStandardForFormat(format), GetFrameGeometryForFormat(format),
          GetRegisterFrameRateForFormat(format), IsVideoFormatSMPTE372(format)};
}

bool IsWide2048(KIVOFrameGeometry g) {
  return g == KIVO_FG_2048x1080 || g == KIVO_FG_2048x1114 || g == KIVO_FG_2048x1112 ||
         g == KIVO_FG_4x2048x1080;
}

// The SDI and reference receivers' scan code of each standard (0-5); a 2048-wide 1080 raster
// reports 8.
constexpr uint32_t kScanCodes[kNumStandards] = {4, 3, 1, 2, 4, 9};
constexpr uint32_t kScanCodeWide1080 = 8;
// The second-generation HDMI receiver's standard code of each standard; four-link rasters
// report 8 (3840 wide) and 9 (4096 wide).
constexpr uint32_t kHDMICodes[kNumStandards] = {0, 1, 2, 3, 4, 5};
constexpr uint32_t kHDMICodeQuad1920 = 8;
constexpr uint32_t kHDMICodeQuad2048 = 9;
// The first-generation HDMI receiver reports 1080p 60 with a code of its own.
constexpr uint32_t kHDMIGen1Code1080p60 = 5;

// One encoder per kind of receiver: the fields that report `format`, or nothing when the
// receiver's fields cannot express it. Every format given has a name.
using Encoder = std::optional<InputStatusFields> (*)(KIVOVideoFormat format, uint32_t deviceId);

// Shared by the SDI and reference encoders, which differ only in `codeLimit`, the largest scan
// code their field holds. The standard whose table entry is 9 passes with a limit of 15 and is
// refused with 7.
std::optional<InputStatusFields> ScanFields(KIVOVideoFormat format, uint32_t codeLimit) {
  const Signal s = SignalOf(format);
  // The standard indexes kScanCodes below, so it has to be checked first; a rate above 15 would
  // not fit its field.
  if (s.standard >= kNumStandards || s.rate > kMaxRateCode) return std::nullopt;
  // Both conditions count: a 2048-wide raster under another standard keeps that standard's own
  // table code instead of 8.
  const bool wide = IsWide2048(s.geometry) &&
                    (s.standard == KIVO_STANDARD_1080 || s.standard == KIVO_STANDARD_1080p);
  InputStatusFields f;
  f[kInputRate] = s.rate;
  // A receiver whose code cannot say 2048-wide reports such a raster as plain 1080.
  f[kInputCode] =
      wide && kScanCodeWide1080 <= codeLimit ? kScanCodeWide1080 : kScanCodes[s.standard];
  // Segmented frames and interlaced pictures are reported alike; progressive is the 1080p
  // and 720p scan.
  f[kInputProgressive] = s.standard == KIVO_STANDARD_1080p || s.standard == KIVO_STANDARD_720;
  if (f[kInputCode] > codeLimit) return std::nullopt;
  return f;
}

std::optional<InputStatusFields> EncodeSDI(KIVOVideoFormat format, uint32_t) {
  return ScanFields(format, 15);
}

std::optional<InputStatusFields> EncodeReference(KIVOVideoFormat format, uint32_t) {
  return ScanFields(format, 7);  // a three-bit scan code: no 2048-wide or 2K rasters
}

// The device's HDMI generation selects the code set here and the register layout in HDMILayout, so
// both have to be given the same device.
std::optional<InputStatusFields> EncodeHDMI(KIVOVideoFormat format, uint32_t deviceId) {
  const Signal s = SignalOf(format);
  if (s.standard >= kNumStandards || s.rate > kMaxRateCode) return std::nullopt;
  InputStatusFields f;
  f[kInputLocked] = 1;
  f[kInputRate] = s.rate;
  if (DeviceHDMIGeneration(deviceId) == 1) {
    // Tested before the general case, because this format would otherwise be reported with the
    // number of its standard.
    if (format == KIVO_FORMAT_1080p_6000_A) {
      f[kInputCode] = kHDMIGen1Code1080p60;
    } else if (s.standard < kHDMIGen1Code1080p60) {
      // Generation 1 uses the standard's number as its code. Only 0 to 4 are available, since 5
      // already means 1080p 60; a standard numbered 5 is therefore refused rather than reported as
      // that format.
      f[kInputCode] = s.standard;
    } else {
      return std::nullopt;
    }
    return f;
  }
  // The raster is looked at before the standard, because the table knows only standards and would
  // give a four-link raster the code of a smaller one.
  f[kInputCode] = s.geometry == KIVO_FG_4x1920x1080   ? kHDMICodeQuad1920
                  : s.geometry == KIVO_FG_4x2048x1080 ? kHDMICodeQuad2048
                                                      : kHDMICodes[s.standard];
  return f;
}

std::optional<InputStatusFields> EncodeAnalog(KIVOVideoFormat format, uint32_t) {
  const Signal s = SignalOf(format);
  if (s.standard >= kNumStandards || s.rate > kMaxRateCode) return std::nullopt;
  InputStatusFields f;
  f[kInputLocked] = 1;
  f[kInputRate] = s.rate;
  f[kInputCode] = s.standard;
  // A standard-definition signal is also reported by the component detector.
  const bool sd625 = s.standard == KIVO_STANDARD_625;
  // The three SD fields together tell the cases apart: 625 lines gives 1, 1, 1; 525 lines gives 1,
  // 0, 0; any other standard gives 0, 0, 0.
  f[kInputSDLocked] = sd625 || s.standard == KIVO_STANDARD_525;
  f[kInputSD625] = sd625;
  f[kInputSD50Hz] = sd625;
  return f;
}

// The receiver behind each input: its encoder and where it reports.
struct Receiver {
  Encoder encode;
  const InputStatusLayout& (*layout)(uint32_t input, uint32_t deviceId);
};
const InputStatusLayout& SDILayout(uint32_t input, uint32_t) {
  // The lookup result is dereferenced unchecked, which relies on ReceiverOf choosing this function
  // only for inputs below kNumDeviceSDIInputs.
  return *SDIInputStatusLayout(input);
}
const InputStatusLayout& HDMILayout(uint32_t, uint32_t deviceId) {
  return HDMIStatusLayout(DeviceHDMIGeneration(deviceId));
}
const InputStatusLayout& AnalogLayout(uint32_t, uint32_t) { return AnalogStatusLayout(); }
const InputStatusLayout& ReferenceLayout(uint32_t, uint32_t) { return ReferenceStatusLayout(); }

// Whatever is not SDI, HDMI or analog falls through to the reference receiver, so a caller has to
// rule out numbers that are no input beforehand.
Receiver ReceiverOf(uint32_t input) {
  if (input < kNumDeviceSDIInputs) return {EncodeSDI, SDILayout};
  if (input == kDeviceInputHDMI) return {EncodeHDMI, HDMILayout};
  if (input == kDeviceInputAnalog) return {EncodeAnalog, AnalogLayout};
  return {EncodeReference, ReferenceLayout};
}

// Gives a reference into the card's own memory, not a copy: what is stored through it is the
// card's state. The format and picture words are read and written with LoadWord and StoreWord.
SimInputState& StateOf(const SimCardView& card) {
  return *card.StateAt<SimInputState>(kInputStateOffset);
}

uint32_t DeviceOf(const SimCardView& card) { return LoadWord(card.header->deviceId); }

// Writes `fields` into the bits `layout` owns, leaving every other bit of the register.
void Report(const SimCardView& card, const InputStatusLayout& layout,
            const InputStatusFields& fields) {
  const InputStatusBits bits = EncodeInputStatus(layout, fields);
  // The shift is 0 because the encoded bits already stand at their register positions, unlike the
  // level B flag in EncodeSimInput, which is passed as 0 or 1 with its bit number.
  MaskedStore(*card.Register(layout.registerNumber), bits.bits, bits.mask, 0);
}

// Reports the signal of `input` in every register its receiver drives.
void EncodeSimInput(const SimCardView& card, uint32_t input) {
  const uint32_t device = DeviceOf(card);
  const auto format = static_cast<KIVOVideoFormat>(LoadWord(StateOf(card).format[input]));
  const Receiver receiver = ReceiverOf(input);
  // No signal and a format the encoder refuses both end as empty fields, so the masked store still
  // runs and replaces what an earlier signal left in the register.
  const auto fields = format ? receiver.encode(format, device) : InputStatusFields{};
  Report(card, receiver.layout(input, device), fields.value_or(InputStatusFields{}));
  if (input < kNumDeviceSDIInputs) {
    const SDIInput3GGroup group = *SDIInput3GStatusGroup(input);
    // Several inputs can share one 3G status register; the group's shift leads to this input's
    // part, and the one-bit mask leaves its neighbours alone.
    const uint32_t levelBBit = group.shift + k3GLevelBBit;
    MaskedStore(*card.Register(group.registerNumber), format && SignalOf(format).levelB,
                1u << levelBBit, levelBBit);
    // Called with format 0 too, so the VPID words follow the removal of a signal as well as its
    // arrival.
    ReportSimVPID(card, input, format);
  }
}

// Returns false so that a check can set the reason and leave in one statement; callers that want
// no reason pass a null `error`.
bool Refuse(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

}  // namespace

KIVOVideoFormat SimInputSignal(const SimCardView& card, uint32_t input) {
  if (input >= kNumDeviceInputs) return KIVO_FORMAT_UNKNOWN;
  return static_cast<KIVOVideoFormat>(LoadWord(StateOf(card).format[input]));
}

bool SetSimInputSignal(const SimCardView& card, uint32_t input, KIVOVideoFormat format,
                       std::string* error) {
  const uint32_t device = DeviceOf(card);
  // Comes before anything that indexes the state arrays or chooses a receiver by `input`.
  if (!DeviceHasInput(device, input))
    return Refuse(error, "this card has no input '" + std::string(DeviceInputName(input)) + "'");
  if (format != KIVO_FORMAT_UNKNOWN) {
    const std::string name(GetVideoFormatName(format));
    // The encoders expect a format that has a name, so this check has to precede the trial
    // encoding below.
    if (name.empty()) return Refuse(error, "no video format " + std::to_string(format));
    // A trial run whose fields are thrown away; only whether there is a result matters, and no
    // register is touched yet.
    if (!ReceiverOf(input).encode(format, device))
      return Refuse(error,
                    "input '" + std::string(DeviceInputName(input)) + "' cannot carry " + name);
    if (input < kNumDeviceSDIInputs && SignalOf(format).levelB &&
        !DeviceSupports3GInput(device, input))
      return Refuse(error, "input '" + std::string(DeviceInputName(input)) +
                               "' takes no 3G signal such as " + name);
  }
  // Stored only after the last check, so a refusal leaves the old signal in place, and before
  // EncodeSimInput, which takes the format from this word and not from an argument.
  StoreWord(StateOf(card).format[input], format);
  EncodeSimInput(card, input);
  return true;
}

SimInputPicture SimInputPictureOf(const SimCardView& card, uint32_t input) {
  // The empty value has kind 0, which is kSimTestSignal.
  if (input >= kNumDeviceInputs) return {};
  const SimInputPicture& p = StateOf(card).picture[input];
  return {LoadWord(p.kind), LoadWord(p.pattern), LoadWord(p.generation)};
}

std::string SimInputImagePath(const std::string& cardPath, uint32_t input) {
  return cardPath + ".input-" + std::string(DeviceInputName(input)) + ".rgb";
}

bool SetSimInputPicture(const SimMapping& mapping, uint32_t input, SimPictureKind kind,
                        uint32_t pattern, const video::RgbImage* image, std::string* error) {
  const SimCardView& card = mapping.view();
  if (!DeviceHasInput(DeviceOf(card), input))
    return Refuse(error, "this card has no input '" + std::string(DeviceInputName(input)) + "'");
  if (kind == kSimPattern && pattern >= video::kNumTestPatterns)
    return Refuse(error, "no test pattern " + std::to_string(pattern));
  if (kind == kSimImage) {
    // The product is formed in size_t because the side limit is checked only afterwards: in 32
    // bits, 65536 x 65536 would wrap to 0 and match an empty buffer.
    if (!image || image->width == 0 || image->height == 0 ||
        image->rgb.size() != size_t{image->width} * image->height * 3)
      return Refuse(error, "the picture is empty");
    if (image->width > kMaxInputImageSide || image->height > kMaxInputImageSide)
      return Refuse(error, "the picture is larger than " + std::to_string(kMaxInputImageSide) +
                               " pixels on a side");
    // Written whole under a fresh temporary name (created new, never through a link), then
    // renamed: a reader sees the old or the new.
    const std::string path = SimInputImagePath(mapping.path(), input);
    // The suffix is added to the final path, so both names lie in one directory and the rename
    // stays within one file system. mkostemp replaces the X characters in this string, which is
    // why it is a modifiable std::string.
    std::string temporary = path + ".new-XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return Refuse(error, "cannot write " + path);
    const uint32_t header[3] = {kImageMagic, image->width, image->height};
    // A short write counts as a failure, like an error. A 2 x 1 picture has to yield 12 header
    // bytes and 6 colour bytes.
    const bool written =
        write(fd, header, sizeof header) == static_cast<ssize_t>(sizeof header) &&
        write(fd, image->rgb.data(), image->rgb.size()) ==
            static_cast<ssize_t>(image->rgb.size());
    // close() stands first so the descriptor is released on every path; the rename is reached only
    // when closing and both writes succeeded. Otherwise the temporary file is removed and the
    // former picture stays.
    if (close(fd) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
      std::remove(temporary.c_str());
      return Refuse(error, "cannot write " + path);
    }
  }
  // Reached only once an image file is in place, so the state does not announce a picture that
  // could not be written.
  SimInputPicture& p = StateOf(card).picture[input];
  StoreWord(p.pattern, kind == kSimPattern ? pattern : 0);
  StoreWord(p.kind, kind);
  // Raised even when kind and pattern stay the same: a second image for this input replaces the
  // file under the same path, and only the generation shows the change.
  StoreWord(p.generation, LoadWord(p.generation) + 1);
  return true;
}

std::shared_ptr<const video::RgbImage> LoadSimInputImage(const std::string& cardPath,
                                                         uint32_t input) {
  std::ifstream in(SimInputImagePath(cardPath, input), std::ios::binary);
  uint32_t header[3] = {};
  // A missing file fails at this read. The sides are limited before they size the buffer, so a
  // damaged header can ask for at most 8192 x 8192 x 3 = 201,326,592 bytes.
  if (!in.read(reinterpret_cast<char*>(header), sizeof header) || header[0] != kImageMagic ||
      header[1] == 0 || header[2] == 0 || header[1] > kMaxInputImageSide ||
      header[2] > kMaxInputImageSide)
    return nullptr;
  auto image = std::make_shared<video::RgbImage>();
  image->width = header[1];
  image->height = header[2];
  image->rgb.resize(size_t{image->width} * image->height * 3);
  // A file shorter than its header promises gives null, never a partly filled picture.
  if (!in.read(reinterpret_cast<char*>(image->rgb.data()),
               static_cast<std::streamsize>(image->rgb.size())))
    return nullptr;
  return image;
}

void ResetSimInputs(const SimCardView& card) {
  for (uint32_t input = 0; input < kNumDeviceInputs; ++input) {
    StoreWord(StateOf(card).format[input], KIVO_FORMAT_UNKNOWN);
    SimInputPicture& p = StateOf(card).picture[input];
    StoreWord(p.kind, kSimTestSignal);
    // Counted on rather than set to 0, since a return to an earlier number could make pictures
    // built before the reset look current.
    StoreWord(p.generation, LoadWord(p.generation) + 1);
  }
  std::memset(StateOf(card).cable, 0, sizeof StateOf(card).cable);
  // Has to come last, as it derives the registers from the formats just cleared.
  ReportSimInputs(card);
}

void ReportSimInputs(const SimCardView& card) {
  // Registers are written only for inputs the device has, although ResetSimInputs clears the state
  // of all of them.
  for (uint32_t input = 0; input < kNumDeviceInputs; ++input)
    if (DeviceHasInput(DeviceOf(card), input)) EncodeSimInput(card, input);
}

}  // namespace kivo::sim
