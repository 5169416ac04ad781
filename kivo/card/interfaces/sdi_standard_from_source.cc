// SetSDIOutputStandardFromSource: follows the crosspoint selects back from an SDI output to a
// block whose standard is known (a frame buffer, an SDI input, the converter) and gives the
// output that standard.

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <optional>

#include "kivo/card/card_fields.h"
#include "kivo/hardware/crosspoint_catalogue.h"
#include "kivo/hardware/register_map.h"
#include "kivo/video/video_format_table.h"

namespace {

// The input crosspoints of SDI outputs 1-4.
constexpr int32_t kOutputInputs[] = {KIVO_XptSDIOut1Input, KIVO_XptSDIOut2Input,
                                     KIVO_XptSDIOut3Input, KIVO_XptSDIOut4Input};

// What a source tells about the standard.
enum class Step {
  kChannel1,   // a frame buffer (or black): the standard of channel 1's video format
  kSDIInput,   // an SDI input: the standard of the format detected on it
  kConverter,  // the converter: its output standard field
  kUpstream,   // a processing block: the source of its input
};

// Reads the select field that holds a block's source.
using SourceGetter = bool (CKIVOCard::*)(uint32_t*);

struct SourceRule {
  std::initializer_list<uint32_t> sources;  // output crosspoint IDs
  Step step;
  KIVOInputSource input;  // kSDIInput: the input whose format counts
  SourceGetter upstream;  // kUpstream: the field that holds the block's source
};
// The compression module's source is followed through byte 3 of register 136, a field of its
// own beside the catalogue's select for the module's input (byte 2).
const SourceRule kSourceRules[] = {
    {{KIVO_XptBlack, KIVO_XptFrameBuffer1YUV, KIVO_XptFrameBuffer2YUV, KIVO_XptFrameBuffer3YUV,
      KIVO_XptFrameBuffer4YUV, KIVO_XptFrameBuffer1RGB, KIVO_XptFrameBuffer2RGB,
      KIVO_XptFrameBuffer3RGB, KIVO_XptFrameBuffer4RGB},
     Step::kChannel1,
     {},
     {}},
    {{KIVO_XptSDIIn1, KIVO_XptDuallinkIn1}, Step::kSDIInput, KIVO_INPUTSOURCE_SDI1, {}},
    {{KIVO_XptSDIIn2}, Step::kSDIInput, KIVO_INPUTSOURCE_SDI2, {}},
    {{KIVO_XptSDIIn3}, Step::kSDIInput, KIVO_INPUTSOURCE_SDI3, {}},
    {{KIVO_XptSDIIn4}, Step::kSDIInput, KIVO_INPUTSOURCE_SDI4, {}},
    {{KIVO_XptConversionModule}, Step::kConverter, {}, {}},
    {{KIVO_XptCSC1VidYUV, KIVO_XptCSC1KeyYUV, KIVO_XptCSC1VidRGB},
     Step::kUpstream,
     {},
     &CKIVOCard::GetSourceOfCSC1VidInput},
    {{KIVO_XptCompressionModule}, Step::kUpstream, {}, &CKIVOCard::GetSourceOfGroup1Byte3},
    {{KIVO_XptDuallinkOut1}, Step::kUpstream, {}, &CKIVOCard::GetSourceOfDualLinkOut1Input},
    {{KIVO_XptCSC2VidYUV, KIVO_XptCSC2KeyYUV, KIVO_XptCSC2VidRGB},
     Step::kUpstream,
     {},
     &CKIVOCard::GetSourceOfCSC2VidInput},
    {{KIVO_XptMixer1VidYUV, KIVO_XptMixer1KeyYUV},
     Step::kUpstream,
     {},
     &CKIVOCard::GetSourceOfMixer1FGVidInput},
    {{KIVO_XptLUT1RGB}, Step::kUpstream, {}, &CKIVOCard::GetSourceOfLUT1Input},
    {{KIVO_XptLUT2RGB}, Step::kUpstream, {}, &CKIVOCard::GetSourceOfLUT2Input},
    {{KIVO_XptLUT3Out}, Step::kUpstream, {}, &CKIVOCard::GetSourceOfLUT3Input},
    {{KIVO_XptLUT4Out}, Step::kUpstream, {}, &CKIVOCard::GetSourceOfLUT4Input},
};

// Reads the source held in the input crosspoint's catalogue select field.
bool ReadSource(CKIVOCard& card, int32_t input, uint32_t& source) {
  const XptSelectDescriptor select = CrosspointSelectDescriptor(input);
  return ReadField(card, {select.registerNum, {select.mask, select.shift}}, source);
}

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
  if (output >= std::size(kOutputInputs)) return false;
  uint32_t source = 0;
  if (!ReadSource(*this, kOutputInputs[output], source)) return false;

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
        if (!(this->*rule->upstream)(&source)) return false;
        break;
    }
  }
  if (standard >= kNumStandards) return false;
  return SetSDIOutputStandard(output, static_cast<KIVOStandard>(standard));
}
