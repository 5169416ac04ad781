// Status and signal reads of kivo.Card: the status texts, the formats detected on the inputs,
// test patterns, LUT banks, colour-space converters, audio systems, timecode and VPID.

#include "kivo/card/csc/csc_widgets.h"
#include "kivo/card/csc/lut_access.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_inputs.h"
#include "kivo/signals/status.h"
#include "kivo/video/line_formats.h"
#include "kivo/video/rp188_timecode.h"
#include "python/src/bindings.h"

namespace kivo::python {
namespace {

uint32_t InputNumber(const std::string& name) {
  // The lookup is tested for having a value, not for being nonzero, because input numbers start at
  // 0.
  const auto input = DeviceInputFromName(name);
  if (!input) throw Error("no input '" + name + "' (sdi1-sdi8, hdmi, analog or reference)");
  return *input;
}

py::object FormatOrNone(KIVOVideoFormat format) {
  // Callers can test for a signal with "is None". Any other format goes through ToEnum, which
  // gives a plain int when the format has no named member.
  if (format == KIVO_FORMAT_UNKNOWN) return py::none();
  return ToEnum(Vocabulary::kVideoFormat, format);
}

uint32_t DeviceOf(Card& self) { return static_cast<uint32_t>(self.Get().GetDeviceID()); }

// A pattern by exact name, name in any case, or number.
uint16_t PatternNumber(CKIVOTestPattern& card, py::handle pattern) {
  const auto& names = card.GetTestPatternNames();
  // Numbers are taken out first; otherwise 5 would be turned into the text '5' below and searched
  // for as a name.
  if (py::isinstance<py::int_>(pattern)) {
    const auto n = pattern.cast<long long>();
    // The range is checked on the wide value before it is narrowed. Cast first, 65536 would become
    // pattern 0. The test for negative numbers must also come before the cast to size_t, which
    // would turn -1 into a huge number.
    if (n >= 0 && static_cast<size_t>(n) < names.size()) return static_cast<uint16_t>(n);
    throw Error("no test pattern " + std::to_string(n) + " (0-" + std::to_string(names.size() - 1) +
                ")");
  }
  const std::string text = py::str(pattern);
  // Exact names get a full pass of their own, so if two names differed only in case, each could
  // still be reached by its exact spelling.
  for (size_t n = 0; n < names.size(); ++n)
    if (names[n] == text) return static_cast<uint16_t>(n);
  // Python's casefold does the comparison, so it follows Unicode rules and not the C locale. When
  // several names match, the lowest number wins.
  for (size_t n = 0; n < names.size(); ++n)
    if (py::str(names[n]).attr("casefold")().equal(py::str(text).attr("casefold")()))
      return static_cast<uint16_t>(n);
  throw Error("no test pattern '" + text + "' (Card.pattern_names lists them)");
}

py::dict Timecode(uint32_t low, uint32_t high) {
  // The two register words are joined into one before unpacking, and the text, user bits and flags
  // below all come from that one result.
  const KIVOTimecode tc = UnpackTimecode(TimecodeWord(low, high));
  py::dict d;
  d["timecode"] = TimecodeText(tc);
  d["user_bits"] = tc.userBits;
  d["flags"] = tc.flags;
  // The joined word is passed on undecoded as well, for callers that want to unpack it themselves.
  d["raw"] = TimecodeWord(low, high);
  return d;
}

}  // namespace

// Adds the status and signal methods to the card's class. LUTs, converters, audio systems and SDI
// inputs count from 1 in Python and from 0 in the library, so each method checks the Python number
// first and then subtracts 1.
void AddSignals(py::class_<Card>& card) {
  card.def(
          "status",
          [](Card& self) {
            // The reference below points into what Hold returned, so this local must stay in scope
            // for as long as the reference is used.
            const auto held = self.Hold();
            CKIVOTestPattern& c = *held;
            std::string device, format;
            c.GetDeviceString(device);
            c.GetVideoFormatString(format);
            py::dict status;
            status["device"] = device;
            status["video_format"] = format;
            py::dict inputs;
            // All input numbers the library knows are tried and those the model lacks are skipped.
            // A missing key therefore means no such input, while an empty text means an input
            // without a signal.
            for (uint32_t input = 0; input < kNumDeviceInputs; ++input)
              if (DeviceHasInput(DeviceOf(self), input)) {
                std::string text;
                InputStatusText(c, input, text);
                inputs[py::str(std::string(DeviceInputName(input)))] = text;
              }
            status["inputs"] = inputs;
            return status;
          },
          "The status texts: the device, channel 1's video format and each input's detected\n"
          "format ('' for no signal) (CKIVOStatus).")
      .def(
          "input_format",
          [](Card& self, const Text& input) {
            return FormatOrNone(DetectedInputFormat(self.Get(), InputNumber(input)));
          },
          py::arg("input"),
          "The format detected on an input ('sdi1'-'sdi8', 'hdmi', 'analog', 'reference'), or\n"
          "None without a signal (GetSDIInputVideoFormat, GetHDMIInputVideoFormat, ...).")
      .def(
          "inputs",
          [](Card& self) {
            // Selects inputs as status does but returns enum members instead of text. An input
            // without a signal keeps its key with None, so it can be told from one the model
            // lacks.
            py::dict inputs;
            for (uint32_t input = 0; input < kNumDeviceInputs; ++input)
              if (DeviceHasInput(DeviceOf(self), input))
                inputs[py::str(std::string(DeviceInputName(input)))] =
                    FormatOrNone(DetectedInputFormat(self.Get(), input));
            return inputs;
          },
          "{input name: detected VideoFormat or None} for every input the model has.")
      .def_property_readonly(
          "pattern_names", [](Card& self) { return self.Get().GetTestPatternNames(); },
          "The test patterns' names, in number order (GetTestPatternNames).")
      .def(
          "show_pattern",
          [](Card& self, py::object pattern, Channel channel, py::object format, Int mask) {
            const auto held = self.Hold();
            CKIVOTestPattern& c = *held;
            // The pattern is resolved and the mask checked before any setter is called, so a bad
            // value for either leaves the card's pattern settings alone.
            const uint16_t number = PatternNumber(c, pattern);
            const uint32_t index = channel.index;
            // Three bits, one for each component: 7 keeps all of them, and 5 (1 + 4) keeps luma
            // and Cr and leaves out Cb.
            if (mask < 0 || mask > 7) throw Error("mask must be 0-7");
            // The result of GetFrameBufferFormat is not looked at, so the variable starts out as a
            // valid format.
            KIVOFrameBufferFormat f = KIVO_FBF_10BIT_YCBCR;
            if (format.is_none())
              c.GetFrameBufferFormat(index, f);
            else
              f = static_cast<KIVOFrameBufferFormat>(
                  FromEnum(Vocabulary::kFrameBufferFormat, format));
            // DownloadTestPattern is given only the pattern number. Channel, component mask and
            // pixel format are settings of the object, so they have to be made before that call.
            c.SetTestPatternChannel(index);
            c.SetComponentMask(static_cast<uint16_t>(mask));
            c.SetTestPatternFrameBufferFormat(f);
            // Declared outside the inner block so that the result outlives it: the block ends by
            // taking the GIL back, and the error is raised after that.
            bool ok;
            {
              // Other Python threads can run while the pattern is written. No Python object may be
              // touched in this block, which is why every argument was converted to a C++ value
              // above.
              py::gil_scoped_release release;
              // On a local card, a format that packs lines is also set on the channel itself
              // before the download. For a remote card this step is skipped.
              if (!c.IsRemote() && kivo::video::FormatPacksLines(f))
                c.SetFrameBufferFormat(index, f, false);
              ok = c.DownloadTestPattern(number);
            }
            // Indexing the names is within bounds because PatternNumber returns only numbers below
            // the size of that list.
            if (!ok)
              throw Error("pattern \"" + c.GetTestPatternNames()[number] +
                          "\" was not delivered to channel " + std::to_string(channel.number()));
          },
          py::arg("pattern"), py::arg("channel") = 1, py::arg("format") = py::none(),
          py::arg("mask") = 7,
          "Writes a test pattern (name or number) into the channel's frame and shows it, in\n"
          "`format` (default: the channel's frame-buffer format); `mask` keeps components\n"
          "(bit 0 luma, 1 Cb, 2 Cr) (CKIVOTestPattern::DownloadTestPattern).")
      .def(
          "lut",
          [](Card& self, Int lut, Int bank) {
            CKIVOCard& c = self.Get();
            // The test for less than 1 must stay in front: for LUT 0, lut - 1 is -1, which as an
            // unsigned number would ask the model about LUT 4294967295.
            if (lut < 1 || !DeviceHasLUT(DeviceOf(self), static_cast<uint32_t>(lut - 1)))
              throw Error("this device has no LUT " + std::to_string(lut));
            if (bank < 0 || bank > 1) throw Error("bank must be 0 or 1");
            LUTContents contents{};
            Require(
                ReadLUT(c, static_cast<uint32_t>(lut - 1), static_cast<uint32_t>(bank), contents),
                "read LUT " + std::to_string(lut) + " bank " + std::to_string(bank));
            // The array is row-major, so each component is one unbroken run of kLUTEntries values
            // starting at (component, 0). The copies below fill it row by row and rely on each
            // source row being no longer than that.
            py::array_t<uint16_t> out({size_t{3}, size_t{kLUTEntries}});
            for (size_t component = 0; component < 3; ++component)
              std::copy(contents[component].begin(), contents[component].end(),
                        out.mutable_data(component, 0));
            return out;
          },
          py::arg("lut") = 1, py::arg("bank") = 0,
          "A LUT bank as a (3, 1024) uint16 array: red/Y, green/Cb, blue/Cr (ReadLUT).")
      .def(
          "csc",
          [](Card& self, Int csc) {
            CKIVOCard& c = self.Get();
            // The ID is read once and answers two questions: whether the model has this converter,
            // and which coefficient registers it uses.
            const uint32_t id = DeviceOf(self);
            if (csc < 1 || !DeviceHasCSC(id, static_cast<uint32_t>(csc - 1)))
              throw Error("this device has no CSC " + std::to_string(csc));
            const auto index = static_cast<uint32_t>(csc - 1);
            uint32_t coefficients[kCSCCoefficientCount] = {};
            // The model decides which of the two register layouts is read. Both calls fill the
            // same array, so the rest of the method need not know which one was used.
            const bool have = DeviceHasExtendedCSCRegisters(id)
                                  ? c.GetCSCCoefficientsExtended(coefficients, index)
                                  : c.GetCSCCoefficients(coefficients, index);
            // These two start as false and 0 because the results of the calls that fill them are
            // not checked.
            bool sd = false;
            uint32_t videoRange = 0;
            c.GetCSCSDMatrixSelect(sd, index);
            c.GetCSCCoefficients34Bit31(videoRange, index);
            py::dict d;
            d["mode"] = static_cast<uint32_t>(c.GetCSCMode(index));
            d["sd_matrix"] = sd;
            d["video_range"] = videoRange != 0;
            // A failed coefficient read gives None in place of a list and does not raise, so the
            // caller still gets the other entries.
            d["coefficients"] = have ? py::cast(std::vector<uint32_t>(
                                           coefficients, coefficients + kCSCCoefficientCount))
                                     : py::none();
            return d;
          },
          py::arg("csc") = 1,
          "A colour-space converter's mode, matrix, range and coefficient words\n"
          "(GetCSCMode, GetCSCSDMatrixSelect, GetCSCCoefficients).")
      .def(
          "audio",
          [](Card& self, Int system) {
            CKIVOCard& c = self.Get();
            // The system number counts from 1, so it may equal the device's count: with four
            // systems, 4 is accepted and 5 refused. Numbers below 1 are refused before the cast to
            // unsigned.
            if (system < 1 ||
                static_cast<uint32_t>(system) > DeviceCountAudioSystems(DeviceOf(self)))
              throw Error("this device has no audio system " + std::to_string(system));
            const auto index = static_cast<uint32_t>(system - 1);
            uint32_t channels = 0, input = 0;
            KIVOAudioSource source{};
            // Both reads must succeed. The second is not tried when the first fails, and either
            // failure gives the same message.
            Require(
                c.GetNumberAudioChannels(channels, index) && c.GetAudioSource(index, source, input),
                "read audio system " + std::to_string(system));
            py::dict d;
            d["channels"] = channels;
            // A plain number, since the vocabulary has no enum for audio sources.
            d["source"] = static_cast<uint32_t>(source);
            d["embedded_input"] = input;
            return d;
          },
          py::arg("system") = 1,
          "An audio system's channel count and source (GetNumberAudioChannels, GetAudioSource).")
      .def(
          "timecode",
          [](Card& self, Channel channel) {
            RP188Data data;
            // The read is checked before the words are decoded, so a failed read raises and is not
            // returned as a timecode.
            Require(self.Get().GetRP188Data(channel.index, data),
                    "read the timecode of channel " + std::to_string(channel.number()));
            py::dict d = Timecode(data.Low, data.High);
            // The helper decodes only the low and high words; the third word is added here as it
            // was read.
            d["dbb"] = data.DBB;
            return d;
          },
          py::arg("channel") = 1,
          "The channel's RP188 timecode: {'timecode': 'HH:MM:SS:FF', 'user_bits', 'flags',\n"
          "'raw', 'dbb'} (GetRP188Data).")
      .def(
          "vpid",
          [](Card& self, Int input) {
            // Only the range of the numbering is checked here, not what the model has. A read that
            // fails is reported by the Require below.
            if (input < 1 || input > 8) throw Error("SDI inputs are 1-8");
            uint32_t a = 0, b = 0;
            Require(self.Get().GetSDIInputVPID(static_cast<uint32_t>(input - 1), a, b),
                    "read the VPID of SDI input " + std::to_string(input));
            return py::make_tuple(a, b);
          },
          py::arg("input") = 1,
          "The VPID words (link A, link B) of SDI input `input` (GetSDIInputVPID).");
}

}  // namespace kivo::python
