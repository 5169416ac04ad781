#pragma once
// The format converter's conversion modes: for each mode the formats it turns one into the
// other, the values of the conversion control fields that select it, and the FPGA design it
// needs on the converter card. Pure lookups, no register access.

#include <cstdint>
#include <string>

#include "kivo/card/convert/convert_types.h"
#include "kivo/video/video_types.h"

struct ConversionModeRow {
  KIVOVideoFormat input;  // 0 for the modes without formats (13-16)
  KIVOVideoFormat output;
  KIVOStandard inputStandard;   // conversion control bits 0-2
  KIVOStandard outputStandard;  // bits 12-14
  uint32_t bit6;
  uint32_t bit15;
  uint32_t design;  // on the converter card; 0: the mode needs no particular design
};

// The row of `mode`; nullptr above 30.
const ConversionModeRow* FindConversionMode(KIVOConversionMode mode);

// The mode's input and output formats; 0 for modes without formats and above 30.
KIVOVideoFormat GetConversionInputFormat(KIVOConversionMode mode);
KIVOVideoFormat GetConversionOutputFormat(KIVOConversionMode mode);

// The mode the converter reports for its input and output standards (modes sharing a pair
// report the first of them); KIVO_CONVERSION_MODE_NONE for a pair of no mode.
KIVOConversionMode GetConversionModeForStandards(uint32_t inputStandard, uint32_t outputStandard);

// "1080i 59.94 to 525 59.94"; empty for modes without formats and above 30.
std::string GetConversionModeName(KIVOConversionMode mode);
