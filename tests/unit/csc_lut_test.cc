// Colour-space converters and LUTs against the simulated card: the built-in curves (and an
// independent evaluation of the published transfer functions), LUT downloads into both LUT
// register layouts and every bank, the host-access and bank-select fields, CSC coefficients in
// both layouts, CSC modes and the automatic CSC and LUT set-ups.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "kivo/card/card.h"
#include "kivo/card/csc/lut_access.h"
#include "tests/support/opened_card.h"
#include "tests/support/sim_card.h"

namespace {

// The device IDs pick a register layout and a set of CSCs and LUTs. Converters and tables are
// indexed from 0 in the calls, so LUT 5 of a comment is index 4 in the code.
constexpr uint32_t kTempest = 0x10538200;    // 8 CSCs and LUTs, LUT layout 2, extended CSCs
constexpr uint32_t kTarsaPeak = 0x10478300;  // 5 CSCs and LUTs, LUT layout 1
constexpr uint32_t kPeakMorph = 0x10478350;  // CSCs and LUTs 1, 2 and 5, LUT layout 1
constexpr uint32_t kNoLUTs = 0x10244800;

// Generates one curve as unrounded doubles, so callers compare against exact formulas. Rounding to
// the stored 10-bit value is left to Stored.
std::vector<double> Curve(CKIVOCard& card, KIVOLUTCurve curve, uint32_t direction) {
  std::vector<double> t(kLUTEntries);
  EXPECT_TRUE(card.GenerateLUTCurve(curve, direction, t.data()));
  return t;
}

// The value a table entry is stored as.
uint16_t Stored(double v) { return v + 0.5 <= 0 ? 0 : v + 0.5 >= 1023 ? 1023 : uint16_t(v + 0.5); }

class CscLut : public kivo::testing::ModelCardTest {};

// ---- Curves -----------------------------------------------------------------------------------

TEST_F(CscLut, CurvesAtNamedEntries) {
  Open(kTempest);
  // Curve 7 in direction 0 stretches 64-940 to 0-1023: the slope is 1023/876 = 1.1678..., and 64
  // times that less 74.7397... is 0. Entries outside the range are limited to 0 and 1023.
  // Direction 1 squeezes 0-1023 back into 64-940. Curve number 9, beyond the 0-7 tested below,
  // still succeeds and returns the entry unchanged.
  struct Case {
    KIVOLUTCurve curve;
    uint32_t direction, entry;
    double expected;
  } cases[] = {
      {3, 1, 0, 0},
      {3, 1, 1023, 1023},
      {3, 1, 512, std::pow(512.0 / 1023, 11.0 / 9) * 1023},
      {3, 0, 512, std::pow(512.0 / 1023, 9.0 / 11) * 1023},
      {7, 0, 0, 0},
      {7, 0, 63, 0},
      {7, 0, 64, 64 * 1.167808219178082 - 74.73972602739725},
      {7, 0, 940, 1023},
      {7, 0, 1023, 1023},
      {7, 1, 0, 64},
      {7, 1, 1023, 940},
      {0, 0, 700, 700},
      {2, 1, 5, 5},
      {9, 0, 1000, 1000},
  };
  for (const Case& c : cases) {
    const auto t = Curve(*card_, c.curve, c.direction);
    EXPECT_NEAR(t[c.entry], c.expected, 1e-9)
        << "curve " << c.curve << " direction " << c.direction << " entry " << c.entry;
  }
}

TEST_F(CscLut, VideoRangeCurvesKeepTheEntriesOutsideTheRange) {
  Open(kTempest);
  for (KIVOLUTCurve curve : {5u, 6u})
    for (uint32_t direction : {0u, 1u}) {
      // The bent part runs from 64 to 939, and 64 maps to itself, which is why the lower loop
      // includes 64 and the upper one starts at 940.
      const auto t = Curve(*card_, curve, direction);
      for (uint32_t i = 0; i <= 64; ++i) EXPECT_EQ(t[i], i) << curve << "/" << direction;
      for (uint32_t i = 940; i < 1024; ++i) EXPECT_EQ(t[i], i) << curve << "/" << direction;
      // Inside, the curve bends (the full-range curve squeezed into 64-939).
      EXPECT_NE(t[500], 500.0);
      EXPECT_GE(t[939], 64.0);
      // The small allowance absorbs floating-point error, as the top entry of the bent part may
      // land a hair above 939.
      EXPECT_LE(t[939], 939.0 + 1e-9);
    }
}

TEST_F(CscLut, EveryCurveIsMonotonic) {
  Open(kTempest);
  for (KIVOLUTCurve curve = 0; curve <= 7; ++curve)
    for (uint32_t direction : {0u, 1u}) {
      const auto t = Curve(*card_, curve, direction);
      // Equal neighbours are allowed, since curve 7 in direction 0 is flat at both ends: entries
      // 63 and 64 are both 0.
      for (uint32_t i = 1; i < kLUTEntries; ++i)
        ASSERT_GE(t[i], t[i - 1]) << "curve " << curve << " direction " << direction << " at " << i;
    }
}

// BT.709 opto-electronic transfer function and its inverse, written from their published
// definitions.
double Oetf709(double l) { return l < 0.018 ? 4.5 * l : 1.099 * std::pow(l, 0.45) - 0.099; }
// The branch point is the encoded value of linear 0.018, that is 4.5 * 0.018 = 0.081. Below it the
// curve is a straight line, so 0.045 decodes to 0.01; above it the power segment is undone.
double InverseOetf709(double v) {
  return v < 4.5 * 0.018 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1 / 0.45);
}

TEST_F(CscLut, CurvesMatchThePublishedTransferFunctions) {
  Open(kTempest);
  const auto power1 = Curve(*card_, 3, 1), power0 = Curve(*card_, 3, 0);
  const auto rec1 = Curve(*card_, 4, 1), rec0 = Curve(*card_, 4, 0);
  // Curve 6 is curve 4 confined to the video range, so it is checked with the same formula on a
  // rescaled input.
  const auto rec1v = Curve(*card_, 6, 1);
  for (uint32_t i = 0; i < kLUTEntries; ++i) {
    const double x = i / 1023.0;
    EXPECT_NEAR(power1[i], std::pow(x, 11.0 / 9) * 1023, 1e-9) << i;
    EXPECT_NEAR(power0[i], std::pow(x, 9.0 / 11) * 1023, 1e-9) << i;
    // Direction 0: a 1.8 display power, then BT.709 encoding; direction 1 undoes it.
    EXPECT_NEAR(rec0[i], Oetf709(std::pow(x, 1.8)) * 1023, 1e-9) << i;
    EXPECT_NEAR(rec1[i], std::pow(InverseOetf709(x), 1 / 1.8) * 1023, 1e-9) << i;
    // The range spans 875 steps: entry 64 is 0.0 and entry 939 is 1.0, which maps back to 875 + 64
    // = 939. Entries outside it are left unchanged and have their own test above.
    if (i > 64 && i < 940) {
      EXPECT_NEAR(rec1v[i], std::pow(InverseOetf709((i - 64) / 875.0), 1 / 1.8) * 875 + 64, 1e-9);
    }
  }
  // The two directions are inverses of each other.
  for (uint32_t i = 0; i < kLUTEntries; i += 31) {
    const double there = rec0[i] / 1023;
    // The tolerance is wider than above because the errors of two successive power functions add
    // up.
    EXPECT_NEAR(std::pow(InverseOetf709(there), 1 / 1.8) * 1023, i, 1e-6);
  }
}

// ---- LUT memory -------------------------------------------------------------------------------

TEST_F(CscLut, WriteLUTTablesRoundsAndLimitsIntoEveryWindow) {
  Open(kTempest);
  // The inputs cover each rounding and limiting case: 1023.6 and 1e30 are held at 1023, -0.6 and
  // -1e30 become 0, 511.5 rounds up to 512, and NaN is stored as 0.
  std::vector<double> t(kLUTEntries, 0);
  t[0] = 1023.6;
  t[1] = -0.6;
  t[2] = 511.5;
  t[3] = std::nan("");
  t[4] = 1e30;
  t[5] = -1e30;
  ASSERT_TRUE(card_->WriteLUTTables(t.data()));
  // Each window holds one colour's table, two entries to a word: the even entry in bits 6-15 and
  // the odd one in bits 22-31. Entries 0 and 1 are therefore in the first word, 2 and 3 in the
  // second.
  for (uint32_t window : {512u, 1024u, 1536u}) {
    EXPECT_EQ(sim_->Field(window, 0xFFC0, 6), 1023u) << window;
    EXPECT_EQ(sim_->Field(window, 0xFFC00000, 22), 0u) << window;
    EXPECT_EQ(sim_->Field(window + 1, 0xFFC0, 6), 512u) << window;
    EXPECT_EQ(sim_->Field(window + 1, 0xFFC00000, 22), 0u) << window;
    // Comparing the whole word also proves that entry 5 was limited to 0 and did not spill into
    // its neighbour.
    EXPECT_EQ(sim_->Get(window + 2), 1023u << 6) << window;
    EXPECT_EQ(sim_->Get(window + 2) & 0x003F003F, 0u);
  }
}

// Bit n of luts stands for LUT index n, so 0x13 means indices 0, 1 and 4.
struct LayoutCase {
  uint32_t device;
  uint32_t luts;  // LUTs the device has, as a bit set
};

class LutLayouts : public CscLut, public ::testing::WithParamInterface<LayoutCase> {};

// A different table in every bank of every LUT comes back from each bank as written.
TEST_P(LutLayouts, EveryBankKeepsItsOwnTable) {
  Open(GetParam().device);
  // Entry 1 alone tells all sixteen tables apart: it is 1-8 in bank 0 and 98-105 in bank 1. For
  // example, LUT index 2, bank 1, entry 400 is (1200 + 97) % 1024 = 273.
  auto table = [](uint32_t lut, uint32_t bank) {
    std::vector<double> t(kLUTEntries);
    for (uint32_t i = 0; i < kLUTEntries; ++i) t[i] = (i * (lut + 1) + 97 * bank) % 1024;
    return t;
  };
  // All downloads finish before the first read, so a bank that overwrote another one would be
  // noticed. A download to a LUT the device lacks has to report failure.
  for (uint32_t lut = 0; lut < 8; ++lut) {
    const bool present = (GetParam().luts >> lut) & 1;
    for (uint32_t bank : {0u, 1u})
      EXPECT_EQ(card_->DownloadLUT(table(lut, bank).data(), lut, bank), present)
          << "LUT " << lut << " bank " << bank;
  }
  for (uint32_t lut = 0; lut < 8; ++lut) {
    if (!((GetParam().luts >> lut) & 1)) continue;
    for (uint32_t bank : {0u, 1u}) {
      LUTContents back{};
      ASSERT_TRUE(ReadLUT(*card_, lut, bank, back)) << lut << "/" << bank;
      const auto want = table(lut, bank);
      // DownloadLUT takes a single table and puts it into all three colours, so each of them is
      // compared with the same values.
      for (int c = 0; c < 3; ++c)
        for (uint32_t i = 0; i < kLUTEntries; ++i)
          ASSERT_EQ(back[c][i], Stored(want[i])) << "LUT " << lut << " bank " << bank << " " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, LutLayouts,
                         ::testing::Values(LayoutCase{kTempest, 0xFF}, LayoutCase{kTarsaPeak, 0x1F},
                                           LayoutCase{kPeakMorph, 0x13}));

TEST_F(CscLut, DownloadRefusesABadLutOrBankWithoutWriting) {
  Open(kTempest);
  const auto t = Curve(*card_, 3, 0);
  EXPECT_FALSE(card_->DownloadLUT(t.data(), 8, 0));
  EXPECT_FALSE(card_->DownloadLUT(t.data(), 0, 2));
  EXPECT_FALSE(card_->DownloadLUT(nullptr, 0, 0));
  // Register 376 holds the host-access bits of this layout. Its staying 0 shows that the arguments
  // are checked before access is set up, not just before table words are written.
  EXPECT_EQ(sim_->Get(376), 0u);
  for (uint32_t r = 512; r < 2048; r += 97) EXPECT_EQ(sim_->Get(r), 0u) << r;
}

TEST_F(CscLut, DownloadOnADeviceWithoutLutsTouchesNothing) {
  Open(kNoLUTs);
  const auto t = Curve(*card_, 3, 0);
  // Having no LUTs at all counts as success with nothing to do, unlike asking for a missing LUT on
  // a device that has some.
  EXPECT_TRUE(card_->DownloadLUT(t.data(), 0, 0));
  // The list takes in the control registers of both layouts and the first word of each table
  // window.
  for (uint32_t r : {0u, 68u, 69u, 376u, 512u, 1024u, 1536u}) EXPECT_EQ(sim_->Get(r), 0u) << r;
}

TEST_F(CscLut, DownloadLeavesHostAccessDisabledOnLayout2) {
  Open(kTempest);
  const auto t = Curve(*card_, 4, 1);
  ASSERT_TRUE(card_->DownloadLUT(t.data(), 5, 1));
  // Bits 0-7 enable host access per LUT and bits 8-15 pick the host bank per LUT. Index 5 uses bit
  // 8 + 5 = 13, which keeps its value after the download.
  EXPECT_EQ(sim_->Field(376, 0xFF, 0), 0u);     // enables cleared again
  EXPECT_EQ(sim_->Field(376, 0x2000, 13), 1u);  // LUT 6's host bank bit
}

// ---- Host access bank and bank select ----------------------------------------------------------

TEST_F(CscLut, Layout1HostAccessBanks) {
  Open(kTarsaPeak);
  // A host bank number is LUT index * 2 + bank. Banks 0-3 go in bits 30-31 of register 0. Banks
  // 4-7 set bit 29 of register 68 and put the number less 4 in its bits 30-31, so 6 is stored as
  // 2. Banks 8-9 set bit 28 and use bit 20 for the low bit.
  struct Case {
    uint32_t bank, reg, mask, shift, value;
  } cases[] = {
      {2, 0, 0xC0000000, 30, 2},  {2, 68, 0x20000000, 29, 0}, {6, 68, 0x20000000, 29, 1},
      {6, 68, 0xC0000000, 30, 2}, {9, 68, 0x10000000, 28, 1}, {9, 68, 0x100000, 20, 1},
      {9, 0, 0xC0000000, 30, 0},  {9, 68, 0x20000000, 29, 0},
  };
  // The card is shared by the cases, so their order matters: bank 9 comes after 2 and 6 and must
  // find the fields of both earlier ranges cleared.
  for (const Case& c : cases) {
    ASSERT_TRUE(card_->SetLUTHostAccessBank(c.bank));
    EXPECT_EQ(sim_->Field(c.reg, c.mask, c.shift), c.value) << "bank " << c.bank;
    uint32_t back = 99;
    ASSERT_TRUE(card_->GetLUTHostAccessBank(back, c.bank / 2));
    EXPECT_EQ(back, c.bank);
  }
  // Five LUTs: entering banks 0-7 leaves the banks-8-9 bit clear.
  ASSERT_TRUE(card_->SetLUTHostAccessBank(3));
  EXPECT_EQ(sim_->Field(68, 0x10000000, 28), 0u);
  // Five LUTs of two banks give host banks 0-9 and LUT indices 0-4, so 10 and index 5 are the
  // first refused values.
  EXPECT_FALSE(card_->SetLUTHostAccessBank(10));
  uint32_t bank = 0;
  EXPECT_FALSE(card_->GetLUTHostAccessBank(bank, 5));
}

TEST_F(CscLut, Layout2HostAccessBanks) {
  Open(kTempest);
  // Bank 11 is LUT index 5, bank 1, and so sets bit 13. Eight LUTs make 15 the highest bank
  // number.
  ASSERT_TRUE(card_->SetLUTHostAccessBank(11));
  EXPECT_EQ(sim_->Field(376, 1u << 13, 13), 1u);
  uint32_t bank = 0;
  ASSERT_TRUE(card_->GetLUTHostAccessBank(bank, 5));
  EXPECT_EQ(bank, 11u);
  EXPECT_FALSE(card_->SetLUTHostAccessBank(16));
  EXPECT_FALSE(card_->GetLUTHostAccessBank(bank, 8));
  EXPECT_FALSE(card_->SetLUTHostAccessEnable(true, 8));
  ASSERT_TRUE(card_->SetLUTHostAccessEnable(true, 7));
  EXPECT_EQ(sim_->Field(376, 0x80, 7), 1u);
}

TEST_F(CscLut, BankSelectBitsOfBothLayouts) {
  struct Case {
    uint32_t device, lut, reg, bit;
  } cases[] = {
      {kTarsaPeak, 0, 68, 16}, {kTarsaPeak, 1, 69, 16}, {kTarsaPeak, 2, 69, 30},
      {kTarsaPeak, 3, 69, 31}, {kTarsaPeak, 4, 68, 21}, {kTempest, 0, 376, 16},
      {kTempest, 7, 376, 23},
  };
  for (const Case& c : cases) {
    Open(c.device);
    ASSERT_TRUE(card_->SetLUTBankSelect(c.lut, 1)) << c.lut;
    EXPECT_EQ(sim_->Get(c.reg), 1u << c.bit) << "LUT " << c.lut;
    uint32_t bank = 0;
    ASSERT_TRUE(card_->GetLUTBankSelect(c.lut, bank));
    EXPECT_EQ(bank, 1u);
    EXPECT_FALSE(card_->SetLUTBankSelect(c.lut, 2));
    EXPECT_EQ(sim_->Get(c.reg), 1u << c.bit);
  }
  EXPECT_FALSE(card_->SetLUTBankSelect(8, 0));
}

// ---- CSC coefficients and modes ----------------------------------------------------------------

TEST_F(CscLut, StandardCoefficientsFillTheFiveRegisters) {
  Open(kTarsaPeak);
  // Ten 11-bit coefficients are packed in pairs, the first at bit 0 and the second at bit 16. CSC
  // index 2 occupies registers 291-295, so the ninth and tenth values share 295.
  ASSERT_TRUE(card_->SetCSCCoefficients(1, 2, 3, 4, 5, 6, 7, 8, 9, 0x7FF, 2));
  EXPECT_EQ(sim_->Get(291), 1u | (2u << 16));
  EXPECT_EQ(sim_->Get(295), 9u | (0x7FFu << 16));
  uint32_t c[10] = {};
  ASSERT_TRUE(card_->GetCSCCoefficients(c, 2));
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(c[i], i + 1);
  EXPECT_EQ(c[9], 0x7FFu);
  // A coefficient wider than 11 bits or a ninth CSC is refused before anything is written.
  EXPECT_FALSE(card_->SetCSCCoefficients(0x800, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  // Only the last value is too wide here. Register 142, where the leading 7 would go, staying 0
  // shows that all ten are checked before the first write.
  EXPECT_FALSE(card_->SetCSCCoefficients(7, 0, 0, 0, 0, 0, 0, 0, 0, 0x800, 0));
  EXPECT_EQ(sim_->Get(142), 0u);
  EXPECT_FALSE(card_->SetCSCCoefficients(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 8));
  EXPECT_FALSE(card_->GetCSCCoefficients(c, 8));
}

TEST_F(CscLut, ExtendedCoefficientsSplitTheOddOnes) {
  Open(kTempest);
  // Extended coefficients have 13 bits. The first of a pair is split: 4097 = 1024 * 4 + 1 puts
  // 1024 in bits 0-10 and the low two bits, 1, in bits 11-12. The second is stored whole from bit
  // 14.
  ASSERT_TRUE(card_->SetCSCCoefficientsExtended(4097, 8191, 3, 0, 0, 0, 0, 0, 8190, 1, 0));
  EXPECT_EQ(sim_->Field(142, 0x7FF, 0), 1024u);
  EXPECT_EQ(sim_->Field(142, 0x1800, 11), 1u);
  EXPECT_EQ(sim_->Field(142, 0x7FFC000, 14), 8191u);
  uint32_t c[10] = {};
  ASSERT_TRUE(card_->GetCSCCoefficientsExtended(c, 0));
  EXPECT_EQ(c[0], 4097u);
  EXPECT_EQ(c[1], 8191u);
  EXPECT_EQ(c[2], 3u);
  EXPECT_EQ(c[8], 8190u);
  EXPECT_EQ(c[9], 1u);
  // 8197 needs 14 bits. Cut to 13 it would read back as 5, so finding 4097 again proves the call
  // was refused and changed nothing.
  EXPECT_FALSE(card_->SetCSCCoefficientsExtended(8197, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  ASSERT_TRUE(card_->GetCSCCoefficientsExtended(c, 0));
  EXPECT_EQ(c[0], 4097u);
}

TEST_F(CscLut, CscModesOnExtendedRegisters) {
  Open(kTempest);
  // Mode 3 covers a whole group of four CSCs and is set through the group's first one: index 1 is
  // refused, while index 4 is accepted below and speaks for index 6 too.
  EXPECT_FALSE(card_->SetCSCMode(3, 1));
  ASSERT_TRUE(card_->SetCSCMode(2, 0));
  EXPECT_EQ(sim_->Get(5120), 0x20000000u);
  EXPECT_EQ(card_->GetCSCMode(0), 2u);
  EXPECT_EQ(card_->GetCSCMode(1), 1u);
  ASSERT_TRUE(card_->SetCSCMode(3, 4));
  EXPECT_EQ(card_->GetCSCMode(6), 3u);  // the group's first CSC decides
  ASSERT_TRUE(card_->SetCSCMode(1, 4));
  EXPECT_EQ(card_->GetCSCMode(6), 1u);
  EXPECT_FALSE(card_->SetCSCMode(4, 0));
  EXPECT_FALSE(card_->SetCSCMode(1, 8));
  // The getter has no failure flag; it returns 0 for a CSC that does not exist, while a CSC left
  // alone reads as mode 1.
  EXPECT_EQ(card_->GetCSCMode(8), 0u);
}

TEST_F(CscLut, CscModesWithoutExtendedRegisters) {
  Open(kTarsaPeak);
  EXPECT_TRUE(card_->SetCSCMode(1, 2));
  EXPECT_FALSE(card_->SetCSCMode(2, 2));
  EXPECT_EQ(card_->GetCSCMode(2), 1u);
  EXPECT_EQ(sim_->Get(5248), 0u);
  Open(kNoLUTs);  // no CSCs either
  EXPECT_FALSE(card_->SetCSCMode(1, 0));
  EXPECT_EQ(card_->GetCSCMode(0), 0u);
}

TEST_F(CscLut, CscBitFieldsCheckIndexAndWidth) {
  Open(kTempest);
  ASSERT_TRUE(card_->SetCSCSDMatrixSelect(true, 7));
  EXPECT_EQ(sim_->Get(470), 0x40000000u);
  ASSERT_TRUE(card_->SetCSCCoefficients34Bit31(1, 7));
  EXPECT_EQ(sim_->Get(471), 0x80000000u);
  EXPECT_FALSE(card_->SetCSCCoefficients34Bit31(2, 7));
  EXPECT_FALSE(card_->SetCSCSDMatrixSelect(true, 8));
  EXPECT_FALSE(card_->SetCSCCoefficients12Bit29(1, 8));
  bool on = true;
  EXPECT_FALSE(card_->GetCSCCoefficients12Bit28(on, 8));
  // The bit is planted straight into the simulated register, so the getter is tested independently
  // of its setter.
  sim_->Set(142, 0x10000000);
  ASSERT_TRUE(card_->GetCSCCoefficients12Bit28(on, 0));
  EXPECT_TRUE(on);
}

TEST_F(CscLut, ColorCorrectionAndProcAmpFields) {
  Open(kTarsaPeak);
  ASSERT_TRUE(card_->SetColorCorrectionBits0To9(true, 0x3FF));
  ASSERT_TRUE(card_->SetColorCorrectionBits17And18(false, 3));
  // The flag picks the register: true went to 69 and false to 68, where the value 3 in bits 17-18
  // reads 0x60000.
  EXPECT_EQ(sim_->Get(69), 0x3FFu);
  EXPECT_EQ(sim_->Get(68), 0x60000u);
  EXPECT_FALSE(card_->SetColorCorrectionBits17And18(false, 4));
  ASSERT_TRUE(card_->SetFS1ProcAmpC2CB(0xABC));
  ASSERT_TRUE(card_->SetFS1ProcAmpOffsetY(0x123));
  // These are 12-bit fields starting at bit 16, so 0xABC appears as 0xABC0000 and 0x1000 is one
  // too large.
  EXPECT_EQ(sim_->Get(85), 0xABC0000u);
  EXPECT_EQ(sim_->Get(86), 0x1230000u);
  EXPECT_FALSE(card_->SetFS1ProcAmpC1Y(0x1000));
  uint32_t v = 0;
  ASSERT_TRUE(card_->GetFS1ProcAmpC2CB(v));
  EXPECT_EQ(v, 0xABCu);
}

// ---- Automatic set-ups -------------------------------------------------------------------------

TEST_F(CscLut, AutomaticCscSetupUpdatesExactlyTheDevicesCscs) {
  Open(kPeakMorph);     // CSCs 1, 2 and 5
  sim_->Set(10042, 0);  // matrix from the format
  sim_->Set(10045, 1);  // video range
  ASSERT_TRUE(card_->UpdateCSCSetup(KIVOVideoFormat(32), false));
  EXPECT_EQ(sim_->Get(142), 0u);  // not forced: nothing written
  ASSERT_TRUE(card_->UpdateCSCSetup(KIVOVideoFormat(32), true));
  // Format 32 is an SD format, so bit 30, the SD matrix select, is set in the first register of
  // CSC indices 0, 1 and 4. Registers 291 and 292, checked below, belong to index 2, which this
  // device lacks.
  for (uint32_t reg : {142u, 147u, 347u}) EXPECT_EQ(sim_->Get(reg), 0x40000000u) << reg;
  for (uint32_t reg : {143u, 148u, 348u}) EXPECT_EQ(sim_->Get(reg), 0x80000000u) << reg;
  for (uint32_t reg : {291u, 292u, 296u}) EXPECT_EQ(sim_->Get(reg), 0u) << reg;
  // Mode 2: HD matrix whatever the format.
  sim_->Set(10042, 2);
  ASSERT_TRUE(card_->UpdateCSCSetup(KIVOVideoFormat(32), true));
  // The SD matrix bit set by the previous update has to be cleared again, not merely left unset.
  EXPECT_EQ(sim_->Get(147), 0u);
}

TEST_F(CscLut, AutomaticLutSelectionLoadsOnlyANewCurve) {
  Open(kPeakMorph);  // LUTs 1, 2 and 5
  // LUT mode 0: nothing to load.
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(card_->UpdateQ7LUTSelect(KIVOVideoFormat(32), true));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "UpdateQ7LUTSelect deprecated!!!\n");
  EXPECT_EQ(sim_->Get(10044), 0u);
  EXPECT_EQ(sim_->Get(68), 0u);
  // Curve 4 already loaded for an HD format in mode 1, full range: nothing loaded.
  sim_->Set(10043, 1);
  // Register 10044 records the number of the loaded curve. Planting 4 there, without any table,
  // makes the update believe its choice is already in place; the sampled table words staying 0
  // show that it skipped the download.
  sim_->Set(10044, 4);
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(card_->UpdateQ7LUTSelect(KIVOVideoFormat(1), true));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(sim_->Get(68), 0u);
  for (uint32_t r = 512; r < 2048; r += 101) EXPECT_EQ(sim_->Get(r), 0u);
  // Not forced: returns before the notice.
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(card_->UpdateQ7LUTSelect(KIVOVideoFormat(32), false));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // SD in video range: curve 5, direction 0 into bank 0 and 1 into bank 1 of LUTs 1, 2 and 5.
  sim_->Set(10045, 1);
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(card_->UpdateQ7LUTSelect(KIVOVideoFormat(32), true));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(sim_->Get(10044), 5u);
  for (uint32_t lut : {0u, 1u, 4u})
    for (uint32_t bank : {0u, 1u}) {
      // The bank number doubles as the curve direction here, as each LUT holds one direction per
      // bank.
      const auto want = Curve(*card_, 5, bank);
      LUTContents back{};
      ASSERT_TRUE(ReadLUT(*card_, lut, bank, back));
      for (uint32_t i = 0; i < kLUTEntries; i += 7)
        ASSERT_EQ(back[1][i], Stored(want[i])) << lut << "/" << bank << " " << i;
    }
  // An override replaces the chosen curve.
  sim_->Set(10267, 7);
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(card_->UpdateQ7LUTSelect(KIVOVideoFormat(32), true));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(sim_->Get(10044), 7u);
}

}  // namespace
