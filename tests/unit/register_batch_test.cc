// ReadRegisters and WriteRegisters against the simulated card: the batch message path, the
// one-by-one fallback when the driver refuses messages, partial failures and the debug line.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <vector>

#include "kivo/card/card.h"
#include "kivo/hardware/driver_messages.h"
#include "kivo/hardware/driver_records.h"
#include "kivo/platform/driver_port.h"
#include "kivo/sim/sim_driver.h"
#include "kivo/sim/sim_store.h"
#include "tests/support/counting_port.h"
#include "tests/support/sim_dir.h"

namespace {

using kivo::sim::LoadWord;
using kivo::sim::StoreWord;

// Sends batch reads and writes through a CountingPort, so a test can tell whether one message or
// several single accesses did the work. mapping_ is a second view of the same simulated card, used
// to preset registers, arm faults and inspect results without adding to the counts.
// RefuseMessages() switches the card to the one-by-one path. The port has to be installed before
// the card opens and stay until the card is destroyed.
class RegisterBatch : public kivo::testing::SimCardTest {
 protected:
  void SetUp() override {
    kivo::platform::SetDriverPort(&port_);
    card_ = std::make_unique<CKIVOCard>();
    ASSERT_TRUE(card_->IsOpen());
    mapping_ = kivo::sim::MapCard(kivo::sim::ListCards().at(0));
    // Drops the accesses made while opening, so tests count only their own. messagesTaken is not
    // reset, so tests that expect exactly 1 also rely on opening taking no message.
    port_.singleAccesses = 0;
  }
  void TearDown() override {
    card_.reset();
    // port_ is destroyed with the fixture, so its address must not stay installed after the test.
    kivo::platform::SetDriverPort(nullptr);
  }
  uint32_t& Reg(uint32_t n) { return *mapping_->view().Register(n); }
  kivo::sim::SimCardHeader& Header() { return *mapping_->view().header; }
  void RefuseMessages() { StoreWord(Header().refuseMessages, 1); }
  void FailRead(uint32_t reg) { Arm(Header().failRead, reg); }
  void FailWrite(uint32_t reg) { Arm(Header().failWrite, reg); }

  kivo::testing::CountingPort port_;
  std::unique_ptr<CKIVOCard> card_;
  std::shared_ptr<kivo::sim::SimMapping> mapping_;

 private:
  // Both fault lists share one counter, so the slot depends on how many faults of either kind are
  // armed already. FailWrite(15) then FailWrite(17) fills slots 0 and 1 and leaves the count at 2.
  // Nothing checks the bound here: a test must arm no more than kMaxRegisterFaults in total.
  void Arm(uint32_t (&list)[kivo::sim::kMaxRegisterFaults], uint32_t reg) {
    const uint32_t n = LoadWord(Header().faultsArmed);
    StoreWord(list[n], reg);
    StoreWord(Header().faultsArmed, n + 1);
  }
};

using Values = std::map<uint32_t, uint32_t>;

// A read message laid out exactly as the record is, ending at the last byte of a page that is
// followed by an inaccessible one: the driver reads nothing past the record, takes the arrays'
// full addresses from beside it, and refuses arrays it was not given the addresses of.
TEST_F(RegisterBatch, PlainRecordAtAPageEndIsServedWithItsAddressesBesideIt) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* area = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(area, MAP_FAILED);
  ASSERT_EQ(mprotect(static_cast<uint8_t*>(area) + page, page, PROT_NONE), 0);
  auto* record = reinterpret_cast<RegisterReadRecord*>(static_cast<uint8_t*>(area) + page -
                                                       sizeof(RegisterReadRecord));
  *record = {};
  record->header = {kMessageMagic, kMessageRegisterRead, 0, 0, sizeof(RegisterReadRecord), 4, {}};
  record->trailer = {0, kMessageTrailerMagic};
  uint32_t numbers[2] = {3, 50}, good[2] = {}, values[2] = {};
  // Kept in the same order as the buffers in fields below, since the loop pairs them by position.
  const uintptr_t addresses[] = {reinterpret_cast<uintptr_t>(numbers),
                                 reinterpret_cast<uintptr_t>(good),
                                 reinterpret_cast<uintptr_t>(values)};
  MessageBuffer* fields[] = {&record->inRegNums, &record->outGoodRegNums, &record->outRegValues};
  // The record takes only the low 32 bits of each address, which is why the full ones travel
  // beside it. The 8 is the byte size of two 4-byte entries.
  for (size_t i = 0; i < 3; ++i)
    *fields[i] = {kMessageBufferMarker, static_cast<uint32_t>(addresses[i]), 8, 0, {}};
  record->numRegs = 2;
  Reg(3) = 0x33;

  EXPECT_FALSE(card_->DriverMessage(&record->header));  // the arrays cannot be reached
  ASSERT_TRUE(card_->DriverMessage(&record->header, addresses));
  EXPECT_EQ(record->outNumRegs, 2u);
  EXPECT_EQ(good[0], 3u);
  EXPECT_EQ(values[0], 0x33u);
  EXPECT_EQ(good[1], 50u);
  EXPECT_EQ(values[1], 0x10538200u);
  // A list that does not match the record's buffers is refused.
  EXPECT_FALSE(card_->DriverMessage(&record->header, std::span(addresses, 2)));
  munmap(area, 2 * page);
}

TEST_F(RegisterBatch, ReadsTheSetInOneMessage) {
  Reg(9) = 0x01000000;
  Reg(50) = 0x10538200;
  Reg(2048) = 77;
  Reg(10002) = 0x00072012;
  // The stale entry must be gone afterwards: a read replaces the map's contents and does not merge
  // into them.
  Values values{{1234, 1}};
  EXPECT_TRUE(card_->ReadRegisters({10002, 9, 2048, 50}, values));
  EXPECT_EQ(values, (Values{{9, 0x01000000}, {50, 0x10538200}, {2048, 77}, {10002, 0x00072012}}));
  EXPECT_EQ(port_.messagesTaken, 1);
  EXPECT_EQ(port_.singleAccesses, 0);
}

TEST_F(RegisterBatch, ReadsOneByOneWhenTheDriverRefusesMessages) {
  RefuseMessages();
  Reg(12) = 5;
  Reg(13) = 6;
  Values values;
  EXPECT_TRUE(card_->ReadRegisters({12, 13}, values));
  EXPECT_EQ(values, (Values{{12, 5}, {13, 6}}));
  // A message the driver refuses is not counted as taken, so 0 here and 2 single accesses show the
  // fallback did the work.
  EXPECT_EQ(port_.messagesTaken, 0);
  EXPECT_EQ(port_.singleAccesses, 2);
}

TEST_F(RegisterBatch, ReadOnAClosedDeviceIsEmpty) {
  card_->Close();
  // Even a read that fails at once empties the map, so a caller cannot mistake old values for new
  // ones.
  Values values{{1, 1}};
  EXPECT_FALSE(card_->ReadRegisters({0, 1}, values));
  EXPECT_TRUE(values.empty());
}

TEST_F(RegisterBatch, EmptySetIsRefusedAsAMessageButFineOneByOne) {
  Values values{{1, 1}};
  EXPECT_FALSE(card_->ReadRegisters({}, values));  // the driver answers no registers
  EXPECT_TRUE(values.empty());
  // The false above is the message path's own answer. Had the one-by-one path run after it, the
  // result would have been true, as the second half shows.
  EXPECT_EQ(port_.messagesTaken, 1);
  RefuseMessages();
  EXPECT_TRUE(card_->ReadRegisters({}, values));
  EXPECT_TRUE(values.empty());
}

TEST_F(RegisterBatch, AnswerClaimingMoreRegistersThanAskedIsRefused) {
  port_.corruptAnswer = [](MessageHeader* header) {
    auto* record = reinterpret_cast<RegisterReadRecord*>(header);
    // Claims 3 registers where 2 were asked for. Going by that count would read past the two
    // entries in the result arrays.
    record->outNumRegs = record->numRegs + 1;
  };
  Values values;
  EXPECT_FALSE(card_->ReadRegisters({0, 1}, values));
  EXPECT_TRUE(values.empty());
}

TEST_F(RegisterBatch, AnswerWithMismatchedValueRoomIsRefused) {
  port_.corruptAnswer = [](MessageHeader* header) {
    // Two values need 8 bytes, so a size of 4 contradicts the request.
    reinterpret_cast<RegisterReadRecord*>(header)->outRegValues.byteCount = 4;
  };
  Values values;
  EXPECT_FALSE(card_->ReadRegisters({0, 1}, values));
}

// A register that cannot be read leaves the others in the map and the result false, on both
// paths.
TEST_F(RegisterBatch, PartialReadsKeepWhatWasRead) {
  Reg(20) = 20;
  Reg(22) = 22;
  FailRead(21);
  for (bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "one by one" : "message");
    // The message pass has to come first, because refusal stays on once set. The armed read fault
    // holds for both passes.
    if (refuse) RefuseMessages();
    Values values;
    EXPECT_FALSE(card_->ReadRegisters({20, 21, 22}, values));
    EXPECT_EQ(values, (Values{{20, 20}, {22, 22}}));
  }
  Values values;
  // Messages are still refused from the loop above, so this read goes one by one.
  EXPECT_FALSE(card_->ReadRegisters({20, 2200}, values));  // 2200: no such register
  EXPECT_EQ(values, (Values{{20, 20}}));
}

TEST_F(RegisterBatch, EmptyWriteSucceeds) {
  // Unlike an empty read, an empty write succeeds on both paths.
  EXPECT_TRUE(card_->WriteRegisters({}));
  RefuseMessages();
  EXPECT_TRUE(card_->WriteRegisters({}));
}

TEST_F(RegisterBatch, WritesFieldsInOrderInOneMessage) {
  // The upper half must survive. 0xFFFF0000 becomes 0xFFFF00AB after the first field, then 0x3
  // moved up by 8 adds 0x300, giving 0xFFFF03AB.
  Reg(13) = 0xFFFF0000;
  EXPECT_TRUE(card_->WriteRegisters({
      {11, 0x12345678, 0xFFFFFFFF, 0},
      {13, 0xAB, 0xFF, 0},
      {13, 0x3, 0x300, 8},  // same register again: both fields land
  }));
  EXPECT_EQ(Reg(11), 0x12345678u);
  EXPECT_EQ(Reg(13), 0xFFFF03ABu);
  EXPECT_EQ(port_.messagesTaken, 1);
  EXPECT_EQ(port_.singleAccesses, 0);
}

// The debug line with the buffer addresses (which vary) blanked out.
std::string WithoutAddresses(const std::string& text) {
  // The slash is part of the pattern, so only an address followed by its size is blanked, and the
  // sizes can still be compared.
  return std::regex_replace(text, std::regex("0[xX][0-9a-f]+/"), "0X@/");
}

const std::vector<RegisterInfo> kFourWrites = {
    {15, 100, 0xFFFFFFFF, 0},
    {16, 101, 0xFFFFFFFF, 0},
    {17, 102, 0xFFFFFFFF, 0},
    {18, 103, 0xFFFFFFFF, 0},
};
// [0 2] are positions in the list passed in, not register numbers; they stand for registers 15 and
// 17. The sizes follow from the counts: four 16-byte RegisterInfo entries make 64, two 4-byte
// indexes make 8.
const char kFailedAt0And2[] =
    "## DEBUG:  CKIVOCard::WriteRegisters failed:  setRegsParams:  KIVO regW v0 s0 104, "
    "numRegs=4, inRegInfos=0X@/64, outNumFailures=2, outBadRegIndexes=0X@/8 [0 2], kivo v0\n";

TEST_F(RegisterBatch, FallbackWriteAttemptsEveryElementAndReportsTheFailures) {
  RefuseMessages();
  FailWrite(15);
  FailWrite(17);
  // Capture has to start before the call, since the debug line goes to stderr during it.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(card_->WriteRegisters(kFourWrites));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(WithoutAddresses(err), kFailedAt0And2);
  EXPECT_EQ(Reg(15), 0u);
  EXPECT_EQ(Reg(16), 101u);
  EXPECT_EQ(Reg(17), 0u);
  EXPECT_EQ(Reg(18), 103u);
  // Four accesses for four elements: a failed write is counted too and does not stop the ones
  // after it.
  EXPECT_EQ(port_.singleAccesses, 4);
}

TEST_F(RegisterBatch, DriverReportedWriteFailuresGiveTheSameLine) {
  FailWrite(15);
  FailWrite(17);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(card_->WriteRegisters(kFourWrites));
  EXPECT_EQ(WithoutAddresses(testing::internal::GetCapturedStderr()), kFailedAt0And2);
  EXPECT_EQ(Reg(16), 101u);
  EXPECT_EQ(Reg(18), 103u);
  EXPECT_EQ(port_.messagesTaken, 1);
  // The failures come back in the message's answer, and the elements are not tried again one by
  // one.
  EXPECT_EQ(port_.singleAccesses, 0);
}

TEST_F(RegisterBatch, WriteOnAClosedDeviceFailsForEveryElement) {
  card_->Close();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(card_->WriteRegisters({{15, 1, 0xFFFFFFFF, 0}}));
  // With the device closed the line is still printed, and the single element counts as failed.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("outNumFailures=1"), std::string::npos);
}

}  // namespace
