// Format conversion, frame synchronisers, reference select, I2C, rasterizer, driver-kept values
// and the converter card's format-driven FPGA design switch, against the simulated card.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kivo/card/card.h"
#include "kivo/card/convert/installed_design.h"
#include "kivo/sim/sim_design.h"
#include "kivo/sim/sim_inputs.h"
#include "tests/support/sim_card.h"
#include "kivo/video/video_format_table.h"

namespace {

using kivo::sim::LoadWord;
using kivo::sim::StoreWord;

// Checks the conversion side of CKIVOCard in layers, mostly driven by tables. kFields sends each
// listed accessor through one test of its mask and shift; kModes checks what SetConversionMode
// programs and which design it loads; kDesigns checks the choice GetDesignForFormat makes and
// SwitchDesignForFormat carries out; the last test looks at a load by itself. The design tests
// share state in the simulated card: the loadedDesign word, the load count and virtual registers
// 10020, 10021, 10100 and 10270, the last of which must read 1 before the switch acts.
constexpr uint32_t kSlate = 0x10196500;    // the converter card: designs follow the formats
constexpr uint32_t kMorph = 0x10478350;    // two format converters
constexpr uint32_t kTempest = 0x10538200;  // one format converter
constexpr uint32_t kConversionControl = 131;
// Joins the input rate field 0x07800000 (bits 23-26) and the output rate field 0x78000000 (bits
// 27-30).
constexpr uint32_t kRateBits = 0x7F800000;  // bits 23-30: the second converter's rates
constexpr uint32_t kUnusedDesign = 1;       // a design no conversion asks for
// Conversion control bits a mode leaves: 4-5, 8-11, 16-22 and 31.
constexpr uint32_t kLeftByModes = 0x807F0F30;

// ---- Every field accessor: its register, mask and shift, the width it refuses past -----------

struct FieldCase {
  const char* name;
  // shift has to be the position of the mask's lowest bit, since the test takes mask >> shift as
  // the largest value: 0x7000 >> 12 gives 7.
  uint32_t reg, mask, shift;
  std::function<bool(CKIVOCard&, uint32_t)> set;   // null: read only
  std::function<bool(CKIVOCard&, uint32_t&)> get;  // null: write only
};

// Wraps getters of different output types into one signature. T is deduced from the method, and
// value is assigned only after the read has succeeded.
template <typename T>
std::function<bool(CKIVOCard&, uint32_t&)> Getter(bool (CKIVOCard::*get)(T&)) {
  return [get](CKIVOCard& card, uint32_t& value) {
    T typed{};
    if (!(card.*get)(typed)) return false;
    value = static_cast<uint32_t>(typed);
    return true;
  };
}
// The cast turns the table's plain number into the method's own type. For a bool parameter 2
// becomes true, so an over-wide value cannot reach a one-bit setter of that type.
template <typename T>
std::function<bool(CKIVOCard&, uint32_t)> Setter(bool (CKIVOCard::*set)(T)) {
  return [set](CKIVOCard& card, uint32_t value) { return (card.*set)(static_cast<T>(value)); };
}
// Binds the bool selector, so each of the two frame synchroniser registers gets rows of its own:
// false reaches 132 and true 134.
std::function<bool(CKIVOCard&, uint32_t)> SyncSetter(bool (CKIVOCard::*set)(bool, uint32_t),
                                                     bool selector) {
  return [set, selector](CKIVOCard& card, uint32_t value) { return (card.*set)(selector, value); };
}
std::function<bool(CKIVOCard&, uint32_t&)> SyncGetter(bool (CKIVOCard::*get)(bool, uint32_t&),
                                                      bool selector) {
  return [get, selector](CKIVOCard& card, uint32_t& value) { return (card.*get)(selector, value); };
}

// Builds both method names by pasting Set and Get onto Name, so a row compiles only if CKIVOCard
// has both.
#define KIVO_RW(Name, reg, mask, shift) \
  { #Name, reg, mask, shift, Setter(&CKIVOCard::Set##Name), Getter(&CKIVOCard::Get##Name) }
// Takes the whole method name. The parameter ends in an underscore because a parameter called
// Getter would also replace the Getter template in the expansion.
#define KIVO_RO(Getter_, reg, mask, shift) \
  { #Getter_, reg, mask, shift, nullptr, Getter(&CKIVOCard::Getter_) }
#define KIVO_WO(Setter_, reg, mask, shift) \
  { #Setter_, reg, mask, shift, Setter(&CKIVOCard::Setter_), nullptr }
#define KIVO_SYNC(Name, selector, reg, mask, shift)                       \
  {                                                                       \
#Name, reg, mask, shift, SyncSetter(&CKIVOCard::Set##Name, selector), \
        SyncGetter(&CKIVOCard::Get##Name, selector)                       \
  }

// Rows may overlap in one register, such as bits 16-17 and bit 17 of register 131; each row runs
// alone on a fresh fixture.
const FieldCase kFields[] = {
    KIVO_RW(ConversionControlBits8To10, 131, 0x700, 8),
    KIVO_RW(ConverterOutputStandard, 131, 0x7000, 12),
    KIVO_RW(ConverterOutputFrameRate, 131, 0x78000000, 27),
    KIVO_RW(ConverterInputStandard, 131, 0x7, 0),
    KIVO_RW(ConverterInputFrameRate, 131, 0x7800000, 23),
    KIVO_RW(ConversionControlBit6, 131, 0x40, 6),
    KIVO_RW(ConversionControlBits16And17, 131, 0x30000, 16),
    KIVO_RW(ConversionControlBit17, 131, 0x20000, 17),
    KIVO_RW(ConversionControlBits4And5, 131, 0x30, 4),
    KIVO_RW(ConversionControlBits20To22, 131, 0x700000, 20),
    KIVO_RW(ConversionControlBit31, 131, 0x80000000, 31),
    KIVO_RW(ConversionControlBit15, 131, 0x8000, 15),
    KIVO_RW(DownConverter2Bits12To14, 168, 0x7000, 12),
    KIVO_RW(DownConverter2Bits0To2, 168, 0x7, 0),
    KIVO_RW(DownConverter2Bits4And5, 168, 0x30, 4),
    KIVO_RW(DownConverter2Bits20To22, 168, 0x700000, 20),
    KIVO_RW(DownConverter2Bit6, 168, 0x40, 6),
    KIVO_SYNC(FrameSyncBits24To29, false, 132, 0x3F000000, 24),
    KIVO_SYNC(FrameSyncBits8To10, false, 132, 0x700, 8),
    KIVO_SYNC(FrameSyncBits4To7, false, 132, 0xF0, 4),
    KIVO_SYNC(FrameSyncBits0To3, false, 132, 0xF, 0),
    KIVO_SYNC(FrameSyncBits24To29, true, 134, 0x3F000000, 24),
    KIVO_SYNC(FrameSyncBits8To10, true, 134, 0x700, 8),
    KIVO_SYNC(FrameSyncBits4To7, true, 134, 0xF0, 4),
    KIVO_SYNC(FrameSyncBits0To3, true, 134, 0xF, 0),
    KIVO_RW(VirtualRegister10200, 10200, 0xFFFFFFFF, 0),
    KIVO_RW(VirtualRegister10201, 10201, 0xFFFFFFFF, 0),
    KIVO_RW(VirtualRegister10202, 10202, 0xFFFFFFFF, 0),
    KIVO_RW(VirtualRegister10203, 10203, 0xFFFFFFFF, 0),
    KIVO_RW(VirtualRegister10204, 10204, 0xFFFFFFFF, 0),
    KIVO_RW(VirtualRegister10205, 10205, 0xFFFFFFFF, 0),
    KIVO_RW(VirtualRegister10206, 10206, 0xFFFFFFFF, 0),
    KIVO_RW(VirtualRegister10220, 10220, 0xFFFFFFFF, 0),
    KIVO_RW(VirtualRegister10221, 10221, 0xFFFFFFFF, 0),
    KIVO_RW(VirtualRegister10222, 10222, 0xFFFFFFFF, 0),
    KIVO_RW(VirtualRegister10223, 10223, 0xFFFFFFFF, 0),
    KIVO_RW(VirtualRegister10224, 10224, 0xFFFFFFFF, 0),
    KIVO_RW(VirtualRegister10226, 10226, 0xFFFFFFFF, 0),
    KIVO_RW(VirtualRegister10227, 10227, 0xFFFFFFFF, 0),
    KIVO_RW(RasterizerControlBit8, 358, 0x100, 8),
    KIVO_RW(RasterizerControlBit2, 358, 0x4, 2),
    KIVO_RW(RasterizerControlBit4, 358, 0x10, 4),
    KIVO_RW(RasterizerControlBits0And1, 358, 0x3, 0),
    KIVO_RW(FS1ReferenceSelectBits0To3, 95, 0xF, 0),
    KIVO_RW(FS1ReferenceSelectBit14, 95, 0x4000, 14),
    KIVO_RW(FS1ReferenceSelectBit15, 95, 0x8000, 15),
    KIVO_RW(FS1ReferenceSelectBits16To23, 95, 0xFF0000, 16),
    KIVO_RW(FS1ReferenceSelectBits24To31, 95, 0xFF000000, 24),
    KIVO_WO(SetFS1ReferenceSelectBit11, 95, 0x800, 11),
    KIVO_RW(FS1I2CControlBit0, 90, 0x1, 0),
    KIVO_RW(FS1I2CControlBit1, 90, 0x2, 1),
    KIVO_RO(GetFS1I2CControlBit2, 90, 0x4, 2),
    KIVO_RO(GetFS1I2CControlBit3, 90, 0x8, 3),
    KIVO_RW(FS1I2C1AddressLow, 91, 0xFF, 0),
    KIVO_RW(FS1I2C1AddressHigh, 91, 0xFF00, 8),
    KIVO_RO(GetFS1I2C1DataHigh, 92, 0xFF00, 8),
    KIVO_WO(SetFS1I2C1DataLow, 92, 0xFF, 0),
    KIVO_RW(FS1I2CControlBit4, 90, 0x10, 4),
    KIVO_RW(FS1I2CControlBit5, 90, 0x20, 5),
    KIVO_RO(GetFS1I2CControlBit6, 90, 0x40, 6),
    KIVO_RO(GetFS1I2CControlBit7, 90, 0x80, 7),
    KIVO_RW(FS1I2C2AddressLow, 93, 0xFF, 0),
    KIVO_RW(FS1I2C2AddressHigh, 93, 0xFF00, 8),
    KIVO_RO(GetFS1I2C2DataHigh, 94, 0xFF00, 8),
    KIVO_WO(SetFS1I2C2DataLow, 94, 0xFF, 0),
    KIVO_RW(DC1Bit0, 354, 0x1, 0),
    KIVO_RW(DC1Bit1, 354, 0x2, 1),
    KIVO_RW(DC1Bit2, 354, 0x4, 2),
    KIVO_RW(DC1Bit3, 354, 0x8, 3),
};

class ConvertFields : public kivo::testing::SimCardTest,
                      public ::testing::WithParamInterface<FieldCase> {
 protected:
  kivo::testing::SimCard sim_{kTempest};
  CKIVOCard card_;
};

// The setter changes exactly its field; the getter reads exactly its field; a value wider than
// the field is refused without a write; a failed read leaves the getter's output alone.
TEST_P(ConvertFields, ReachesExactlyItsField) {
  const FieldCase& f = GetParam();
  const uint32_t largest = f.mask >> f.shift;
  // Noise outside the field and zeros inside it. For mask 0x700 this is 0x5A5A585A, and setting
  // the largest value 7 must give 0x5A5A5F5A.
  const uint32_t around = 0x5A5A5A5A & ~f.mask;
  if (f.set) {
    sim_.Set(f.reg, around);
    ASSERT_TRUE(f.set(card_, largest));
    EXPECT_EQ(sim_.Get(f.reg), around | f.mask);
    // Two widths are left out: a full word has no larger value, as adding 1 wraps to 0, and a
    // one-bit field may be a bool, where 2 would count as true.
    if (largest != 0xFFFFFFFF && largest > 1) {
      EXPECT_FALSE(f.set(card_, largest + 1));
      EXPECT_EQ(sim_.Get(f.reg), around | f.mask);
    }
  }
  if (f.get) {
    const uint32_t value = largest > 1 ? largest - 1 : 1;  // a flag reads 1
    // Every bit outside the field is 1, so a getter that masks too widely reads too much. For mask
    // 0x700 the value is 6 and the register 0xFFFFFEFF.
    sim_.Set(f.reg, ~f.mask | (value << f.shift));
    uint32_t read = 0;
    ASSERT_TRUE(f.get(card_, read));
    EXPECT_EQ(read, value);
    sim_.FailReads({f.reg});
    read = 77;
    EXPECT_FALSE(f.get(card_, read));
    EXPECT_EQ(read, 77u);
  }
}

// The register number keeps the names apart, as GoogleTest requires: the synchroniser rows appear
// twice under one name, once for 132 and once for 134.
INSTANTIATE_TEST_SUITE_P(All, ConvertFields, ::testing::ValuesIn(kFields), [](const auto& info) {
  return std::string(info.param.name) + "_" + std::to_string(info.param.reg);
});

// Bits 16-17 and bit 17 share a register: writing bit 17 leaves bit 16 as it was.
TEST_F(ConvertFields, Bit17LeavesBit16) {
  ASSERT_TRUE(card_.SetConversionControlBits16And17(1));
  ASSERT_TRUE(card_.SetConversionControlBit17(1));
  EXPECT_EQ(sim_.Field(131, 0x30000, 16), 3u);
  ASSERT_TRUE(card_.SetConversionControlBit17(0));
  EXPECT_EQ(sim_.Field(131, 0x30000, 16), 1u);
  uint32_t bit17 = 9;
  ASSERT_TRUE(card_.GetConversionControlBit17(bit17));
  EXPECT_EQ(bit17, 0u);
}

// Virtual register 10374 is a flag kept in a whole word.
TEST_F(ConvertFields, VirtualRegister10374IsAFlag) {
  sim_.Set(10374, 7);
  bool flag = false;
  ASSERT_TRUE(card_.GetVirtualRegister10374(flag));
  EXPECT_TRUE(flag);
  ASSERT_TRUE(card_.SetVirtualRegister10374(false));
  EXPECT_EQ(sim_.Get(10374), 0u);
  ASSERT_TRUE(card_.SetVirtualRegister10374(true));
  EXPECT_EQ(sim_.Get(10374), 1u);
  sim_.FailReads({10374});
  // The register still holds 1, so a read that went through would turn this to true.
  flag = false;
  EXPECT_FALSE(card_.GetVirtualRegister10374(flag));
  EXPECT_FALSE(flag);
}

// ---- Conversion modes --------------------------------------------------------------------------

struct ModeCase {
  uint32_t mode;
  // Format 0 on both sides marks a mode without formats, for which the rates are expected to stay
  // as they were.
  KIVOVideoFormat input, output;
  // The standards are the expected field values; design is the number expected in loadedDesign on
  // the converter card, with 0 meaning that the mode asks for none.
  uint32_t inputStandard, outputStandard, bit6, bit15, design;
  // Modes with the same standard pair come back as one: mode 11 (0 to 2) reads as 0, mode 22 (2 to
  // 0) as 4, and mode 25, which programs the same standards as 23 but sets bit 15, as 23.
  uint32_t readBack;  // what GetConversionMode gives afterwards
};

// clang-format off
const ModeCase kModes[] = {
    {0,  KIVOVideoFormat{2},  KIVOVideoFormat{32}, 0, 2, 0, 0, 9,  0},
    {1,  KIVOVideoFormat{1},  KIVOVideoFormat{33}, 0, 3, 0, 0, 9,  1},
    {2,  KIVOVideoFormat{4},  KIVOVideoFormat{32}, 1, 2, 0, 0, 9,  2},
    {3,  KIVOVideoFormat{17}, KIVOVideoFormat{33}, 1, 3, 0, 0, 9,  3},
    {4,  KIVOVideoFormat{32}, KIVOVideoFormat{2},  2, 0, 0, 0, 10, 4},
    {5,  KIVOVideoFormat{32}, KIVOVideoFormat{4},  2, 1, 0, 0, 10, 5},
    {6,  KIVOVideoFormat{33}, KIVOVideoFormat{1},  3, 0, 0, 0, 10, 6},
    {7,  KIVOVideoFormat{33}, KIVOVideoFormat{17}, 3, 1, 0, 0, 10, 7},
    {8,  KIVOVideoFormat{17}, KIVOVideoFormat{1},  1, 0, 0, 0, 12, 37},
    {9,  KIVOVideoFormat{4},  KIVOVideoFormat{2},  1, 0, 0, 0, 12, 37},
    {10, KIVOVideoFormat{5},  KIVOVideoFormat{3},  1, 0, 0, 0, 12, 37},
    {11, KIVOVideoFormat{6},  KIVOVideoFormat{34}, 0, 2, 0, 0, 9,  0},
    {12, KIVOVideoFormat{6},  KIVOVideoFormat{32}, 0, 2, 1, 0, 9,  0},
    {13, KIVOVideoFormat{0},  KIVOVideoFormat{0},  0, 2, 0, 0, 9,  0},
    {14, KIVOVideoFormat{0},  KIVOVideoFormat{0},  0, 2, 0, 0, 9,  0},
    {15, KIVOVideoFormat{0},  KIVOVideoFormat{0},  0, 2, 1, 0, 9,  0},
    {16, KIVOVideoFormat{0},  KIVOVideoFormat{0},  0, 2, 0, 0, 9,  0},
    {17, KIVOVideoFormat{1},  KIVOVideoFormat{17}, 0, 1, 0, 0, 11, 37},
    {18, KIVOVideoFormat{2},  KIVOVideoFormat{4},  0, 1, 0, 0, 11, 37},
    {19, KIVOVideoFormat{3},  KIVOVideoFormat{5},  0, 1, 0, 0, 11, 37},
    {20, KIVOVideoFormat{6},  KIVOVideoFormat{21}, 0, 1, 0, 0, 11, 37},
    {21, KIVOVideoFormat{21}, KIVOVideoFormat{6},  1, 0, 0, 0, 12, 37},
    {22, KIVOVideoFormat{34}, KIVOVideoFormat{6},  2, 0, 0, 0, 10, 4},
    {23, KIVOVideoFormat{32}, KIVOVideoFormat{32}, 2, 2, 0, 0, 9,  23},
    {24, KIVOVideoFormat{33}, KIVOVideoFormat{33}, 3, 3, 0, 0, 9,  24},
    {25, KIVOVideoFormat{32}, KIVOVideoFormat{36}, 2, 2, 0, 1, 9,  23},
    {26, KIVOVideoFormat{33}, KIVOVideoFormat{37}, 3, 3, 0, 1, 9,  24},
    {27, KIVOVideoFormat{1},  KIVOVideoFormat{28}, 0, 0, 0, 1, 0,  37},
    {28, KIVOVideoFormat{2},  KIVOVideoFormat{29}, 0, 0, 0, 1, 0,  37},
    {29, KIVOVideoFormat{3},  KIVOVideoFormat{30}, 0, 0, 0, 1, 0,  37},
    {30, KIVOVideoFormat{9},  KIVOVideoFormat{5},  4, 1, 0, 0, 0,  30},
};
// clang-format on

class ConversionModes : public kivo::testing::SimCardTest,
                        public ::testing::WithParamInterface<ModeCase> {};

// On a device with two converters every mode programs its standards, bits 6 and 15 and the rates
// of its formats (modes without formats leave the rates), and reads back as its standard pair.
TEST_P(ConversionModes, ProgramsItsFieldsAndReadsBack) {
  const ModeCase& m = GetParam();
  kivo::testing::SimCard sim(kMorph);
  CKIVOCard card;
  // Sets the bits a mode has to leave and gives both rate fields a known content, 15 for the input
  // and 1 for the output, which modes 13 to 16 must keep.
  const uint32_t before = kLeftByModes | 0x0F800000;  // and a rate pattern
  sim.Set(kConversionControl, before);
  ASSERT_TRUE(card.SetConversionMode(KIVOConversionMode{m.mode}));
  EXPECT_EQ(sim.Field(131, 0x7, 0), m.inputStandard);
  EXPECT_EQ(sim.Field(131, 0x7000, 12), m.outputStandard);
  EXPECT_EQ(sim.Field(131, 0x40, 6), m.bit6);
  EXPECT_EQ(sim.Field(131, 0x8000, 15), m.bit15);
  if (m.input) {
    EXPECT_EQ(sim.Field(131, 0x7800000, 23), GetFrameRateForFormat(m.input));
    EXPECT_EQ(sim.Field(131, 0x78000000, 27), GetFrameRateForFormat(m.output));
  } else {
    EXPECT_EQ(sim.Get(131) & kRateBits, before & kRateBits);
  }
  EXPECT_EQ(sim.Get(131) & kLeftByModes, kLeftByModes);
  KIVOConversionMode mode = KIVOConversionMode{99};
  ASSERT_TRUE(card.GetConversionMode(mode));
  EXPECT_EQ(mode, m.readBack);
}

// On the converter card a mode loads its design when another is installed; a mode without a
// design (27-30) loads nothing.
TEST_P(ConversionModes, LoadsItsDesignOnTheConverterCard) {
  const ModeCase& m = GetParam();
  kivo::testing::SimCard sim(kSlate);
  CKIVOCard card;
  // Starts from a design outside the modes' choices, so a mode that has a design must load it, and
  // exactly once.
  StoreWord(sim.header().loadedDesign, kUnusedDesign);
  const uint32_t loads = kivo::sim::SimDesignLoads(sim.view());
  ASSERT_TRUE(card.SetConversionMode(KIVOConversionMode{m.mode}));
  EXPECT_EQ(LoadWord(sim.header().loadedDesign), m.design ? m.design : kUnusedDesign);
  EXPECT_EQ(kivo::sim::SimDesignLoads(sim.view()), loads + (m.design ? 1 : 0));
  EXPECT_EQ(InstalledDesign(card), m.design ? m.design : kUnusedDesign);
  // Set again: the design is in place, nothing loads.
  ASSERT_TRUE(card.SetConversionMode(KIVOConversionMode{m.mode}));
  EXPECT_EQ(kivo::sim::SimDesignLoads(sim.view()), loads + (m.design ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(All, ConversionModes, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::to_string(info.param.mode); });

class ConversionModeErrors : public kivo::testing::SimCardTest {
 protected:
  kivo::testing::SimCard sim_{kTempest};
  CKIVOCard card_;
};

TEST_F(ConversionModeErrors, OneConverterLeavesTheRatesAndAModeAbove30WritesNothing) {
  // Mode 4 has input standard 2 and output standard 0. With one converter the rate bits keep their
  // ones, so 0x7F800000 becomes 0x7F800002, and the refused mode 31 must leave that word.
  sim_.Set(kConversionControl, kRateBits);
  ASSERT_TRUE(card_.SetConversionMode(KIVOConversionMode{4}));
  EXPECT_EQ(sim_.Get(kConversionControl), kRateBits | 2u);
  EXPECT_FALSE(card_.SetConversionMode(KIVOConversionMode{31}));
  EXPECT_EQ(sim_.Get(kConversionControl), kRateBits | 2u);
}

TEST_F(ConversionModeErrors, FailuresAreReported) {
  // Starts as a valid mode, so the NONE expected below must have been written by the failing
  // getter.
  KIVOConversionMode mode = KIVOConversionMode{0};
  sim_.Set(kConversionControl, 5);  // input standard 5: no mode reads back
  EXPECT_FALSE(card_.GetConversionMode(mode));
  EXPECT_EQ(mode, KIVO_CONVERSION_MODE_NONE);
  // A pair that would read back as mode 0, so the failure that follows comes from the blocked read
  // alone.
  sim_.Set(kConversionControl, 0x2000);  // 1080 to 525: mode 0
  sim_.FailReads({kConversionControl});
  mode = KIVOConversionMode{0};
  EXPECT_FALSE(card_.GetConversionMode(mode));
  EXPECT_EQ(mode, KIVO_CONVERSION_MODE_NONE);
  EXPECT_FALSE(card_.GetConversionMode(nullptr));
  sim_.FailWrites({kConversionControl});
  EXPECT_FALSE(card_.SetConversionMode(KIVOConversionMode{0}));
}

// ---- The format-driven design switch of the converter card -----------------------------------

struct DesignCase {
  const char* name;
  uint32_t format;     // the format handed to the switch (0: channel 1's programmed one)
  uint32_t other;      // virtual register 10020: the converter's other side
  uint32_t installed;  // the loaded design before
  uint32_t wanted;     // GetDesignForFormat with force
  // Sets the mode of channel 0: capture when true, display otherwise. In these rows the input
  // signals matter only while capturing.
  bool capture = false;
  uint32_t secondInput = 0;  // virtual register 10021
  // Video format name of the signal put on SDI input 1, or null to leave the input alone; input2
  // does the same for the second input.
  const char* input1 = nullptr;
  const char* input2 = nullptr;
  // Bit 30 alone holds the switch back: 0x40000000 turns the wanted design 9 into 0, while
  // 0xBFFFFFFF, every other bit, still gives 9.
  uint32_t flags = 0;  // virtual register 10100
};

// The pair of formats decides. Format 2 against 32 wants design 9; with 9 already installed the
// answer is 0, meaning nothing to load. 4 against 2 wants 12 and the reverse 11. Equal SD formats
// still want 9, whereas equal HD formats want none. When capturing and the selected input carries
// the other side's format, 2 against 32 is taken as 32 to 2 and wants 10; input 1 counts while
// 10021 is 0 and input 2 when it is 1.
const DesignCase kDesigns[] = {
    {"HDFrameBufferToSD", 2, 32, 10, 9},
    {"AlreadyLoaded", 2, 32, 9, 0},
    {"720To1080", 4, 2, 0, 12},
    {"1080To720", 2, 4, 0, 11},
    {"SameSDFormat", 32, 32, 0, 9},
    {"SameHDFormat", 2, 2, 0, 0},
    {"Blocked", 2, 32, 10, 0, false, 0, nullptr, nullptr, 0x40000000},
    {"OtherFlagBitsDoNotBlock", 2, 32, 10, 9, false, 0, nullptr, nullptr, 0xBFFFFFFF},
    // 720p 25.00 has 720 lines; the 2048-wide 1080p formats 114-116 have 1080.
    {"Format22Has720Lines", 22, 32, 0, 9},
    {"Format114Has1080Lines", 114, 17, 0, 11},
    {"Format116Has1080Lines", 116, 4, 0, 11},
    // Capturing the other side's format from SDI input 1 (or 2) turns the conversion round.
    {"CaptureFromInput1", 2, 32, 0, 10, true, 0, "525 59.94", nullptr},
    {"CaptureFromInput2", 2, 32, 0, 10, true, 1, nullptr, "525 59.94"},
    {"CaptureInput2NotSelected", 2, 32, 0, 9, true, 0, nullptr, "525 59.94"},
    {"CaptureOtherSignal", 2, 32, 0, 9, true, 0, "625 50.00", nullptr},
    {"DisplayIgnoresInputs", 2, 32, 0, 9, false, 0, "525 59.94", nullptr},
    {"ProgrammedFormatOfChannel1", 0, 4, 0, 11},
};

class DesignSwitch : public kivo::testing::SimCardTest,
                     public ::testing::WithParamInterface<DesignCase> {
 protected:
  // Writes the state on the simulated card, not through the setters of 10020 and 10021, which
  // would run the switch themselves. It has to return void because it uses ASSERT_TRUE, and such a
  // failure ends only this function, not the calling test.
  void Arrange(const DesignCase& d) {
    StoreWord(sim_.header().loadedDesign, d.installed);
    sim_.Set(10020, d.other);
    sim_.Set(10021, d.secondInput);
    sim_.Set(10100, d.flags);
    // Format 0 asks the switch to take channel 1's programmed format, so one must be programmed
    // first; 10270 is not 1 yet, so this loads nothing.
    if (d.format == 0) {
      ASSERT_TRUE(card_.SetVideoFormat(KIVO_FORMAT_1080i_5994));
    }
    ASSERT_TRUE(card_.SetMode(0, d.capture ? KIVOModeCapture : KIVOModeDisplay, true));
    std::string error;
    for (auto [input, signal] : {std::pair{0u, d.input1}, std::pair{1u, d.input2}})
      if (signal) {
        ASSERT_TRUE(kivo::sim::SetSimInputSignal(
            sim_.view(), input, static_cast<KIVOVideoFormat>(VideoFormatNamed(signal)), &error))
            << error;
      }
  }
  static uint32_t VideoFormatNamed(const std::string& name) {
    for (uint32_t f = 0; f < kNumVideoFormats; ++f)
      if (GetVideoFormatName(KIVOVideoFormat{f}) == name) return f;
    return 0;
  }
  kivo::testing::SimCard sim_{kSlate};
  CKIVOCard card_;
};

TEST_P(DesignSwitch, WantsTheDesignOfItsFormats) {
  const DesignCase& d = GetParam();
  Arrange(d);
  const auto format = KIVOVideoFormat{d.format};
  EXPECT_EQ(card_.GetDesignForFormat(kSlate, format, true), d.wanted);
  // Without force, and while 10270 does not read 1, nothing is wanted and nothing switches.
  EXPECT_EQ(card_.GetDesignForFormat(kSlate, format, false), 0u);
  EXPECT_FALSE(card_.SwitchDesignForFormat(format));
  EXPECT_EQ(LoadWord(sim_.header().loadedDesign), d.installed);
  // Only the converter card switches designs.
  EXPECT_EQ(card_.GetDesignForFormat(kTempest, format, true), 0u);

  // 10270 reading 1 forces the switch.
  sim_.Set(10270, 1);
  // The return tells whether a design was loaded, so a row that wants 0 must answer false and keep
  // the installed design.
  EXPECT_EQ(card_.SwitchDesignForFormat(format), d.wanted != 0);
  EXPECT_EQ(LoadWord(sim_.header().loadedDesign), d.wanted ? d.wanted : d.installed);
}

INSTANTIATE_TEST_SUITE_P(All, DesignSwitch, ::testing::ValuesIn(kDesigns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesignSwitch, FailedLoadIsReported) {
  // A plain TEST_F has no parameter, so the row is picked by hand: design 10 is installed and 9 is
  // wanted.
  Arrange(kDesigns[0]);
  sim_.Set(10270, 1);
  // A load is requested by writing the design number to 10050, so blocking that write makes the
  // load fail and leaves 10 in place.
  sim_.FailWrites({10050});
  EXPECT_FALSE(card_.SwitchDesignForFormat(KIVO_FORMAT_1080i_5994));
  EXPECT_EQ(LoadWord(sim_.header().loadedDesign), 10u);
}

// The setters of 10020 and 10021 run the switch even when their own write fails, and answer
// the write's result.
TEST_F(DesignSwitch, OtherSideSettersRunTheSwitch) {
  Arrange(kDesigns[0]);
  ASSERT_TRUE(card_.SetVideoFormat(KIVO_FORMAT_1080i_5994));  // 10270 still 0: no switch
  EXPECT_EQ(LoadWord(sim_.header().loadedDesign), 10u);
  sim_.Set(10270, 1);
  EXPECT_TRUE(card_.SetVirtualRegister10020(4));  // 1080 against 720: design 11
  EXPECT_EQ(LoadWord(sim_.header().loadedDesign), 11u);
  // The load goes through 10050, which stays writable, so design 9 still arrives while the setter
  // answers false.
  sim_.FailWrites({10020, 10021});
  // Set is not held back by FailWrites, so the other side can still be put to 32 for the next
  // switch.
  sim_.Set(10020, 32);
  EXPECT_FALSE(card_.SetVirtualRegister10021(0));  // 1080 against 525: design 9
  EXPECT_EQ(LoadWord(sim_.header().loadedDesign), 9u);
}

// ---- Loading a design on the simulated card -----------------------------------------------------

class DesignLoad : public kivo::testing::SimCardTest {};

// A load resets the registers the design implements, except the ones the hardware drives, and
// the receivers report their signals again.
TEST_F(DesignLoad, ResetsTheDesignsRegisters) {
  kivo::testing::SimCard sim(0x10244800);  // registers 0-150 belong to the design
  CKIVOCard card;
  std::string error;
  ASSERT_TRUE(kivo::sim::SetSimInputSignal(sim.view(), 0, KIVO_FORMAT_1080i_5000, &error));
  const uint32_t status22 = sim.Get(22);
  // Each register gets its own value, such as 0xC9 in 9. Registers 9 and 131 are the design's and
  // must be cleared; 17, 60 and 100 lie in its range but are kept, and 151 lies just outside the
  // range.
  for (uint32_t reg : {9u, 131u, 17u, 60u, 100u, 151u}) sim.Set(reg, 0xC0 + reg);
  ASSERT_TRUE(card.WriteRegister(10050, 12));
  EXPECT_EQ(sim.Get(9), 0u);
  EXPECT_EQ(sim.Get(131), 0u);
  for (uint32_t reg : {17u, 60u, 100u, 151u}) EXPECT_EQ(sim.Get(reg), 0xC0 + reg) << reg;
  // Register 50 also lies in the range 0-150, yet it must still give the device ID after the load.
  EXPECT_EQ(sim.Get(50), 0x10244800u);
  EXPECT_EQ(sim.Get(22), status22);
  EXPECT_EQ(card.GetSDIIn1VideoFormat(), KIVO_FORMAT_1080i_5000);
  EXPECT_EQ(LoadWord(sim.header().loadedDesign), 12u);
  EXPECT_EQ(kivo::sim::SimDesignLoads(sim.view()), 1u);
}

}  // namespace
