/*
 * Describes the conversion modes in one constant table and answers lookups in both directions.
 * Going from a mode to its formats, standards, control bits or design, the lookups pass through
 * FindConversionMode, which does the range check. Going back from a pair of standards to a mode
 * uses a second, smaller table, because several modes share a pair and the pair alone cannot tell
 * them apart. Nothing here changes state, so the functions can be called in any order.
 */
#include "kivo/card/convert/conversion_modes.h"

#include "kivo/video/video_format_table.h"

namespace {

// The progressive 1080 standard is separate from k1080; of the modes, only 30 uses it, as its
// input.
constexpr KIVOStandard k1080 = KIVO_STANDARD_1080, k720 = KIVO_STANDARD_720,
                       k525 = KIVO_STANDARD_525, k625 = KIVO_STANDARD_625,
                       k1080p = KIVO_STANDARD_1080p;
// Marks both formats of modes 13-16, which still carry standards, control bits and a design.
constexpr KIVOVideoFormat kNone = KIVO_FORMAT_UNKNOWN;

// clang-format off
constexpr ConversionModeRow kModes[kNumConversionModes] = {
    // input                          output                           in     out    b6 b15 design
    {KIVO_FORMAT_1080i_5994,    KIVO_FORMAT_525_5994,       k1080, k525,  0, 0, 9},   // 0
    {KIVO_FORMAT_1080i_5000,    KIVO_FORMAT_625_5000,       k1080, k625,  0, 0, 9},   // 1
    {KIVO_FORMAT_720p_5994,     KIVO_FORMAT_525_5994,       k720,  k525,  0, 0, 9},   // 2
    {KIVO_FORMAT_720p_50,       KIVO_FORMAT_625_5000,       k720,  k625,  0, 0, 9},   // 3
    {KIVO_FORMAT_525_5994,      KIVO_FORMAT_1080i_5994,     k525,  k1080, 0, 0, 10},  // 4
    {KIVO_FORMAT_525_5994,      KIVO_FORMAT_720p_5994,      k525,  k720,  0, 0, 10},  // 5
    {KIVO_FORMAT_625_5000,      KIVO_FORMAT_1080i_5000,     k625,  k1080, 0, 0, 10},  // 6
    {KIVO_FORMAT_625_5000,      KIVO_FORMAT_720p_50,        k625,  k720,  0, 0, 10},  // 7
    {KIVO_FORMAT_720p_50,       KIVO_FORMAT_1080i_5000,     k720,  k1080, 0, 0, 12},  // 8
    {KIVO_FORMAT_720p_5994,     KIVO_FORMAT_1080i_5994,     k720,  k1080, 0, 0, 12},  // 9
    {KIVO_FORMAT_720p_6000,     KIVO_FORMAT_1080i_6000,     k720,  k1080, 0, 0, 12},  // 10
    {KIVO_FORMAT_1080psf_2398,  KIVO_FORMAT_525_2398,       k1080, k525,  0, 0, 9},   // 11
    {KIVO_FORMAT_1080psf_2398,  KIVO_FORMAT_525_5994,       k1080, k525,  1, 0, 9},   // 12
    {kNone,                     kNone,                      k1080, k525,  0, 0, 9},   // 13
    {kNone,                     kNone,                      k1080, k525,  0, 0, 9},   // 14
    {kNone,                     kNone,                      k1080, k525,  1, 0, 9},   // 15
    {kNone,                     kNone,                      k1080, k525,  0, 0, 9},   // 16
    {KIVO_FORMAT_1080i_5000,    KIVO_FORMAT_720p_50,        k1080, k720,  0, 0, 11},  // 17
    {KIVO_FORMAT_1080i_5994,    KIVO_FORMAT_720p_5994,      k1080, k720,  0, 0, 11},  // 18
    {KIVO_FORMAT_1080i_6000,    KIVO_FORMAT_720p_6000,      k1080, k720,  0, 0, 11},  // 19
    {KIVO_FORMAT_1080psf_2398,  KIVO_FORMAT_720p_2398,      k1080, k720,  0, 0, 11},  // 20
    {KIVO_FORMAT_720p_2398,     KIVO_FORMAT_1080psf_2398,   k720,  k1080, 0, 0, 12},  // 21
    {KIVO_FORMAT_525_2398,      KIVO_FORMAT_1080psf_2398,   k525,  k1080, 0, 0, 10},  // 22
    {KIVO_FORMAT_525_5994,      KIVO_FORMAT_525_5994,       k525,  k525,  0, 0, 9},   // 23
    {KIVO_FORMAT_625_5000,      KIVO_FORMAT_625_5000,       k625,  k625,  0, 0, 9},   // 24
    {KIVO_FORMAT_525_5994,      KIVO_FORMAT_525psf_2997,    k525,  k525,  0, 1, 9},   // 25
    {KIVO_FORMAT_625_5000,      KIVO_FORMAT_625psf_25,      k625,  k625,  0, 1, 9},   // 26
    {KIVO_FORMAT_1080i_5000,    KIVO_FORMAT_1080psf_25,     k1080, k1080, 0, 1, 0},   // 27
    {KIVO_FORMAT_1080i_5994,    KIVO_FORMAT_1080psf_2997,   k1080, k1080, 0, 1, 0},   // 28
    {KIVO_FORMAT_1080i_6000,    KIVO_FORMAT_1080psf_30,     k1080, k1080, 0, 1, 0},   // 29
    {KIVO_FORMAT_1080p_3000,    KIVO_FORMAT_720p_6000,      k1080p, k720, 0, 0, 0},   // 30
};

// The standard pairs the converter reports as a mode when read back.
struct StandardPair {
  // Plain numbers in the encoding of the converter's standard fields, so values read from the
  // register can be compared directly.
  uint32_t input, output;
  KIVOConversionMode mode;
};
// Each pair appears once, so the order of rows does not matter. Where modes share a pair, one
// stands for them all: 525 to 525 is the pair of modes 23 and 25 and reads back as 23, since bit
// 15, which separates them, is not looked at. A pair without a row, such as 0 to 1, reads back as
// no mode.
constexpr StandardPair kReadBack[] = {
    {0, 2, KIVOConversionMode{0}},  {0, 3, KIVOConversionMode{1}},  {1, 2, KIVOConversionMode{2}},
    {1, 3, KIVOConversionMode{3}},  {2, 0, KIVOConversionMode{4}},  {2, 1, KIVOConversionMode{5}},
    {2, 2, KIVOConversionMode{23}}, {3, 0, KIVOConversionMode{6}},  {3, 1, KIVOConversionMode{7}},
    {3, 3, KIVOConversionMode{24}}, {4, 1, KIVOConversionMode{30}},
};
// clang-format on

}  // namespace

// The mode number is the row's position in kModes, so rows must stay in numeric order, and a row
// put in the middle would renumber those after it. Mode 30 gives the last row; 31 and
// KIVO_CONVERSION_MODE_NONE (37) give nullptr, which callers must test. The pointer refers to a
// constant table and stays valid for the life of the program.
const ConversionModeRow* FindConversionMode(KIVOConversionMode mode) {
  return mode < kNumConversionModes ? &kModes[mode] : nullptr;
}

KIVOVideoFormat GetConversionInputFormat(KIVOConversionMode mode) {
  const ConversionModeRow* row = FindConversionMode(mode);
  // Unknown can mean two things here: the mode is out of range, or its row has no formats.
  return row ? row->input : KIVO_FORMAT_UNKNOWN;
}

KIVOVideoFormat GetConversionOutputFormat(KIVOConversionMode mode) {
  const ConversionModeRow* row = FindConversionMode(mode);
  return row ? row->output : KIVO_FORMAT_UNKNOWN;
}

KIVOConversionMode GetConversionModeForStandards(uint32_t inputStandard, uint32_t outputStandard) {
  for (const StandardPair& pair : kReadBack)
    if (pair.input == inputStandard && pair.output == outputStandard) return pair.mode;
  // Reached by undefined field values as well, as the arguments are not range-checked.
  return KIVO_CONVERSION_MODE_NONE;
}

std::string GetConversionModeName(KIVOConversionMode mode) {
  const ConversionModeRow* row = FindConversionMode(mode);
  // Testing the input alone is enough, because the rows either set both formats or leave both
  // unknown.
  if (!row || row->input == KIVO_FORMAT_UNKNOWN) return "";
  return std::string(GetVideoFormatName(row->input)) + " to " +
         std::string(GetVideoFormatName(row->output));
}
