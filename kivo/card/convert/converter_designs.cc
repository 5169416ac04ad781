/*
 * Picks the converter card's FPGA design for two video formats by range lookups in constant
 * tables. A caller first compares the line counts of source and destination, then passes the sign
 * of that comparison to GetConverterDesign with both formats. The comparison gives the direction,
 * and the formats decide between the high and standard definition variants.
 */
#include "kivo/card/convert/converter_designs.h"

namespace {

// Both ends are included, so a single format is written as {17, 17}.
struct FormatRange {
  uint32_t first, last;
};
struct LineCountRow {
  FormatRange formats;
  uint32_t lines;
};
// The ranges do not overlap, so their order is free; a format in no row, such as 31, counts 0
// lines.
constexpr LineCountRow kLineCounts[] = {
    {{1, 3}, 1080},     {{6, 16}, 1080},  {{18, 20}, 1080}, {{23, 30}, 1080}, {{110, 116}, 1080},
    {{4, 5}, 720},      {{17, 17}, 720},  {{21, 22}, 720},  {{32, 32}, 525},  {{34, 36}, 525},
    {{33, 33}, 625},    {{37, 37}, 625},  {{64, 68}, 1556},
};

// High definition for the design choice: formats 1-30 and 110-116.
constexpr FormatRange kHighDefinition[] = {{1, 30}, {110, 116}};
// Standard definition formats that the same-format design serves.
constexpr FormatRange kStandardDefinition{32, 37};

constexpr bool In(FormatRange range, uint32_t format) {
  return format >= range.first && format <= range.last;
}

bool IsHighDefinition(KIVOVideoFormat format) {
  for (FormatRange range : kHighDefinition)
    if (In(range, format)) return true;
  return false;
}

struct DesignName {
  uint32_t design;
  std::string_view name;
};
constexpr DesignName kDesignNames[] = {
    {9, "down-converter to SD"},
    {10, "up-converter from SD"},
    {11, "1080 to 720 down-converter"},
    {12, "720 to 1080 up-converter"},
};

}  // namespace

uint32_t GetFormatLineCount(KIVOVideoFormat format) {
  for (const LineCountRow& row : kLineCounts)
    if (In(row.formats, format)) return row.lines;
  return 0;
}

int CompareFormatLineCounts(KIVOVideoFormat a, KIVOVideoFormat b) {
  const uint32_t la = GetFormatLineCount(a), lb = GetFormatLineCount(b);
  // A format without a line count compares as 0 lines: below every listed format and equal to
  // another unlisted one.
  return la < lb ? -1 : la > lb ? 1 : 0;
}

uint32_t GetConverterDesign(int comparison, KIVOVideoFormat f, KIVOVideoFormat s) {
  // From 1080 to 720 lines both formats are high definition and the design is 11; from 1080 to 525
  // they are not, and it is 9.
  const bool bothHD = f && s && IsHighDefinition(f) && IsHighDefinition(s);
  if (comparison > 0) return bothHD ? 11 : 9;
  if (comparison < 0) return bothHD ? 12 : 10;
  return f == s && In(kStandardDefinition, f) ? 9 : 0;
}

std::string_view GetConverterDesignName(uint32_t design) {
  for (const DesignName& row : kDesignNames)
    if (row.design == design) return row.name;
  return {};
}
