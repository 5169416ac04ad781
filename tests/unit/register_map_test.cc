// The register map's names and constants, and the per-channel register tables checked against
// the names of the registers they point at.

#include "kivo/hardware/register_map.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kivo/hardware/register_tables.h"

namespace {

// The cases sit on both sides of the places where the naming changes, so a range that is one
// register too long or too short fails here. 511 is the last named register of the low range and
// 512 has the empty name; 2048 opens the SDI receivers, and 2114, just past the two clock
// registers, is empty again.
TEST(RegisterMapTest, NamesAtTheEdgesOfEveryRange) {
  // The receiver names repeat every 8 registers: receiver n starts at 2048 + 8 * (n - 1), so
  // receiver 8 starts at 2104. Offsets 6 and 7 of a block carry the "Unused" text with the
  // register's own number, as in 2054, 2055 and 2111. The clock pair follows the eighth block at
  // 2112.
  const struct {
    uint32_t number;
    const char* name;
  } cases[] = {
      {0, "RegGlobalControl"},
      {50, "RegBoardID"},
      {51, "RegReserved51"},
      {57, "RegReserved57"},
      {58, "kRegLumoxFlashControlStatus"},
      {68, "RegCh1ColorCorrectioncontrol"},
      {82, "kRegAnalogInputControl"},
      {83, "kRegReserved83"},
      {136, "kRegXptSelectGroup1"},
      {330, "kRegHDMIReserved330"},
      {336, "kRegHDMIReserved336"},
      {346, "kRegCh5Control"},
      {348, "kQ7RegCS5Coefficients3_4"},
      {374, "kRegHDMIV2i2c2Control"},
      {478, "kRegOutputTimingControlch2"},
      {498, "kRegReserved498"},
      {511, "kRegReserved511"},
      {512, ""},
      {2047, ""},
      {2048, "SDI 1 RX Status"},
      {2049, "SDI 1 RX CRC Error Count"},
      {2053, "SDI 1 RX Frame Ref Count High"},
      {2054, "Unused SDI Register 2054"},
      {2055, "Unused SDI Register 2055"},
      {2056, "SDI 2 RX Status"},
      {2104, "SDI 8 RX Status"},
      {2109, "SDI 8 RX Frame Ref Count High"},
      {2111, "Unused SDI Register 2111"},
      {2112, "Free Running Clock Low"},
      {2113, "Free Running Clock High"},
      {2114, ""},
      {5120, ""},
      {10002, ""},
      {0xFFFFFFFF, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetRegisterName(c.number), c.name) << "register " << c.number;
  }
}

// The numbers are written out as literals, so a renumbered constant fails even if the name table
// moved with it. kRegCh5Control has to be 384, although the name table gives the same text to 346.
TEST(RegisterMapTest, ConstantsCarryTheirRegisterNumbers) {
  EXPECT_EQ(RegGlobalControl, 0u);
  EXPECT_EQ(RegBoardID, 50u);
  EXPECT_EQ(kRegLumoxFlashDOUT, 61u);
  EXPECT_EQ(kRegXptSelectGroup1, 136u);
  EXPECT_EQ(kRegGlobalControl2, 267u);
  EXPECT_EQ(kRegCh5Control, 384u);
  EXPECT_EQ(kRegPCMControl8765, 497u);
}

// Every name leads back to its own register, so no two registers share a name by mistake.
// The one shared name in the map, kRegCh5Control (346 and 384), leads to 384.
TEST(RegisterMapTest, EveryNameFindsItsRegister) {
  for (uint32_t n = 0; n < kNumMainRegisters; ++n) {
    // A lookup that returned the lowest match would answer 346 for the shared name and fail twice,
    // at n = 346 and at n = 384.
    const uint32_t expected = n == 346 ? 384 : n;
    EXPECT_EQ(FindRegisterByName(GetRegisterName(n)), expected) << GetRegisterName(n);
  }
  // This range needs its own loop because numbers in the gap, such as 512 and 2047, have the empty
  // name. The empty name finds nothing, so those numbers cannot make the round trip.
  for (uint32_t n = 2048; n <= 2113; ++n) {
    EXPECT_EQ(FindRegisterByName(GetRegisterName(n)), n) << GetRegisterName(n);
  }
  // The lookup is case-sensitive. An empty name finds nothing, even though several numbers have
  // it, and a name in the reserved style past 511 is not resolved from its digits.
  EXPECT_EQ(FindRegisterByName("regglobalcontrol"), std::nullopt);
  EXPECT_EQ(FindRegisterByName(""), std::nullopt);
  EXPECT_EQ(FindRegisterByName("RegReserved512"), std::nullopt);
}

// A register table must point, entry by entry, at the registers whose names carry the entry's
// channel or instance number.
struct TableCase {
  const char* table;
  std::vector<uint32_t> entries;     // the table including its terminating 0
  const char* pattern;               // name suffix with '#' for the 1-based index, or nullptr
  // Keys are 0-based, while the number put into the pattern is 1-based. An entry listed here is
  // not compared with the pattern. With a nullptr pattern, this map must list every entry before
  // the terminator, because Fill cannot take a null pattern.
  std::map<int, std::string> named;  // exact names where the pattern does not apply
};

// Taking the array by reference keeps its length N, so the copy includes the terminating 0 that
// the test inspects. A pointer parameter would lose the length.
template <std::size_t N>
std::vector<uint32_t> Words(const uint32_t (&table)[N]) {
  return std::vector<uint32_t>(table, table + N);
}

// Turns the 0-based index into the 1-based number of the name: Fill("Ch#Control", 4) gives
// "Ch5Control". The first '#' is replaced, and there must be one: without it, find returns npos
// and replace throws std::out_of_range.
std::string Fill(const char* pattern, int index) {
  std::string text = pattern;
  text.replace(text.find('#'), 1, std::to_string(index + 1));
  return text;
}

TEST(RegisterTablesTest, EntriesNameTheirChannelsAndEndInZero) {
  // Several tables list entry 0 by exact name because that register's name carries no number, for
  // example RegGlobalControl before GlobalControlCh2. Tables in which channels share a register,
  // such as the 3G status table with one register for entries 0 and 1, have no usable pattern and
  // list all their entries.
  const TableCase cases[] = {
      {"kGlobalControlRegs",
       Words(kGlobalControlRegs),
       "GlobalControlCh#",
       {{0, "RegGlobalControl"}}},
      {"kChannelControlRegs", Words(kChannelControlRegs), "Ch#Control", {}},
      {"kChannelOutputFrameRegs", Words(kChannelOutputFrameRegs), "Ch#OutputFrame", {}},
      {"kChannelInputFrameRegs", Words(kChannelInputFrameRegs), "Ch#InputFrame", {}},
      {"kChannelPCIAccessFrameRegs", Words(kChannelPCIAccessFrameRegs), "Ch#PCIAccessFrame", {}},
      {"kOutputTimingControlRegs",
       Words(kOutputTimingControlRegs),
       "OutputTimingControlch#",
       {{0, "RegOutputTimingControl"}}},
      {"kFrameBufferSizeRegs",
       Words(kFrameBufferSizeRegs),
       nullptr,
       {{0, "kRegReserved498"},
        {1, "kRegReserved499"},
        {2, "kRegReserved500"},
        {3, "kRegReserved501"},
        {4, "kRegReserved502"},
        {5, "kRegReserved503"},
        {6, "kRegReserved504"},
        {7, "kRegReserved505"}}},
      {"kSDIOutControlRegs", Words(kSDIOutControlRegs), "SDIOut#Control", {}},
      {"kSDIOutVPIDARegs", Words(kSDIOutVPIDARegs), "SDIOut#VPIDA", {}},
      {"kSDIOutVPIDBRegs", Words(kSDIOutVPIDBRegs), "SDIOut#VPIDB", {}},
      {"kSDIInVPIDARegs", Words(kSDIInVPIDARegs), "SDIIn#VPIDA", {{0, "kRegVideoPayloadIDLinkA"}}},
      {"kSDIInVPIDBRegs", Words(kSDIInVPIDBRegs), "SDIIn#VPIDB", {{0, "kRegVideoPayloadIDLinkB"}}},
      {"kSDIInput3GStatusRegs",
       Words(kSDIInput3GStatusRegs),
       nullptr,
       {{0, "kRegSDIInput3GStatus"},
        {1, "kRegSDIInput3GStatus"},
        {2, "kRegSDIInput3GStatus2"},
        {3, "kRegSDIInput3GStatus2"},
        {4, "kRegSDI5678Input3GStatus"},
        {5, "kRegSDI5678Input3GStatus"},
        {6, "kRegSDI5678Input3GStatus"},
        {7, "kRegSDI5678Input3GStatus"}}},
      {"kRS422ControlRegs",
       Words(kRS422ControlRegs),
       nullptr,
       {{0, "RegRS422Control"}, {1, "kRegRS4222Control"}}},
      {"kCSCoefficients1_2Regs",
       Words(kCSCoefficients1_2Regs),
       "CS#Coefficients1_2",
       {{0, "kRegCSCoefficients1_2"}}},
      {"kCSCoefficients3_4Regs",
       Words(kCSCoefficients3_4Regs),
       "CS#Coefficients3_4",
       {{0, "kRegCSCoefficients3_4"}}},
      {"kVidProcControlRegs", Words(kVidProcControlRegs), "VidProc#Control", {}},
      {"kRP188DBBRegs", Words(kRP188DBBRegs), "RP188InOut#DBB", {}},
      {"kRP188Bits0_31Regs", Words(kRP188Bits0_31Regs), "RP188InOut#Bits0_31", {}},
      {"kRP188Bits32_63Regs", Words(kRP188Bits32_63Regs), "RP188InOut#Bits32_63", {}},
      {"kAudioControlRegs", Words(kAudioControlRegs), "Aud#Control", {}},
      {"kAudioSourceSelectRegs", Words(kAudioSourceSelectRegs), "Aud#SourceSelect", {}},
      {"kAudioOutputLastAddrRegs", Words(kAudioOutputLastAddrRegs), "Aud#OutputLastAddr", {}},
      {"kAudioInputLastAddrRegs", Words(kAudioInputLastAddrRegs), "Aud#InputLastAddr", {}},
      {"kAudioDelayRegs",
       Words(kAudioDelayRegs),
       nullptr,
       {{0, "kRegAud1Delay"},
        {1, "kRegAud2Delay"},
        {2, "kRegReserved304"},
        {3, "kRegReserved305"},
        {4, "kRegGoAskTamsk1"},
        {5, "kRegGoAskTamsk2"},
        {6, "kRegGoAskTamsk3"},
        {7, "kRegGoAskTamsk4"}}},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.table);
    // A table holding nothing but its terminator would give the loop below nothing to check and
    // would pass unnoticed, so this stops the test.
    ASSERT_GE(c.entries.size(), 2u);
    EXPECT_EQ(c.entries.back(), 0u) << "missing terminating 0";
    // The bound leaves out the last element, which is the terminator and not a register to look
    // up. The index is an int to match the keys of named.
    for (int i = 0; i + 1 < static_cast<int>(c.entries.size()); ++i) {
      const std::string name(GetRegisterName(c.entries[i]));
      auto exact = c.named.find(i);
      if (exact != c.named.end()) {
        EXPECT_EQ(name, exact->second) << "entry " << i;
      } else {
        const std::string suffix = Fill(c.pattern, i);
        // The name must end in the filled pattern and be longer than it, so some prefix such as
        // Reg or kReg has to stand in front. The size test comes first because it keeps
        // name.size() - suffix.size() from wrapping below zero.
        EXPECT_TRUE(name.size() > suffix.size() &&
                    name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            << "entry " << i << " is " << c.entries[i] << " (" << name << "), expected *" << suffix;
      }
    }
  }
}

// RegisterTableEntries leaves out the terminator: kChannelControlRegs counts 8 entries but
// occupies 9 words.
TEST(RegisterTablesTest, TableSizes) {
  EXPECT_EQ(RegisterTableEntries(kChannelControlRegs), 8u);
  EXPECT_EQ(RegisterTableEntries(kRS422ControlRegs), 2u);
  EXPECT_EQ(RegisterTableEntries(kVidProcControlRegs), 4u);
  EXPECT_EQ(RegisterTableEntries(kXptSelectGroupRegs), 36u);
  EXPECT_EQ(sizeof(kChannelControlRegs), 9 * sizeof(uint32_t));
}

TEST(RegisterTablesTest, ConverterBlocksAre64RegistersApartFrom5120) {
  for (uint32_t i = 0; i < RegisterTableEntries(kCSCBlockRegs); ++i) {
    // With the 5120 and 64 of the test's name, entry 1 is 5184 and entry 7 is 5568.
    EXPECT_EQ(kCSCBlockRegs[i], kFirstChannelBlockRegister + i * kChannelBlockRegisters);
  }
  // The formula would give 5632 here; the 0 shows that the table ends after eight blocks.
  EXPECT_EQ(kCSCBlockRegs[8], 0u);
}

TEST(RegisterTablesTest, CrosspointSelectGroupsInRouterOrder) {
  // The order is not ascending. Groups 11 and 12 stand at indexes 8 and 9, before 9 and 10; group
  // 17 comes before 15 and 16; group 21 fills both indexes 20 and 21. Sorting the table or
  // removing the duplicate would shift the entries behind it.
  const char* expected[] = {
      "kRegXptSelectGroup1",  "kRegXptSelectGroup2",  "kRegXptSelectGroup3",
      "kRegXptSelectGroup4",  "kRegXptSelectGroup5",  "kRegXptSelectGroup6",
      "kRegXptSelectGroup7",  "kRegXptSelectGroup8",  "kRegXptSelectGroup11",
      "kRegXptSelectGroup12", "kRegXptSelectGroup9",  "kRegXptSelectGroup10",
      "kRegXptSelectGroup13", "kRegXptSelectGroup14", "kRegXptSelectGroup17",
      "kRegXptSelectGroup15", "kRegXptSelectGroup16", "kRegXptSelectGroup18",
      "kRegXptSelectGroup19", "kRegXptSelectGroup20", "kRegXptSelectGroup21",
      "kRegXptSelectGroup21", "kRegXptSelectGroup22", "kRegXptSelectGroup23",
      "kRegXptSelectGroup24", "kRegXptSelectGroup25", "kRegXptSelectGroup26",
      "kRegXptSelectGroup27", "kRegXptSelectGroup28", "kRegXptSelectGroup29",
      "kRegXptSelectGroup30", "kRegXptSelectGroup31", "kRegReserved506",
      "kRegReserved507",      "kRegReserved508",      "kRegReserved509",
  };
  // The loop and the terminator check index the table by the length of expected, so a different
  // length has to stop the test first.
  ASSERT_EQ(RegisterTableEntries(kXptSelectGroupRegs), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(GetRegisterName(kXptSelectGroupRegs[i]), expected[i]) << "entry " << i;
  }
  EXPECT_EQ(kXptSelectGroupRegs[std::size(expected)], 0u);
}

}  // namespace
