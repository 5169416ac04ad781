// Channel fields, frame numbers, flipping and the whole-register accessors of CKIVOCard on the
// simulated card.

#include <gtest/gtest.h>

#include "kivo/card/card.h"
#include "kivo/hardware/device_table.h"
#include "tests/support/sim_card.h"

namespace {

using kivo::testing::SimCard;

// Drives CKIVOCard against a simulated card and compares the raw register words with the values
// expected of each call. Tests seed or read registers through sim_ and call the accessors on
// card_; FailReads makes the card's own reads of a register fail while sim_.Get still returns its
// content. sim_ is declared before card_, so it is constructed first and destroyed last.
class ChannelOps : public kivo::testing::SimCardTest {
 protected:
  SimCard sim_{DEVICE_ID_PELLIN_TEMPEST};
  CKIVOCard card_;
};

TEST_F(ChannelOps, ModeAndEnableBitsOfEveryChannel) {
  // Indexed by channel number; the registers are not evenly spaced, so channel 2 is 257 and
  // channel 4 is 384.
  const uint32_t controlRegs[] = {1, 5, 257, 260, 384, 388, 392, 396};
  for (uint32_t channel = 0; channel < 8; ++channel) {
    const uint32_t reg = controlRegs[channel];
    // Bit 30 is seeded to show that both writes keep foreign bits: capture and disable together
    // add bits 0 and 7, giving 0x40000081.
    sim_.Set(reg, 0x40000000);
    ASSERT_TRUE(card_.SetMode(channel, KIVOModeCapture));
    ASSERT_TRUE(card_.DisableChannel(channel));
    EXPECT_EQ(sim_.Get(reg), 0x40000081u) << channel;
    KIVOMode mode = KIVOModeDisplay;
    ASSERT_TRUE(card_.GetMode(channel, mode));
    EXPECT_EQ(mode, KIVOModeCapture);
    bool enabled = true;
    ASSERT_TRUE(card_.IsChannelEnabled(channel, enabled));
    EXPECT_FALSE(enabled);
    ASSERT_TRUE(card_.EnableChannel(channel));
    ASSERT_TRUE(card_.IsChannelEnabled(channel, enabled));
    EXPECT_TRUE(enabled);
  }
  KIVOMode mode = KIVOModeCapture;
  EXPECT_FALSE(card_.GetMode(8, mode));
  EXPECT_FALSE(card_.SetMode(8, KIVOModeCapture));
  EXPECT_FALSE(card_.GetMode(0, static_cast<KIVOMode*>(nullptr)));
}

TEST_F(ChannelOps, SplitFieldOfBits17And25) {
  // The field is split: bit 0 of the value goes to bit 17 and bits 1-2 go to bits 25-26. So 6
  // (binary 110) sets only 25 and 26, and 7 adds 17.
  ASSERT_TRUE(card_.SetChannelControlBits17And25(2, 6));
  EXPECT_EQ(sim_.Get(257), 3u << 25);
  uint32_t value = 0;
  ASSERT_TRUE(card_.GetChannelControlBits17And25(2, value));
  EXPECT_EQ(value, 6u);
  ASSERT_TRUE(card_.SetChannelControlBits17And25(2, 7));
  EXPECT_EQ(sim_.Get(257), (3u << 25) | (1u << 17));
  // The output is not left alone when the read fails: value held 6 before the call and is expected
  // to hold 5 after it, so it counts only when the call returns true.
  sim_.FailReads({257});
  EXPECT_FALSE(card_.GetChannelControlBits17And25(2, value));
  EXPECT_EQ(value, 5u);
}

TEST_F(ChannelOps, OneBitFieldsLandInTheirBits) {
  struct Case {
    bool (CKIVOCard::*set)(uint32_t, uint32_t);
    uint32_t bit;
  };
  const Case cases[] = {
      {&CKIVOCard::SetChannelControlBit10, 10}, {&CKIVOCard::SetChannelControlBit11, 11},
      {&CKIVOCard::SetChannelControlBit12, 12}, {&CKIVOCard::SetChannelControlBit16, 16},
      {&CKIVOCard::SetChannelControlBit18, 18}, {&CKIVOCard::SetChannelControlBit31, 31}};
  for (const Case& c : cases) {
    sim_.Set(388, 0);
    ASSERT_TRUE((card_.*c.set)(5, 1));
    EXPECT_EQ(sim_.Get(388), 1u << c.bit) << c.bit;
  }
  // The registers run against the argument: 1 lands in 166 and 2 in 165.
  ASSERT_TRUE(card_.SetControlExtendedBit2(1, true));
  EXPECT_EQ(sim_.Get(166), 4u);
  ASSERT_TRUE(card_.SetControlExtendedBit2(2, true));
  EXPECT_EQ(sim_.Get(165), 4u);
  ASSERT_TRUE(card_.SetGlobalControlBit27(true));
  // Shares register 0 with bit 27, so this write must keep the flag just set: the word ends as
  // 0x080A0000.
  ASSERT_TRUE(card_.SetGlobalControlBits16To19(0xA));
  EXPECT_EQ(sim_.Get(0), (1u << 27) | (0xAu << 16));
}

TEST_F(ChannelOps, FlipSwapsAccessAndOutputFrames) {
  ASSERT_TRUE(card_.SetOutputFrame(1, 3));
  ASSERT_TRUE(card_.SetPCIAccessFrame(1, 4));
  ASSERT_TRUE(card_.FlipFrameBuffers(1));
  EXPECT_EQ(sim_.Get(7), 4u);
  EXPECT_EQ(sim_.Get(6), 3u);
  // A failed read of the output frame stops the flip before any write.
  sim_.FailReads({7});
  EXPECT_FALSE(card_.FlipFrameBuffers(1));
  EXPECT_EQ(sim_.Get(7), 4u);
  EXPECT_EQ(sim_.Get(6), 3u);
}

TEST_F(ChannelOps, WholeRegistersAndStatusReads) {
  struct Case {
    bool (CKIVOCard::*write)(uint32_t);
    bool (CKIVOCard::*read)(uint32_t&);
    uint32_t reg;
  };
  const Case cases[] = {
      {&CKIVOCard::WriteGlobalControl, &CKIVOCard::ReadGlobalControl, 0},
      {&CKIVOCard::WriteCh2InputFrame, &CKIVOCard::ReadCh2InputFrame, 8},
      {&CKIVOCard::WriteCh3PCIAccessFrame, &CKIVOCard::ReadCh3PCIAccessFrame, 289},
      {&CKIVOCard::WriteCh4PCIAccessFrame, &CKIVOCard::ReadCh4PCIAccessFrame, 290},
      {&CKIVOCard::WriteCh4InputFrame, &CKIVOCard::ReadCh4InputFrame, 262},
  };
  for (const Case& c : cases) {
    // The register number is part of the value, so an accessor wired to another register would
    // show.
    ASSERT_TRUE((card_.*c.write)(0xABC00000 + c.reg));
    EXPECT_EQ(sim_.Get(c.reg), 0xABC00000 + c.reg);
    uint32_t value = 0;
    ASSERT_TRUE((card_.*c.read)(value));
    EXPECT_EQ(value, 0xABC00000 + c.reg);
  }
  sim_.Set(457, 0x457);
  sim_.Set(288, 0x288);
  uint32_t value = 0;
  ASSERT_TRUE(card_.ReadSDI5678Input3GStatusRegister(value));
  EXPECT_EQ(value, 0x457u);
  ASSERT_TRUE(card_.ReadInputStatus2Register(value));
  EXPECT_EQ(value, 0x288u);
  EXPECT_FALSE(card_.ReadVirtualRegister10372(nullptr));
}

TEST_F(ChannelOps, FlashBit9AndSlotCode) {
  EXPECT_FALSE(card_.IsFlashProgramBit9Set());
  sim_.Set(17, 0x200);
  EXPECT_TRUE(card_.IsFlashProgramBit9Set());
  for (uint32_t code : {0xDB07u, 0xDB08u}) {
    sim_.Set(10371, code);
    EXPECT_TRUE(card_.IsSlotCodeDB07OrDB08());
  }
  sim_.Set(10371, 0xDB09);
  EXPECT_FALSE(card_.IsSlotCodeDB07OrDB08());
}

TEST_F(ChannelOps, GlobalBits20And21FollowTheChannelOnlyInPerChannelMode) {
  ASSERT_TRUE(card_.SetGlobalControlBits20And21(2, 3));
  EXPECT_EQ(sim_.Get(0), 2u << 20);
  // From here the field goes to the channel's own register, 379 for channel 3, and register 0
  // keeps the earlier 2 << 20.
  ASSERT_TRUE(card_.SetMultiFormatMode(true));
  ASSERT_TRUE(card_.SetGlobalControlBits20And21(1, 3));
  EXPECT_EQ(sim_.Get(379), 1u << 20);
  EXPECT_EQ(sim_.Get(0), 2u << 20);
}

}  // namespace
