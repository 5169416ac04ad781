#pragma once
// Timecode as the card carries it in its RP188 and LTC registers: one 64-bit SMPTE 12M
// timecode word, bits 0-31 in one register and bits 32-63 in the next. The time is kept as
// BCD digits (frame, second, minute and hour units and tens); eight 4-bit user-bit groups sit
// between the digits, and single bits flag drop-frame counting, colour framing, the field mark
// and the three binary-group flags. Pure functions over constant tables.

#include <cstdint>
#include <optional>
#include <string>

#include "kivo/video/video_types.h"

// The single-bit flags of a timecode word, as bits of KIVOTimecode::flags.
enum KIVOTimecodeFlag : uint32_t {
  kTimecodeDropFrame = 1u << 0,     // word bit 10
  kTimecodeColorFrame = 1u << 1,    // word bit 11
  kTimecodeFieldMark = 1u << 2,     // word bit 27 (second frame of a pair at 30-based rates)
  kTimecodeBinaryGroup0 = 1u << 3,  // word bit 43
  kTimecodeBinaryGroup1 = 1u << 4,  // word bit 58
  kTimecodeBinaryGroup2 = 1u << 5,  // word bit 59 (second frame of a pair at 25-based rates)
};

struct KIVOTimecode {
  uint32_t hours = 0, minutes = 0, seconds = 0, frames = 0;
  uint32_t flags = 0;     // KIVOTimecodeFlag bits
  uint32_t userBits = 0;  // group 1 in bits 0-3 ... group 8 in bits 28-31
  bool operator==(const KIVOTimecode&) const = default;
};

// The word for `tc`; nothing when a time field does not fit its digits (hours above 23,
// minutes or seconds above 59, frames above 39).
std::optional<uint64_t> PackTimecode(const KIVOTimecode& tc);
// The fields of a word. Digits are read as they stand (a units nibble of 12 counts 12).
KIVOTimecode UnpackTimecode(uint64_t word);
// The two register halves of a word, and the word of two halves.
inline uint32_t TimecodeLow(uint64_t word) { return static_cast<uint32_t>(word); }
inline uint32_t TimecodeHigh(uint64_t word) { return static_cast<uint32_t>(word >> 32); }
inline uint64_t TimecodeWord(uint32_t low, uint32_t high) { return (uint64_t{high} << 32) | low; }

// "HH:MM:SS:FF"; drop-frame counting is shown with ';' before the frames ("01:00:00;02").
std::string TimecodeText(const KIVOTimecode& tc);

// The timecode of frame `count` (counted from 00:00:00:00) of a signal at `rate`, wrapping
// at 24 hours. 29.97 and 59.94 count drop-frame. Rates above 30 count each timecode frame
// twice, marking the second of the pair (field mark at 30-based rates, binary group 2 at
// 25-based ones); 120-based rates count it four times. Nothing for a rate without timecode.
std::optional<KIVOTimecode> TimecodeOfFrame(uint64_t count, KIVOFrameRate rate);
// Frames per second of `rate` as num / den (60000 / 1001 for 59.94); nothing for rate 0 and
// codes outside the rate table.
struct KIVORateFraction {
  uint64_t num, den;
};
std::optional<KIVORateFraction> FrameRateFraction(KIVOFrameRate rate);
