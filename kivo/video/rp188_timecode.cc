/*
 * Converts between a running frame count, broken-down time fields and the 64-bit timecode word.
 * Packing and unpacking walk the same digit, flag and user-group tables, so a layout change there
 * reaches both directions. The frame-rate functions share one rate table and return nothing for a
 * rate without a row. All state is constant, so calls need no order.
 */
#include "kivo/video/rp188_timecode.h"

#include <cstdio>
#include <iterator>

namespace {

// One time field: its units digit (4 bits) and tens digit (`tensWidth` bits) in the word.
struct DigitField {
  uint32_t KIVOTimecode::*member;
  uint32_t unitsShift, tensShift, tensWidth;
  uint32_t limit;  // largest value the field takes
};
// The tens widths leave room for the flags: frame tens fill bits 8-9, so bits 10 and 11 stay free
// for the first two entries of kFlagBits.
constexpr DigitField kDigits[] = {
    {&KIVOTimecode::frames, 0, 8, 2, 39},
    {&KIVOTimecode::seconds, 16, 24, 3, 59},
    {&KIVOTimecode::minutes, 32, 40, 3, 59},
    {&KIVOTimecode::hours, 48, 56, 2, 23},
};

// Word bit of each KIVOTimecodeFlag, in flag order.
constexpr uint32_t kFlagBits[] = {10, 11, 27, 43, 58, 59};

// User-bit group g (0-7) lies at word bits 4 + 8g to 7 + 8g.
constexpr uint32_t kUserGroups = 8;
constexpr uint32_t UserGroupShift(uint32_t g) { return 4 + 8 * g; }

uint64_t Bits(uint64_t value, uint32_t shift, uint32_t width) {
  return (value & ((uint64_t{1} << width) - 1)) << shift;
}
uint32_t Extract(uint64_t word, uint32_t shift, uint32_t width) {
  return static_cast<uint32_t>((word >> shift) & ((uint64_t{1} << width) - 1));
}

// How a frame rate counts timecode: `timebase` timecode frames a second, each lasting
// `repeat` video frames; `ntsc` rates run at 1000/1001 of their nominal speed.
struct RateRow {
  KIVOFrameRate rate;
  uint32_t timebase, repeat;
  bool ntsc;
};
constexpr RateRow kRates[] = {
    {KIVO_FRAMERATE_6000, 30, 2, false},  {KIVO_FRAMERATE_5994, 30, 2, true},
    {KIVO_FRAMERATE_3000, 30, 1, false},  {KIVO_FRAMERATE_2997, 30, 1, true},
    {KIVO_FRAMERATE_2500, 25, 1, false},  {KIVO_FRAMERATE_2400, 24, 1, false},
    {KIVO_FRAMERATE_2398, 24, 1, true},   {KIVO_FRAMERATE_5000, 25, 2, false},
    {KIVO_FRAMERATE_4800, 24, 2, false},  {KIVO_FRAMERATE_4795, 24, 2, true},
    {KIVO_FRAMERATE_12000, 30, 4, false}, {KIVO_FRAMERATE_11988, 30, 4, true},
    {KIVO_FRAMERATE_1500, 15, 1, false},  {KIVO_FRAMERATE_1498, 15, 1, true},
    {KIVO_FRAMERATE_1900, 19, 1, false},  {KIVO_FRAMERATE_1898, 19, 1, true},
    {KIVO_FRAMERATE_1800, 18, 1, false},  {KIVO_FRAMERATE_1798, 18, 1, true},
};

const RateRow* FindRate(KIVOFrameRate rate) {
  for (const RateRow& row : kRates)
    if (row.rate == rate) return &row;
  return nullptr;
}

// Drop-frame counting at 30-based NTSC rates skips frame numbers 0 and 1 at the start of every
// minute except minutes 0, 10, 20, 30, 40 and 50.
constexpr uint32_t kDropPerMinute = 2;
constexpr uint64_t kFramesPerTenMinutesDF = 10 * 60 * 30 - 9 * kDropPerMinute;  // 17982
constexpr uint64_t kFramesPerMinuteDF = 60 * 30 - kDropPerMinute;               // 1798

// Turns a count of real frames into the number whose plain 30-based split gives the drop-frame
// label, by adding back the skipped numbers. Frame 1800 has minutes = 1798 / 1798 = 1 and becomes
// 1802, shown as 00:01:00;02; frame 17982 becomes 18000, exactly ten minutes.
uint64_t DropFrameNumber(uint64_t n) {
  const uint64_t tens = n / kFramesPerTenMinutesDF, rest = n % kFramesPerTenMinutesDF;
  // The first minute of each ten keeps all 1800 numbers, hence the subtraction; the test stops it
  // wrapping below zero when rest is 0 or 1.
  const uint64_t minutes = rest > 1 ? (rest - kDropPerMinute) / kFramesPerMinuteDF : 0;
  return n + 9 * kDropPerMinute * tens + kDropPerMinute * minutes;
}

}  // namespace

std::optional<uint64_t> PackTimecode(const KIVOTimecode& tc) {
  uint64_t word = 0;
  for (const DigitField& d : kDigits) {
    const uint32_t value = tc.*d.member;
    // Without this check Bits would silently cut a tens digit too wide for its field.
    if (value > d.limit) return std::nullopt;
    word |= Bits(value % 10, d.unitsShift, 4) | Bits(value / 10, d.tensShift, d.tensWidth);
  }
  for (uint32_t f = 0; f < std::size(kFlagBits); ++f)
    if (tc.flags & (1u << f)) word |= uint64_t{1} << kFlagBits[f];
  for (uint32_t g = 0; g < kUserGroups; ++g)
    word |= Bits(tc.userBits >> (4 * g), UserGroupShift(g), 4);
  return word;
}

// Nothing is range-checked: frame tens 3 with units 15 reads as 45, which PackTimecode would
// refuse.
KIVOTimecode UnpackTimecode(uint64_t word) {
  KIVOTimecode tc;
  for (const DigitField& d : kDigits)
    tc.*d.member = Extract(word, d.tensShift, d.tensWidth) * 10 + Extract(word, d.unitsShift, 4);
  for (uint32_t f = 0; f < std::size(kFlagBits); ++f)
    if (Extract(word, kFlagBits[f], 1)) tc.flags |= 1u << f;
  for (uint32_t g = 0; g < kUserGroups; ++g)
    tc.userBits |= Extract(word, UserGroupShift(g), 4) << (4 * g);
  return tc;
}

std::string TimecodeText(const KIVOTimecode& tc) {
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u%c%02u", tc.hours, tc.minutes, tc.seconds,
                (tc.flags & kTimecodeDropFrame) ? ';' : ':', tc.frames);
  return text;
}

std::optional<KIVOTimecode> TimecodeOfFrame(uint64_t count, KIVOFrameRate rate) {
  const RateRow* row = FindRate(rate);
  if (!row) return std::nullopt;
  // The 24-, 15-, 19- and 18-based NTSC rates count without drops.
  const bool drop = row->ntsc && row->timebase == 30;
  const uint64_t perDay = drop ? 24 * 6 * kFramesPerTenMinutesDF : uint64_t{86400} * row->timebase;
  // Repeats are divided out before the wrap because perDay counts timecode frames, not video
  // frames.
  uint64_t n = (count / row->repeat) % perDay;
  if (drop) n = DropFrameNumber(n);
  KIVOTimecode tc;
  tc.frames = static_cast<uint32_t>(n % row->timebase);
  n /= row->timebase;
  tc.seconds = static_cast<uint32_t>(n % 60);
  tc.minutes = static_cast<uint32_t>(n / 60 % 60);
  // The wrap above keeps this below 24; n holds whole seconds by now.
  tc.hours = static_cast<uint32_t>(n / 3600);
  if (drop) tc.flags |= kTimecodeDropFrame;
  // Tests the video frame count, since both frames of a pair share one n. With repeat 4, frames 1
  // and 3 of the four are marked.
  if (row->repeat > 1 && count % 2 == 1)
    tc.flags |= row->timebase == 25 ? kTimecodeBinaryGroup2 : kTimecodeFieldMark;
  return tc;
}

std::optional<KIVORateFraction> FrameRateFraction(KIVOFrameRate rate) {
  const RateRow* row = FindRate(rate);
  if (!row) return std::nullopt;
  const uint64_t perSecond = uint64_t{row->timebase} * row->repeat;
  return row->ntsc ? KIVORateFraction{perSecond * 1000, 1001} : KIVORateFraction{perSecond, 1};
}
