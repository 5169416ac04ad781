// Programming and verifying the configuration flash of a simulated card: the installed bitfile
// that a new open reports, the progress registers, refusals that write no register, a failing
// sector caught by verify, a card that stops answering, and the flash's own NOR behaviour.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivo/card/card.h"
#include "kivo/device/bitfile.h"
#include "kivo/sim/sim_flash.h"
#include "tests/support/bitfile_builder.h"
#include "tests/support/sim_card.h"

namespace {

using kivo::testing::BitfileFields;
using kivo::testing::BuildBitfile;
using kivo::testing::SimCard;

constexpr uint32_t kTempest = 0x10538200;  // 16 MB layout
constexpr uint32_t kGale = 0x10294700;     // 8 MB layout
constexpr uint32_t kPellin = 0x10244800;   // 4 MB layout
constexpr uint32_t kSlate = 0x10196500;    // no programmable flash

class FlashProgramTest : public kivo::testing::SimCardTest {
 protected:
  // Board 0 as `deviceId`, with busy times short enough for a test.
  SimCard& MakeCard(uint32_t deviceId) {
    // The new card is built before the old one is released. Tests that change the device therefore
    // call RemoveAllCards first, so that the new board is the one a plain CKIVOCard opens.
    card_ = std::make_unique<SimCard>(deviceId);
    auto& state = kivo::sim::FlashState(card_->view());
    kivo::sim::StoreWord(state.sectorEraseUs, 20);
    kivo::sim::StoreWord(state.pageProgramUs, 1);
    return *card_;
  }
  // Writes the file into the test's own simulation directory. The default name is reused, so a
  // test that needs two bitfiles at once has to name the second.
  std::string Bitfile(const BitfileFields& fields, const std::string& name = "test.bit") {
    return kivo::testing::WriteFile(sim_dir_.path() + "/" + name, BuildBitfile(fields).bytes);
  }
  // The flash and progress registers, to show that nothing was written.
  std::vector<uint32_t> FlashRegisters() const {
    std::vector<uint32_t> values;
    // Register 58 takes commands and gives the status, 59 is the address, 60 the data to write and
    // 61 the data read. 10368 to 10370 hold the progress: total, done and state.
    for (uint32_t reg : {58u, 59u, 60u, 61u, 10368u, 10369u, 10370u})
      values.push_back(card_->Get(reg));
    return values;
  }
  std::unique_ptr<SimCard> card_;
};

TEST_F(FlashProgramTest, ProgrammedBitfileIsWhatTheNextOpenReports) {
  MakeCard(kTempest);
  BitfileFields fields;
  fields.date = "2026/11/30";
  fields.time = "23:59:58";
  fields.dataBytes = 70000;  // spans two sectors
  const std::string path = Bitfile(fields);
  const uint32_t size = static_cast<uint32_t>(BuildBitfile(fields).bytes.size());
  {
    // This scope closes the programming card, so the information checked further down is read by a
    // fresh open.
    CKIVOCard card;
    std::vector<uint32_t> states;
    uint32_t lastDone = 0;
    bool monotonic = true;
    card.SetFlashProgressObserver([&](const FlashProgress& p) {
      // Repeated states are folded into one entry, which leaves the order of the stages whatever
      // the number of progress calls.
      if (states.empty() || states.back() != p.state) states.push_back(p.state);
      // One total covers erase, program and verify together, so the done count must not start
      // again when a stage changes.
      monotonic = monotonic && p.done >= lastDone;
      lastDone = p.done;
    });
    ASSERT_TRUE(card.ProgramFlash(path.c_str())) << card.GetFlashError();
    EXPECT_EQ(states, (std::vector<uint32_t>{0, 3, 4, 5}));
    EXPECT_TRUE(monotonic);
    FlashProgress progress;
    ASSERT_TRUE(card.GetFlashProgress(progress));
    // Both roundings add one even to an exact multiple: a 1024-byte file counts 5 pages and 257
    // words.
    const uint32_t pages = (size + 256) / 256, words = (size + 4) / 4;
    // The sum is kept in words and multiplied by 4 to give bytes: 64 words per programmed page,
    // the words to verify, and 0x400000 words for erasing the 16 MB layout.
    EXPECT_EQ(progress.total, (pages * 64 + words + 0x400000) * 4);
    EXPECT_EQ(progress.done, progress.total);
    EXPECT_EQ(progress.state, 5u);
    EXPECT_EQ(card.GetFlashError(), "");
    EXPECT_TRUE(card.VerifyFlash(path.c_str())) << card.GetFlashError();
  }
  CKIVOCard card;
  uint32_t length = 0;
  std::string date, time, text;
  ASSERT_TRUE(card.GetInstalledBitfileInfo(length, date, time));
  // The reported length is that of the configuration data, 70000, not that of the file with its
  // header.
  EXPECT_EQ(length, 70000u);
  EXPECT_EQ(date, "2026/11/30");
  EXPECT_EQ(time, "23:59:58");
  EXPECT_TRUE(card.GetBitfileDateString(text, 0));
  EXPECT_EQ(text, "2026/11/30 at 23:59:58");
  BitfileInformation info{};
  ASSERT_TRUE(card.DriverGetBitFileInformation(info, 0));
  EXPECT_STREQ(info.designNameStr, "pellin_tempest;User");  // the field text, cut to 19 + NUL
  EXPECT_STREQ(info.partNameStr, "7k325tffg900");
  EXPECT_EQ(info.bitfileType, 41u);
  EXPECT_EQ(info.structSize, 1028u);
  // The flash is left protected.
  EXPECT_EQ(card_->Get(58) & 0x9C, 0x9Cu);
}

// Every bitfile that opens reads back from the flash it was programmed into, for every part
// family and wherever its data puts the sync group: after the family's padding, 44 bytes into
// the data (as bitstreams of every 7-series family do), or right at the start.
TEST_F(FlashProgramTest, EveryPartFamilyReadsBackWhereverItsSyncGroupSits) {
  MakeCard(kPellin);
  for (const char* part : {"7k325tffg900", "7a50tcsg324", "7s25csga225", "7z020clg484",
                           "6vlx240tff1156", "6slx45tcsg324", "5vlx50tff676", "3s1400afg484"}) {
    for (int padding : {-1, 44, 12, 0}) {
      SCOPED_TRACE(std::string(part) + " padding " + std::to_string(padding));
      BitfileFields fields;
      fields.design = "pellinbreezepcie";
      fields.part = part;
      fields.syncPadding = padding;
      const std::string path = Bitfile(fields);
      CKIVOBitfile bitfile;
      ASSERT_TRUE(bitfile.Open(path)) << bitfile.GetLastError();
      bitfile.Close();
      CKIVOCard card;
      ASSERT_TRUE(card.ProgramFlash(path.c_str())) << card.GetFlashError();
      BitfileInformation info{};
      ASSERT_TRUE(card.DriverGetBitFileInformation(info, 0));
      EXPECT_STREQ(info.partNameStr, std::string(part).substr(0, 15).c_str());
      EXPECT_STREQ(info.designNameStr, "pellinbreezepcie");
      EXPECT_EQ(info.bitfileLength, 1000u);
    }
  }
}

TEST_F(FlashProgramTest, BlankFlashReportsNoInstalledBitfile) {
  MakeCard(kTempest);
  CKIVOCard card;
  // Old values show that a failed query clears its outputs instead of leaving what the caller had
  // there.
  uint32_t length = 7;
  std::string date = "x", time = "y", text;
  EXPECT_FALSE(card.GetInstalledBitfileInfo(length, date, time));
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(date, "");
  EXPECT_FALSE(card.GetBitfileDateString(text, 0));
  EXPECT_EQ(text, "Unavailable");
  EXPECT_TRUE(card.IsFlashBlank(4));
}

TEST_F(FlashProgramTest, MidLayoutTotalCountsEraseProgramAndVerify) {
  MakeCard(kGale);
  BitfileFields fields;
  fields.design = "MGale_p2p";  // also accepted by this device
  fields.part = "3s1400a";
  // The header length depends on the design and part names, so those are set before it is
  // subtracted.
  fields.dataBytes = 1000 - BuildBitfile(fields).dataOffset;  // a 1000-byte file
  ASSERT_EQ(BuildBitfile(fields).bytes.size(), 1000u);
  CKIVOCard card;
  ASSERT_TRUE(card.ProgramFlash(Bitfile(fields).c_str())) << card.GetFlashError();
  // Worked through for 1000 bytes: 1256 / 256 is 4 pages, 1004 / 4 is 251 words, and the 8 MB
  // layout is 0x200000 words, so the total is 2097659 x 4 = 8390636.
  EXPECT_EQ(card_->Get(10368), (4u * 64 + 251 + 0x200000) * 4);
  EXPECT_EQ(card_->Get(10369), card_->Get(10368));
}

TEST_F(FlashProgramTest, RefusalsWriteNoRegister) {
  struct Case {
    uint32_t device;
    BitfileFields fields;
    bool damage;
    std::string error;
  };
  BitfileFields other;
  other.design = "TARSA_PEAK";
  BitfileFields slate;
  slate.design = "top_fennic";
  BitfileFields tooBig;
  // The design name suits the device, so the refusal comes from the size check and not from the
  // name. The data alone is 4194304 bytes, and the header pushes the file past the layout.
  tooBig.design = "pellinbreezepcie";
  tooBig.dataBytes = 4u << 20;  // more than the 4 MB layout holds with its header
  const Case cases[] = {
      {kTempest, other, false, "is not for PellinTempest"},
      {kSlate, slate, false, "is not for MaravSlate"},
      {kPellin, tooBig, false, "does not fit the 4194304-byte flash layout"},
      {kTempest, BitfileFields{}, true, "Couldn't find bit file sync word"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    kivo::testing::RemoveAllCards(sim_dir_);
    MakeCard(c.device);
    auto bytes = BuildBitfile(c.fields).bytes;
    // 40 bytes end before the sync word, so the file cannot be decoded.
    if (c.damage) bytes.resize(40);
    const std::string path = kivo::testing::WriteFile(sim_dir_.path() + "/x.bit", bytes);
    // Taken before the card is opened, so a register write made by opening would be noticed as
    // well as one made by the refused call.
    const auto before = FlashRegisters();
    CKIVOCard card;
    EXPECT_FALSE(card.ProgramFlash(path.c_str()));
    EXPECT_NE(card.GetFlashError().find(c.error), std::string::npos) << card.GetFlashError();
    EXPECT_EQ(FlashRegisters(), before);
  }
  // A device without programmable flash refuses even with the design check off.
  kivo::testing::RemoveAllCards(sim_dir_);
  MakeCard(kSlate);
  CKIVOCard card;
  // The true switches the design check off, which lets the call reach the separate refusal for
  // devices without programmable flash.
  EXPECT_FALSE(card.ProgramFlash(Bitfile(slate).c_str(), true));
  EXPECT_NE(card.GetFlashError().find("cannot be programmed"), std::string::npos);
}

TEST_F(FlashProgramTest, FailingSectorMakesVerifyFailAndNamesIt) {
  MakeCard(kPellin);
  BitfileFields fields;
  fields.design = "pellinbreezepcie";
  // Sectors are 64 KB, so 200000 bytes and the header end in sector 3. Sector 2, which is made to
  // fail below, begins at 2 x 0x10000 = 0x020000.
  fields.dataBytes = 200000;  // sectors 0 to 3
  const std::string path = Bitfile(fields);
  ASSERT_TRUE(kivo::sim::SetFlashSectorFault(card_->view(), 2, true));
  CKIVOCard card;
  std::vector<uint32_t> states;
  card.SetFlashProgressObserver([&](const FlashProgress& p) { states.push_back(p.state); });
  EXPECT_FALSE(card.ProgramFlash(path.c_str()));
  EXPECT_NE(card.GetFlashError().find("at address 0x020000 (sector 2)"), std::string::npos)
      << card.GetFlashError();
  FlashProgress progress;
  card.GetFlashProgress(progress);
  // State 5 marks the end of a run whether it worked or not. Success shows in the return value and
  // in done reaching total.
  EXPECT_EQ(progress.state, 5u);
  EXPECT_LT(progress.done, progress.total);
  EXPECT_EQ(states.back(), 5u);
  // A failed run has to restore protection too. The 0x1C part of the mask is what the NOR test
  // below writes to protect the whole chip.
  EXPECT_EQ(card_->Get(58) & 0x9C, 0x9Cu);  // protected again
  EXPECT_FALSE(card.VerifyFlash(path.c_str()));

  // With the fault cleared the same file programs and verifies.
  kivo::sim::ClearFlashFaults(card_->view());
  EXPECT_TRUE(card.ProgramFlash(path.c_str())) << card.GetFlashError();
}

TEST_F(FlashProgramTest, CardThatStopsAnsweringEndsTheRun) {
  MakeCard(kPellin);
  BitfileFields fields;
  fields.design = "pellinbreezepcie";
  const std::string path = Bitfile(fields);
  // With the status register unreadable, the card cannot learn that the flash is ready. The wait
  // must give up after a while instead of looping for good.
  card_->FailReads({58});
  CKIVOCard card;
  EXPECT_FALSE(card.ProgramFlash(path.c_str()));
  EXPECT_NE(card.GetFlashError().find("did not become ready"), std::string::npos)
      << card.GetFlashError();
  // A flash that cannot be read must not count as blank, since false is the answer that keeps a
  // caller from relying on it.
  EXPECT_FALSE(card.IsFlashBlank(1));
  EXPECT_FALSE(card.WaitForFlashReady());
  EXPECT_EQ(card_->Get(10370), 5u);
  EXPECT_LT(card_->Get(10369), card_->Get(10368));
}

TEST_F(FlashProgramTest, EraseAndVerifyAloneKeepTheirOwnTotals) {
  MakeCard(kPellin);
  BitfileFields fields;
  fields.design = "pellinbreezepcie";
  const std::string path = Bitfile(fields);
  // Both files suit the device and differ by their seed, so it is the comparison of contents that
  // has to fail.
  BitfileFields otherSpec = fields;
  otherSpec.seed = 9;
  const std::string other = Bitfile(otherSpec, "other.bit");
  CKIVOCard card;
  ASSERT_TRUE(card.ProgramFlash(path.c_str()));
  EXPECT_FALSE(card.IsFlashBlank(1));

  EXPECT_FALSE(card.VerifyFlash(other.c_str()));
  EXPECT_NE(card.GetFlashError().find("the flash differs from the bitfile at address"),
            std::string::npos);
  EXPECT_TRUE(card.VerifyFlash(path.c_str()));
  // Verify alone counts just the words it compares, without the page and erase parts that a full
  // programming run adds.
  const uint32_t words = (static_cast<uint32_t>(BuildBitfile(fields).bytes.size()) + 4) / 4;
  EXPECT_EQ(card_->Get(10368), words * 4);
  EXPECT_EQ(card_->Get(10369), words * 4);
  EXPECT_EQ(card_->Get(10370), 5u);

  // The second argument becomes the total in the progress registers, and a finished erase brings
  // done up to that same value.
  ASSERT_TRUE(card.EraseFlash(1, 1000));
  EXPECT_EQ(card_->Get(10368), 1000u);
  EXPECT_EQ(card_->Get(10369), 1000u);
  EXPECT_EQ(card_->Get(10370), 5u);
  EXPECT_TRUE(card.IsFlashBlank(4));
}

// The flash obeys its own protocol: erase and program need write enable, protected sectors
// and programmed bits stay as they are until erased.
TEST_F(FlashProgramTest, SimulatedFlashBehavesAsNor) {
  MakeCard(kPellin);
  CKIVOCard card;
  // Writes a command and waits until the flash is idle, so the next command is not sent to a busy
  // flash. Here 6 is write enable, 2 program, 11 read, 1 write status and 216 sector erase.
  auto command = [&](uint32_t code) {
    card.WriteRegister(58, code);
    return card.WaitForFlashReady();
  };
  // Data and address have to be in their registers before command 2, which starts the programming
  // with whatever they hold.
  auto program = [&](uint32_t address, uint32_t value) {
    card.WriteRegister(60, value);
    card.WriteRegister(59, address);
    return command(2);
  };
  // Command 11 fetches the word at the address in register 59, and the value can be taken from
  // register 61 once the command has finished.
  auto read = [&](uint32_t address) {
    card.WriteRegister(59, address);
    command(11);
    uint32_t value = 0;
    card.ReadRegister(61, &value);
    return value;
  };
  ASSERT_TRUE(program(0x100, 0x12345678));
  EXPECT_EQ(read(0x100), 0xFFFFFFFFu);  // no write enable: nothing programmed
  command(6);
  program(0x100, 0x12345678);
  EXPECT_EQ(read(0x100), 0x12345678u);
  command(6);
  // Programming combines the old and new word with AND: 0x12345678 & 0xFFFF00FF is 0x12340078.
  // Setting a bit back to 1 takes an erase.
  program(0x100, 0xFFFF00FF);  // bits only clear
  EXPECT_EQ(read(0x100), 0x12340078u);

  // Whole-chip protection: the erase is ignored.
  command(6);
  card.WriteRegister(60, 0x1C);
  command(1);
  card.WriteRegister(59, 0);
  // Write enable is given here on purpose, so that protection is the only thing that can stop the
  // erase.
  command(6);
  command(216);
  EXPECT_EQ(read(0x100), 0x12340078u);
  command(6);
  card.WriteRegister(60, 0);
  command(1);
  // 0x1234 and 0x100 share the first 64 KB sector, so erasing by the one address also returns the
  // word at the other to all ones.
  card.WriteRegister(59, 0x1234);  // any address within the sector
  command(6);
  command(216);
  EXPECT_EQ(read(0x100), 0xFFFFFFFFu);

  // The erase keeps the flash busy for the model's erase time.
  kivo::sim::StoreWord(kivo::sim::FlashState(card_->view()).sectorEraseUs, 200000);
  command(6);
  // Written directly because the command helper would wait for the erase to end. The status can
  // then be read while the 0.2 second erase is still running.
  card.WriteRegister(58, 216);
  uint32_t status = 0;
  card.ReadRegister(58, &status);
  EXPECT_EQ(status & 0x101, 0x101u);
  EXPECT_TRUE(card.WaitForFlashReady());
  card.ReadRegister(58, &status);
  // Both bits of the mask were set during the erase and must be clear once the wait reports
  // success.
  EXPECT_EQ(status & 0x101, 0u);
}

}  // namespace
