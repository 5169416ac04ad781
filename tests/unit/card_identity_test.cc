// Identity of a card: serial number and driver version texts, and the card operations that
// report labels, status bits and the virtual registers, against the simulated card.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kivo/card/card.h"
#include "kivo/card/identity/identity_texts.h"
#include "tests/support/opened_card.h"

namespace {

// Eight bytes, the first in the least significant position of register 54.
uint64_t SerialOf(const std::string& bytes) {
  uint64_t serial = 0;
  // The bound of eight keeps the shift below 64, where shifting a 64-bit value would be undefined.
  for (std::size_t i = 0; i < bytes.size() && i < 8; ++i) {
    // The cast to unsigned char keeps a byte such as 0x80 from being sign-extended, which would
    // also set the bits of the bytes above it.
    serial |= uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  }
  return serial;
}

// Letters, digits, spaces and hyphens pass; one other byte before the end, such as an underscore
// or 0x80, empties the whole text. Bytes after the first zero are not looked at, so the underscore
// in the third case does no harm.
TEST(SerialNumberTextTest, ValidAndInvalidSerials) {
  const struct {
    std::string bytes;  // up to eight; missing bytes are zero
    const char* text;
  } cases[] = {
      {"AB12 -x9", "AB12 -x9"},
      {"AB12", "AB12"},
      {std::string("AB12\0XY_", 8), "AB12"},  // text ends at the first zero byte
      {"", ""},
      {std::string("\0ABCDEFG", 8), ""},
      {"AB_12", ""},
      {"ABCDEFG_", ""},
      {"Z9z0 - a", "Z9z0 - a"},
      {"AB\x80", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SerialNumberText(SerialOf(c.bytes)), c.text) << c.bytes;
}

// As the cases show, bits 4-7 are the major number, 0-3 the minor, 8-11 the point, 13 means 64bit,
// 14 beta, 15 debug, and the bits from 16 up the build. 0x00112265 splits into 6, 5, 2, 64bit and
// 0x11 = 17. Before 6.5 the build is left out and a beta takes its number from the point field;
// from 6.5 on it takes the build field, as in 7.0.0 beta 3.
TEST(DriverVersionTextTest, WordsAndTheirTexts) {
  const struct {
    uint32_t word;
    const char* text;
  } cases[] = {
      {0x00112056, "5.6.0 64bit"},
      {0x00114056, "5.6 beta 0"},
      {0x00110065, "6.5.0 build 17"},
      {0x00000065, "6.5.0"},
      {0x00112265, "6.5.2 build 17 64bit"},
      {0x00000162, "6.2.1"},
      {0x00004162, "6.2 beta 1"},
      {0x00000066, "6.6.0 build 0"},  // after 6.5: always with a build
      {0x00034070, "7.0.0 beta 3"},
      {0x0000A062, "6.2.0 64bit debug"},
      {0xFFFFEF00, "0.0 beta 15 64bit debug"},
      {0x00000000, "0.0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(DriverVersionText(c.word), c.text) << std::hex << c.word;
}

class CardIdentity : public kivo::testing::OpenedCardTest {};

TEST_F(CardIdentity, SerialNumberFromRegisters54And55) {
  Reg(54) = 0x32314241;  // "AB12"
  Reg(55) = 0x39782D20;  // " -x9"
  // Register 55 is the high half and 54 the low half, so the first character ends up in the lowest
  // byte.
  EXPECT_EQ(card_.GetSerialNumber(), 0x39782D2032314241u);
  std::string text;
  EXPECT_TRUE(card_.GetSerialNumberString(text));
  EXPECT_EQ(text, "AB12 -x9");

  FailRead(54);  // the low half reads as 0: the text starts with a zero byte
  EXPECT_EQ(card_.GetSerialNumberLow(), 0u);
  EXPECT_FALSE(card_.GetSerialNumberString(text));
  EXPECT_EQ(text, "INVALID?");
}

TEST_F(CardIdentity, DriverVersion) {
  Reg(10002) = 0x00112265;
  std::string text;
  EXPECT_TRUE(card_.GetDriverVersionString(text));
  EXPECT_EQ(text, "6.5.2 build 17 64bit");
  // The nines differ from both the expected parts and the zeros a failed read leaves, so an output
  // that was not written shows up.
  uint16_t major = 9, minor = 9, point = 9, build = 9;
  EXPECT_TRUE(card_.GetDriverVersionParts(major, minor, point, build));
  EXPECT_EQ(major, 6);
  EXPECT_EQ(minor, 5);
  EXPECT_EQ(point, 2);
  EXPECT_EQ(build, 17);

  FailRead(10002);
  EXPECT_FALSE(card_.GetDriverVersionParts(major, minor, point, build));
  // The parts are unsigned, so their sum is zero just when each of them is zero.
  EXPECT_EQ(major + minor + point + build, 0);
  EXPECT_FALSE(card_.GetDriverVersionString(text));
}

TEST_F(CardIdentity, LabelsAndIdentityTexts) {
  std::string text;
  EXPECT_TRUE(card_.GetDeviceLabel(text));
  EXPECT_EQ(text, "PellinTempest - 0");
  EXPECT_TRUE(card_.GetDeviceShortName(text));
  EXPECT_EQ(text, "PellinTempest");
  EXPECT_TRUE(card_.GetDeviceIDHexString(text));
  EXPECT_EQ(text, "10538200");
  EXPECT_EQ(card_.ReadDeviceID(), 0x10538200);
  EXPECT_EQ(card_.GetBoardNumber(), 0);
  EXPECT_EQ(card_.GetBoardType(), BOARDTYPE_KIVO);

  card_.Close();
  // A closed card answers with all ones for its device ID and still returns true, so the result
  // does not tell whether a card is there.
  EXPECT_TRUE(card_.GetDeviceIDHexString(text));
  EXPECT_EQ(text, "ffffffff");
  EXPECT_TRUE(card_.GetDeviceLabel(text));
  EXPECT_EQ(text, "(Not Found) - 0");
}

TEST_F(CardIdentity, StatusNibbleAndDmaControlByte) {
  Reg(21) = 0xABCDEF37;
  Reg(48) = 0x0000C500;
  EXPECT_EQ(card_.GetStatusLowNibble(), 7);
  EXPECT_EQ(card_.ReadStatusLowNibble(), 7);
  EXPECT_EQ(card_.GetDMAControlByte1(), 0xC5);
  std::string text;
  EXPECT_TRUE(card_.GetDMAControlByte1String(text));
  EXPECT_EQ(text, "c5");
  FailRead(48);
  // -1 lies outside the byte range 0 to 255, so it cannot be mistaken for a register value. The
  // text form does not report the failure: it returns true and prints -1 as four hex digits.
  EXPECT_EQ(card_.GetDMAControlByte1(), -1);
  EXPECT_TRUE(card_.GetDMAControlByte1String(text));
  EXPECT_EQ(text, "ffff");
  FailRead(21);
  EXPECT_EQ(card_.GetStatusLowNibble(), -1);
}

TEST_F(CardIdentity, InputStatusBits) {
  const struct {
    uint32_t reg22;
    bool bit3Clear, bit11Clear;
  } cases[] = {
      {0, true, true}, {1u << 3, false, true}, {1u << 11, true, false}, {~0u, false, false}};
  for (const auto& c : cases) {
    Reg(22) = c.reg22;
    EXPECT_EQ(card_.IsInputStatusBit3Clear(), c.bit3Clear) << c.reg22;
    EXPECT_EQ(card_.IsInputStatusBit11Clear(), c.bit11Clear) << c.reg22;
    // Index 0 stands for bit 3 and index 1 for bit 11. Another index answers false even when the
    // whole register is zero, as in the first case.
    EXPECT_EQ(card_.IsInputStatusBitClear(0), c.bit3Clear);
    EXPECT_EQ(card_.IsInputStatusBitClear(1), c.bit11Clear);
    EXPECT_FALSE(card_.IsInputStatusBitClear(2));
  }
  FailRead(22);  // a failed read counts as all clear
  // The last case left the register at all ones, so true can come only from the failed read.
  EXPECT_TRUE(card_.IsInputStatusBit3Clear());

  // Every bit but bit 0 is set, which shows that the other bits do not count.
  Reg(81) = 0xFFFFFFFE;
  Reg(126) = 1;
  EXPECT_FALSE(card_.IsAnalogInputStatusSet());
  EXPECT_TRUE(card_.IsHDMIInputStatusSet());
}

TEST_F(CardIdentity, VirtualRegisters10270And10272) {
  EXPECT_TRUE(card_.SetVirtualRegister10270(0x55));
  EXPECT_TRUE(card_.SetVirtualRegister10272(0x66));
  EXPECT_EQ(Reg(10270), 0x55u);
  EXPECT_EQ(Reg(10272), 0x66u);
  uint32_t value = 0;
  EXPECT_TRUE(card_.GetVirtualRegister10270(value));
  EXPECT_EQ(value, 0x55u);
  EXPECT_TRUE(card_.GetVirtualRegister10272(&value));
  EXPECT_EQ(value, 0x66u);
  // The cast picks the pointer overload; a null pointer is refused with false.
  EXPECT_FALSE(card_.GetVirtualRegister10272(static_cast<uint32_t*>(nullptr)));
}

TEST_F(CardIdentity, SupportedFormatsOfTheCardsModel) {
  Reg(50) = 0x10294700;  // the card now reports another model (and warns about it)
  // The capture takes the warning off the test's output and has to be ended by GetCapturedStderr
  // after the call.
  testing::internal::CaptureStderr();
  std::set<KIVOVideoFormat> formats;
  EXPECT_TRUE(card_.GetSupportedVideoFormats(formats));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(formats.size(), 30u + 6u + 5u + 4u);  // 1-30, 32-37, 64-68, 111-114
  EXPECT_EQ(formats.count(KIVO_FORMAT_2048x1080p_6000_A), 0u);
  EXPECT_EQ(formats.count(KIVO_FORMAT_2048x1080p_3000), 1u);
}

// The local driver does not report bitfile information yet: every form answers unavailable,
// with emptied outputs.
TEST_F(CardIdentity, BitfileInformationUnavailable) {
  // The outputs start filled so that the checks prove they are emptied on failure, not merely left
  // alone.
  uint32_t length = 5;
  std::string date = "x", time = "y", text;
  EXPECT_FALSE(card_.GetInstalledBitfileInfo(length, date, time));
  EXPECT_EQ(length, 0u);
  EXPECT_TRUE(date.empty() && time.empty());
  EXPECT_FALSE(card_.GetBitfileInfoForKind(length, date, time, 0));
  EXPECT_FALSE(card_.GetBitfileDateString(text, 0));
  EXPECT_EQ(text, "Unavailable");
  EXPECT_FALSE(card_.GetBitfileDateString(text, 1));
  EXPECT_EQ(text, "Unavailable");
}

TEST_F(CardIdentity, OpenByNumberReopens) {
  card_.Close();
  EXPECT_FALSE(card_.IsOpen());
  EXPECT_TRUE(card_.OpenByNumber(0));
  EXPECT_EQ(card_.GetDeviceID(), 0x10538200);
  EXPECT_FALSE(card_.OpenByNumber(7));
}

}  // namespace
