#pragma once
// The FPGA designs of the converter card (device 0x10196500): which one a pair of video formats
// needs, judged by their line counts. Pure lookups, no register access.

#include <cstdint>
#include <string_view>

#include "kivo/video/video_types.h"

// The lines of a format's picture: 1080, 720, 525, 625 or 1556; 0 for a format of none of
// these (unnamed values and the four-quadrant formats 80-109).
uint32_t GetFormatLineCount(KIVOVideoFormat format);

// -1 when `a` has fewer lines than `b`, 1 when more, 0 when as many.
int CompareFormatLineCounts(KIVOVideoFormat a, KIVOVideoFormat b);

// The design that converts between `f` and `s`, where `comparison` is the line comparison from
// the conversion's source to its destination: more lines gives a down-converter (11 when both
// formats are high definition, else 9), fewer an up-converter (12, else 10); as many gives 9
// when f and s are the same standard-definition format (32-37), else 0 (no design needed).
uint32_t GetConverterDesign(int comparison, KIVOVideoFormat f, KIVOVideoFormat s);

// What converter design 9-12 does ("down-converter to SD"); empty for any other number.
std::string_view GetConverterDesignName(uint32_t design);
