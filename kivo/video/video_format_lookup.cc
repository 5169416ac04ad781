/*
 * Translates register fields and receiver reports into video format numbers by scanning small
 * constant tables. A row is chosen by standard and frame rate, and the remaining properties then
 * pick one of its columns in a fixed order of precedence. Receiver codes 0 to 7 are first turned
 * into a standard and then take the same path as a detected input, while codes 8 and 9 read their
 * format directly from a table indexed by rate. Separate pair and scan code tables convert quad
 * geometries to and from their register values and scan codes to standards. There is no mutable
 * state, so calls may come in any order.
 */
#include "kivo/video/video_format_lookup.h"

#include <iterator>

namespace {

// Lets a row match whatever the rate is; only the 625 row of kStateRows uses it.
constexpr uint32_t kAnyRate = 0xFFFFFFFF;

// Format from register state. The first column that applies wins, in this order; 0 in a column
// means the state does not tell formats apart by that property. The last column is the
// format of a state that no other column singles out (0 there is still a match).
struct StateRow {
  KIVOStandard standard;
  uint32_t rate;  // or kAnyRate
  uint32_t smpte372, wide2048, quad1920, quad2048, progressive, other;
};
// Each standard and rate pair appears once, so the row order does not affect the result. For 1080
// at 25.00 with a 2048x1080 geometry and a progressive picture, the answer is 27, because the wide
// column is tested before the progressive one; with smpte372 set it is 18.
constexpr StateRow kStateRows[] = {
    // standard             rate               372 wide quad1920 quad2048 prog other
    {KIVO_STANDARD_1080, KIVO_FRAMERATE_3000, 20, 0, 95, 99, 30, 3},
    {KIVO_STANDARD_1080, KIVO_FRAMERATE_2997, 19, 0, 94, 98, 29, 2},
    {KIVO_STANDARD_1080, KIVO_FRAMERATE_2500, 18, 27, 82, 88, 28, 1},
    {KIVO_STANDARD_1080, KIVO_FRAMERATE_2400, 0, 16, 81, 87, 0, 7},
    {KIVO_STANDARD_1080, KIVO_FRAMERATE_2398, 0, 15, 80, 86, 0, 6},
    {KIVO_STANDARD_720, KIVO_FRAMERATE_6000, 0, 0, 0, 0, 0, 5},
    {KIVO_STANDARD_720, KIVO_FRAMERATE_5994, 0, 0, 0, 0, 0, 4},
    {KIVO_STANDARD_720, KIVO_FRAMERATE_2500, 0, 0, 0, 0, 0, 22},
    {KIVO_STANDARD_720, KIVO_FRAMERATE_2398, 0, 0, 0, 0, 0, 21},
    {KIVO_STANDARD_720, KIVO_FRAMERATE_5000, 0, 0, 0, 0, 0, 17},
    {KIVO_STANDARD_525, KIVO_FRAMERATE_2997, 0, 0, 0, 0, 36, 32},
    {KIVO_STANDARD_525, KIVO_FRAMERATE_2400, 0, 0, 0, 0, 0, 35},
    {KIVO_STANDARD_525, KIVO_FRAMERATE_2398, 0, 0, 0, 0, 0, 34},
    {KIVO_STANDARD_625, kAnyRate, 0, 0, 0, 0, 37, 33},
    {KIVO_STANDARD_1080p, KIVO_FRAMERATE_6000, 0, 110, 102, 105, 0, 25},
    {KIVO_STANDARD_1080p, KIVO_FRAMERATE_5994, 0, 111, 101, 104, 0, 24},
    {KIVO_STANDARD_1080p, KIVO_FRAMERATE_3000, 0, 113, 93, 97, 0, 9},
    {KIVO_STANDARD_1080p, KIVO_FRAMERATE_2997, 0, 112, 92, 96, 0, 8},
    {KIVO_STANDARD_1080p, KIVO_FRAMERATE_2500, 0, 26, 85, 91, 0, 10},
    {KIVO_STANDARD_1080p, KIVO_FRAMERATE_2400, 0, 14, 84, 90, 0, 12},
    {KIVO_STANDARD_1080p, KIVO_FRAMERATE_2398, 0, 13, 83, 89, 0, 11},
    {KIVO_STANDARD_1080p, KIVO_FRAMERATE_5000, 0, 114, 100, 103, 0, 23},
    {KIVO_STANDARD_1080p, KIVO_FRAMERATE_4800, 0, 0, 0, 107, 0, 116},
    {KIVO_STANDARD_1080p, KIVO_FRAMERATE_4795, 0, 0, 0, 106, 0, 115},
    {KIVO_STANDARD_1080p, KIVO_FRAMERATE_12000, 0, 0, 0, 109, 0, 0},
    {KIVO_STANDARD_1080p, KIVO_FRAMERATE_11988, 0, 0, 0, 108, 0, 0},
    {KIVO_STANDARD_2K, KIVO_FRAMERATE_2500, 0, 0, 0, 0, 0, 68},
    {KIVO_STANDARD_2K, KIVO_FRAMERATE_2400, 0, 0, 0, 0, 0, 67},
    {KIVO_STANDARD_2K, KIVO_FRAMERATE_2398, 0, 0, 0, 0, 0, 66},
    {KIVO_STANDARD_2K, KIVO_FRAMERATE_1500, 0, 0, 0, 0, 0, 65},
    {KIVO_STANDARD_2K, KIVO_FRAMERATE_1498, 0, 0, 0, 0, 0, 64},
};

// The 4x2048x1080 geometry is left out because it has its own column in kStateRows.
bool IsWide2048Geometry(KIVOFrameGeometry g) {
  return g == KIVO_FG_2048x1114 || g == KIVO_FG_2048x1080 || g == KIVO_FG_2048x1112;
}

// Format of a detected input. A level B progressive signal answers its own column (the wide
// one for a 2048-wide raster); then a 2048-wide raster, then a progressive picture; 0 in a
// column means no distinction.
struct InputRow {
  // The rate has no wildcard here, so a 625 input matches only at 25.00, unlike in kStateRows.
  KIVOStandard standard;
  KIVOFrameRate rate;
  uint32_t levelB, levelBWide, wide, progressive, other;
};
// This table is not a copy of kStateRows. It has no row for 720 at 25.00, and 1080p at 120.00 and
// 119.88 answer 109 and 108 directly, where the state lookup gives those only for the 2048-wide
// quad geometry.
constexpr InputRow kInputRows[] = {
    // standard             rate               levelB levelBWide wide prog other
    {KIVO_STANDARD_1080, KIVO_FRAMERATE_3000, 20, 20, 0, 30, 3},
    {KIVO_STANDARD_1080, KIVO_FRAMERATE_2997, 19, 19, 0, 29, 2},
    {KIVO_STANDARD_1080, KIVO_FRAMERATE_2500, 18, 27, 27, 28, 1},
    {KIVO_STANDARD_1080, KIVO_FRAMERATE_2400, 0, 0, 16, 0, 7},
    {KIVO_STANDARD_1080, KIVO_FRAMERATE_2398, 0, 0, 15, 0, 6},
    {KIVO_STANDARD_720, KIVO_FRAMERATE_6000, 0, 0, 0, 0, 5},
    {KIVO_STANDARD_720, KIVO_FRAMERATE_5994, 0, 0, 0, 0, 4},
    {KIVO_STANDARD_720, KIVO_FRAMERATE_2398, 0, 0, 0, 0, 21},
    {KIVO_STANDARD_720, KIVO_FRAMERATE_5000, 0, 0, 0, 0, 17},
    {KIVO_STANDARD_525, KIVO_FRAMERATE_2997, 0, 0, 0, 36, 32},
    {KIVO_STANDARD_525, KIVO_FRAMERATE_2400, 0, 0, 0, 0, 35},
    {KIVO_STANDARD_525, KIVO_FRAMERATE_2398, 0, 0, 0, 0, 34},
    {KIVO_STANDARD_625, KIVO_FRAMERATE_2500, 0, 0, 0, 37, 33},
    {KIVO_STANDARD_1080p, KIVO_FRAMERATE_6000, 0, 0, 110, 0, 25},
    {KIVO_STANDARD_1080p, KIVO_FRAMERATE_5994, 0, 0, 111, 0, 24},
    {KIVO_STANDARD_1080p, KIVO_FRAMERATE_3000, 0, 0, 113, 0, 9},
    {KIVO_STANDARD_1080p, KIVO_FRAMERATE_2997, 0, 0, 112, 0, 8},
    {KIVO_STANDARD_1080p, KIVO_FRAMERATE_2500, 0, 0, 26, 0, 10},
    {KIVO_STANDARD_1080p, KIVO_FRAMERATE_2400, 0, 0, 14, 0, 12},
    {KIVO_STANDARD_1080p, KIVO_FRAMERATE_2398, 0, 0, 13, 0, 11},
    {KIVO_STANDARD_1080p, KIVO_FRAMERATE_5000, 0, 0, 114, 0, 23},
    {KIVO_STANDARD_1080p, KIVO_FRAMERATE_4800, 0, 0, 0, 0, 116},
    {KIVO_STANDARD_1080p, KIVO_FRAMERATE_4795, 0, 0, 0, 0, 115},
    {KIVO_STANDARD_1080p, KIVO_FRAMERATE_12000, 0, 0, 0, 0, 109},
    {KIVO_STANDARD_1080p, KIVO_FRAMERATE_11988, 0, 0, 0, 0, 108},
    {KIVO_STANDARD_2K, KIVO_FRAMERATE_2500, 0, 0, 0, 0, 68},
    {KIVO_STANDARD_2K, KIVO_FRAMERATE_2400, 0, 0, 0, 0, 67},
    {KIVO_STANDARD_2K, KIVO_FRAMERATE_2398, 0, 0, 0, 0, 66},
    {KIVO_STANDARD_2K, KIVO_FRAMERATE_1500, 0, 0, 0, 0, 65},
    {KIVO_STANDARD_2K, KIVO_FRAMERATE_1498, 0, 0, 0, 0, 64},
};
// The same code also has a row in kScanCodes, so one scan code gives both the standard and the
// width.
constexpr uint32_t kScanCodeWide2048 = 8;

// Standards of the ten-valued receiver code 0-7; 8 and 9 are the four-link quad rasters.
constexpr KIVOStandard kStandardOfInputCode[] = {
    KIVO_STANDARD_1080,  KIVO_STANDARD_720, KIVO_STANDARD_525,   KIVO_STANDARD_625,
    KIVO_STANDARD_1080p, KIVO_STANDARD_2K,  KIVO_STANDARD_1080p, KIVO_STANDARD_1080,
};
// Quad formats of the four-link codes, indexed by frame rate 0-8.
struct FourLinkRow {
  // Matched against the receiver's standard code, which for these rows is beyond the end of
  // kStandardOfInputCode.
  uint32_t standardCode;
  uint32_t formatOfRate[9];
};
// The column is the numeric value of the frame rate. Rate 5 is 25.00, so code 8 gives 85, the same
// format as the 3840-wide quad column of kStateRows for 1080p at 25.00. Rate 0 gives 0, the
// unknown format.
constexpr FourLinkRow kFourLinkRows[] = {
    {8, {0, 102, 101, 93, 92, 85, 84, 83, 100}},  // 3840 wide
    {9, {0, 105, 104, 97, 96, 91, 90, 89, 103}},  // 4096 wide
};

struct ScanCodeRow {
  // Both standards are equal where the scan makes no difference; only codes 4 and 8 tell them
  // apart.
  uint32_t scanCode;
  KIVOStandard interlaced, progressive;
};
constexpr ScanCodeRow kScanCodes[] = {
    {1, KIVO_STANDARD_525, KIVO_STANDARD_525},    {2, KIVO_STANDARD_625, KIVO_STANDARD_625},
    {3, KIVO_STANDARD_720, KIVO_STANDARD_720},    {4, KIVO_STANDARD_1080, KIVO_STANDARD_1080p},
    {8, KIVO_STANDARD_1080, KIVO_STANDARD_1080p}, {9, KIVO_STANDARD_2K, KIVO_STANDARD_2K},
};

struct QuadPair {
  // The table is searched in both directions, so neither column may hold a value twice.
  KIVOFrameGeometry quad, registerValue;
};
constexpr QuadPair kQuadGeometries[] = {
    {KIVO_FG_4x1920x1080, KIVO_FG_1920x1080},
    {KIVO_FG_4x2048x1080, KIVO_FG_2048x1080},
};

}  // namespace

bool GetVideoFormatFromState(KIVOVideoFormat* format, KIVOFrameRate rate,
                             KIVOFrameGeometry geometry, KIVOStandard standard, uint32_t smpte372,
                             bool progressivePicture) {
  // The null check must come before the reset below, which writes through the pointer on every
  // other call.
  if (!format) return false;
  *format = KIVO_FORMAT_UNKNOWN;
  for (const StateRow& row : kStateRows) {
    // Both keys must match, except that a kAnyRate row skips the rate test.
    if (row.standard != standard || (row.rate != kAnyRate && row.rate != rate)) continue;
    uint32_t found = row.other;
    // Each test also needs a non-zero column, so a property the row does not distinguish falls
    // through to the next test instead of answering 0. With smpte372 set, 1080 at 24.00 has no
    // dual-link entry and still answers 16 for a wide geometry.
    if (smpte372 && row.smpte372) {
      found = row.smpte372;
    } else if (IsWide2048Geometry(geometry) && row.wide2048) {
      // The quad tests below expect the quad geometry itself. A value read from the register field
      // is the quadrant's geometry and would be treated as a single raster here.
      found = row.wide2048;
    } else if (geometry == KIVO_FG_4x1920x1080 && row.quad1920) {
      found = row.quad1920;
    } else if (geometry == KIVO_FG_4x2048x1080 && row.quad2048) {
      found = row.quad2048;
    } else if (progressivePicture && row.progressive) {
      found = row.progressive;
    }
    *format = static_cast<KIVOVideoFormat>(found);
    // A matched row succeeds even if its format is 0, so a true result does not guarantee a named
    // format.
    return true;
  }
  // No row matched; *format still holds the unknown value set at the start.
  return false;
}

// The progressive flag matters only for a listed code; an unlisted one, such as 5, answers unknown
// either way.
KIVOStandard GetStandardForScanCode(uint32_t scanCode, bool progressive) {
  for (const ScanCodeRow& row : kScanCodes) {
    if (row.scanCode == scanCode) return progressive ? row.progressive : row.interlaced;
  }
  return KIVO_STANDARD_UNKNOWN;
}

KIVOVideoFormat GetVideoFormatForInput(KIVOFrameRate rate, KIVOStandard standard, bool levelB,
                                       uint32_t scanCode, bool progressive) {
  const bool wide = scanCode == kScanCodeWide2048;
  for (const InputRow& row : kInputRows) {
    if (row.standard != standard || row.rate != rate) continue;
    uint32_t found = row.other;
    // Level B counts only together with a progressive signal and a filled levelB column. That
    // column is tested even when levelBWide is returned, so a row must fill both. For 1080 at
    // 25.00, a progressive level B input gives 27 with scan code 8 and 18 with any other; without
    // level B and not wide, it gives 28.
    if (levelB && progressive && row.levelB) {
      found = wide ? row.levelBWide : row.levelB;
    } else if (wide && row.wide) {
      found = row.wide;
    } else if (progressive && row.progressive) {
      found = row.progressive;
    }
    return static_cast<KIVOVideoFormat>(found);
  }
  return KIVO_FORMAT_UNKNOWN;
}

KIVOVideoFormat GetVideoFormatForInputCode(KIVOFrameRate rate, uint32_t standardCode, bool levelB,
                                           uint32_t scanCode, bool progressive) {
  // Codes 0 to 7 index the table directly. The bound follows the array's size, so adding an entry
  // would take over code 8 from the four-link rows.
  if (standardCode < std::size(kStandardOfInputCode)) {
    return GetVideoFormatForInput(rate, kStandardOfInputCode[standardCode], levelB, scanCode,
                                  progressive);
  }
  for (const FourLinkRow& row : kFourLinkRows) {
    // The rate is an index here and must be checked, since frame rates above 8 exist. Level B,
    // scan code and the progressive flag play no part for these codes.
    if (row.standardCode == standardCode && rate < std::size(row.formatOfRate)) {
      return static_cast<KIVOVideoFormat>(row.formatOfRate[rate]);
    }
  }
  return KIVO_FORMAT_UNKNOWN;
}

// Maps a quad geometry to that of one quadrant and loses the fact that it was quad, so that has to
// be known from elsewhere to reverse it.
KIVOFrameGeometry QuadGeometryToRegister(KIVOFrameGeometry geometry) {
  for (const QuadPair& pair : kQuadGeometries) {
    if (pair.quad == geometry) return pair.registerValue;
  }
  return geometry;
}

// Converts every 1920x1080 or 2048x1080 value to its quad form, so it suits only a frame already
// known to be quad; a single 1920x1080 raster would come back as 4x1920x1080.
KIVOFrameGeometry RegisterGeometryToQuad(KIVOFrameGeometry geometry) {
  for (const QuadPair& pair : kQuadGeometries) {
    if (pair.registerValue == geometry) return pair.quad;
  }
  return geometry;
}
