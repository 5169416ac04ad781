// Connector operations of the card against the simulated card: field positions, index checks,
// the watchdog's kicks, RS-422 settings, the analog output code, the SDI direction bits and the
// automatic SDI output standard.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kivo/card/card.h"
#include "kivo/hardware/device_table.h"
#include "kivo/sim/sim_inputs.h"
#include "tests/support/sim_card.h"

namespace {

using kivo::testing::SimCard;
using kivo::testing::SimCardTest;

// These tests drive the connector calls of a card object and compare them with the raw registers
// of a simulated card behind it. Data goes both ways: a call writes and the test reads the
// register directly, or the test plants a register value and a getter has to decode it. Read and
// write faults are armed on the simulated card to show which calls report failure and what they
// leave untouched. Armed faults and register contents last until the test changes them, so the
// order of steps within a test matters. A derived fixture adds source routing for the tests that
// work out an output's standard from what feeds it.
class Interfaces : public SimCardTest {
 protected:
  // Declared before card_, so it is constructed first and destroyed last; card_ never outlives the
  // simulated card.
  SimCard sim_{DEVICE_ID_PELLIN_TEMPEST};
  CKIVOCard card_;
};

// A numeric field: its setter and getter, and where it lives.
struct FieldCase {
  const char* name;
  bool (CKIVOCard::*set)(uint32_t);
  // The exact parameter type also picks the overload, should a getter exist in both a reference
  // and a pointer form.
  bool (CKIVOCard::*get)(uint32_t&);
  // The mask is in register position, not shifted down, and shift is the number of its lowest set
  // bit: 0xC0000 with shift 18 is a two-bit field with values 0 to 3.
  uint32_t reg, mask, shift;
};

TEST_F(Interfaces, FieldsLandInTheirBitsAndReadBack) {
  const FieldCase cases[] = {
      {"AnalogOut0-4", &CKIVOCard::SetAnalogOutControlBits0To4,
       &CKIVOCard::GetAnalogOutControlBits0To4, 128, 0x1F, 0},
      {"AnalogOut24-31", &CKIVOCard::SetAnalogOutControlBits24To31,
       &CKIVOCard::GetAnalogOutControlBits24To31, 128, 0xFF000000, 24},
      {"SDIOut1 24-31", &CKIVOCard::SetSDIOut1ControlBits24To31,
       &CKIVOCard::GetSDIOut1ControlBits24To31, 129, 0xFF000000, 24},
      {"SDIOut2 24-31", &CKIVOCard::SetSDIOut2ControlBits24To31,
       &CKIVOCard::GetSDIOut2ControlBits24To31, 130, 0xFF000000, 24},
      {"AnalogOut16-20", &CKIVOCard::SetAnalogOutControlBits16To20,
       &CKIVOCard::GetAnalogOutControlBits16To20, 128, 0x1F0000, 16},
      {"SDIOut1 4-5", &CKIVOCard::SetSDIOut1ControlBits4And5,
       &CKIVOCard::GetSDIOut1ControlBits4And5, 129, 0x30, 4},
      {"SDIOut2 4-5", &CKIVOCard::SetSDIOut2ControlBits4And5,
       &CKIVOCard::GetSDIOut2ControlBits4And5, 130, 0x30, 4},
      {"AnalogOut8-9", &CKIVOCard::SetAnalogOutControlBits8And9,
       &CKIVOCard::GetAnalogOutControlBits8And9, 128, 0x300, 8},
      {"AnalogIn0-4", &CKIVOCard::SetAnalogInputControlBits0To4,
       &CKIVOCard::GetAnalogInputControlBits0To4, 82, 0x1F, 0},
      {"HDMI3D 4-7", &CKIVOCard::SetHDMIOut3DControlBits4To7,
       &CKIVOCard::GetHDMIOut3DControlBits4To7, 124, 0xF0, 4},
      {"HDMIIn 28", &CKIVOCard::SetHDMIInputControlBit28, &CKIVOCard::GetHDMIInputControlBit28, 127,
       0x10000000, 28},
      {"HDMIOut 0-2", &CKIVOCard::SetHDMIOutControlBits0To2, &CKIVOCard::GetHDMIOutControlBits0To2,
       125, 0x7, 0},
      {"HDMIOut 0-3", &CKIVOCard::SetHDMIOutControlBits0To3, &CKIVOCard::GetHDMIOutControlBits0To3,
       125, 0xF, 0},
      {"HDMIOut 18-19", &CKIVOCard::SetHDMIOutControlBits18And19,
       &CKIVOCard::GetHDMIOutControlBits18And19, 125, 0xC0000, 18},
      {"HDMIOut 9-12", &CKIVOCard::SetHDMIOutControlBits9To12,
       &CKIVOCard::GetHDMIOutControlBits9To12, 125, 0x1E00, 9},
      {"HDMIOut 28", &CKIVOCard::SetHDMIOutControlBit28, &CKIVOCard::GetHDMIOutControlBit28, 125,
       0x10000000, 28},
      {"HDMIOut 29", &CKIVOCard::SetHDMIOutControlBit29, &CKIVOCard::GetHDMIOutControlBit29, 125,
       0x20000000, 29},
      {"HDMIIn 4-5", &CKIVOCard::SetHDMIInputControlBits4And5,
       &CKIVOCard::GetHDMIInputControlBits4And5, 127, 0x30, 4},
      {"HDMIOut 4-5", &CKIVOCard::SetHDMIOutControlBits4And5,
       &CKIVOCard::GetHDMIOutControlBits4And5, 125, 0x30, 4},
      {"HDMIOut 8", &CKIVOCard::SetHDMIOutControlBit8, &CKIVOCard::GetHDMIOutControlBit8, 125,
       0x100, 8},
      {"HDMIOut 14", &CKIVOCard::SetHDMIOutControlBit14, &CKIVOCard::GetHDMIOutControlBit14, 125,
       0x4000, 14},
      {"HDMIOut 30", &CKIVOCard::SetHDMIOutControlBit30, &CKIVOCard::GetHDMIOutControlBit30, 125,
       0x40000000, 30},
      {"AnalogOut8-12", &CKIVOCard::SetAnalogOutControlBits8To12,
       &CKIVOCard::GetAnalogOutControlBits8To12, 128, 0x1F00, 8},
      {"AnalogOut13-15", &CKIVOCard::SetAnalogOutControlBits13To15,
       &CKIVOCard::GetAnalogOutControlBits13To15, 128, 0xE000, 13},
      {"AnalogOut21-24", &CKIVOCard::SetAnalogOutControlBits21To24,
       &CKIVOCard::GetAnalogOutControlBits21To24, 128, 0x1E00000, 21},
  };
  // Several fields overlap within one register, such as HDMIOut 0-2 and 0-3, so each case starts
  // from a freshly filled register and does not depend on the one before.
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    // With all bits set, a setter that clears a neighbouring bit or fails to clear its own shows
    // up in the exact compare below.
    sim_.Set(c.reg, 0xFFFFFFFF);
    // The largest value the field holds. For mask 0x1E00 and shift 9 it is 15, so 14 is written
    // and the register must become 0xFFFFFDFF. A one-bit field has 1 here, so 0 is written and its
    // bit must go out.
    const uint32_t top = c.mask >> c.shift;
    ASSERT_TRUE((card_.*c.set)(top - 1));  // every bit of the field but its lowest
    EXPECT_EQ(sim_.Get(c.reg), ~c.mask | ((top - 1) << c.shift));
    uint32_t value = 0;
    ASSERT_TRUE((card_.*c.get)(value));
    EXPECT_EQ(value, top - 1);
    sim_.FailReads({c.reg});
    // A marker value: a getter whose read fails must return false and leave the caller's variable
    // as it was.
    value = 77;
    EXPECT_FALSE((card_.*c.get)(value));
    EXPECT_EQ(value, 77u);
    // An empty list lifts the fault. Without this, the next case on the same register could not
    // read its field back.
    sim_.FailReads({});
  }
}

TEST_F(Interfaces, FlagsAndReadOnlyBitsOfTheHDMIRegisters) {
  ASSERT_TRUE(card_.SetHDMIOut3DControlBit3(true));
  EXPECT_EQ(sim_.Get(124), 0x8u);
  bool flag = false;
  EXPECT_TRUE(card_.GetHDMIOut3DControlBit3(flag));
  EXPECT_TRUE(flag);
  // The cast selects the pointer overload; a null pointer is refused with false.
  EXPECT_FALSE(card_.GetHDMIOut3DControlBit3(static_cast<bool*>(nullptr)));

  ASSERT_TRUE(card_.SetHDMIOutControlBit7(true));
  EXPECT_EQ(sim_.Get(125), 0x80u);

  // Bit 4 of the HDMI input control is inverted.
  ASSERT_TRUE(card_.SetHDMIInputControlBit4Cleared(false));
  EXPECT_EQ(sim_.Get(127), 0x10u);
  EXPECT_TRUE(card_.GetHDMIInputControlBit4Cleared(flag));
  EXPECT_FALSE(flag);
  ASSERT_TRUE(card_.SetHDMIInputControlBit4Cleared(true));
  EXPECT_EQ(sim_.Get(127), 0u);
  EXPECT_TRUE(card_.GetHDMIInputControlBit4Cleared(flag));
  EXPECT_TRUE(flag);

  // 0xC05 has bits 0, 2, 10 and 11 set. The whole-register read returns it unmasked, while the
  // single-bit getters must shift their bit down and give 1, not 0x400 or 0x800.
  sim_.Set(126, 0xC05);
  uint32_t value = 0;
  EXPECT_TRUE(card_.ReadHDMIInputStatus(value));
  EXPECT_EQ(value, 0xC05u);
  EXPECT_TRUE(card_.GetHDMIInputStatusBit2(value));
  EXPECT_EQ(value, 1u);
  EXPECT_TRUE(card_.GetHDMIInputStatusBit10(value));
  EXPECT_EQ(value, 1u);
  EXPECT_TRUE(card_.GetHDMIInputStatusBit11(value));
  EXPECT_EQ(value, 1u);
}

TEST_F(Interfaces, SDIOutputStandardPerOutputAndFixedForms) {
  struct OutputCase {
    bool (CKIVOCard::*set)(KIVOStandard);
    uint32_t reg;
  };
  const OutputCase outputs[] = {
      {&CKIVOCard::SetSDIOut1Standard, 129}, {&CKIVOCard::SetSDIOut2Standard, 130},
      {&CKIVOCard::SetSDIOut3Standard, 169}, {&CKIVOCard::SetSDIOut4Standard, 170},
      {&CKIVOCard::SetSDIOut5Standard, 337}, {&CKIVOCard::SetSDIOut6Standard, 475},
      {&CKIVOCard::SetSDIOut7Standard, 476}, {&CKIVOCard::SetSDIOut8Standard, 477}};
  // The setter is the fixed form for one output and the getter takes an index, so the round trip
  // also checks that both reach the same register.
  for (uint32_t output = 0; output < 8; ++output) {
    SCOPED_TRACE(output);
    const OutputCase& c = outputs[output];
    // Only the three bits of the standard start clear. The 625 standard is code 3, so the low
    // digit goes from 8 to B and the other 29 bits must stay set.
    sim_.Set(c.reg, 0xFFFFFFF8);
    ASSERT_TRUE((card_.*c.set)(KIVO_STANDARD_625));
    EXPECT_EQ(sim_.Get(c.reg), 0xFFFFFFFBu);
    KIVOStandard standard = KIVO_STANDARD_UNKNOWN;
    EXPECT_TRUE(card_.GetSDIOutputStandard(output, standard));
    EXPECT_EQ(standard, KIVO_STANDARD_625);
  }
  // A value other than the one written above, so that the check at the end shows a refused index
  // leaves the variable alone.
  KIVOStandard standard = KIVO_STANDARD_1080;
  EXPECT_FALSE(card_.SetSDIOutputStandard(8, KIVO_STANDARD_720));
  EXPECT_FALSE(card_.GetSDIOutputStandard(8, standard));
  EXPECT_FALSE(card_.GetSDIOut1Standard(static_cast<KIVOStandard*>(nullptr)));
  EXPECT_EQ(standard, KIVO_STANDARD_1080);
}

TEST_F(Interfaces, SDIOutputControlBitsAndExtendedOnes) {
  struct BitCase {
    bool (CKIVOCard::*set)(uint32_t, bool);
    bool (CKIVOCard::*get)(uint32_t, bool&);
    uint32_t bit;
  };
  const BitCase bits[] = {
      {&CKIVOCard::SetSDIOutputControlBit3, &CKIVOCard::GetSDIOutputControlBit3, 3},
      {&CKIVOCard::SetSDIOutputControlBit24, &CKIVOCard::GetSDIOutputControlBit24, 24},
      {&CKIVOCard::SetSDIOutputControlBit25, &CKIVOCard::GetSDIOutputControlBit25, 25},
      {&CKIVOCard::SetSDIOutputControlBit23, &CKIVOCard::GetSDIOutputControlBit23, 23},
      {&CKIVOCard::SetSDIOutputControlBit22, &CKIVOCard::GetSDIOutputControlBit22, 22},
  };
  for (const BitCase& b : bits) {
    SCOPED_TRACE(b.bit);
    // Register 477 belongs to the output with index 7, the last valid one; index 8 below must be
    // refused.
    sim_.Set(477, 0);
    ASSERT_TRUE((card_.*b.set)(7, true));
    EXPECT_EQ(sim_.Get(477), 1u << b.bit);
    bool flag = false;
    EXPECT_TRUE((card_.*b.get)(7, flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE((card_.*b.set)(8, true));
  }
  // Bits 22 and 23 only on devices with the extended controls.
  SimCard gust(DEVICE_ID_PELLIN_GUST);
  // The fixture's card is still present and takes index 0, so the second simulated card is opened
  // as index 1.
  CKIVOCard gustCard(1);
  bool flag = false;
  EXPECT_FALSE(gustCard.SetSDIOutputControlBit23(0, true));
  EXPECT_FALSE(gustCard.GetSDIOutputControlBit22(0, flag));
  EXPECT_EQ(gust.Get(129), 0u);
  // Bit 3 on the same output still works, so the refusals above come from the bits asked for and
  // not from the card or the index.
  EXPECT_TRUE(gustCard.SetSDIOutputControlBit3(0, true));
}

TEST_F(Interfaces, SDIDirectionUsesOneBitPerConnector) {
  // Connectors 8 and up share connector 0's bit.
  const struct {
    // The order is not linear: connectors 0 to 3 use bits 28 to 31, and 4 to 7 use bits 24 to 27.
    // An index past 7 is accepted here, unlike in the other per-connector calls.
    uint32_t connector, bit;
  } cases[] = {{0, 28}, {1, 29}, {2, 30}, {3, 31}, {4, 24},    {5, 25},
               {6, 26}, {7, 27}, {8, 28}, {9, 28}, {1000, 28}, {0xFFFFFFFF, 28}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.connector);
    // Starting from zero makes the compare exact: the call may set its own bit and no other.
    sim_.Set(256, 0);
    ASSERT_TRUE(card_.SetSDIDirection(c.connector, true));
    EXPECT_EQ(sim_.Get(256), 1u << c.bit);
    bool out = false;
    EXPECT_TRUE(card_.GetSDIDirection(c.connector, out));
    EXPECT_TRUE(out);
    ASSERT_TRUE(card_.SetSDIDirection(c.connector, false));
    EXPECT_EQ(sim_.Get(256), 0u);
  }
}

TEST_F(Interfaces, ThreeGStatusInputControlAndTRSBits) {
  // Each input has one byte, with its first status bit in bit 0 and its second in bit 1. Byte 0 is
  // 0x02 for input 1, and byte 1 is 0x03 for input 2.
  sim_.Set(232, 0x0302);      // input 1: second bit; input 2: both
  sim_.Set(457, 0x01000000);  // input 8: first bit
  // Starts true, so the first getter has to write false to pass.
  bool flag = true;
  EXPECT_TRUE(card_.GetSDIIn1_3GStatusFirstBit(&flag));
  EXPECT_FALSE(flag);
  EXPECT_TRUE(card_.GetSDIIn1_3GStatusSecondBit(&flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(card_.GetSDIIn2_3GStatusFirstBit(&flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(card_.GetSDIInput3GStatusFirstBit(7, flag));
  EXPECT_TRUE(flag);
  EXPECT_FALSE(card_.GetSDIInput3GStatusFirstBit(8, flag));
  EXPECT_FALSE(card_.GetSDIIn3_3GStatusFirstBit(nullptr));

  ASSERT_TRUE(card_.SetSDIInputControlBit(7, true));
  // The control bit is bit 2 of the input's byte. For input 8 that adds 0x04000000 to the status
  // bit already there; for input 2, 0x0302 becomes 0x0702.
  EXPECT_EQ(sim_.Get(457), 0x05000000u);
  ASSERT_TRUE(card_.SetSDIInputControlBit(1, true));
  EXPECT_EQ(sim_.Get(232), 0x0702u);
  EXPECT_FALSE(card_.SetSDIInputControlBit(8, true));

  // The low status of input index n is bit n and the high status is bit n + 16, so index 3 uses
  // bits 3 and 19.
  sim_.Set(491, (1u << 3) | (1u << 19));
  EXPECT_TRUE(card_.GetTRSErrorStatusLow(3));
  EXPECT_TRUE(card_.GetTRSErrorStatusHigh(3));
  EXPECT_FALSE(card_.GetTRSErrorStatusLow(2));
  EXPECT_FALSE(card_.GetTRSErrorStatusHigh(4));
  // With every bit set, the false for index 8 can only come from the range check. These getters
  // return the status itself, so a bad index or a failed read looks the same as no error.
  sim_.Set(491, 0xFFFFFFFF);
  EXPECT_FALSE(card_.GetTRSErrorStatusLow(8));
  sim_.FailReads({491});
  EXPECT_FALSE(card_.GetTRSErrorStatusLow(3));
}

TEST_F(Interfaces, WatchdogWritesFollowAKick) {
  // Both kick registers are cleared first, so a nonzero value afterwards proves that the setter
  // kicked.
  sim_.Set(312, 0);
  sim_.Set(313, 0);
  ASSERT_TRUE(card_.SetSDIWatchdogBit0(1));
  EXPECT_EQ(sim_.Get(310), 0x1u);
  const uint32_t kick1 = sim_.Get(312), kick2 = sim_.Get(313);
  EXPECT_NE(kick1, 0u);
  EXPECT_NE(kick2, 0u);
  ASSERT_TRUE(card_.SetSDIWatchdogBit0(2));  // only the value 1 sets the bit
  EXPECT_EQ(sim_.Get(310), 0x0u);
  ASSERT_TRUE(card_.SetSDIWatchdogBit4(true));
  ASSERT_TRUE(card_.SetSDIWatchdogTimeout(1234));
  EXPECT_EQ(sim_.Get(310), 0x10u);
  EXPECT_EQ(sim_.Get(311), 1234u);

  // A failed kick writes nothing.
  kivo::sim::StoreWord(sim_.header().failWrite[0], 313);
  // Register 313 is the second of the two kick registers, so even a half-finished kick must stop
  // the write that would follow. The fault stays armed for the rest of the test.
  kivo::sim::StoreWord(sim_.header().faultsArmed, 1);
  EXPECT_FALSE(card_.SetSDIWatchdogBit5(true));
  EXPECT_FALSE(card_.SetSDIWatchdogTimeout(99));
  EXPECT_EQ(sim_.Get(310), 0x10u);
  EXPECT_EQ(sim_.Get(311), 1234u);
}

TEST_F(Interfaces, WatchdogStateIsReadWholeOrNotAtAll) {
  sim_.Set(310, 0x1333);  // bits 0, 1, 4, 5, 8, 9, 12
  sim_.Set(311, 500);
  SDIWatchdogState state{};
  ASSERT_TRUE(card_.GetSDIWatchdogState(state));
  EXPECT_EQ(state.bit0 + state.bit1 + state.bit8 + state.bit9 + state.bit12, 5u);
  EXPECT_TRUE(state.bit4 && state.bit5);
  EXPECT_EQ(state.timeout, 500u);

  // The initialiser order is the five numeric bits 0, 1, 8, 9 and 12, then the flags for bits 4
  // and 5, then the timeout. The nines show whether anything is overwritten.
  SDIWatchdogState untouched{9, 9, 9, 9, 9, false, false, 9};
  // Only the timeout register fails. The control bits in register 310 can still be read, yet they
  // must not be handed out on their own.
  sim_.FailReads({311});
  EXPECT_FALSE(card_.GetSDIWatchdogState(&untouched));
  EXPECT_EQ(untouched.bit0, 9u);
  EXPECT_EQ(untouched.timeout, 9u);
  sim_.FailReads({});

  sim_.Set(310, 0);
  const SDIWatchdogState wanted{1, 0, 0, 0, 0, true, false, 42};
  ASSERT_TRUE(card_.SetSDIWatchdogState(wanted));
  // bit0 and bit4 were asked for, which gives 0x01 + 0x10.
  EXPECT_EQ(sim_.Get(310), 0x11u);
  EXPECT_EQ(sim_.Get(311), 42u);
  // A write that fails is reported, and the other parts are still written.
  kivo::sim::StoreWord(sim_.header().failWrite[0], 311);
  kivo::sim::StoreWord(sim_.header().faultsArmed, 1);
  // Unlike the read, this is not all or nothing: bits 1 and 5 reach register 310 as 0x22, while
  // the timeout keeps its earlier 42.
  EXPECT_FALSE(card_.SetSDIWatchdogState({0, 1, 0, 0, 0, false, true, 7}));
  EXPECT_EQ(sim_.Get(310), 0x22u);
  EXPECT_EQ(sim_.Get(311), 42u);
}

// Parity lives in bits 12 and 13: value 1 has both clear, 2 has bit 12 alone, and 0 has bit 13
// set. The baud code starts at bit 16. A change to one setting must leave the other as it was.
TEST_F(Interfaces, RS422ParityAndBaudRate) {
  sim_.Set(72, 0x00020000);  // baud code 2 (9600)
  uint32_t value = 0;
  ASSERT_TRUE(card_.GetRS422BaudRate(0, value));
  EXPECT_EQ(value, 9600u);
  ASSERT_TRUE(card_.GetRS422Parity(0, value));
  EXPECT_EQ(value, 1u);
  ASSERT_TRUE(card_.SetRS422Parity(0, 2));
  EXPECT_EQ(sim_.Get(72), 0x00021000u);
  ASSERT_TRUE(card_.SetRS422Parity(0, 0));  // sets bit 13, keeps bit 12
  EXPECT_EQ(sim_.Get(72), 0x00023000u);
  ASSERT_TRUE(card_.GetRS422Parity(0, value));
  // Both parity bits are set at this point, and bit 13 decides: the getter gives 0, not 2.
  EXPECT_EQ(value, 0u);
  ASSERT_TRUE(card_.SetRS422Parity(0, 1));
  EXPECT_EQ(sim_.Get(72), 0x00020000u);
  // A failed read can no longer bring garbage into the other bits: each setting is one write.
  sim_.FailReads({72});
  EXPECT_TRUE(card_.SetRS422Parity(0, 2));
  EXPECT_FALSE(card_.GetRS422Parity(0, value));
  sim_.FailReads({});
  EXPECT_EQ(sim_.Get(72), 0x00021000u);

  ASSERT_TRUE(card_.SetRS422BaudRate(0, 38400));
  // 38400 is baud code 0, so the baud field empties and only the parity bit 12 set earlier
  // remains.
  EXPECT_EQ(sim_.Get(72), 0x00001000u);
  EXPECT_FALSE(card_.SetRS422BaudRate(0, 57600));
  EXPECT_FALSE(card_.SetRS422Parity(0, 3));
  EXPECT_EQ(sim_.Get(72), 0x00001000u);
  // Baud code 7 stands for no known rate, so the getter fails even though the register can be
  // read.
  sim_.Set(72, 0x00070000);
  EXPECT_FALSE(card_.GetRS422BaudRate(0, value));
  // This device has one serial port.
  EXPECT_FALSE(card_.SetRS422BaudRate(1, 9600));
  EXPECT_FALSE(card_.GetRS422Parity(1, value));
  // Port index 1 was refused before anything was written to register 246.
  EXPECT_EQ(sim_.Get(246), 0u);
}

TEST_F(Interfaces, AnalogOutputCodeIsAPairOfFields) {
  // Indexed by code; each pair holds the value for bits 21-24, then the value for bits 13-15.
  // Codes 9 and 10 share {12, 0}, and codes 12 and 13 share {8, 0}.
  const uint32_t pairs[][2] = {{12, 2}, {8, 2},  {9, 2},  {10, 2}, {1, 2}, {2, 2}, {12, 3}, {8, 3},
                               {0, 3},  {12, 0}, {12, 0}, {12, 1}, {8, 0}, {8, 0}, {8, 1}};
  for (uint32_t code = 0; code < 15; ++code) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(card_.SetAnalogOutputCode(code));
    EXPECT_EQ(sim_.Field(128, 0x1E00000, 21), pairs[code][0]);
    EXPECT_EQ(sim_.Field(128, 0xE000, 13), pairs[code][1]);
    uint32_t back = 99;
    ASSERT_TRUE(card_.GetAnalogOutputCode(back));
    // Where two codes share a pair, the register cannot tell them apart and the getter gives the
    // lower one: 10 reads back as 9 and 13 as 12.
    EXPECT_EQ(back, code == 10 ? 9u : code == 13 ? 12u : code);
  }
  EXPECT_FALSE(card_.SetAnalogOutputCode(15));
  sim_.Set(128, (5u << 21) | (2u << 13));  // a pair no code has
  uint32_t code = 0;
  EXPECT_FALSE(card_.GetAnalogOutputCode(code));
  // Unlike the field getters, this one writes its output even when it returns false: an unmatched
  // pair gives 6 in place of the initial 0.
  EXPECT_EQ(code, 6u);
}

class StandardFromSource : public Interfaces {
 protected:
  // Selects `source` (an output crosspoint ID) in the byte at `shift` of `reg`.
  void Select(uint32_t reg, uint32_t shift, uint32_t source) {
    // Other selects in the same register are kept, so routes can be built up call by call. The
    // source must fit in eight bits, or it would spill into the next byte.
    sim_.Set(reg, (sim_.Get(reg) & ~(0xFFu << shift)) | (source << shift));
  }
  KIVOStandard OutputStandard(uint32_t output) {
    KIVOStandard standard = KIVO_STANDARD_UNKNOWN;
    EXPECT_TRUE(card_.GetSDIOutputStandard(output, standard));
    return standard;
  }
};

TEST_F(StandardFromSource, BlackAndFrameBuffersTakeChannelOnesStandard) {
  ASSERT_TRUE(card_.SetVideoFormat(KIVO_FORMAT_720p_5994));
  Select(138, 8, 0);  // SDI out 1 <- Black
  ASSERT_TRUE(card_.SetSDIOutputStandardFromSource(0));
  EXPECT_EQ(OutputStandard(0), KIVO_STANDARD_720);
  // This is a frame buffer of another channel, yet the output must still take the standard set
  // through the video format above.
  Select(164, 8, 165);  // SDI out 4 <- FB 4 RGB
  ASSERT_TRUE(card_.SetSDIOutputStandardFromSource(3));
  EXPECT_EQ(OutputStandard(3), KIVO_STANDARD_720);
}

TEST_F(StandardFromSource, FollowsProcessingBlocksBackToAnInput) {
  ASSERT_TRUE(kivo::sim::SetSimInputSignal(sim_.view(), 0, KIVO_FORMAT_625_5000, nullptr));
  // Input indexes start at 0, so these are SDI In 1 and SDI In 4. They carry different standards,
  // so the result shows which input a route ended at.
  ASSERT_TRUE(kivo::sim::SetSimInputSignal(sim_.view(), 3, KIVO_FORMAT_1080p_2500, nullptr));
  Select(138, 16, 5);  // SDI out 2 <- CSC 1
  Select(136, 8, 1);   // CSC 1 <- SDI In 1
  ASSERT_TRUE(card_.SetSDIOutputStandardFromSource(1));
  EXPECT_EQ(OutputStandard(1), KIVO_STANDARD_625);

  // This route has one more block than the last and mixes RGB and plain source IDs; both kinds
  // must lead on to the block's own input.
  Select(164, 0, 132);  // SDI out 3 <- LUT 1 RGB
  Select(136, 0, 144);  // LUT 1 <- CSC 2 RGB
  Select(140, 16, 49);  // CSC 2 <- SDI In 4
  ASSERT_TRUE(card_.SetSDIOutputStandardFromSource(2));
  EXPECT_EQ(OutputStandard(2), KIVO_STANDARD_1080p);

  // The compression module's source is read from register 136 bits 24-31, not from the
  // catalogue's select of its input (bits 16-23).
  Select(138, 8, 7);    // SDI out 1 <- compression module
  Select(136, 24, 1);   // its source <- SDI In 1 (625)
  // The two selects point at inputs with different standards: 625 shows that bits 24-31 were
  // followed, and 1080p would mean the other field was used.
  Select(136, 16, 49);  // the catalogue field <- SDI In 4 (1080p)
  ASSERT_TRUE(card_.SetSDIOutputStandardFromSource(0));
  EXPECT_EQ(OutputStandard(0), KIVO_STANDARD_625);
  Select(136, 24, 2);  // SDI In 2, which has no signal
  EXPECT_FALSE(card_.SetSDIOutputStandardFromSource(0));
}

TEST_F(StandardFromSource, RefusesWhatItCannotTell) {
  // Output indexes 0 to 3 are accepted in the tests above; 4 is the first one refused.
  EXPECT_FALSE(card_.SetSDIOutputStandardFromSource(4));
  Select(138, 8, 23);  // HDMI In: not a source it follows
  EXPECT_FALSE(card_.SetSDIOutputStandardFromSource(0));
  Select(138, 8, 6);  // the converter, its output standard field above 5
  sim_.Set(131, 6u << 12);
  EXPECT_FALSE(card_.SetSDIOutputStandardFromSource(0));
  // The converter ends the search: its output standard comes from the field at bit 12, where 2
  // means 525, and no input of the converter is routed here.
  sim_.Set(131, 2u << 12);
  ASSERT_TRUE(card_.SetSDIOutputStandardFromSource(0));
  EXPECT_EQ(OutputStandard(0), KIVO_STANDARD_525);
  // A loop of blocks ends after six rounds.
  Select(138, 8, 5);    // SDI out 1 <- CSC 1
  // The two blocks feed each other, so no input is ever reached. The limit on rounds turns this
  // into a false return instead of an endless search.
  Select(136, 8, 132);  // CSC 1 <- LUT 1
  Select(136, 0, 5);    // LUT 1 <- CSC 1
  EXPECT_FALSE(card_.SetSDIOutputStandardFromSource(0));
  // An unreadable select.
  Select(138, 8, 0);
  // Black was accepted as a source earlier, so the refusal comes from the select that cannot be
  // read.
  sim_.FailReads({138});
  EXPECT_FALSE(card_.SetSDIOutputStandardFromSource(0));
}

}  // namespace
