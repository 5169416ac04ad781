#pragma once
// The eight stored test patterns: for each standard, up to eight bands of lines, each band
// repeating one stored line in the 10-bit YCbCr word layout at the standard's width.

#include <cstdint>

namespace kivo::video {

inline constexpr uint32_t kNumTablePatterns = 8;
inline constexpr uint32_t kSegmentsPerStandard = 8;
inline constexpr uint32_t kTableStandards = 6;  // KIVOStandard 0-5

// Lines first-last (inclusive) all carry `line`; a null line marks an unused segment.
struct TestPatternSegment {
  int32_t firstLine;
  int32_t lastLine;
  const uint32_t* line;
};

struct TestPatternDefinition {
  const char* name;
  TestPatternSegment segments[kTableStandards][kSegmentsPerStandard];
};

// Pattern `number` (0-7; null for any other). Built once, on first use; lives for the process.
const TestPatternDefinition* GetTestPatternDefinition(uint32_t number);

// Pixels of the stored lines of a standard (1920, 1280 or 720; 0 for a standard above 5) and
// the words each stored line holds (1280, 864 or 480).
uint32_t StoredLinePixels(uint32_t standard);
uint32_t StoredLineWords(uint32_t standard);

}  // namespace kivo::video
