// Input format detection end to end: a signal put on a simulated card's input is reported in the
// status registers as the receiver encodes it, and the card's detectors decode it again. Every
// named format is tried on every kind of receiver; the formats each receiver can tell apart are
// listed here by hand.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kivo/card/card.h"
#include "kivo/hardware/device_table.h"
#include "kivo/sim/sim_inputs.h"
#include "tests/support/sim_card.h"
#include "kivo/video/video_format_table.h"

namespace {

using kivo::sim::SetSimInputSignal;
using kivo::testing::SimCard;
using kivo::testing::SimCardTest;

// Formats whose interlaced twin the SDI receiver reports alike: only the caller's progressive
// flag tells them apart (segmented frames and 3G level B).
const std::map<uint32_t, uint32_t> kNeedsProgressiveFlag = {{18, 1}, {19, 2}, {20, 3},  {28, 1},
                                                            {29, 2}, {30, 3}, {36, 32}, {37, 33}};

// Both ends are included: Range(64, 68) gives the five formats 64 to 68. A first above last gives
// an empty set.
std::set<uint32_t> Range(uint32_t first, uint32_t last) {
  std::set<uint32_t> set;
  for (uint32_t f = first; f <= last; ++f) set.insert(f);
  return set;
}
// Union of the sets, so a format listed in two of them counts once and the order of the arguments
// does not matter.
std::set<uint32_t> Join(std::initializer_list<std::set<uint32_t>> sets) {
  std::set<uint32_t> all;
  for (const auto& s : sets) all.insert(s.begin(), s.end());
  return all;
}

// What each receiver can tell apart.
const std::set<uint32_t> kSDIDetectable =
    Join({Range(1, 21), Range(23, 30), Range(32, 37), Range(64, 68), Range(108, 116)});
// Shared by the reference input and the first-generation HDMI input. The formats in
// kNeedsProgressiveFlag are all absent here, because Detect has no progressive flag to pass on for
// these receivers.
const std::set<uint32_t> kStandardCodeDetectable = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 17, 21, 23, 24, 25, 32, 33, 34, 35, 108, 109, 115, 116};
const std::set<uint32_t> kAnalogDetectable = Join({kStandardCodeDetectable, Range(64, 68)});
// Not a superset of kStandardCodeDetectable: 108 and 109 are missing here, while 64-68 and several
// formats from 83 up are added.
const std::set<uint32_t> kHDMI2Detectable = Join({Range(1, 12),
                                                  {17, 21, 23, 24, 25, 32, 33, 34, 35, 115, 116},
                                                  Range(64, 68),
                                                  {83, 84, 85, 89, 90, 91, 92, 93, 96, 97},
                                                  Range(100, 105)});

// One receiver on one device. The set is held by pointer, so it must outlive the test run; the
// sets above are namespace constants and do.
struct ReceiverCase {
  const char* name;
  uint32_t deviceId;
  uint32_t input;  // DeviceInput
  const std::set<uint32_t>* detectable;
};

// The format the card detects on `input` of `card`; SDI inputs with the progressive flag.
KIVOVideoFormat Detect(CKIVOCard& card, uint32_t input, bool progressive) {
  // SDI inputs are numbered from 0, so one comparison covers them. This is the only branch that
  // uses the progressive flag; an input that matches none of the three tests is read as the
  // reference.
  if (input < kNumDeviceSDIInputs) return card.GetSDIInputVideoFormat(input, progressive);
  if (input == kDeviceInputHDMI) return card.GetHDMIInputVideoFormat();
  if (input == kDeviceInputAnalog) return card.GetAnalogInputVideoFormat();
  return card.GetReferenceVideoFormat();
}

class ReceiverRoundTrip : public SimCardTest, public ::testing::WithParamInterface<ReceiverCase> {};

// Puts each named format on the input in turn and collects those the card reads back as
// themselves. The collected set must equal the hand-written one, so both a format that is lost and
// one that is unexpectedly detected fail the test.
TEST_P(ReceiverRoundTrip, DetectsExactlyTheFormatsTheReceiverCanTellApart) {
  const ReceiverCase& c = GetParam();
  SimCard sim(c.deviceId);
  CKIVOCard card;
  ASSERT_TRUE(card.IsOpen());
  std::set<uint32_t> detected;
  for (uint32_t f = 1; f < kNumVideoFormats; ++f) {
    const auto format = static_cast<KIVOVideoFormat>(f);
    // Format numbers have gaps; a number without a name is no format and is skipped.
    if (GetVideoFormatName(format).empty()) continue;
    SCOPED_TRACE(GetVideoFormatName(format));
    std::string error;
    // The simulator may refuse a format the input cannot carry. That is correct only if the format
    // is not listed as detectable, and it must not reach the checks below, which would read the
    // previous signal.
    if (!SetSimInputSignal(sim.view(), c.input, format, &error)) {
      EXPECT_EQ(c.detectable->count(f), 0u) << "refused: " << error;
      continue;
    }
    // Checks the simulator's own record of the signal, so that a later mismatch points to the
    // detector.
    EXPECT_EQ(kivo::sim::SimInputSignal(sim.view(), c.input), format);
    const auto twin = kNeedsProgressiveFlag.find(f);
    const bool sdi = c.input < kNumDeviceSDIInputs;
    // The flag is raised just for SDI formats with an interlaced twin. Format 18, for example,
    // must come back as 18 with the flag and as 1 without it.
    const bool progressive = sdi && twin != kNeedsProgressiveFlag.end();
    // A format read back as another one is not an error here; it is simply left out of the set,
    // and the comparison after the loop decides whether that was expected.
    if (Detect(card, c.input, progressive) == format) detected.insert(f);
    if (progressive) {
      // The iterator is valid here, since progressive is true only when the lookup found an entry.
      EXPECT_EQ(Detect(card, c.input, false), twin->second);
    }
  }
  EXPECT_EQ(detected, *c.detectable);

  // No signal: nothing detected.
  ASSERT_TRUE(SetSimInputSignal(sim.view(), c.input, KIVO_FORMAT_UNKNOWN, nullptr));
  EXPECT_EQ(Detect(card, c.input, false), KIVO_FORMAT_UNKNOWN);
  // The flag must not turn an empty status into a progressive format. For receivers other than SDI
  // the flag is ignored and this repeats the check above.
  EXPECT_EQ(Detect(card, c.input, true), KIVO_FORMAT_UNKNOWN);
}

// The eight SDI inputs are separate cases because their status fields lie in different registers
// and bytes. The last argument names each case after its receiver; GoogleTest needs these names to
// be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    EveryReceiver, ReceiverRoundTrip,
    ::testing::Values(ReceiverCase{"SDI1", DEVICE_ID_PELLIN_TEMPEST, 0, &kSDIDetectable},
                      ReceiverCase{"SDI2", DEVICE_ID_PELLIN_TEMPEST, 1, &kSDIDetectable},
                      ReceiverCase{"SDI3", DEVICE_ID_PELLIN_TEMPEST, 2, &kSDIDetectable},
                      ReceiverCase{"SDI4", DEVICE_ID_PELLIN_TEMPEST, 3, &kSDIDetectable},
                      ReceiverCase{"SDI5", DEVICE_ID_PELLIN_TEMPEST, 4, &kSDIDetectable},
                      ReceiverCase{"SDI6", DEVICE_ID_PELLIN_TEMPEST, 5, &kSDIDetectable},
                      ReceiverCase{"SDI7", DEVICE_ID_PELLIN_TEMPEST, 6, &kSDIDetectable},
                      ReceiverCase{"SDI8", DEVICE_ID_PELLIN_TEMPEST, 7, &kSDIDetectable},
                      ReceiverCase{"Reference", DEVICE_ID_PELLIN_TEMPEST, kDeviceInputReference,
                                   &kStandardCodeDetectable},
                      ReceiverCase{"HDMIGeneration1", DEVICE_ID_MARAV_BASALT, kDeviceInputHDMI,
                                   &kStandardCodeDetectable},
                      ReceiverCase{"HDMIGeneration3", DEVICE_ID_TARSA_PEAK_MORPH, kDeviceInputHDMI,
                                   &kHDMI2Detectable},
                      ReceiverCase{"Analog", DEVICE_ID_MARAV_BASALT, kDeviceInputAnalog,
                                   &kAnalogDetectable}),
    [](const auto& info) { return std::string(info.param.name); });

class InputDetection : public SimCardTest {};

// The receivers' bit layout, pinned by hand: rate code, scan code, progressive bit, and the two
// high bits of the rate and the scan at 28-31.
TEST_F(InputDetection, StatusRegistersHoldTheReceiversEncoding) {
  SimCard sim(DEVICE_ID_PELLIN_TEMPEST);
  ASSERT_TRUE(SetSimInputSignal(sim.view(), 1, KIVO_FORMAT_1080i_5000, nullptr));
  // The byte 0x45 holds the rate in bits 0-2, the scan in bits 4-6 and the progressive bit in bit
  // 7, which is clear for an interlaced format.
  EXPECT_EQ(sim.Get(22), 0x4500u);  // input 2: rate 5, scan 4 in bits 8-15
  ASSERT_TRUE(SetSimInputSignal(sim.view(), 4, KIVO_FORMAT_1080p_5000_A, nullptr));
  // 0xC0 is the progressive bit plus scan 4. Rate 8 does not fit in three bits: its low bits are 0
  // and its bit 3 is stored at bit 28.
  EXPECT_EQ(sim.Get(458), 0x100000C0u);  // input 5: rate 8 (bit 3 at 28), scan 4, progressive
  ASSERT_TRUE(SetSimInputSignal(sim.view(), 7, KIVO_FORMAT_1556psf_2K_1498, nullptr));
  // Byte 0x16 gives rate 6 and scan 1. Bit 29 adds 8 to the rate, making 14, and bit 31 adds 8 to
  // the scan, making 9. This input is the second in its register, so its rate bit is at 29 where
  // input 5 has it at 28.
  EXPECT_EQ(sim.Get(459), 0xA0001600u);  // input 8: rate 14, scan 9 (bit 3 at 31)
  ASSERT_TRUE(SetSimInputSignal(sim.view(), kDeviceInputReference, KIVO_FORMAT_720p_5994, nullptr));
  // The 0x4500 is still the signal put on input 2 in the first step, so this value depends on the
  // order of the steps. The reference byte is 0xB2: progressive 0x80, scan 3, rate 2.
  EXPECT_EQ(sim.Get(22), 0x00B24500u);  // reference: rate 2, scan 3, progressive in 16-23
  ASSERT_TRUE(SetSimInputSignal(sim.view(), 2, KIVO_FORMAT_1080p_6000_B, nullptr));
  EXPECT_EQ(sim.Get(287), 0x31u);  // input 3: level B flag, VPID words A and B present

  SimCard basalt(DEVICE_ID_MARAV_BASALT);  // board 1
  ASSERT_TRUE(
      SetSimInputSignal(basalt.view(), kDeviceInputHDMI, KIVO_FORMAT_1080p_6000_A, nullptr));
  EXPECT_EQ(basalt.Get(126), 0x15000001u);  // generation 1: its own code 5 for 1080p 60
  ASSERT_TRUE(SetSimInputSignal(basalt.view(), kDeviceInputAnalog, KIVO_FORMAT_625_5000, nullptr));
  EXPECT_EQ(basalt.Get(81), 0x53058001u);  // rate 5, standard 3, SD present, 625, 50 Hz, locked
}

// Inputs 1 and 2 and the reference each own one byte of register 22. Setting or removing a signal
// must rewrite its own byte and keep the other two.
TEST_F(InputDetection, SettingOneInputLeavesItsNeighbourInTheSharedRegister) {
  SimCard sim(DEVICE_ID_PELLIN_TEMPEST);
  // The card is opened before any signal exists, so the getters pass only if they read the status
  // at the time of the call.
  CKIVOCard card;
  ASSERT_TRUE(SetSimInputSignal(sim.view(), 0, KIVO_FORMAT_1080p_2398, nullptr));
  ASSERT_TRUE(SetSimInputSignal(sim.view(), 1, KIVO_FORMAT_525_5994, nullptr));
  ASSERT_TRUE(SetSimInputSignal(sim.view(), kDeviceInputReference, KIVO_FORMAT_625_5000, nullptr));
  EXPECT_EQ(card.GetSDIIn1VideoFormat(), KIVO_FORMAT_1080p_2398);
  EXPECT_EQ(card.GetSDIIn2VideoFormat(), KIVO_FORMAT_525_5994);
  EXPECT_EQ(card.GetReferenceVideoFormat(), KIVO_FORMAT_625_5000);
  ASSERT_TRUE(SetSimInputSignal(sim.view(), 0, KIVO_FORMAT_UNKNOWN, nullptr));
  EXPECT_EQ(card.GetSDIIn1VideoFormat(), KIVO_FORMAT_UNKNOWN);
  EXPECT_EQ(card.GetSDIIn2VideoFormat(), KIVO_FORMAT_525_5994);
  EXPECT_EQ(card.GetReferenceVideoFormat(), KIVO_FORMAT_625_5000);
}

TEST_F(InputDetection, OnlyTheDevicesOwnInputsCarryASignal) {
  SimCard sim(DEVICE_ID_PELLIN_TEMPEST);  // eight SDI inputs, no HDMI or analog input
  std::string error;
  EXPECT_FALSE(SetSimInputSignal(sim.view(), kDeviceInputHDMI, KIVO_FORMAT_1080i_5000, &error));
  EXPECT_NE(error.find("no input 'hdmi'"), std::string::npos) << error;
  // A refusal must also work when the caller passes no string for the error text.
  EXPECT_FALSE(SetSimInputSignal(sim.view(), kDeviceInputAnalog, KIVO_FORMAT_525_5994, nullptr));
  // The refused calls must have left the HDMI and analog status registers untouched.
  EXPECT_EQ(sim.Get(126), 0u);
  EXPECT_EQ(sim.Get(81), 0u);

  SimCard quartz(DEVICE_ID_MARAV_QUARTZ_PLUS);  // one SDI input, without 3G
  EXPECT_FALSE(SetSimInputSignal(quartz.view(), 1, KIVO_FORMAT_1080i_5000, nullptr));
  EXPECT_FALSE(SetSimInputSignal(quartz.view(), 0, KIVO_FORMAT_1080p_5000_B, &error));
  EXPECT_NE(error.find("3G"), std::string::npos) << error;
  // The same input takes a format that needs no 3G, so the refusal above was about the format and
  // not about the input.
  EXPECT_TRUE(SetSimInputSignal(quartz.view(), 0, KIVO_FORMAT_1080i_5000, nullptr));
  // A format the reference's three-bit scan code cannot express is refused, nothing changed.
  EXPECT_FALSE(
      SetSimInputSignal(quartz.view(), kDeviceInputReference, KIVO_FORMAT_1556psf_2K_2400, &error));
  // The mask keeps only the reference byte, because the low byte of this register now holds the
  // signal of SDI input 1.
  EXPECT_EQ(quartz.Get(22) & 0x00FF0000u, 0u);
}

TEST_F(InputDetection, ResetRemovesEverySignal) {
  SimCard sim(DEVICE_ID_MARAV_BASALT);
  ASSERT_TRUE(SetSimInputSignal(sim.view(), 0, KIVO_FORMAT_1080i_5000, nullptr));
  ASSERT_TRUE(SetSimInputSignal(sim.view(), kDeviceInputHDMI, KIVO_FORMAT_720p_5994, nullptr));
  ASSERT_TRUE(SetSimInputSignal(sim.view(), kDeviceInputAnalog, KIVO_FORMAT_525_5994, nullptr));
  // A blank power-on must clear the simulator's record of the signals as well as the status
  // registers; the loop below checks the first and the getters check the second.
  kivo::sim::ResetCard(sim.view(), kivo::sim::PowerOn::kBlank);
  CKIVOCard card;
  // Runs over every input number, including inputs this device does not have, which must also
  // report no signal.
  for (uint32_t input = 0; input < kNumDeviceInputs; ++input)
    EXPECT_EQ(kivo::sim::SimInputSignal(sim.view(), input), KIVO_FORMAT_UNKNOWN);
  EXPECT_EQ(card.GetSDIIn1VideoFormat(), KIVO_FORMAT_UNKNOWN);
  EXPECT_EQ(card.GetHDMIInputVideoFormat(), KIVO_FORMAT_UNKNOWN);
  EXPECT_EQ(card.GetAnalogInputVideoFormat(), KIVO_FORMAT_UNKNOWN);
}

TEST_F(InputDetection, SourcesWithoutAFormatInputGiveNoFormat) {
  SimCard sim(DEVICE_ID_MARAV_BASALT);
  // Every input that these sources could be confused with carries a signal, so an unknown format
  // below comes from the source number and not from a quiet input.
  for (uint32_t input : {0u, uint32_t{kDeviceInputHDMI}, uint32_t{kDeviceInputAnalog}})
    ASSERT_TRUE(SetSimInputSignal(sim.view(), input, KIVO_FORMAT_1080i_5994, nullptr));
  CKIVOCard card;
  for (uint32_t source : {4u, 5u, 8u, 12u, 13u, 18u, 25u, 26u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(source);
    EXPECT_EQ(card.GetInputVideoFormat(static_cast<KIVOInputSource>(source)), KIVO_FORMAT_UNKNOWN);
  }
  EXPECT_EQ(card.GetInputVideoFormat(KIVO_INPUTSOURCE_SDI1), KIVO_FORMAT_1080i_5994);
  EXPECT_EQ(card.GetInputVideoFormat(KIVO_INPUTSOURCE_HDMI), card.GetHDMIInputVideoFormat());
  EXPECT_EQ(card.GetInputVideoFormat(KIVO_INPUTSOURCE_ANALOG), card.GetAnalogInputVideoFormat());
  // SDI inputs count from 0 to 7, so 8 is the first number past the end.
  EXPECT_EQ(card.GetSDIInputVideoFormat(8), KIVO_FORMAT_UNKNOWN);
}

TEST_F(InputDetection, FailedStatusReadsGiveNoFormat) {
  SimCard sim(DEVICE_ID_PELLIN_TEMPEST);
  for (uint32_t input = 0; input < 8; ++input)
    ASSERT_TRUE(SetSimInputSignal(sim.view(), input, KIVO_FORMAT_1080i_5000, nullptr));
  ASSERT_TRUE(SetSimInputSignal(sim.view(), kDeviceInputReference, KIVO_FORMAT_525_5994, nullptr));
  CKIVOCard card;
  // Register 22 takes input 1 and the reference down together, since they share it. Input 3 has
  // its status elsewhere and must still be detected.
  sim.FailReads({22, 457});
  EXPECT_EQ(card.GetSDIIn1VideoFormat(), KIVO_FORMAT_UNKNOWN);
  EXPECT_EQ(card.GetReferenceVideoFormat(), KIVO_FORMAT_UNKNOWN);
  EXPECT_EQ(card.GetSDIIn5VideoFormat(), KIVO_FORMAT_UNKNOWN);  // 3G group unreadable
  EXPECT_EQ(card.GetSDIIn3VideoFormat(), KIVO_FORMAT_1080i_5000);
  // This list replaces the earlier one: register 22 is readable again, or the next check could not
  // find a format.
  sim.FailReads({232});  // inputs 1-4 count an unreadable 3G group as level A
  // The signal is 1080i 50 and the flag is set, so level A reads it as segmented 25. Had the
  // unreadable group counted as level B, the result would be 1080p 50 B.
  EXPECT_EQ(card.GetSDIIn1VideoFormat(true), KIVO_FORMAT_1080psf_25);
}

// Gives two devices the same status byte, 0x45, and a level B flag. Only the device's 3G support
// differs, and it decides whether the flag is used.
TEST_F(InputDetection, LevelBCountsOnlyOnInputsWithThreeG) {
  SimCard sim(DEVICE_ID_MARAV_QUARTZ_PLUS);  // no 3G input
  CKIVOCard card;
  sim.Set(22, 0x45);  // input 1: 1080 at rate 25
  sim.Set(232, 0x1);  // level B flag set anyway
  EXPECT_EQ(card.GetSDIIn1VideoFormat(true), KIVO_FORMAT_1080psf_25);
  SimCard gust(DEVICE_ID_PELLIN_GUST);  // board 1: 3G on inputs 1 and 2
  CKIVOCard gustCard(1);
  // Input 2 uses the second byte of both registers, so its status is 0x45 shifted to bits 8-15 and
  // its level B flag is bit 8 of register 232.
  gust.Set(22, 0x4500);
  gust.Set(232, 0x100);
  EXPECT_EQ(gustCard.GetSDIIn2VideoFormat(true), KIVO_FORMAT_1080p_5000_B);
}

TEST_F(InputDetection, AnalogStandardDefinitionAndComponentDetectors) {
  SimCard sim(DEVICE_ID_MARAV_BASALT);
  CKIVOCard card;
  ASSERT_TRUE(SetSimInputSignal(sim.view(), kDeviceInputAnalog, KIVO_FORMAT_625_5000, nullptr));
  EXPECT_EQ(card.GetAnalogInputSDFormat(), KIVO_FORMAT_625_5000);
  // GetComponentInputVideoFormat prints the standard code it read, and that text is part of what
  // is tested. GoogleTest allows one stdout capture at a time, so each must be collected before
  // the next starts.
  testing::internal::CaptureStdout();
  EXPECT_EQ(card.GetComponentInputVideoFormat(), KIVO_FORMAT_625_5000);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Component Format = 3\n");
  ASSERT_TRUE(SetSimInputSignal(sim.view(), kDeviceInputAnalog, KIVO_FORMAT_525_5994, nullptr));
  EXPECT_EQ(card.GetAnalogInputSDFormat(), KIVO_FORMAT_525_5994);
  testing::internal::CaptureStdout();
  EXPECT_EQ(card.GetComponentInputVideoFormat(), KIVO_FORMAT_525_5994);
  testing::internal::GetCapturedStdout();
  // A 625 report without the 50 Hz bit, or an HD signal: no SD format.
  sim.Set(81, 0x00050000);
  // 0x00050000 keeps the SD and 625 bits of a real 625 report, 0x53058001, but lacks the 0x8000
  // bit for 50 Hz. The detector must not guess the rate.
  EXPECT_EQ(card.GetAnalogInputSDFormat(), KIVO_FORMAT_UNKNOWN);
  ASSERT_TRUE(SetSimInputSignal(sim.view(), kDeviceInputAnalog, KIVO_FORMAT_720p_5994, nullptr));
  EXPECT_EQ(card.GetAnalogInputSDFormat(), KIVO_FORMAT_UNKNOWN);
  testing::internal::CaptureStdout();
  EXPECT_EQ(card.GetComponentInputVideoFormat(), KIVO_FORMAT_UNKNOWN);
  // The code is printed even though an HD signal gives no component format; only a failed read,
  // tested next, prints nothing.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Component Format = 1\n");
  // Unreadable: nothing printed, no format.
  sim.FailReads({81});
  testing::internal::CaptureStdout();
  EXPECT_EQ(card.GetComponentInputVideoFormat(), KIVO_FORMAT_UNKNOWN);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(card.GetAnalogInputVideoFormat(), KIVO_FORMAT_UNKNOWN);
}

TEST_F(InputDetection, FormatsFromFieldsWithoutRegisterAccess) {
  SimCard sim(DEVICE_ID_PELLIN_TEMPEST);
  CKIVOCard card;
  // The arguments are rate, scan code and progressive bit. Rate 25 with scan 4 means 1080i 50 when
  // interlaced, because that name counts fields, and 1080p 25 when progressive.
  EXPECT_EQ(card.GetVideoFormatFromInputFields(KIVO_FRAMERATE_2500, 4, false),
            KIVO_FORMAT_1080i_5000);
  EXPECT_EQ(card.GetVideoFormatFromInputFields(KIVO_FRAMERATE_2500, 4, true),
            KIVO_FORMAT_1080p_2500);
  EXPECT_EQ(card.GetVideoFormatFromInputFields(KIVO_FRAMERATE_2400, 8, true),
            KIVO_FORMAT_1080p_2K_2400);
  EXPECT_EQ(card.GetVideoFormatFromRateAndStandard(KIVO_FRAMERATE_5000, KIVO_STANDARD_720),
            KIVO_FORMAT_720p_50);
  EXPECT_EQ(card.GetVideoFormatFromRateAndStandard(KIVO_FRAMERATE_2500, KIVO_STANDARD_720),
            KIVO_FORMAT_UNKNOWN);
  // The low status byte as the SDI receiver reports it, with bit 3 of the rate passed separately
  // because the register keeps it outside the byte.
  struct ByteCase {
    uint32_t status, rateBit3;
    KIVOVideoFormat format;
  };
  // Worked through: 0x30 with the extra bit is scan 3 at rate 8, 720p 50; 0xC3 is progressive scan
  // 4 at rate 3, 1080p 30, and 0x43 without the progressive bit is 1080i 60. At rates 6 and 7
  // interlaced scan 4 means segmented frames. The last three rows are combinations that name no
  // format, such as 0x45 with the extra bit, which is rate 13.
  const ByteCase bytes[] = {
      {0x14, 0, KIVO_FORMAT_525_5994},     {0x16, 0, KIVO_FORMAT_525_2400},
      {0x17, 0, KIVO_FORMAT_525_2398},     {0x25, 0, KIVO_FORMAT_625_5000},
      {0x31, 0, KIVO_FORMAT_720p_6000},    {0x32, 0, KIVO_FORMAT_720p_5994},
      {0x30, 1, KIVO_FORMAT_720p_50},      {0xC3, 0, KIVO_FORMAT_1080p_3000},
      {0xC7, 0, KIVO_FORMAT_1080p_2398},   {0x43, 0, KIVO_FORMAT_1080i_6000},
      {0x45, 0, KIVO_FORMAT_1080i_5000},   {0x47, 0, KIVO_FORMAT_1080psf_2398},
      {0x46, 0, KIVO_FORMAT_1080psf_2400}, {0x45, 1, KIVO_FORMAT_UNKNOWN},
      {0x24, 0, KIVO_FORMAT_UNKNOWN},      {0x55, 0, KIVO_FORMAT_UNKNOWN},
  };
  for (const ByteCase& b : bytes) {
    SCOPED_TRACE(b.status);
    EXPECT_EQ(card.GetVideoFormatFromStatusByte(b.status, b.rateBit3), b.format);
  }
}

TEST_F(InputDetection, OlderInputNumberingFollowsTheDevice) {
  struct IndexCase {
    uint32_t deviceId;
    uint32_t index;
    uint32_t input;  // DeviceInput the index reaches; kNumDeviceInputs: none
  };
  // The index is not a DeviceInput: index 1 is HDMI on one device, analog on another and SDI input
  // 2 on a third. The numbering can also have holes: on the last device index 2 reaches nothing
  // while index 7 reaches the eighth SDI input.
  const IndexCase cases[] = {
      {DEVICE_ID_MARAV_BASALT, 0, 0},
      {DEVICE_ID_MARAV_BASALT, 1, kDeviceInputHDMI},
      {DEVICE_ID_MARAV_BASALT, 2, kDeviceInputAnalog},
      {DEVICE_ID_MARAV_BASALT, 3, kNumDeviceInputs},
      {DEVICE_ID_MARAV_QUARTZ_PLUS, 1, kDeviceInputAnalog},
      {DEVICE_ID_TARSA_EDGE, 1, 1},
      {DEVICE_ID_TARSA_EDGE, 2, kDeviceInputHDMI},
      {DEVICE_ID_MARAV_SUMMIT, 2, 2},
      {DEVICE_ID_MARAV_SUMMIT, 3, 3},
      {DEVICE_ID_PELLIN_TEMPEST, 2, kNumDeviceInputs},
      {DEVICE_ID_PELLIN_TEMPEST, 7, 7},
      {DEVICE_ID_PELLIN_TEMPEST, 8, kNumDeviceInputs},
  };
  // A distinct format on every input.
  const KIVOVideoFormat kSignalOf[kNumDeviceInputs] = {
      KIVO_FORMAT_1080i_5000,   KIVO_FORMAT_1080i_5994, KIVO_FORMAT_1080i_6000,
      KIVO_FORMAT_720p_5994,    KIVO_FORMAT_720p_6000,  KIVO_FORMAT_1080psf_2398,
      KIVO_FORMAT_1080psf_2400, KIVO_FORMAT_720p_50,    KIVO_FORMAT_720p_2398,
      KIVO_FORMAT_525_5994,     KIVO_FORMAT_625_5000};
  // Each simulated card made in this test takes the next board number, although the one before it
  // is gone by then, so the number to open goes up with every case.
  int board = 0;
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.deviceId) + " index " + std::to_string(c.index));
    SimCard sim(c.deviceId);
    CKIVOCard card(static_cast<uint16_t>(board++));
    // The result is ignored on purpose: a device refuses the inputs it does not have, and those
    // stay without a signal. Since no two inputs share a format, a wrong mapping cannot give the
    // expected answer by chance.
    for (uint32_t input = 0; input < kNumDeviceInputs; ++input)
      SetSimInputSignal(sim.view(), input, kSignalOf[input], nullptr);
    // kNumDeviceInputs marks an index that reaches no input; it is one past the end of kSignalOf
    // and must not be used to look up a format.
    const KIVOVideoFormat expected =
        c.input < kNumDeviceInputs ? kSignalOf[c.input] : KIVO_FORMAT_UNKNOWN;
    EXPECT_EQ(card.GetInputVideoFormatByIndex(c.index), expected);
  }
}

}  // namespace
