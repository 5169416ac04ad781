// Timecode, VPID, LTC and AFD: the timecode and VPID words as free functions, and the card's
// operations against the simulated card, whose SDI receivers report the VPID and a running
// timecode of the signal put on an input.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "kivo/card/card.h"
#include "kivo/hardware/register_map.h"
#include "kivo/sim/sim_inputs.h"
#include "kivo/video/rp188_timecode.h"
#include "kivo/video/vpid.h"
#include "tests/support/opened_card.h"
#include "tests/support/sim_card.h"

namespace {

// These are device IDs passed to Open, which selects the card to simulate. The tests switch
// devices wherever the number of channels, the register read or the reference handling differs
// between them.
constexpr uint32_t kTempest = 0x10538200;    // 8 channels, per-channel formats
constexpr uint32_t kMaravGale = 0x10294700;  // 2 video outputs
constexpr uint32_t kTarsaPeak = 0x10478300;  // moves the reference off 0 for the LTC input
// On this device the fixed getter for output 2 takes word A from another register than on
// kTempest.
constexpr uint32_t kMaravSlate = 0x10196500;

// ---- Timecode words ---------------------------------------------------------------------------

TEST(TimecodeWord, PacksAndUnpacksDigitsFlagsAndUserBits) {
  // Each byte of the two words holds one decimal digit in its low half and one user-bit digit in
  // its high half, units before tens. For 23:59:59 frame 29, the frame bytes are 09 and 0E: the
  // tens digit 2 plus 4 for drop frame and 8 for colour frame. In the third case the user bits
  // 0x87654321 fill the high halves from the lowest digit up, and the other four flags take bit 27
  // of the low word and bits 11, 26 and 27 of the high word.
  struct Case {
    KIVOTimecode tc;
    uint32_t low, high;
  } cases[] = {
      {{1, 2, 3, 4, 0, 0}, 0x00030004, 0x00010002},
      {{23, 59, 59, 29, kTimecodeDropFrame | kTimecodeColorFrame, 0}, 0x05090E09, 0x02030509},
      {{0, 0, 0, 0,
        kTimecodeFieldMark | kTimecodeBinaryGroup0 | kTimecodeBinaryGroup1 | kTimecodeBinaryGroup2,
        0x87654321},
       0x48302010,
       0x8C706850},
  };
  for (const Case& c : cases) {
    const auto word = PackTimecode(c.tc);
    // ASSERT ends the test here, so an empty result is not dereferenced below.
    ASSERT_TRUE(word) << TimecodeText(c.tc);
    EXPECT_EQ(TimecodeLow(*word), c.low) << TimecodeText(c.tc);
    EXPECT_EQ(TimecodeHigh(*word), c.high) << TimecodeText(c.tc);
    // Unpacking starts from the table's words rather than from the packed result, so an error that
    // packing and unpacking share cannot cancel itself out.
    EXPECT_EQ(UnpackTimecode(TimecodeWord(c.low, c.high)), c.tc) << TimecodeText(c.tc);
  }
}

// Each time is one past the limit in a single field. Frames stop at 39 because the tens digit has
// only two bits; the next two bits of its byte are the drop-frame and colour-frame flags.
TEST(TimecodeWord, RefusesTimesTheDigitsCannotHold) {
  for (const KIVOTimecode& tc : {KIVOTimecode{24, 0, 0, 0}, KIVOTimecode{0, 60, 0, 0},
                                 KIVOTimecode{0, 0, 60, 0}, KIVOTimecode{0, 0, 0, 40}})
    EXPECT_FALSE(PackTimecode(tc)) << TimecodeText(tc);
}

// At 25 frames a second, 91528 is 3661 seconds and 3 frames, hence 01:01:01:03. Drop frame loses 2
// numbers in nine of every ten minutes, so ten minutes hold 18000 - 18 = 17982 frames and a day
// holds 144 times that, 2589408. Count 101 at 50 halves to timecode frame 50 with remainder 1,
// which gives two seconds and the mark of the second frame.
TEST(TimecodeWord, CountsFramesAtEachRate) {
  struct Case {
    uint64_t count;
    KIVOFrameRate rate;
    // A semicolon before the frames shows drop frame. Rate 23.98 counts as a plain 24, so 3600
    // frames read as 150 seconds and no flag is set.
    const char* text;
    uint32_t flags;
  } cases[] = {
      {0, KIVO_FRAMERATE_2500, "00:00:00:00", 0},
      {91528, KIVO_FRAMERATE_2500, "01:01:01:03", 0},
      // Drop frame: frame numbers 0 and 1 are skipped at every minute but each tenth.
      {1799, KIVO_FRAMERATE_2997, "00:00:59;29", kTimecodeDropFrame},
      {1800, KIVO_FRAMERATE_2997, "00:01:00;02", kTimecodeDropFrame},
      {17982, KIVO_FRAMERATE_2997, "00:10:00;00", kTimecodeDropFrame},
      {2589408, KIVO_FRAMERATE_2997, "00:00:00;00", kTimecodeDropFrame},  // a day wraps
      {3600, KIVO_FRAMERATE_2398, "00:02:30:00", 0},
      // High rates count each timecode frame twice and mark the second.
      {101, KIVO_FRAMERATE_5000, "00:00:02:00", kTimecodeBinaryGroup2},
      {61, KIVO_FRAMERATE_6000, "00:00:01:00", kTimecodeFieldMark},
      {120, KIVO_FRAMERATE_5994, "00:00:02;00", kTimecodeDropFrame},
      {86400ull * 24 + 5, KIVO_FRAMERATE_2400, "00:00:00:05", 0},
  };
  for (const Case& c : cases) {
    const auto tc = TimecodeOfFrame(c.count, c.rate);
    ASSERT_TRUE(tc) << c.count;
    EXPECT_EQ(TimecodeText(*tc), c.text) << c.count << " at rate " << c.rate;
    // The text cannot tell the two frames of a high-rate pair apart; only the flags do. The mark
    // is a different flag at 50 than at 60.
    EXPECT_EQ(tc->flags, c.flags) << c.count << " at rate " << c.rate;
  }
  // Without a known rate there is no timecode to return, whatever the count.
  EXPECT_FALSE(TimecodeOfFrame(10, KIVO_FRAMERATE_UNKNOWN));
}

// ---- VPID words -------------------------------------------------------------------------------

TEST(VPIDWord, FormatsGiveTheirWords) {
  // Only the level B format has a second word. It repeats the first with 0x40 added, which is the
  // link number 1 in the field starting at bit 6. The other formats give 0 for linkB.
  struct Case {
    KIVOVideoFormat format;
    uint32_t linkA, linkB;
  } cases[] = {
      {KIVO_FORMAT_720p_5994, 0x84CA0001, 0},
      {KIVO_FORMAT_1080i_5000, 0x85050001, 0},
      {KIVO_FORMAT_1080psf_2400, 0x85430001, 0},
      {KIVO_FORMAT_1080p_2500, 0x85C50001, 0},
      {KIVO_FORMAT_1080p_5000_A, 0x89C90001, 0},
      {KIVO_FORMAT_1080p_5000_B, 0x8A490001, 0x8A490041},
      {KIVO_FORMAT_1080p_2K_2400, 0x85C34001, 0},
      {KIVO_FORMAT_4x1920x1080p_2500, 0x96C50001, 0},
      {KIVO_FORMAT_4x2048x1080p_5000, 0x97C94001, 0},
      {KIVO_FORMAT_525_5994, 0x81060001, 0},
  };
  for (const Case& c : cases) {
    const auto words = VPIDForFormat(c.format);
    ASSERT_TRUE(words) << c.format;
    EXPECT_EQ(words->linkA, c.linkA) << c.format;
    EXPECT_EQ(words->linkB, c.linkB) << c.format;
    // Taking the word apart and packing it again must lose no bits, so each field of these words
    // has to survive the struct.
    EXPECT_EQ(PackVPID(UnpackVPID(c.linkA)), c.linkA) << c.format;
  }
  // A format without a VPID gives an empty result rather than a zero word. PackVPID likewise
  // refuses values too wide for their field: the payload has 8 bits, and the link has the 2 bits
  // at the top of the last byte.
  EXPECT_FALSE(VPIDForFormat(KIVO_FORMAT_1556psf_2K_2400));
  EXPECT_FALSE(VPIDForFormat(KIVO_FORMAT_UNKNOWN));
  EXPECT_FALSE(PackVPID(KIVOVPID{.payload = 0x100}));
  EXPECT_FALSE(PackVPID(KIVOVPID{.link = 4}));
}

TEST(VPIDWord, DecodesAsAPersonReadsIt) {
  // Take 0x85054201: 85 is the standard, the halves of 05 are scanning (interlaced) and rate
  // (25.00), the 4 in 42 selects 2048 samples and the 2 selects GBR, and 01 is 10-bit on link 1.
  // Codes that have no name are shown in hex, as in the last case, and a standard with no known
  // width reports 0.
  struct Case {
    uint32_t word;
    KIVOVPIDText text;
  } cases[] = {
      {0x89C90001,
       {"1080-line 3 Gb/s level A", "50.00", "progressive", "4:2:2 YCbCr", "10-bit", "link 1",
        1920}},
      {0x8A490041,
       {"1080-line 3 Gb/s level B dual link", "50.00", "progressive segmented frame", "4:2:2 YCbCr",
        "10-bit", "link 2", 1920}},
      {0x85054201,
       {"1080-line 1.5 Gb/s", "25.00", "interlaced", "4:4:4 GBR", "10-bit", "link 1", 2048}},
      {0x81060000,
       {"483/576-line 270 Mb/s", "29.97", "interlaced", "4:2:2 YCbCr", "8-bit", "link 1", 0}},
      {0x42CF0703,
       {"unknown (0x42)", "unknown (0xF)", "progressive", "unknown (0x7)", "unknown (0x3)",
        "link 1", 0}},
  };
  for (const Case& c : cases) {
    const KIVOVPIDText t = DescribeVPID(c.word);
    EXPECT_EQ(t.standard, c.text.standard) << std::hex << c.word;
    EXPECT_EQ(t.rate, c.text.rate) << std::hex << c.word;
    EXPECT_EQ(t.scanning, c.text.scanning) << std::hex << c.word;
    EXPECT_EQ(t.sampling, c.text.sampling) << std::hex << c.word;
    EXPECT_EQ(t.bitDepth, c.text.bitDepth) << std::hex << c.word;
    EXPECT_EQ(t.link, c.text.link) << std::hex << c.word;
    EXPECT_EQ(t.width, c.text.width) << std::hex << c.word;
  }
}

// ---- The card ---------------------------------------------------------------------------------

class Timecode : public kivo::testing::ModelCardTest {
 protected:
  // The input is counted from 0, and KIVO_FORMAT_UNKNOWN takes the signal away. A failed ASSERT
  // here leaves only this helper; the calling test is marked as failed but runs on.
  void Signal(uint32_t input, KIVOVideoFormat format) {
    std::string error;
    ASSERT_TRUE(kivo::sim::SetSimInputSignal(sim_->view(), input, format, &error)) << error;
  }
  // Arms the simulated card to fail writes to the given registers. Slots are filled from 0, so
  // each call replaces the previous list, and the count is stored last, once the slots it covers
  // hold their registers. The list has to fit in failWrite.
  void FailWrites(std::initializer_list<uint32_t> regs) {
    auto& header = sim_->header();
    uint32_t i = 0;
    for (uint32_t reg : regs) kivo::sim::StoreWord(header.failWrite[i++], reg);
    kivo::sim::StoreWord(header.faultsArmed, i);
  }
};

TEST_F(Timecode, InputVPIDFollowsTheSignal) {
  Open(kTempest);
  struct Case {
    uint32_t input;
    KIVOVideoFormat format;
  } cases[] = {
      {0, KIVO_FORMAT_1080p_5000_A}, {1, KIVO_FORMAT_720p_5994},     {2, KIVO_FORMAT_1080i_5000},
      {4, KIVO_FORMAT_1080p_5000_B}, {6, KIVO_FORMAT_1080p_2K_2400}, {7, KIVO_FORMAT_525_5994},
  };
  for (const Case& c : cases) {
    Signal(c.input, c.format);
    // The result is used unchecked below because each of these formats is known to have a word
    // from the FormatsGiveTheirWords test.
    const auto words = VPIDForFormat(c.format);
    // Starting from 1 shows that the getter really writes the 0 expected for a missing second
    // word.
    uint32_t a = 1, b = 1;
    ASSERT_TRUE(card_->GetSDIInputVPID(c.input, a, b)) << c.input;
    EXPECT_EQ(a, words->linkA) << c.input;
    EXPECT_EQ(b, words->linkB) << c.input;
  }
  // Losing the signal is not an error: the getter succeeds and answers zero for both words, so
  // stale words from the earlier format must not remain.
  Signal(0, KIVO_FORMAT_UNKNOWN);
  uint32_t a = 1, b = 1;
  ASSERT_TRUE(card_->GetSDIIn1VPID(a, b));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 0u);
}

// The input status register flags which words are present, and the getter consults it before it
// touches a word register. The tests separate the two steps by making chosen reads fail.
TEST_F(Timecode, InputVPIDReadsOnlyPresentWordsAndReversesTheirBytes) {
  Open(kTempest);
  sim_->Set(kRegVideoPayloadIDLinkA, 0x01020304);
  sim_->Set(kRegVideoPayloadIDLinkB, 0x0A0B0C0D);
  sim_->FailReads({kRegVideoPayloadIDLinkA, kRegVideoPayloadIDLinkB});
  uint32_t a = 7, b = 7;
  ASSERT_TRUE(card_->GetSDIInputVPID(0, a, b));  // nothing flagged: no word register is read
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 0u);

  // With the flag set the word has to be read, so the armed read failure now reaches the caller.
  sim_->Set(kRegSDIInput3GStatus, 0x10);  // word A of input 1 present
  EXPECT_FALSE(card_->GetSDIInputVPID(0, a, b));
  sim_->FailReads({});
  // The pointer form accepts null for a word the caller does not want. Register bytes 01 02 03 04
  // come back as 04 03 02 01.
  ASSERT_TRUE(card_->GetSDIInputVPID(0, &a, nullptr));
  EXPECT_EQ(a, 0x04030201u);

  sim_->Set(kRegSDIIn4VPIDB, 0x11223344);
  // Bit 13 of this register is the flag for word B of input 4; without it the getter would answer
  // 0 instead of the reversed word.
  sim_->Set(287, 0x2000);  // word B of input 4 present
  ASSERT_TRUE(card_->GetSDIIn4VPID(nullptr, &b));
  EXPECT_EQ(b, 0x44332211u);

  // The value 5 marks the outputs as untouched. Both a bad input number (valid ones are 0 to 7)
  // and a failed status read must leave them alone, unlike an absent word, which is set to 0.
  a = b = 5;
  EXPECT_FALSE(card_->GetSDIInputVPID(8, a, b));
  sim_->FailReads({kRegSDIInput3GStatus});
  EXPECT_FALSE(card_->GetSDIInputVPID(1, a, b));
  EXPECT_EQ(a, 5u);
  EXPECT_EQ(b, 5u);
}

TEST_F(Timecode, OutputVPIDSwitchesInsertionWithTheWords) {
  Open(kTempest);
  // Outputs are counted from 0, so 2 means output 3. Its insertion bits are bits 26 and 27 of
  // register 169, and the field value 3 means both are on.
  ASSERT_TRUE(card_->SetSDIOutputVPID(0x89C90001, 0x1234, 2));
  EXPECT_EQ(sim_->Get(kRegSDIOut3VPIDA), 0x89C90001u);
  EXPECT_EQ(sim_->Get(kRegSDIOut3VPIDB), 0x1234u);
  EXPECT_EQ(sim_->Field(169, 0xC000000, 26), 3u);
  uint32_t a = 0, b = 0;
  ASSERT_TRUE(card_->GetSDIOut3VPID(a, b));
  EXPECT_EQ(a, 0x89C90001u);
  EXPECT_EQ(b, 0x1234u);

  // A zero word A turns insertion off for the whole output: word B is stored as 0 too, even though
  // 0x5678 was passed.
  ASSERT_TRUE(card_->SetSDIOutputVPID(0, 0x5678, 2));
  EXPECT_EQ(sim_->Get(kRegSDIOut3VPIDA), 0u);
  EXPECT_EQ(sim_->Get(kRegSDIOut3VPIDB), 0u);
  EXPECT_EQ(sim_->Field(169, 0xC000000, 26), 0u);

  EXPECT_FALSE(card_->SetSDIOutputVPID(1, 1, 8));
  EXPECT_FALSE(card_->GetSDIOutputVPID(a, b, 8));
  // The getter that takes an output number refuses null for a word, in contrast to the fixed
  // getters below.
  EXPECT_FALSE(card_->GetSDIOutputVPID(nullptr, &b, 0));
  // The fixed getters take null for either word.
  ASSERT_TRUE(card_->SetSDIOut8VPID(0x85050001, 0x22));
  ASSERT_TRUE(card_->GetSDIOut8VPID(nullptr, &b));
  EXPECT_EQ(b, 0x22u);

  // A failed write stops the sequence: the insertion bits stay clear.
  FailWrites({kRegSDIOut1VPIDB});
  // Word B's write fails, and the insertion bits in register 129 are still clear afterwards, so
  // the output never starts inserting a half-written pair.
  EXPECT_FALSE(card_->SetSDIOut1VPID(0x85050001, 0x22));
  EXPECT_EQ(sim_->Field(129, 0xC000000, 26), 0u);
}

TEST_F(Timecode, Output2FixedGetterReadsRegister235OnOneDevice) {
  for (uint32_t device : {kTempest, kMaravSlate}) {
    Open(device);
    // The two registers get different values, so the answer reveals which one was read.
    sim_->Set(kRegSDIOut1VPIDB, 0x235);
    sim_->Set(kRegSDIOut2VPIDA, 0x236);
    uint32_t a = 0, b = 0;
    ASSERT_TRUE(card_->GetSDIOut2VPID(a, b));
    EXPECT_EQ(a, device == kMaravSlate ? 0x235u : 0x236u) << std::hex << device;
    card_.reset();
  }
}

TEST_F(Timecode, RP188ModeBitOfEachChannel) {
  Open(kTempest);
  // Indexed by channel. The order is not regular: channels 0 and 1 use register 0, channels 2 to 5
  // use bits 28 to 31 of register 267, and channels 6 and 7 drop back to bits 26 and 27. A set bit
  // means input.
  const struct {
    uint32_t reg, bit;
  } bits[] = {{0, 28}, {0, 29}, {267, 28}, {267, 29}, {267, 30}, {267, 31}, {267, 26}, {267, 27}};
  for (uint32_t channel = 0; channel < 8; ++channel) {
    ASSERT_TRUE(card_->SetRP188Mode(channel, KIVO_RP188_INPUT)) << channel;
    EXPECT_EQ(sim_->Field(bits[channel].reg, 1u << bits[channel].bit, bits[channel].bit), 1u);
    // Starts as the opposite of the expected mode, so a getter that leaves it alone is caught.
    KIVORP188Mode mode = KIVO_RP188_OUTPUT;
    ASSERT_TRUE(card_->GetRP188Mode(channel, &mode));
    EXPECT_EQ(mode, KIVO_RP188_INPUT);
    ASSERT_TRUE(card_->SetRP188Mode(channel, KIVO_RP188_OUTPUT));
    EXPECT_EQ(sim_->Field(bits[channel].reg, 1u << bits[channel].bit, bits[channel].bit), 0u);
  }
  KIVORP188Mode mode = KIVO_RP188_INPUT;
  // A bad channel overwrites the caller's mode with KIVO_RP188_INVALID, where the VPID getters
  // leave their outputs unchanged. That value is only an answer; the setter refuses it.
  EXPECT_FALSE(card_->GetRP188Mode(8, mode));
  EXPECT_EQ(mode, KIVO_RP188_INVALID);
  EXPECT_FALSE(card_->SetRP188Mode(0, KIVO_RP188_INVALID));
  EXPECT_FALSE(card_->SetRP188Mode(8, KIVO_RP188_INPUT));
}

TEST_F(Timecode, RP188DataIsTheChannelsThreeRegisters) {
  Open(kTempest);
  const RP188Data data{0x01000000, 0x05090E09, 0x02030509};
  ASSERT_TRUE(card_->SetRP188Data(4, data));
  EXPECT_EQ(sim_->Get(342), data.DBB);
  EXPECT_EQ(sim_->Get(340), data.Low);
  EXPECT_EQ(sim_->Get(341), data.High);
  RP188Data back;
  ASSERT_TRUE(card_->GetRP188Data(4, &back));
  EXPECT_EQ(TimecodeText(UnpackTimecode(TimecodeWord(back.Low, back.High))), "23:59:59;29");
  EXPECT_EQ(back.DBB, data.DBB);
  EXPECT_FALSE(card_->SetRP188Data(8, data));
  EXPECT_FALSE(card_->GetRP188Data(8, back));
  EXPECT_FALSE(card_->GetRP188Data(0, nullptr));

  // A failed write stops the sequence.
  FailWrites({kRegRP188InOut3Bits0_31});
  // The write order is DBB, low word, high word. When the low word fails, DBB already holds the
  // new value and is not rolled back, while the high word is still 0.
  EXPECT_FALSE(card_->SetRP188Data(2, data));
  EXPECT_EQ(sim_->Get(kRegRP188InOut3DBB), data.DBB);
  EXPECT_EQ(sim_->Get(kRegRP188InOut3Bits32_63), 0u);
}

TEST_F(Timecode, RP188SourceTakesAnSDIInputOfTheChannelsGroup) {
  // Several sources can stand for one SDI input, so the code is lossy. On channel 1, source 5 is
  // stored as code 1 and reads back as source 2. Channels 4 to 7 store the same codes 0 to 3 for
  // their own group of inputs, so code 1 on channel 5 reads back as source 15. For refused cases
  // the last two fields are not used.
  struct Case {
    uint32_t device, channel;
    KIVOInputSource source;
    bool accepted;
    uint32_t code;             // written into bits 24-31 of the DBB register
    KIVOInputSource readBack;  // the source GetRP188Source answers
  } cases[] = {
      {kTempest, 2, KIVOInputSource(15), false, 0, {}},
      {kTempest, 5, KIVOInputSource(15), true, 1, KIVOInputSource(15)},
      {kTempest, 0, KIVOInputSource(0), true, 0, KIVOInputSource(0)},
      {kTempest, 1, KIVOInputSource(5), true, 1, KIVOInputSource(2)},
      {kTempest, 3, KIVOInputSource(7), true, 3, KIVOInputSource(7)},
      {kTempest, 2, KIVOInputSource(4), true, 0, KIVOInputSource(0)},
      // Channels 1-4 take only the sources 0-7, though 8-13 also name their inputs.
      {kTempest, 3, KIVOInputSource(8), false, 0, {}},
      {kTempest, 0, KIVOInputSource(10), false, 0, {}},
      {kTempest, 2, KIVOInputSource(13), false, 0, {}},
      {kTempest, 7, KIVOInputSource(25), true, 3, KIVOInputSource(17)},
      {kTempest, 4, KIVOInputSource(14), true, 0, KIVOInputSource(14)},
      {kTempest, 4, KIVOInputSource(2), false, 0, {}},
      {kTempest, 0, KIVOInputSource(1), false, 0, {}},
      {kTempest, 0, KIVOInputSource(3), false, 0, {}},
      {kTempest, 0, KIVOInputSource(26), false, 0, {}},
      {kTempest, 8, KIVOInputSource(0), false, 0, {}},
      {kMaravGale, 2, KIVOInputSource(6), false, 0, {}},
      {kMaravGale, 1, KIVOInputSource(6), true, 2, KIVOInputSource(6)},
  };
  for (const Case& c : cases) {
    Open(c.device);
    const uint32_t dbb[] = {29, 64, 268, 273, 342, 418, 427, 436};
    // The seed 0x77 is not a code that any accepted case writes, so finding it unchanged proves
    // that a refused call wrote nothing. Channel 8 has no entry in the table and must not index
    // it.
    if (c.channel < 8) sim_->Set(dbb[c.channel], 0x77000000);
    EXPECT_EQ(card_->SetRP188Source(c.channel, c.source), c.accepted)
        << c.channel << " " << c.source;
    if (!c.accepted) {
      if (c.channel < 8) {
        EXPECT_EQ(sim_->Get(dbb[c.channel]), 0x77000000u);
      }
      continue;
    }
    EXPECT_EQ(sim_->Field(dbb[c.channel], 0xFF000000, 24), c.code) << c.channel;
    KIVOInputSource back{};
    ASSERT_TRUE(card_->GetRP188Source(c.channel, back));
    EXPECT_EQ(back, c.readBack) << c.channel;
    card_.reset();
  }
}

TEST_F(Timecode, RP188SourceFieldAndDBBBit23) {
  Open(kTempest);
  KIVOInputSource source{};
  sim_->Set(kRegRP188InOut3DBB, 0x04800000);  // code 4: no input; bit 23 set
  // Codes beyond the four inputs of a group have no source: the getter fails and sets the source
  // to 26, a value that SetRP188Source refuses in turn. The raw field getter below still reads the
  // code.
  EXPECT_FALSE(card_->GetRP188Source(2, source));
  EXPECT_EQ(source, 26u);
  uint32_t code = 0;
  ASSERT_TRUE(card_->GetRP188SourceField(2, code));
  EXPECT_EQ(code, 4u);
  bool flag = false;
  ASSERT_TRUE(card_->GetRP188DBBBit23(2, flag));
  EXPECT_TRUE(flag);
  ASSERT_TRUE(card_->ClearRP188DBBBit23(2));
  // Clearing bit 23 must leave the source code in bits 24 to 31 in place, since both share the
  // register.
  EXPECT_EQ(sim_->Get(kRegRP188InOut3DBB), 0x04000000u);
  // The raw setter checks only the width of the field, so 255 is taken although it names no input,
  // and 256 needs a ninth bit.
  EXPECT_FALSE(card_->SetRP188SourceField(2, 256));
  ASSERT_TRUE(card_->SetRP188SourceField(2, 255));
  EXPECT_EQ(sim_->Get(kRegRP188InOut3DBB), 0xFF000000u);
  EXPECT_FALSE(card_->GetRP188DBBBit23(8, flag));
  EXPECT_FALSE(card_->ClearRP188DBBBit23(8));
}

TEST_F(Timecode, InputChannelShowsTheRunningTimecodeOfItsSource) {
  Open(kTempest);
  Signal(5, KIVO_FORMAT_1080p_2500);
  ASSERT_TRUE(card_->SetRP188Source(4, KIVOInputSource(15)));  // SDI input 6 feeds channel 5
  const RP188Data written{0, 0x12345678, 0x00010203};
  // SetRP188Data replaces the whole DBB register, including the source code in its top byte.
  // Passing 0x01000000 keeps code 1, SDI input 6; the 0 held in written.DBB would switch the
  // channel to code 0.
  ASSERT_TRUE(card_->SetRP188Data(4, RP188Data{0x01000000, written.Low, written.High}));
  RP188Data data;
  ASSERT_TRUE(card_->GetRP188Data(4, data));  // output mode: what the host wrote
  EXPECT_EQ(data.Low, written.Low);

  ASSERT_TRUE(card_->SetRP188Mode(4, KIVO_RP188_INPUT));
  // Turns the timecode into a frame number within the day, so that two readings can be subtracted.
  // It uses EXPECT because ASSERT cannot be used in a lambda that returns a value.
  auto framesNow = [&] {
    RP188Data d;
    EXPECT_TRUE(card_->GetRP188Data(4, d));
    const KIVOTimecode tc = UnpackTimecode(TimecodeWord(d.Low, d.High));
    return ((tc.hours * 60 + tc.minutes) * 60 + tc.seconds) * 25 + tc.frames;
  };
  const uint32_t first = framesNow();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  // Adding a day before subtracting keeps the unsigned difference from going below zero: from
  // 2159995 to 5 across midnight gives 5 + 2160000 - 2159995 = 10.
  const uint32_t second = framesNow();
  // 400 ms at 25 frames a second is 10 frames (the sleep may run long; the day may wrap).
  const uint32_t elapsed = (second + 86400 * 25 - first) % (86400 * 25);
  // One frame less than 10 is allowed because the readings need not fall on frame boundaries. The
  // upper limit of 40 frames leaves room for a sleep of about 1.6 seconds.
  EXPECT_GE(elapsed, 9u);
  EXPECT_LE(elapsed, 40u);

  // Without a signal on the source the registers keep the last timecode.
  Signal(5, KIVO_FORMAT_UNKNOWN);
  ASSERT_TRUE(card_->GetRP188Data(4, data));
  // 100 ms is two and a half frames at this rate, so a timecode that was still running would have
  // changed.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  RP188Data again;
  ASSERT_TRUE(card_->GetRP188Data(4, again));
  EXPECT_EQ(again.Low, data.Low);
}

TEST_F(Timecode, LTCInputDataAndSwitch) {
  Open(kTempest);
  sim_->Set(kRegLTCAnalogBits0_31, 0x11);
  sim_->Set(kRegLTCAnalogBits32_63, 0x22);
  sim_->Set(kRegLTC2InBits0_31, 0x33);
  sim_->Set(kRegLTC2InBits32_63, 0x44);
  // The nines show that the getter clears DBB, for which LTC has no register, instead of leaving
  // the caller's value.
  RP188Data data{9, 9, 9};
  ASSERT_TRUE(card_->GetLTCInputData(0, data));
  EXPECT_EQ(data.DBB, 0u);
  EXPECT_EQ(data.Low, 0x11u);
  EXPECT_EQ(data.High, 0x22u);
  ASSERT_TRUE(card_->GetLTCInputData(1, &data));
  EXPECT_EQ(data.Low, 0x33u);
  EXPECT_EQ(data.High, 0x44u);
  EXPECT_FALSE(card_->GetLTCInputData(2, data));

  ASSERT_TRUE(card_->SetLTCInputEnable(true));
  // Bits 4 and 5 are always written as opposites by these setters: on gives field value 1, off
  // gives 2 rather than 0. Both pairs of calls act on the same switch, so either getter reports
  // what the other setter did.
  EXPECT_EQ(sim_->Field(kRegFS1ReferenceSelect, 0x30, 4), 1u);
  bool on = false;
  ASSERT_TRUE(card_->GetLTCInputEnable(on));
  EXPECT_TRUE(on);
  ASSERT_TRUE(card_->GetLTCOnReferenceInput(on));
  EXPECT_TRUE(on);
  ASSERT_TRUE(card_->SetLTCOnReferenceInput(false));
  EXPECT_EQ(sim_->Field(kRegFS1ReferenceSelect, 0x30, 4), 2u);
  ASSERT_TRUE(card_->GetLTCOnReferenceInput(&on));
  EXPECT_FALSE(on);
  ASSERT_TRUE(card_->SetReferenceSelectBit8(true));
  EXPECT_EQ(sim_->Field(kRegFS1ReferenceSelect, 0x100, 8), 1u);
  // 0x20000 is bit 17 alone.
  sim_->Set(RegStatus, 0x20000);
  ASSERT_TRUE(card_->GetStatusBit17(on));
  EXPECT_TRUE(on);
  // A failed write of either bit fails the switch.
  FailWrites({kRegFS1ReferenceSelect});
  EXPECT_FALSE(card_->SetLTCInputEnable(true));
}

TEST_F(Timecode, LTCInputMovesTheReferenceOffSourceZeroOnSomeDevices) {
  for (uint32_t device : {kTarsaPeak, kTempest}) {
    Open(device);
    // Source 0 is set first because it is the one that has to give way: enabling LTC input moves
    // kTarsaPeak to source 3, while kTempest stays on 0.
    ASSERT_TRUE(card_->SetReference(KIVOReferenceSource(0)));
    ASSERT_TRUE(card_->SetLTCInputEnable(true));
    KIVOReferenceSource source{};
    ASSERT_TRUE(card_->GetReference(source));
    EXPECT_EQ(source, device == kTarsaPeak ? 3u : 0u) << std::hex << device;
    card_.reset();
  }
}

TEST_F(Timecode, LTCStatusControlFieldsHoldOneToEight) {
  Open(kTempest);
  using Get = bool (CKIVOCard::*)(uint32_t, uint32_t&);
  using Set = bool (CKIVOCard::*)(uint32_t, uint32_t);
  // The value is stored minus one, so three bits cover 1 to 8. Each LTC input has its own low and
  // high field in the one register, and the cases walk through all four.
  struct Case {
    Get get;
    Set set;
    uint32_t ltc, mask, shift;
  } cases[] = {
      {&CKIVOCard::GetLTCStatusControlLowField, &CKIVOCard::SetLTCStatusControlLowField, 0, 0xE, 1},
      {&CKIVOCard::GetLTCStatusControlLowField, &CKIVOCard::SetLTCStatusControlLowField, 1, 0xE00,
       9},
      {&CKIVOCard::GetLTCStatusControlHighField, &CKIVOCard::SetLTCStatusControlHighField, 0,
       0x70000, 16},
      {&CKIVOCard::GetLTCStatusControlHighField, &CKIVOCard::SetLTCStatusControlHighField, 1,
       0x700000, 20},
  };
  for (const Case& c : cases) {
    sim_->Set(kRegLTCStatusControl, 0);
    // With multi-format mode off the setter refuses 8 and writes nothing. The identical call
    // succeeds once the mode is on, so the mode is the only cause.
    ASSERT_TRUE(card_->SetMultiFormatMode(false));
    EXPECT_FALSE((card_.get()->*c.set)(c.ltc, 8));
    EXPECT_EQ(sim_->Get(kRegLTCStatusControl), 0u);
    ASSERT_TRUE(card_->SetMultiFormatMode(true));
    ASSERT_TRUE((card_.get()->*c.set)(c.ltc, 8)) << c.shift;
    EXPECT_EQ(sim_->Field(kRegLTCStatusControl, c.mask, c.shift), 7u);
    // The register started at 0, so any bit outside the mask would be a stray write into a
    // neighbouring field.
    EXPECT_EQ(sim_->Get(kRegLTCStatusControl) & ~c.mask, 0u);
    uint32_t value = 0;
    ASSERT_TRUE((card_.get()->*c.get)(c.ltc, value));
    EXPECT_EQ(value, 8u);
    ASSERT_TRUE((card_.get()->*c.set)(c.ltc, 1));
    EXPECT_EQ(sim_->Get(kRegLTCStatusControl), 0u);
    // 0 and 9 do not fit: refused, the field keeps its value.
    EXPECT_FALSE((card_.get()->*c.set)(c.ltc, 0));
    EXPECT_FALSE((card_.get()->*c.set)(c.ltc, 9));
    EXPECT_EQ(sim_->Get(kRegLTCStatusControl), 0u);
    // The value 3 would fit, so it is the LTC number 2 that is refused.
    EXPECT_FALSE((card_.get()->*c.set)(2, 3));
    EXPECT_FALSE((card_.get()->*c.get)(2, value));
  }
}

TEST_F(Timecode, AFDFieldsAreTheirBits) {
  Open(kTempest);
  using SetFlag = bool (CKIVOCard::*)(bool);
  using GetFlag = bool (CKIVOCard::*)(bool*);
  using SetValue = bool (CKIVOCard::*)(uint32_t);
  using GetValue = bool (CKIVOCard::*)(uint32_t*);
  struct FlagCase {
    SetFlag set;
    GetFlag get;
    uint32_t reg, bit;
  } flags[] = {
      {&CKIVOCard::SetAFDGrabberBit24, &CKIVOCard::GetAFDGrabberBit24, 167, 24},
      {&CKIVOCard::SetAFDGrabberBit28, &CKIVOCard::GetAFDGrabberBit28, 167, 28},
      {&CKIVOCard::SetAFDGrabberBit25, &CKIVOCard::GetAFDGrabberBit25, 167, 25},
      {&CKIVOCard::SetAFDGrabberBit29, &CKIVOCard::GetAFDGrabberBit29, 167, 29},
      {&CKIVOCard::SetAFDInserterSDI1Bit4, &CKIVOCard::GetAFDInserterSDI1Bit4, 171, 4},
      {&CKIVOCard::SetAFDInserterSDI2Bit4, &CKIVOCard::GetAFDInserterSDI2Bit4, 172, 4},
  };
  for (const FlagCase& c : flags) {
    // Clearing the register first lets the check compare all of it, which also catches a setter
    // that touches other bits.
    sim_->Set(c.reg, 0);
    ASSERT_TRUE((card_.get()->*c.set)(true)) << c.reg << "/" << c.bit;
    EXPECT_EQ(sim_->Get(c.reg), 1u << c.bit) << c.reg << "/" << c.bit;
    bool on = false;
    ASSERT_TRUE((card_.get()->*c.get)(&on));
    EXPECT_TRUE(on);
    EXPECT_FALSE((card_.get()->*c.get)(nullptr));
  }
  struct ValueCase {
    SetValue set;
    GetValue get;
    uint32_t reg, mask, shift;
  } values[] = {
      {&CKIVOCard::SetAFDInserterSDI1Bits12And13, &CKIVOCard::GetAFDInserterSDI1Bits12And13, 171,
       0x3000, 12},
      {&CKIVOCard::SetAFDInserterSDI2Bits12And13, &CKIVOCard::GetAFDInserterSDI2Bits12And13, 172,
       0x3000, 12},
      {&CKIVOCard::SetAFDInserterSDI1Bits0To3, &CKIVOCard::GetAFDInserterSDI1Bits0To3, 171, 0xF, 0},
      {&CKIVOCard::SetAFDInserterSDI2Bits0To3, &CKIVOCard::GetAFDInserterSDI2Bits0To3, 172, 0xF, 0},
      {&CKIVOCard::SetAFDInserterSDI1Bits16To26, &CKIVOCard::GetAFDInserterSDI1Bits16To26, 171,
       0x7FF0000, 16},
      {&CKIVOCard::SetAFDInserterSDI2Bits16To26, &CKIVOCard::GetAFDInserterSDI2Bits16To26, 172,
       0x7FF0000, 16},
  };
  for (const ValueCase& c : values) {
    sim_->Set(c.reg, 0);
    // The mask shifted down is the largest value that fits. For bits 16 to 26 it is 0x7FF, or
    // 2047, and 2048 must be refused rather than cut off or spilled into bit 27.
    const uint32_t largest = c.mask >> c.shift;
    ASSERT_TRUE((card_.get()->*c.set)(largest)) << c.reg << "/" << c.shift;
    EXPECT_EQ(sim_->Get(c.reg), c.mask) << c.reg << "/" << c.shift;
    uint32_t value = 0;
    ASSERT_TRUE((card_.get()->*c.get)(&value));
    EXPECT_EQ(value, largest);
    EXPECT_FALSE((card_.get()->*c.set)(largest + 1)) << c.reg << "/" << c.shift;
    EXPECT_EQ(sim_->Get(c.reg), c.mask);
  }
  // The grabber's low bits are read only.
  sim_->Set(kRegAFDVANCGrabber, 0x9B);
  uint32_t value = 0;
  ASSERT_TRUE(card_->GetAFDGrabberBits0To3(value));
  EXPECT_EQ(value, 0xBu);
  ASSERT_TRUE(card_->GetAFDGrabberBit4(value));
  EXPECT_EQ(value, 1u);
  bool bit7 = false;
  ASSERT_TRUE(card_->GetAFDGrabberBit7(bit7));
  EXPECT_TRUE(bit7);
}

TEST_F(Timecode, ColourConversionPointerGettersReadLikeTheReferenceForms) {
  Open(kTempest);
  ASSERT_TRUE(card_->SetCSCCoefficients(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2));
  ASSERT_TRUE(card_->SetFS1ProcAmpC2CR(0x123));
  ASSERT_TRUE(card_->SetCSCSDMatrixSelect(true, 6));
  // The pointer form takes the address of an array of exactly ten. Checking the last element shows
  // that the whole set was copied out.
  uint32_t coefficients[10] = {};
  ASSERT_TRUE(card_->GetCSCCoefficients(&coefficients, 2));
  EXPECT_EQ(coefficients[9], 10u);
  uint32_t value = 0;
  ASSERT_TRUE(card_->GetFS1ProcAmpC2CR(&value));
  EXPECT_EQ(value, 0x123u);
  bool sd = false;
  ASSERT_TRUE(card_->GetCSCSDMatrixSelect(&sd, 6));
  EXPECT_TRUE(sd);
  // The getters differ in arguments and in where the pointer stands, so each call is wrapped in a
  // lambda to give them one type. Each must return false for null instead of writing through it.
  const std::function<bool()> nullCalls[] = {
      [&] { return card_->GetColorCorrectionBits17And18(true, nullptr); },
      [&] { return card_->GetLUTBankSelect(0, nullptr); },
      [&] { return card_->GetLUTHostAccessBank(nullptr, 0); },
      [&] { return card_->GetColorCorrectionBits0To9(false, nullptr); },
      [&] { return card_->GetCSCSDMatrixSelect(nullptr, 0); },
      [&] { return card_->GetLUTHostAccessBankV2(nullptr, 0); },
      [&] { return card_->GetLUTBankSelectV2(0, nullptr); },
      [&] { return card_->GetCSCCoefficients34Bit31(nullptr, 0); },
      [&] { return card_->GetCSCCoefficients12Bit31(nullptr, 0); },
      [&] { return card_->GetCSCCoefficients12Bit29(nullptr, 0); },
      [&] { return card_->GetCSCCoefficients12Bit28(nullptr, 0); },
      [&] { return card_->GetCSCCoefficients(nullptr, 0); },
      [&] { return card_->GetCSCCoefficientsExtended(nullptr, 0); },
      [&] { return card_->GetColorCorrectionBit29(nullptr); },
      [&] { return card_->GetFS1ProcAmpC1Y(nullptr); },
      [&] { return card_->GetFS1ProcAmpC1CB(nullptr); },
      [&] { return card_->GetFS1ProcAmpC1CR(nullptr); },
      [&] { return card_->GetFS1ProcAmpC2CB(nullptr); },
      [&] { return card_->GetFS1ProcAmpC2CR(nullptr); },
      [&] { return card_->GetFS1ProcAmpOffsetY(nullptr); },
  };
  // The index printed on failure is the position in the list, which is the only way to tell which
  // getter failed.
  for (size_t i = 0; i < std::size(nullCalls); ++i) EXPECT_FALSE(nullCalls[i]()) << i;
}

}  // namespace
