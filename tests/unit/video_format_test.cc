// The video vocabulary: the format table checked against what each format's name says, the
// lookups on their boundaries, and the frame-buffer raster descriptors.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kivo/video/format_descriptor.h"
#include "kivo/video/video_format_lookup.h"
#include "kivo/video/video_format_table.h"
#include "kivo/video/video_names.h"

// Printed by the test framework when descriptors differ.
std::ostream& operator<<(std::ostream& os, const KIVOFormatDescriptor& d) {
  // The fields are printed in the order of the brace lists in the tables below, so a printed
  // mismatch can be compared with its row directly: lines, pixels, pitch, first active line.
  return os << "{" << d.numLines << ", " << d.numPixels << ", " << d.linePitch << ", "
            << d.firstActiveLine << "}";
}

namespace {

// Lets the tests write formats as plain numbers, including numbers in the gaps of the table and
// past its end.
KIVOVideoFormat F(uint32_t value) { return static_cast<KIVOVideoFormat>(value); }

// The loops over the table use this to skip the gaps, so what counts as a format here is decided
// by the name lookup alone.
bool IsNamed(uint32_t value) { return !GetVideoFormatName(F(value)).empty(); }

// The rows sit in pairs on both sides of each gap, for example 30 and 31, 37 and 38, 68 and 69,
// 116 and 117, where an off-by-one in the lookup would show first.
TEST(VideoFormatNameTest, NamesOnTheBoundaries) {
  const struct {
    uint32_t format;
    const char* name;
  } cases[] = {
      {0, ""},
      {1, "1080i 50.00"},
      {30, "1080psf 30"},
      {31, ""},
      {32, "525 59.94"},
      {37, "625psf 25"},
      {38, ""},
      {50, ""},
      {63, ""},
      {64, "1556psf 2K 14.98"},
      {68, "1556psf 2K 25.00"},
      {69, ""},
      {79, ""},
      {80, "4x1920x1080psf 23.98"},
      {116, "2048x1080p 48.00a"},
      {117, ""},
      {0xFFFFFFFF, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetVideoFormatName(F(c.format)), c.name) << c.format;
  EXPECT_EQ(GetVideoFormatName(F(static_cast<uint32_t>(-1))), "");
}

// Checks the gaps from both sides: a format added inside a gap fails here just as a lost name
// does. Whoever adds a format has to change the gap condition and the total together.
TEST(VideoFormatNameTest, NamedValuesAreExactlyTheTableOnes) {
  int named = 0;
  for (uint32_t v = 0; v < kNumVideoFormats; ++v) {
    // Written out by hand rather than taken from the table, so that the table is not checked
    // against itself.
    const bool gap = v == 0 || v == 31 || (v >= 38 && v <= 63) || (v >= 69 && v <= 79);
    EXPECT_EQ(IsNamed(v), !gap) << v;
    named += IsNamed(v);
  }
  // The named runs are 1-30, 32-37, 64-68 and 80-116, which makes 30 + 6 + 5 + 37 = 78.
  EXPECT_EQ(named, 78);
}

// What a format's name states, worked out from the text alone:
//   [4x]RASTER SCAN [2K] RATE[a|b], e.g. "1080i 59.94", "4x2048x1080psf 25.00", "525 23.98".
struct NameFacts {
  KIVOStandard standard;
  KIVOFrameGeometry geometry;
  KIVOFrameRate frameRate;  // frames per second: half the field rate for interlace
  // Frames per second on one link, so a dual link holds half of frameRate here. For every other
  // format the two rates are equal.
  KIVOFrameRate registerRate;
  // True for segmented frames as well as for progressive scan, since it describes the picture and
  // not its transport.
  bool progressive;
  bool dualLink;
  uint32_t lines;  // raster lines of one frame, all quadrants
  // Pixels across the whole frame, so a quad counts two quadrants side by side: 3840 or 4096.
  uint32_t width;
};

// The frame rate of the table that spells `perSecond` with two decimals (29.97 -> "29.97").
KIVOFrameRate RateOf(double perSecond) {
  // Comparing the two-decimal text avoids an exact comparison of doubles: 59.94 / 2 need not equal
  // 29.97 bit for bit, but both print as "29.97".
  char text[16];
  snprintf(text, sizeof text, "%.2f", perSecond);
  for (uint32_t r = 0; r < kNumFrameRates; ++r) {
    if (GetFrameRateName(static_cast<KIVOFrameRate>(r)) == text) {
      return static_cast<KIVOFrameRate>(r);
    }
  }
  // The fatal ASSERT macros need a function that returns void, so this records a failure and
  // returns a value that lets the caller go on.
  ADD_FAILURE() << "no frame rate named " << text;
  return KIVO_FRAMERATE_UNKNOWN;
}

// Takes the name apart from both ends, then builds the facts from the pieces. "4x2048x1080psf
// 25.00" loses "4x" and "psf" and leaves the raster "2048x1080"; the result is standard 1080, 2160
// lines, 4096 pixels and 25 frames per second for both rates. The name must not be empty and its
// raster must hold digits, because back() is called on the pieces without a check.
NameFacts FactsFromName(const std::string& name) {
  NameFacts f{};
  // The first space ends the raster and the last one starts the rate, so a "2K" in between falls
  // into neither: "1556psf 2K 14.98" gives "1556psf" and "14.98".
  const std::size_t space = name.find(' ');
  std::string head = name.substr(0, space);
  std::string rate = name.substr(name.rfind(' ') + 1);
  const bool twoK = name.find(" 2K ") != std::string::npos;
  // "48.00a" gives the level 'a' and the rate "48.00". The letter has to go before the rate is
  // compared with plain number texts further down.
  const char level = isalpha(rate.back()) ? rate.back() : 0;
  if (level) rate.pop_back();

  // A search that may only match at position 0 is a prefix test. The prefix must be removed before
  // the raster is compared, or "4x2048x1080" would not be recognised as 2048 wide.
  const bool quad = head.rfind("4x", 0) == 0;
  if (quad) head = head.substr(2);
  std::string scan;
  // Letters come off the end one by one and go in at the front, which keeps their order: f, s, p
  // becomes "psf". The loop stops at the first digit, so the x inside "1920x1080" stays.
  while (isalpha(head.back())) {
    scan.insert(scan.begin(), head.back());
    head.pop_back();
  }
  // head is now the raster: "1080", "720", "525", "625", "1556", "1920x1080" or "2048x1080".
  const bool sd = head == "525" || head == "625";
  f.dualLink = level == 'b';
  // The 525 and 625 names carry no scan letter for interlace, so the rate decides: "525 59.94" is
  // a field rate and interlaced, while "525 23.98" is a picture rate and progressive. The "psf"
  // names never get here as interlaced because their scan text is not empty.
  const bool interlaced =
      scan == "i" || (sd && scan.empty() && (rate == "59.94" || rate == "50.00"));
  f.progressive = !interlaced;

  // The name gives the field rate of interlaced pictures and the picture rate of the others.
  // The register holds frames per second, per link for a dual link.
  const double named = std::stod(rate);
  // "1080i 59.94" gives 29.97 frames per second here and in the register.
  f.frameRate = RateOf(interlaced ? named / 2 : named);
  // "1080p 50.00b" gives a picture rate of 50 but a register rate of 25. The condition halves
  // once, even if a name were both interlaced and dual link.
  f.registerRate = RateOf(interlaced || f.dualLink ? named / 2 : named);

  // Width 2048 is spelled in two ways, as a separate "2K" or within the raster itself, and both
  // have to count.
  const bool wide = twoK || head == "2048x1080";
  if (head == "720") {
    // The braces replace the whole struct, so the four facts already worked out are passed back
    // in; leaving one out would shift the others. The list follows the order of the struct's
    // fields.
    f = {KIVO_STANDARD_720, KIVO_FG_1280x720, f.frameRate, f.registerRate,
         f.progressive,     f.dualLink,       720,         1280};
  } else if (head == "525") {
    // The name counts all lines of the signal, the table only those of the picture: 486 of 525,
    // and 576 of 625 in the next branch.
    f = {KIVO_STANDARD_525, KIVO_FG_720x486, f.frameRate, f.registerRate,
         f.progressive,     f.dualLink,      486,         720};
  } else if (head == "625") {
    f = {KIVO_STANDARD_625, KIVO_FG_720x576, f.frameRate, f.registerRate,
         f.progressive,     f.dualLink,      576,         720};
  } else if (head == "1556") {
    f = {KIVO_STANDARD_2K, KIVO_FG_2048x1556, f.frameRate, f.registerRate,
         f.progressive,    f.dualLink,        1556,        2048};
  } else {
    // A 1080-line raster: standard 1080p only for a progressive picture on a single link in
    // progressive transport; interlaced, segmented-frame and dual link use standard 1080.
    f.standard = scan == "p" && !f.dualLink ? KIVO_STANDARD_1080p : KIVO_STANDARD_1080;
    f.geometry = quad ? (wide || head == "2048x1080" ? KIVO_FG_4x2048x1080 : KIVO_FG_4x1920x1080)
                      : (wide ? KIVO_FG_2048x1080 : KIVO_FG_1920x1080);
    // A quad is two quadrants high and two wide, so both the lines and the width double:
    // 4x1920x1080 is 2160 lines of 3840 pixels.
    f.lines = quad ? 2160 : 1080;
    f.width = (wide ? 2048 : 1920) * (quad ? 2 : 1);
  }
  return f;
}

// Every row of the format table agrees with what its own name says, so a typo in one row's
// standard, geometry, rate or flags shows here.
TEST(VideoFormatTableTest, EveryRowMatchesItsName) {
  for (uint32_t v = 1; v < kNumVideoFormats; ++v) {
    // The gaps have no name to derive facts from; their answers are checked in
    // UnnamedValuesAnswerNone.
    if (!IsNamed(v)) continue;
    const std::string name(GetVideoFormatName(F(v)));
    // The expectations below do not stop the loop, so one run lists every wrong row, each with its
    // format's name.
    SCOPED_TRACE(name);
    const NameFacts facts = FactsFromName(name);
    EXPECT_EQ(GetStandardForFormat(F(v)), facts.standard);
    EXPECT_EQ(GetFrameGeometryForFormat(F(v)), facts.geometry);
    EXPECT_EQ(GetRegisterFrameRateForFormat(F(v)), facts.registerRate);
    EXPECT_EQ(GetFrameRateForFormat(F(v)), facts.frameRate);
    EXPECT_EQ(IsVideoFormatProgressivePicture(F(v)), facts.progressive);
    EXPECT_EQ(IsVideoFormatSMPTE372(F(v)), facts.dualLink);
    // The raster is looked up through the format's own geometry, which checks the geometry table
    // along with the format table.
    const KIVORaster raster = GetFrameGeometryRaster(GetFrameGeometryForFormat(F(v)));
    EXPECT_EQ(raster.lines, facts.lines);
    EXPECT_EQ(raster.width, facts.width);
    // The standard's active picture fits the raster (the 2048-wide 1080 rasters hold 1920).
    EXPECT_EQ(GetStandardActiveRaster(facts.standard).lines * (facts.lines == 2160 ? 2 : 1),
              facts.lines);
  }
}

TEST(VideoFormatTableTest, RatesOfTheRateNames) {
  // "59.94" is the frame rate 2 of a progressive picture and 4 (29.97) of an interlaced one.
  EXPECT_EQ(GetRegisterFrameRateForFormat(KIVO_FORMAT_1080p_5994_A), KIVO_FRAMERATE_5994);
  // 59.94 fields per second are 29.97 frames per second, and the register counts frames.
  EXPECT_EQ(GetRegisterFrameRateForFormat(KIVO_FORMAT_1080i_5994), KIVO_FRAMERATE_2997);
  EXPECT_EQ(GetFrameRateForFormat(KIVO_FORMAT_1080i_5000), KIVO_FRAMERATE_2500);
  // Dual link: the register holds the link rate, the picture rate is twice that.
  EXPECT_EQ(GetRegisterFrameRateForFormat(KIVO_FORMAT_1080p_5000_B), KIVO_FRAMERATE_2500);
  EXPECT_EQ(GetFrameRateForFormat(KIVO_FORMAT_1080p_5000_B), KIVO_FRAMERATE_5000);
  EXPECT_EQ(GetFrameRateForFormat(KIVO_FORMAT_1080p_5994_B), KIVO_FRAMERATE_5994);
  EXPECT_EQ(GetFrameRateForFormat(KIVO_FORMAT_1080p_6000_B), KIVO_FRAMERATE_6000);
}

// The lookups do not all answer "unknown" for a value without a format: the picture rate falls
// back to 29.97 and the geometry to 1920x1080. A caller who must tell such a value apart has to
// look at the standard or the register rate.
TEST(VideoFormatTableTest, UnnamedValuesAnswerNone) {
  for (uint32_t v : {0u, 31u, 50u, 79u, 117u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(GetStandardForFormat(F(v)), KIVO_STANDARD_UNKNOWN);
    EXPECT_EQ(GetFrameRateForFormat(F(v)), KIVO_FRAMERATE_2997);
    EXPECT_EQ(GetRegisterFrameRateForFormat(F(v)), KIVO_FRAMERATE_UNKNOWN);
    EXPECT_EQ(GetFrameGeometryForFormat(F(v)), KIVO_FG_1920x1080);
    EXPECT_FALSE(IsVideoFormatProgressivePicture(F(v)));
    EXPECT_FALSE(IsVideoFormatSMPTE372(F(v)));
  }
}

TEST(VideoNamesTest, SmallTablesOnTheirBoundaries) {
  // The name says "1080i", but this standard also carries the segmented-frame and dual-link
  // formats, so the name alone does not mean an interlaced picture.
  EXPECT_EQ(GetStandardName(KIVO_STANDARD_1080), "1080i");
  EXPECT_EQ(GetStandardName(KIVO_STANDARD_2K), "2k");
  EXPECT_EQ(GetStandardName(KIVO_STANDARD_UNKNOWN), "");
  EXPECT_EQ(GetStandardActiveRaster(KIVO_STANDARD_525).lines, 486u);
  // An unknown standard or geometry gives a raster of zeros and not a default size, so callers
  // must be ready for 0 before they divide by it.
  EXPECT_EQ(GetStandardActiveRaster(KIVO_STANDARD_UNKNOWN).width, 0u);
  EXPECT_EQ(GetFrameRateName(KIVO_FRAMERATE_UNKNOWN), "Unknown");
  EXPECT_EQ(GetFrameRateName(KIVO_FRAMERATE_11988), "119.88");
  EXPECT_EQ(GetFrameRateName(KIVO_FRAMERATE_1798), "17.98");
  EXPECT_EQ(GetFrameRateName(static_cast<KIVOFrameRate>(19)), "");
  EXPECT_EQ(GetFrameGeometryRaster(KIVO_FG_720x612).lines, 612u);
  EXPECT_EQ(GetFrameGeometryRaster(KIVO_FG_4x2048x1080).width, 4096u);
  EXPECT_EQ(GetFrameGeometryRaster(KIVO_FG_UNKNOWN).lines, 0u);
  EXPECT_EQ(GetFrameBufferFormatShortName(KIVO_FBF_10BIT_YCBCR), "10BIT_YCBCR");
  EXPECT_EQ(GetFrameBufferFormatShortName(KIVO_FBF_8BIT_DVCPRO), "");
  EXPECT_EQ(GetFrameBufferFormatShortName(KIVO_FBF_10BIT_RAW_YCBCR), "10BIT_RAW_YCBCR");
  EXPECT_EQ(GetFrameBufferFormatDisplayName(KIVO_FBF_UNKNOWN_23), "Unknown 23");
  EXPECT_EQ(GetFrameBufferFormatDisplayName(KIVO_FBF_10BIT_RAW_YCBCR), "10 Bit Raw YCbCr");
  EXPECT_EQ(GetFrameBufferFormatDisplayName(KIVO_FBF_UNKNOWN), "");
}

// The geometry names spell their rasters ("1920x1114"); VANC rasters are their picture's width.
TEST(VideoNamesTest, FrameBufferSizesInTwoMegabyteUnits) {
  // The index is the enum value, and the sizes do not rise with it: 2, 4, 8 and 16 come first and
  // the sizes between and above them follow. Comparing two enum values therefore does not compare
  // two sizes.
  const uint32_t megabytes[kNumFrameBufferSizes] = {2,  4,  8,  16, 6,  10, 12, 14,
                                                    18, 20, 22, 24, 26, 28, 30, 32};
  for (uint32_t s = 0; s < kNumFrameBufferSizes; ++s) {
    const auto size = static_cast<KIVOFrameBufferSize>(s);
    // Shifting by 20 turns megabytes into bytes; the largest, 32 << 20 = 33554432, still fits 32
    // bits.
    EXPECT_EQ(GetFrameBufferSizeBytes(size), megabytes[s] << 20) << s;
    // The extended code does rise with the size, in steps of 2 MB from 1 to 16: enum value 4 is 6
    // MB and has the code 3.
    EXPECT_EQ(GetFrameBufferSizeExtendedCode(size), megabytes[s] / 2) << s;
  }
  // 16 is the first value past the table. Its answer 0 cannot be taken for a real size or code, as
  // the smallest ones are 2 MB and 1.
  EXPECT_EQ(GetFrameBufferSizeBytes(static_cast<KIVOFrameBufferSize>(16)), 0u);
  EXPECT_EQ(GetFrameBufferSizeExtendedCode(static_cast<KIVOFrameBufferSize>(16)), 0u);
}

// ---- Format from register state

// The register state of every named format leads back to that format.
TEST(VideoFormatFromStateTest, EveryFormatsOwnStateGivesItBack) {
  // The round trip holds only while no two named formats share the same rate, geometry, standard,
  // link flag and picture flag. A new format whose five values equal those of an existing one
  // makes one of the two fail here.
  for (uint32_t v = 1; v < kNumVideoFormats; ++v) {
    if (!IsNamed(v)) continue;
    KIVOVideoFormat found = KIVO_FORMAT_UNKNOWN;
    ASSERT_TRUE(GetVideoFormatFromState(&found, GetRegisterFrameRateForFormat(F(v)),
                                        GetFrameGeometryForFormat(F(v)), GetStandardForFormat(F(v)),
                                        IsVideoFormatSMPTE372(F(v)),
                                        IsVideoFormatProgressivePicture(F(v))))
        << GetVideoFormatName(F(v));
    EXPECT_EQ(found, F(v)) << GetVideoFormatName(F(v));
  }
}

TEST(VideoFormatFromStateTest, EdgesOfTheDecisionTable) {
  const struct {
    KIVOStandard standard;
    KIVOFrameRate rate;
    KIVOFrameGeometry geometry;
    // A number and not a flag: any value other than zero means dual link, as the row with 7 shows.
    uint32_t smpte372;
    bool progressive;
    // The return value and the format are separate answers. A row with true and format 0 is a
    // combination the lookup accepts but has no format for, so callers must check both.
    bool ok;
    uint32_t format;
  } cases[] = {
      // 1080p at 120 outside the 2048-wide quad: a match without a format.
      {KIVO_STANDARD_1080p, KIVO_FRAMERATE_12000, KIVO_FG_1920x1080, 0, true, true, 0},
      {KIVO_STANDARD_1080p, KIVO_FRAMERATE_11988, KIVO_FG_4x1920x1080, 0, true, true, 0},
      {KIVO_STANDARD_1080p, KIVO_FRAMERATE_12000, KIVO_FG_4x2048x1080, 0, true, true, 109},
      {KIVO_STANDARD_1080p, KIVO_FRAMERATE_11988, KIVO_FG_4x2048x1080, 0, true, true, 108},
      // 48 and 47.95: only the 2048-wide quad differs; everything else is the 2048x1080 format.
      {KIVO_STANDARD_1080p, KIVO_FRAMERATE_4800, KIVO_FG_1920x1080, 0, true, true, 116},
      {KIVO_STANDARD_1080p, KIVO_FRAMERATE_4795, KIVO_FG_4x1920x1080, 0, true, true, 115},
      // Quad geometries in both 1080 standards.
      {KIVO_STANDARD_1080, KIVO_FRAMERATE_3000, KIVO_FG_4x1920x1080, 0, true, true, 95},
      {KIVO_STANDARD_1080, KIVO_FRAMERATE_3000, KIVO_FG_4x2048x1080, 0, false, true, 99},
      {KIVO_STANDARD_1080p, KIVO_FRAMERATE_6000, KIVO_FG_4x1920x1080, 0, true, true, 102},
      {KIVO_STANDARD_1080p, KIVO_FRAMERATE_6000, KIVO_FG_4x2048x1080, 0, true, true, 105},
      // Every 2048-wide geometry counts as 2048-wide: 5, 10 and 13.
      {KIVO_STANDARD_1080, KIVO_FRAMERATE_2500, KIVO_FG_2048x1114, 0, false, true, 27},
      {KIVO_STANDARD_1080, KIVO_FRAMERATE_2500, KIVO_FG_2048x1112, 0, false, true, 27},
      {KIVO_STANDARD_1080p, KIVO_FRAMERATE_2500, KIVO_FG_2048x1112, 0, true, true, 26},
      // Dual link is tested before anything else; it only matters at 25, 29.97 and 30.
      {KIVO_STANDARD_1080, KIVO_FRAMERATE_2500, KIVO_FG_2048x1080, 1, true, true, 18},
      {KIVO_STANDARD_1080, KIVO_FRAMERATE_3000, KIVO_FG_4x2048x1080, 7, true, true, 20},
      {KIVO_STANDARD_1080, KIVO_FRAMERATE_2400, KIVO_FG_1920x1080, 1, true, true, 7},
      // Progressive picture tells segmented frames from interlace.
      {KIVO_STANDARD_1080, KIVO_FRAMERATE_2997, KIVO_FG_1920x1080, 0, true, true, 29},
      {KIVO_STANDARD_1080, KIVO_FRAMERATE_2997, KIVO_FG_1920x1080, 0, false, true, 2},
      {KIVO_STANDARD_525, KIVO_FRAMERATE_2997, KIVO_FG_720x486, 0, true, true, 36},
      {KIVO_STANDARD_525, KIVO_FRAMERATE_2997, KIVO_FG_720x486, 0, false, true, 32},
      // Rates a standard does not run.
      {KIVO_STANDARD_1080, KIVO_FRAMERATE_6000, KIVO_FG_1920x1080, 0, true, false, 0},
      {KIVO_STANDARD_720, KIVO_FRAMERATE_3000, KIVO_FG_1280x720, 0, true, false, 0},
      {KIVO_STANDARD_525, KIVO_FRAMERATE_2500, KIVO_FG_720x486, 0, true, false, 0},
      {KIVO_STANDARD_1080p, KIVO_FRAMERATE_UNKNOWN, KIVO_FG_1920x1080, 0, true, false, 0},
      {KIVO_STANDARD_1080p, KIVO_FRAMERATE_1500, KIVO_FG_1920x1080, 0, true, false, 0},
      {KIVO_STANDARD_2K, KIVO_FRAMERATE_3000, KIVO_FG_2048x1556, 0, true, false, 0},
      {KIVO_STANDARD_UNKNOWN, KIVO_FRAMERATE_2500, KIVO_FG_1920x1080, 0, true, false, 0},
      {static_cast<KIVOStandard>(99), KIVO_FRAMERATE_2500, KIVO_FG_1920x1080, 0, true, false, 0},
  };
  for (const auto& c : cases) {
    // 77 lies in the gap from 69 to 79 and no row expects it, so an output left untouched cannot
    // pass, not even in the rows that are refused.
    KIVOVideoFormat found = F(77);  // preset garbage: the lookup clears it first
    EXPECT_EQ(
        GetVideoFormatFromState(&found, c.rate, c.geometry, c.standard, c.smpte372, c.progressive),
        c.ok)
        << "standard " << c.standard << " rate " << c.rate << " geometry " << c.geometry;
    EXPECT_EQ(found, F(c.format)) << "standard " << c.standard << " rate " << c.rate << " geometry "
                                  << c.geometry;
  }
}

// Standard 625 reads back as 33 or 37 whatever the rate says, even rates outside the table.
TEST(VideoFormatFromStateTest, Standard625AtAnyRate) {
  // The range runs past the named rates on purpose, since 19 already has no name.
  for (uint32_t rate = 0; rate <= 20; ++rate) {
    for (bool progressive : {false, true}) {
      // Left without a value because the lookup must write it before it returns true; the ASSERT
      // keeps it from being read otherwise.
      KIVOVideoFormat found;
      ASSERT_TRUE(GetVideoFormatFromState(&found, static_cast<KIVOFrameRate>(rate), KIVO_FG_720x576,
                                          KIVO_STANDARD_625, 0, progressive));
      EXPECT_EQ(found, progressive ? KIVO_FORMAT_625psf_25 : KIVO_FORMAT_625_5000) << rate;
    }
  }
}

TEST(VideoFormatFromStateTest, NullOutputIsRefused) {
  // The other arguments describe a valid interlaced state, so the null pointer is the only reason
  // for the refusal.
  EXPECT_FALSE(GetVideoFormatFromState(nullptr, KIVO_FRAMERATE_2500, KIVO_FG_1920x1080,
                                       KIVO_STANDARD_1080, 0, false));
}

// ---- Input detection lookups

TEST(VideoInputLookupTest, StandardOfScanCode) {
  // The picture flag only changes the answer for codes 4 and 8, the two 1080-line rasters, where
  // it picks standard 1080p over 1080. Codes without a raster give the unknown standard with or
  // without the flag.
  const struct {
    uint32_t code;
    bool progressive;
    KIVOStandard standard;
  } cases[] = {
      {0, false, KIVO_STANDARD_UNKNOWN}, {1, true, KIVO_STANDARD_525},
      {2, false, KIVO_STANDARD_625},     {3, false, KIVO_STANDARD_720},
      {4, false, KIVO_STANDARD_1080},    {4, true, KIVO_STANDARD_1080p},
      {5, true, KIVO_STANDARD_UNKNOWN},  {7, false, KIVO_STANDARD_UNKNOWN},
      {8, false, KIVO_STANDARD_1080},    {8, true, KIVO_STANDARD_1080p},
      {9, false, KIVO_STANDARD_2K},      {10, true, KIVO_STANDARD_UNKNOWN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetStandardForScanCode(c.code, c.progressive), c.standard) << c.code;
  }
}

TEST(VideoInputLookupTest, FormatOfInput) {
  // Both codes mean a 1080-line raster, as in StandardOfScanCode; here they tell its two widths
  // apart. At 25 frames and standard 1080, a progressive input gives format 27 with kWide and 28
  // with kNarrow.
  constexpr uint32_t kWide = 8, kNarrow = 4;
  const struct {
    KIVOFrameRate rate;
    KIVOStandard standard;
    // Level B alone does not make a dual-link format. The picture must be progressive too: at 30
    // frames the flag gives 20 with it and 3 without. At 25 frames the wide code goes first,
    // giving 27 and not 18, whereas at 30 both widths give 20.
    bool levelB;
    uint32_t scanCode;
    bool progressive;
    // 0 means no format for this combination. The lookup has no separate success flag, unlike
    // GetVideoFormatFromState.
    uint32_t format;
  } cases[] = {
      {KIVO_FRAMERATE_3000, KIVO_STANDARD_1080, true, kNarrow, true, 20},
      {KIVO_FRAMERATE_3000, KIVO_STANDARD_1080, true, kWide, true, 20},
      {KIVO_FRAMERATE_3000, KIVO_STANDARD_1080, true, kNarrow, false, 3},
      {KIVO_FRAMERATE_3000, KIVO_STANDARD_1080, false, kWide, true, 30},
      {KIVO_FRAMERATE_2997, KIVO_STANDARD_1080, true, kNarrow, true, 19},
      {KIVO_FRAMERATE_2997, KIVO_STANDARD_1080, false, kNarrow, false, 2},
      {KIVO_FRAMERATE_2500, KIVO_STANDARD_1080, true, kNarrow, true, 18},
      {KIVO_FRAMERATE_2500, KIVO_STANDARD_1080, true, kWide, true, 27},
      {KIVO_FRAMERATE_2500, KIVO_STANDARD_1080, false, kWide, false, 27},
      {KIVO_FRAMERATE_2500, KIVO_STANDARD_1080, false, kNarrow, true, 28},
      {KIVO_FRAMERATE_2500, KIVO_STANDARD_1080, false, kNarrow, false, 1},
      {KIVO_FRAMERATE_2400, KIVO_STANDARD_1080, false, kWide, true, 16},
      {KIVO_FRAMERATE_2398, KIVO_STANDARD_1080, true, kNarrow, true, 6},
      {KIVO_FRAMERATE_6000, KIVO_STANDARD_1080, false, kNarrow, false, 0},
      {KIVO_FRAMERATE_2500, KIVO_STANDARD_720, false, 3, true, 0},
      {KIVO_FRAMERATE_5000, KIVO_STANDARD_720, false, 3, true, 17},
      {KIVO_FRAMERATE_2997, KIVO_STANDARD_525, false, 1, true, 36},
      {KIVO_FRAMERATE_2997, KIVO_STANDARD_525, false, 1, false, 32},
      {KIVO_FRAMERATE_2500, KIVO_STANDARD_625, false, 2, true, 37},
      {KIVO_FRAMERATE_2997, KIVO_STANDARD_625, false, 2, true, 0},
      {KIVO_FRAMERATE_6000, KIVO_STANDARD_1080p, false, kWide, true, 110},
      {KIVO_FRAMERATE_6000, KIVO_STANDARD_1080p, true, kNarrow, true, 25},
      {KIVO_FRAMERATE_5000, KIVO_STANDARD_1080p, false, kWide, true, 114},
      {KIVO_FRAMERATE_4800, KIVO_STANDARD_1080p, false, kNarrow, true, 116},
      {KIVO_FRAMERATE_11988, KIVO_STANDARD_1080p, false, kNarrow, true, 108},
      {KIVO_FRAMERATE_1500, KIVO_STANDARD_1080p, false, kNarrow, true, 0},
      {KIVO_FRAMERATE_1498, KIVO_STANDARD_2K, false, 9, true, 64},
      {KIVO_FRAMERATE_2500, KIVO_STANDARD_UNKNOWN, false, 0, true, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetVideoFormatForInput(c.rate, c.standard, c.levelB, c.scanCode, c.progressive),
              F(c.format))
        << "rate " << c.rate << " standard " << c.standard << " levelB " << c.levelB << " scan "
        << c.scanCode << " progressive " << c.progressive;
  }
}

TEST(VideoInputLookupTest, FormatOfInputCode) {
  // Codes 0-7 map onto standards; 8 and 9 are four-link quad rasters.
  EXPECT_EQ(GetVideoFormatForInputCode(KIVO_FRAMERATE_2500, 7, false, 4, false), F(1));
  // The input code picks the standard: with the same rate, scan code and flags, standard 1080
  // gives 28 in FormatOfInput, while code 6 gives 10.
  EXPECT_EQ(GetVideoFormatForInputCode(KIVO_FRAMERATE_2500, 6, false, 4, true), F(10));
  EXPECT_EQ(GetVideoFormatForInputCode(KIVO_FRAMERATE_5000, 1, false, 3, true), F(17));
  EXPECT_EQ(GetVideoFormatForInputCode(KIVO_FRAMERATE_2500, 5, false, 9, true), F(68));
  // A four-link input reports the quad format of its own rate.
  for (uint32_t r = 1; r <= 8; ++r) {
    const auto rate = static_cast<KIVOFrameRate>(r);
    for (uint32_t code : {8u, 9u}) {
      // Scan code 0 stands for no standard at all, yet codes 8 and 9 still give a format, so for
      // four-link inputs the input code decides the raster by itself.
      const KIVOVideoFormat format = GetVideoFormatForInputCode(rate, code, false, 0, true);
      SCOPED_TRACE(GetVideoFormatName(format));
      // The result is read back through the format table instead of being compared with listed
      // numbers, so the two tables have to agree on rate, standard and geometry.
      EXPECT_EQ(GetRegisterFrameRateForFormat(format), rate) << "code " << code << " rate " << r;
      EXPECT_EQ(GetStandardForFormat(format), KIVO_STANDARD_1080p);
      EXPECT_EQ(GetFrameGeometryForFormat(format),
                code == 8 ? KIVO_FG_4x1920x1080 : KIVO_FG_4x2048x1080);
    }
  }
  // There is no quad format at 48, and the lookup answers 0 instead of falling back to the
  // single-raster format 116, as the lookup from register state does.
  EXPECT_EQ(GetVideoFormatForInputCode(KIVO_FRAMERATE_4800, 8, false, 0, true), F(0));
  EXPECT_EQ(GetVideoFormatForInputCode(KIVO_FRAMERATE_UNKNOWN, 9, false, 0, true), F(0));
  EXPECT_EQ(GetVideoFormatForInputCode(KIVO_FRAMERATE_2500, 10, false, 0, true), F(0));
}

// The register holds the geometry of one quadrant, so the quad has to be put back after reading.
// Both directions leave other geometries as they are, and converting a quad to a quad again
// changes nothing.
TEST(VideoGeometryTest, QuadGeometriesAndTheirRegisterValues) {
  EXPECT_EQ(QuadGeometryToRegister(KIVO_FG_4x1920x1080), KIVO_FG_1920x1080);
  EXPECT_EQ(QuadGeometryToRegister(KIVO_FG_4x2048x1080), KIVO_FG_2048x1080);
  EXPECT_EQ(QuadGeometryToRegister(KIVO_FG_1920x1114), KIVO_FG_1920x1114);
  EXPECT_EQ(RegisterGeometryToQuad(KIVO_FG_1920x1080), KIVO_FG_4x1920x1080);
  EXPECT_EQ(RegisterGeometryToQuad(KIVO_FG_2048x1080), KIVO_FG_4x2048x1080);
  EXPECT_EQ(RegisterGeometryToQuad(KIVO_FG_4x1920x1080), KIVO_FG_4x1920x1080);
  EXPECT_EQ(RegisterGeometryToQuad(KIVO_FG_UNKNOWN), KIVO_FG_UNKNOWN);
}

// ---- Raster descriptors

TEST(FormatDescriptorTest, EdgeCases) {
  const struct {
    // Plain numbers, so that rows can also ask for standards and pixel formats outside the tables.
    // The numbers 0 to 5 index the lines and pixels arrays of the next test.
    uint32_t standard, format;
    bool vanc, wide, taller;
    // Lines, pixels, pitch in 32-bit words, first active line. The last one is the total minus the
    // picture: 1112 - 1080 = 32, and 1112 - 540 = 572 for the half-size raster.
    KIVOFormatDescriptor expected;
  } cases[] = {
      {0, 0, false, false, false, {1080, 1920, 1280, 0}},
      {0, 0, true, false, true, {1114, 1920, 1280, 34}},
      {0, 0, true, false, false, {1112, 1920, 1280, 32}},
      {4, 1, true, false, true, {1114, 1920, 960, 34}},
      {1, 21, false, false, false, {720, 1280, 1706, 0}},  // 1280 * 4 / 3 rounded down
      {1, 0, true, false, true, {740, 1280, 864, 20}},     // 720 has one VANC size
      {2, 0, true, false, false, {508, 720, 480, 22}},
      {2, 0, true, false, true, {514, 720, 480, 28}},
      {3, 2, true, false, false, {598, 720, 720, 22}},
      {3, 2, true, false, true, {612, 720, 720, 36}},
      {5, 8, false, false, false, {1556, 2048, 2048, 0}},  // not 1376
      {5, 0, true, false, true, {1588, 2048, 1376, 32}},
      {0, 21, false, true, false, {1080, 2048, 2730, 0}},  // 2048 * 4 / 3 rounded down
      {0, 8, false, true, false, {0, 0, 0, 0}},            // no 2048-wide DPX YCbCr
      {0, 22, true, true, false, {1112, 2048, 4096, 32}},
      {0, 12, false, true, false, {1080, 2048, 1536, 0}},
      {0, 9, false, false, false, {1080, 1280, 640, 0}},
      {1, 10, false, false, false, {360, 640, 320, 0}},
      {4, 10, true, false, false, {1112, 960, 480, 572}},
      {2, 9, false, false, false, {0, 0, 0, 0}},
      {4, 24, false, false, false, {1080, 1920, 600, 0}},
      {5, 25, false, false, false, {1556, 2048, 640, 0}},
      {0, 24, false, false, false, {0, 0, 0, 0}},
      // A raster that does not exist stays all zero with VANC or 2048 width asked for.
      {0, 17, true, false, true, {0, 0, 0, 0}},
      {2, 11, true, true, false, {0, 0, 0, 0}},
      {6, 0, false, false, false, {0, 0, 0, 0}},
      {0, 26, false, false, false, {0, 0, 0, 0}},
      {0xFFFFFFFF, 0, true, false, false, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        GetFormatDescriptor(static_cast<KIVOStandard>(c.standard),
                            static_cast<KIVOFrameBufferFormat>(c.format), c.vanc, c.wide, c.taller),
        c.expected)
        << "standard " << c.standard << " format " << c.format << " vanc " << c.vanc << " wide "
        << c.wide << " taller " << c.taller;
  }
}

// The whole base table against the packing of each pixel format.
TEST(FormatDescriptorTest, BaseTableFollowsThePixelPacking) {
  const int lines[kNumStandards] = {1080, 720, 486, 576, 1080, 1556};
  const int pixels[kNumStandards] = {1920, 1280, 720, 720, 1920, 2048};
  for (uint32_t s = 0; s < kNumStandards; ++s) {
    for (uint32_t f = 0; f < kNumFrameBufferFormats; ++f) {
      const int p = pixels[s];
      // Stays -1 for pixel formats that follow no packing rule, which the checks after the switch
      // rely on.
      int pitch = -1;
      switch (f) {
        case 0:
        case 8:
          // Rounds up to whole groups of 48: 1280 pixels need 27 groups, so 27 * 32 = 864 words,
          // although 26 groups and a part would hold them.
          pitch = (p + 47) / 48 * 32;
          break;  // 48 10-bit 4:2:2 pixels per 32 words
        case 1:
        case 5:
          // Two pixels share one 32-bit word, so 1920 pixels take 960 words.
          pitch = p / 2;
          break;
        case 2:
        case 3:
        case 4:
        case 6:
        case 7:
        case 14:
        case 15:
        case 20:
          pitch = p;
          break;
        case 12:
        case 13:
          // Three bytes per pixel, counted in words of four: 1920 pixels take 1440 words.
          pitch = p * 3 / 4;
          break;
        case 16:
          pitch = p * 3 / 2;
          break;
        case 21:
          // Multiplying before dividing rounds only once, and downwards: 1280 * 4 / 3 = 1706.
          pitch = p * 4 / 3;
          break;
        case 22:
          pitch = p * 2;
          break;
        default:
          break;  // special rasters, checked in EdgeCases
      }
      // This pair breaks the rule of its group, which would give 1376. It has to come after the
      // switch, which would otherwise overwrite it.
      if (s == 5 && f == 8) pitch = 2048;
      const KIVOFormatDescriptor d = GetFormatDescriptor(
          static_cast<KIVOStandard>(s), static_cast<KIVOFrameBufferFormat>(f), false, false, false);
      SCOPED_TRACE("standard " + std::to_string(s) + " format " + std::to_string(f));
      if (pitch > 0) {
        EXPECT_EQ(d, (KIVOFormatDescriptor{lines[s], p, pitch, 0}));
      } else if (f == 17 || f == 18 || f == 19 || f == 23) {
        // These pixel formats have no raster in any standard. The remaining ones without a rule
        // pass both branches unchecked, because their size differs from the standard's.
        EXPECT_EQ(d, (KIVOFormatDescriptor{0, 0, 0, 0}));
      }
    }
  }
}

}  // namespace
