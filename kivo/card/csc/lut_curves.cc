// The built-in transfer curves. A curve is a row of the table below: a function of the entry
// index and the direction. The full-range curves work on x = i / 1023 and scale the result by
// 1023; the video-range forms work on x = (i - 64) / 875 for entries 65-939, scale the result as
// value x 875 + 64, and leave every other entry equal to its index.

#include <cmath>

#include "kivo/card/card.h"

namespace {

using Transfer = double (*)(double x, uint32_t direction);

double Power(double x, uint32_t direction) {
  return std::pow(x, direction == 1 ? 1.2222222222222223 : 0.8181818181818181);
}

// Direction 1 undoes the BT.709 camera curve and applies a 1.8 display power; direction 0 is
// its inverse.
double Rec709(double x, uint32_t direction) {
  if (direction == 1) {
    const double y = x < 0.081 ? x / 4.5 : std::pow((x + 0.099) / 1.099, 2.2222222222222223);
    return std::pow(y, 0.5555555555555556);
  }
  const double y = std::pow(x, 1.8);
  return y < 0.018 ? y * 4.5 : std::pow(y, 0.45) * 1.099 - 0.099;
}

template <Transfer transfer>
double FullRange(uint32_t i, uint32_t direction) {
  return transfer(i / 1023.0, direction) * 1023;
}

template <Transfer transfer>
double VideoRange(uint32_t i, uint32_t direction) {
  if (i < 65 || i > 939) return i;
  return transfer((i - 64.0) / 875, direction) * 875 + 64;
}

// Direction 1: full range 0-1023 into video range 64-940; direction 0 back, limited.
double RangeConversion(uint32_t i, uint32_t direction) {
  if (direction == 1) return i * 0.8563049853372434 + 64;
  if (i < 64) return 0;
  if (i >= 940) return 1023;
  return i * 1.167808219178082 - 74.73972602739725;
}

double Identity(uint32_t i, uint32_t) { return i; }

struct CurveRow {
  KIVOLUTCurve curve;
  double (*entry)(uint32_t i, uint32_t direction);
};

constexpr CurveRow kCurves[] = {
    {kLUTCurvePower, FullRange<Power>},          {kLUTCurveRec709, FullRange<Rec709>},
    {kLUTCurvePowerVideo, VideoRange<Power>},    {kLUTCurveRec709Video, VideoRange<Rec709>},
    {kLUTCurveRangeConversion, RangeConversion},
};

}  // namespace

bool CKIVOCard::GenerateLUTCurve(KIVOLUTCurve curve, uint32_t direction, double* table) {
  if (!table) return false;
  auto entry = Identity;
  for (const CurveRow& row : kCurves)
    if (row.curve == curve) entry = row.entry;
  for (uint32_t i = 0; i < kLUTEntries; ++i) table[i] = entry(i, direction);
  return true;
}
