// SetSDIOutputStandardFromSource: follows the crosspoint selects back from an SDI output to a
// block whose standard is known (a frame buffer, an SDI input, the converter) and gives the
// output that standard.

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <optional>

#include "card/card_fields.h"
#include "hardware/register_map.h"
#include "video/video_format_table.h"

namespace {

// A byte-wide crosspoint select field.
constexpr CardField Select(uint32_t reg, uint32_t shift) { return {reg, {0xFFu << shift, shift}}; }

// The select fields of SDI outputs 1-4.
constexpr CardField kOutputSelects[] = {
    Select(kRegXptSelectGroup3, 8), Select(kRegXptSelectGroup3, 16), Select(kRegXptSelectGroup8, 0),
    Select(kRegXptSelectGroup8, 8)};

// What a source tells about the standard.
enum class Step {
  kChannel1,   // a frame buffer (or black): the standard of channel 1's video format
  kSDIInput,   // an SDI input: the standard of the format detected on it
  kConverter,  // the converter: its output standard field
  kUpstream,   // a processing block: the source of its input
};

// Output crosspoint IDs.
enum : uint32_t {
  kXptBlack = 0,
  kXptSDIIn1 = 1,
  kXptSDIIn2 = 2,
  kXptCSC1VidYUV = 5,
  kXptConversionModule = 6,
  kXptCompressionModule = 7,
  kXptFrameBuffer1YUV = 8,
  kXptDuallinkOut1 = 11,
  kXptCSC1KeyYUV = 14,
  kXptFrameBuffer2YUV = 15,
  kXptCSC2VidYUV = 16,
  kXptCSC2KeyYUV = 17,
  kXptMixer1VidYUV = 18,
  kXptMixer1KeyYUV = 19,
  kXptFrameBuffer3YUV = 36,
  kXptFrameBuffer4YUV = 37,
  kXptSDIIn3 = 48,
  kXptSDIIn4 = 49,
  kXptDuallinkIn1 = 131,
  kXptLUT1RGB = 132,
  kXptCSC1VidRGB = 133,
  kXptFrameBuffer1RGB = 136,
  kXptLUT2RGB = 141,
  kXptFrameBuffer2RGB = 143,
  kXptCSC2VidRGB = 144,
  kXptFrameBuffer3RGB = 164,
  kXptFrameBuffer4RGB = 165,
  kXptLUT3Out = 169,
  kXptLUT4Out = 170,
};

struct SourceRule {
  std::initializer_list<uint32_t> sources;
  Step step;
  KIVOInputSource input;  // kSDIInput: the input whose format counts
  CardField upstream;     // kUpstream: the select of the block's input
};
const SourceRule kSourceRules[] = {
    {{kXptBlack, kXptFrameBuffer1YUV, kXptFrameBuffer2YUV, kXptFrameBuffer3YUV, kXptFrameBuffer4YUV,
      kXptFrameBuffer1RGB, kXptFrameBuffer2RGB, kXptFrameBuffer3RGB, kXptFrameBuffer4RGB},
     Step::kChannel1,
     {},
     {}},
    {{kXptSDIIn1, kXptDuallinkIn1}, Step::kSDIInput, KIVO_INPUTSOURCE_SDI1, {}},
    {{kXptSDIIn2}, Step::kSDIInput, KIVO_INPUTSOURCE_SDI2, {}},
    {{kXptSDIIn3}, Step::kSDIInput, KIVO_INPUTSOURCE_SDI3, {}},
    {{kXptSDIIn4}, Step::kSDIInput, KIVO_INPUTSOURCE_SDI4, {}},
    {{kXptConversionModule}, Step::kConverter, {}, {}},
    {{kXptCSC1VidYUV, kXptCSC1KeyYUV, kXptCSC1VidRGB},
     Step::kUpstream,
     {},
     Select(kRegXptSelectGroup1, 8)},
    {{kXptCompressionModule}, Step::kUpstream, {}, Select(kRegXptSelectGroup1, 16)},
    {{kXptDuallinkOut1}, Step::kUpstream, {}, Select(kRegXptSelectGroup2, 24)},
    {{kXptCSC2VidYUV, kXptCSC2KeyYUV, kXptCSC2VidRGB},
     Step::kUpstream,
     {},
     Select(kRegXptSelectGroup5, 16)},
    {{kXptMixer1VidYUV, kXptMixer1KeyYUV}, Step::kUpstream, {}, Select(kRegXptSelectGroup4, 0)},
    {{kXptLUT1RGB}, Step::kUpstream, {}, Select(kRegXptSelectGroup1, 0)},
    {{kXptLUT2RGB}, Step::kUpstream, {}, Select(kRegXptSelectGroup5, 8)},
    {{kXptLUT3Out}, Step::kUpstream, {}, Select(kRegXptSelectGroup12, 0)},
    {{kXptLUT4Out}, Step::kUpstream, {}, Select(kRegXptSelectGroup12, 8)},
};

// The converter's output standard (bits 12-14 of the conversion control).
constexpr CardField kConverterStandard{kRegConversionControl, {0x7000, 12}};
constexpr uint32_t kMaxRounds = 6;

const SourceRule* RuleFor(uint32_t source) {
  for (const SourceRule& rule : kSourceRules)
    if (std::find(rule.sources.begin(), rule.sources.end(), source) != rule.sources.end())
      return &rule;
  return nullptr;
}

}  // namespace

bool CKIVOCard::SetSDIOutputStandardFromSource(uint32_t output) {
  if (output >= std::size(kOutputSelects)) return false;
  uint32_t source = 0;
  if (!ReadField(*this, kOutputSelects[output], source)) return false;

  uint32_t standard = KIVO_STANDARD_UNKNOWN;
  for (uint32_t round = 0; round < kMaxRounds && standard >= kNumStandards; ++round) {
    const SourceRule* rule = RuleFor(source);
    if (!rule) return false;
    switch (rule->step) {
      case Step::kChannel1: {
        KIVOVideoFormat format = KIVO_FORMAT_UNKNOWN;
        GetVideoFormat(format, 0);
        standard = GetStandardForFormat(format);
        if (standard >= kNumStandards) return false;  // the same source would tell no more
        break;
      }
      case Step::kSDIInput:
        standard = GetStandardForFormat(GetInputVideoFormat(rule->input, false));
        if (standard >= kNumStandards) return false;
        break;
      case Step::kConverter:
        if (!ReadField(*this, kConverterStandard, standard) || standard >= kNumStandards)
          return false;
        break;
      case Step::kUpstream:
        if (!ReadField(*this, rule->upstream, source)) return false;
        break;
    }
  }
  if (standard >= kNumStandards) return false;
  return SetSDIOutputStandard(output, static_cast<KIVOStandard>(standard));
}
