// DMA records as the driver receives them (byte for byte, with the full host address beside
// them), the locked-buffer list and its counted locks in the simulated driver, top-down
// transfers counted from the memory top, and peer-to-peer transfers between two cards.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "kivo/card/card.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_table.h"
#include "kivo/hardware/driver_records.h"
#include "kivo/sim/sim_dma.h"
#include "kivo/sim/sim_driver.h"
#include "kivo/sim/sim_store.h"
#include "tests/support/sim_card.h"

namespace {

using kivo::testing::SimCard;

constexpr uint64_t k8MB = 0x800000;

// The simulated driver, keeping a copy of every DMA record it is sent.
class RecordingPort : public kivo::platform::DriverPort {
 public:
  // One request as it went out. The bytes are a copy because the driver may write its answer into
  // the caller's record, as it does for a peer-to-peer target.
  struct Sent {
    uint32_t code;
    std::vector<uint8_t> bytes;
    // Kept beside the bytes because the record has room for just the low 32 bits of the host
    // pointer.
    uintptr_t hostAddress;
  };
  std::vector<kivo::platform::DeviceInfo> Enumerate() override { return sim().Enumerate(); }
  kivo::platform::DeviceHandle Open(const std::string& path, bool shared) override {
    return sim().Open(path, shared);
  }
  void Close(kivo::platform::DeviceHandle handle) override { sim().Close(handle); }
  bool Ioctl(kivo::platform::DeviceHandle handle, uint32_t code,
             kivo::platform::IoctlBuffer& io) override {
    // Register accesses are forwarded but not kept. A top-down transfer also sets a mode register,
    // and recording that would shift the indexes and counts the tests use on sent.
    if (code != kivo::IoctlCodeForKind(kivo::kRecordRegisterAccess)) {
      const auto* data = static_cast<const uint8_t*>(io.data);
      // The copy must be made before the request is forwarded, or a record the driver fills in
      // would be stored in its answered state.
      sent.push_back({code, {data, data + io.size}, io.hostAddress});
    }
    return sim().Ioctl(handle, code, io);
  }
  std::vector<Sent> sent;

 private:
  static kivo::sim::SimDriver& sim() { return kivo::sim::TheSimDriver(); }
};

// Reads through memcpy, so the offset needs no alignment. The caller keeps offset + 4 within the
// vector; ExpectRecord does so by checking the size first.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t word = 0;
  std::memcpy(&word, bytes.data() + offset, 4);
  return word;
}

// Checks the 24-byte header and the listed words of a record; every other word must be 0.
void ExpectRecord(const RecordingPort::Sent& sent, uint32_t kind, uint32_t size, uint32_t direction,
                  std::vector<std::pair<size_t, uint32_t>> words) {
  // Control codes are 4 apart by record kind: kind 5 gives 0x221814, kind 13 gives 0x221834 and
  // kind 19 gives 0x22184C.
  EXPECT_EQ(sent.code, 0x221800 + 4 * kind);
  // A wrong size leaves this helper at once, since the reads below would run past the bytes. The
  // calling test goes on with its next statement.
  ASSERT_EQ(sent.bytes.size(), size);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(WordAt(sent.bytes, i * 4), kivo::kPropertySetId[i]);
  EXPECT_EQ(WordAt(sent.bytes, 16), kind);
  EXPECT_EQ(WordAt(sent.bytes, 20), direction);
  // The walk covers the words after the header, not just the listed ones, so a stray value in a
  // field the test did not mention fails as well.
  for (size_t offset = 24; offset < size; offset += 4) {
    uint32_t expected = 0;
    for (const auto& [at, value] : words)
      if (at == offset) expected = value;
    EXPECT_EQ(WordAt(sent.bytes, offset), expected) << "kind " << kind << " offset " << offset;
  }
}

class DmaRecords : public kivo::testing::SimCardTest {
 protected:
  // The simulated card has to exist and the recording port has to be installed before CKIVOCard is
  // built, because its constructor opens the board through the current port.
  void SetUp() override {
    sim_ = std::make_unique<SimCard>(DEVICE_ID_PELLIN_TEMPEST);
    kivo::platform::SetDriverPort(&port_);
    card_ = std::make_unique<CKIVOCard>();
    ASSERT_TRUE(card_->IsOpen());
    // Drops whatever opening the card sent, so sent[0] is the first record of the test itself.
    port_.sent.clear();
  }
  // The card goes first because closing it can still send unlock records through the port. The
  // port is then uninstalled before port_ is destroyed, so no dangling pointer stays behind.
  void TearDown() override {
    card_.reset();
    kivo::platform::SetDriverPort(nullptr);
  }
  // Maps the frame memory on first use and keeps that mapping for the rest of the test. The
  // address is a byte offset from the start of card memory and must lie inside it.
  uint8_t* At(uint64_t cardAddress) {
    if (!memory_) memory_ = kivo::sim::MapCard(sim_->path());
    return memory_->frameMemory() + cardAddress;
  }
  static uintptr_t Address(const void* buffer) { return reinterpret_cast<uintptr_t>(buffer); }

  std::unique_ptr<SimCard> sim_;
  std::shared_ptr<kivo::sim::SimMapping> memory_;
  RecordingPort port_;
  std::unique_ptr<CKIVOCard> card_;
};

// The arguments are distinct values so that swapped fields show up. The calls take the offset
// before the byte count, while the record holds the byte count at 36 and the offset at 40.
TEST_F(DmaRecords, TransferRecordsCarryTheirFieldsAndTheFullAddress) {
  std::vector<uint32_t> buffer(1024);
  const auto low = static_cast<uint32_t>(Address(buffer.data()));
  ASSERT_TRUE(card_->DmaRead(3, 9, buffer.data(), 0x40, 0x100, true));
  ASSERT_TRUE(card_->DmaWriteSegments(2, 4, buffer.data(), 0x20, 0x10, 3, 0x30, 0x400, false));
  ASSERT_EQ(port_.sent.size(), 2u);
  ExpectRecord(port_.sent[0], 5, 64, 1,
               {{24, 3}, {28, low}, {32, 9}, {36, 0x100}, {40, 0x40}, {56, 1}});
  // The segmented form is 8 bytes longer. Offset 56 now holds the segment count, followed by the
  // host pitch and the card pitch, and the final flag moves from 56 to 68, where false is 0.
  ExpectRecord(port_.sent[1], 13, 72, 2,
               {{24, 2},
                {28, low},
                {32, 4},
                {36, 0x10},
                {40, 0x20},
                {56, 3},
                {60, 0x30},
                {64, 0x400},
                {68, 0}});
  for (const auto& sent : port_.sent) EXPECT_EQ(sent.hostAddress, Address(buffer.data()));
}

TEST_F(DmaRecords, AnAddressWhoseLowHalfDisagreesWithTheRecordIsRefused) {
  std::vector<uint32_t> buffer(16, 0x77777777);
  kivo::DmaTransferRecord record{};
  kivo::InitRecordHeader(record.header, kivo::kRecordDmaTransfer, kivo::kDirectionSet);
  record.engine = 1;
  // The record claims an address 4 bytes above the one passed beside it. The driver must compare
  // the two and refuse, as it cannot tell which is meant.
  record.hostBuffer = static_cast<uint32_t>(Address(buffer.data())) + 4;
  record.byteCount = 64;
  kivo::platform::IoctlBuffer io{&record, sizeof record, Address(buffer.data())};
  // The record goes straight to the simulated driver, because the methods of CKIVOCard would fill
  // in matching addresses.
  auto& sim = kivo::sim::TheSimDriver();
  const auto handle = sim.Open(sim.Enumerate().at(0).path, true);
  // Card memory is zeroed while the host buffer holds 0x77 bytes, so even a partly done transfer
  // would be seen at address 0.
  std::memset(At(0), 0, 64);
  EXPECT_FALSE(sim.Ioctl(handle, kivo::IoctlCodeForKind(kivo::kRecordDmaTransfer), io));
  EXPECT_EQ(*At(0), 0);
  sim.Close(handle);
}

TEST_F(DmaRecords, LockListIsReleasedByUnlockAndByClose) {
  std::vector<uint32_t> a(256), b(256), c(256);
  for (auto* buffer : {&a, &b, &c}) ASSERT_TRUE(card_->DmaBufferLock(buffer->data(), 1024));
  // A lock is a kind 5 record like a transfer, with engine 0, direction 1 and the byte count. The
  // matching unlock has direction 2, no byte count and a 1 at offset 56.
  ExpectRecord(port_.sent[0], 5, 64, 1,
               {{28, static_cast<uint32_t>(Address(a.data()))}, {36, 1024}});
  for (auto* buffer : {&a, &b, &c}) EXPECT_EQ(kivo::sim::LockCount(Address(buffer->data())), 1u);
  port_.sent.clear();
  ASSERT_TRUE(card_->DmaUnlock());
  ASSERT_EQ(port_.sent.size(), 3u);
  // The middle of three records belongs to b whichever end of the list the unlock starts from, so
  // this does not fix an order.
  ExpectRecord(port_.sent[1], 5, 64, 2, {{28, static_cast<uint32_t>(Address(b.data()))}, {56, 1}});
  for (auto* buffer : {&a, &b, &c}) EXPECT_EQ(kivo::sim::LockCount(Address(buffer->data())), 0u);
  // The list is empty: a second unlock of everything sends nothing.
  port_.sent.clear();
  ASSERT_TRUE(card_->DmaUnlock());
  EXPECT_TRUE(port_.sent.empty());

  // Locking one buffer twice counts 2, and a single unlock leaves 1. The count reaches 0 only when
  // the card is closed.
  ASSERT_TRUE(card_->DmaBufferLock(a.data(), 1024));
  ASSERT_TRUE(card_->DmaBufferLock(a.data(), 1024));
  ASSERT_TRUE(card_->DmaBufferUnlock(a.data()));
  EXPECT_EQ(kivo::sim::LockCount(Address(a.data())), 1u);  // locks are counted
  card_.reset();                                           // Close unlocks the rest
  EXPECT_EQ(kivo::sim::LockCount(Address(a.data())), 0u);
}

TEST_F(DmaRecords, LockRequestsTheDriverRefuses) {
  std::vector<uint32_t> buffer(256);
  EXPECT_FALSE(card_->DmaBufferUnlock(buffer.data()));   // never locked
  EXPECT_FALSE(card_->DmaBufferLock(buffer.data(), 0));  // nothing to lock
  EXPECT_FALSE(card_->DmaBufferLock(nullptr, 1024));     // no buffer
  EXPECT_EQ(kivo::sim::LockCount(Address(buffer.data())), 0u);
  ASSERT_TRUE(card_->DmaUnlock());
  // The three records are the three refused calls above, so those requests did reach the driver. A
  // refused lock must not enter the list, or DmaUnlock would have sent a fourth.
  EXPECT_EQ(port_.sent.size(), 3u);  // the list stayed empty: DmaUnlock sent nothing
}

TEST_F(DmaRecords, TransferMayNotRunPastTheBufferItLocked) {
  std::vector<uint32_t> buffer(2048, 0xCCCCCCCC);
  // Locks the first 4096 of the buffer's 8192 bytes, so the host memory exists beyond the lock and
  // only the lock can be the reason for refusing.
  ASSERT_TRUE(card_->DmaBufferLock(buffer.data(), 4096));
  EXPECT_FALSE(card_->DmaReadFrame(1, 0, buffer.data(), 8192, true));
  // 512 words are 2048 bytes, so this request ends at byte 6144, 2048 past the locked range,
  // although it starts inside it.
  EXPECT_FALSE(card_->DmaRead(1, 0, buffer.data() + 512, 0, 4096, true));  // starts inside
  EXPECT_EQ(buffer, std::vector<uint32_t>(2048, 0xCCCCCCCC));
  EXPECT_TRUE(card_->DmaReadFrame(1, 0, buffer.data(), 4096, true));
  ASSERT_TRUE(card_->DmaUnlock());
}

// A top-down index counts down from the top: the address is top - (index + 1) x 8 MB + offset.
// With top at 0x40000000, index 0 and offset 0x100 give 0x3F800100, and index 2 with offset 0
// gives 0x3E800000.
TEST_F(DmaRecords, TopDownCountsEightMegabyteUnitsFromTheMemoryTop) {
  const uint64_t top = DeviceMemoryTop(DEVICE_ID_PELLIN_TEMPEST);  // 1 GB
  std::vector<uint32_t> out(1024), in(1024);
  for (size_t i = 0; i < out.size(); ++i) out[i] = uint32_t(i) * 7 + 1;
  ASSERT_TRUE(card_->DmaWriteTopDown(1, 0, out.data(), 0x100, 4096, true));
  ExpectRecord(port_.sent.back(), 5, 64, 2,
               {{24, 1},
                {28, static_cast<uint32_t>(Address(out.data()))},
                {36, 4096},
                {40, static_cast<uint32_t>(top - k8MB + 0x100)},
                {56, 1}});
  EXPECT_EQ(std::memcmp(At(top - k8MB + 0x100), out.data(), 4096), 0);
  EXPECT_EQ(sim_->Get(kivo::kVirtualRegisterTopDownDma), 0u);  // it served one transfer
  ASSERT_TRUE(card_->DmaReadTopDown(1, 2, in.data(), 0, 4096, true));
  ASSERT_TRUE(card_->DmaWriteTopDown(1, 2, out.data(), 0, 4096, true));
  EXPECT_EQ(std::memcmp(At(top - 3 * k8MB), out.data(), 4096), 0);
  // The last unit below the top holds the bottom of memory; one more leaves it.
  const uint32_t units = top / k8MB;
  // 1 GB holds 128 units, so index 127 starts at address 0 and index 128 would start 8 MB below
  // it.
  EXPECT_TRUE(card_->DmaReadTopDown(1, units - 1, in.data(), 0, 4096, true));
  EXPECT_FALSE(card_->DmaReadTopDown(1, units, in.data(), 0, 4096, true));
  // offset + bytes may not pass the memory top.
  EXPECT_FALSE(card_->DmaWriteTopDown(1, 0, out.data(), k8MB - 16, 32, true));
  // In 32 bits this index plus 1 wraps to 0, which would put the start at the memory top itself.
  // It has to be refused like other indexes that are too large.
  EXPECT_FALSE(card_->DmaWriteTopDown(1, 0xFFFFFFFF, out.data(), 0, 32, true));
  // Refused requests must leave the mode off too, or the next ordinary transfer would be addressed
  // from the start of memory instead of from its frame.
  EXPECT_EQ(sim_->Get(kivo::kVirtualRegisterTopDownDma), 0u);
}

TEST_F(DmaRecords, TopDownNeedsTheDeviceAndTheModeRegister) {
  std::vector<uint32_t> out(1024, 0x12345678);
  // Writes of register 10340 fail: the transfer is not sent at a top-down address.
  sim_->header().failWrite[0] = kivo::kVirtualRegisterTopDownDma;
  kivo::sim::StoreWord(sim_->header().faultsArmed, 1);
  port_.sent.clear();
  EXPECT_FALSE(card_->DmaWriteTopDown(1, 0, out.data(), 0, 4096, true));
  // The mode register must be set before the transfer goes out. Without the mode the driver would
  // take the same offset as relative to frame 0, so a failed write has to end the call.
  EXPECT_TRUE(port_.sent.empty());
  kivo::sim::StoreWord(sim_->header().faultsArmed, 0);
  // A transfer sent raw after the mode was set addresses memory from its start, once.
  ASSERT_TRUE(card_->WriteRegister(kivo::kVirtualRegisterTopDownDma, 1));
  ASSERT_TRUE(card_->DmaTransfer(1, false, 0, out.data(), 0x3F000000, 4096, true));
  EXPECT_EQ(std::memcmp(At(0x3F000000), out.data(), 4096), 0);
  // The same request now fails because the first transfer used up the mode. As an offset into
  // frame 0, 0x3F000000 lies far outside the 8 MB frame.
  EXPECT_FALSE(card_->DmaTransfer(1, false, 0, out.data(), 0x3F000000, 4096, true));
}

TEST_F(DmaRecords, TopDownOnCardsWithLessOrNoMemoryAboveTheFrames) {
  // The card is closed before its simulated board is removed, and the old board goes first so that
  // the next CKIVOCard opens the new one.
  card_.reset();
  kivo::testing::RemoveAllCards(sim_dir_);
  // 512 MB: index 64 would wrap to 0xFF800000 in 32 bits.
  SimCard tetra(DEVICE_ID_MARAV_GALE_TETRA);
  CKIVOCard card;
  std::vector<uint32_t> buffer(1024);
  // 512 MB holds 64 units, so index 63 is the bottom of memory.
  EXPECT_TRUE(card.DmaReadTopDown(1, 63, buffer.data(), 0, 4096, true));
  EXPECT_FALSE(card.DmaReadTopDown(1, 64, buffer.data(), 0, 4096, true));
  card.Close();
  kivo::testing::RemoveAllCards(sim_dir_);
  SimCard breeze(DEVICE_ID_PELLIN_BREEZE);  // no top-down DMA
  CKIVOCard other;
  // The refusal comes from the device's capabilities, and the check below shows that the mode
  // register was left alone.
  EXPECT_FALSE(other.DmaReadTopDown(1, 0, buffer.data(), 0, 4096, true));
  EXPECT_EQ(breeze.Get(kivo::kVirtualRegisterTopDownDma), 0u);
}

TEST_F(DmaRecords, PeerToPeerCopiesIntoTheWindowOfAnotherCard) {
  SimCard second(DEVICE_ID_PELLIN_TEMPEST);  // board 1
  CKIVOCard target(1);
  ASSERT_TRUE(target.IsOpen());
  kivo::CHANNEL_P2P_STRUCT p2p{};
  // A leftover value shows that announcing the target resets the field to 0.
  p2p.notTransferred = 0xDEAD;
  ASSERT_TRUE(target.DmaP2PTarget(2, 0x1000, 8192, &p2p));
  EXPECT_EQ(p2p.p2pSize, 32u);
  EXPECT_EQ(p2p.notTransferred, 0u);
  // The description goes out zero and comes back filled.
  ExpectRecord(port_.sent.back(), 19, 80, 1, {{28, 2}, {32, 0x1000}, {36, 8192}});
  EXPECT_NE(p2p.words[4], 0u);

  std::vector<uint32_t> frame(2048);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = 0xA0000000u + uint32_t(i);
  // Fills 8192 bytes of the source frame, of which the transfer below sends the first 4096. They
  // go 4096 bytes into the target's window and land at 0x1000000 + 0x1000 + 0x1000 = 0x1002000 on
  // the second card.
  ASSERT_TRUE(card_->DmaWrite(1, 6, frame.data(), 0x200, 8192, true));
  ASSERT_TRUE(card_->DmaP2PTransfer(2, 6, 0x200, 4096, 4096, 0, 0, &p2p));
  // The five words that the target call returned travel unchanged in this record. They tell the
  // driver which window of which card is meant, so the caller must keep them as they came.
  ExpectRecord(port_.sent.back(), 19, 80, 2,
               {{24, 2},
                {32, 6},
                {36, 0x200},
                {40, 4096},
                {44, 4096},
                {56, p2p.words[0]},
                {60, p2p.words[1]},
                {64, p2p.words[2]},
                {68, p2p.words[3]},
                {72, p2p.words[4]}});
  auto window = kivo::sim::MapCard(second.path());
  const uint8_t* landed = window->frameMemory() + 2 * k8MB + 0x1000 + 4096;
  EXPECT_EQ(std::memcmp(landed, frame.data(), 4096), 0);

  // Past the window's end, or with a description no target issued: nothing moves.
  std::memset(window->frameMemory() + 2 * k8MB + 0x1000 + 8192, 0x3C, 64);
  // 4096 bytes starting at 4100 end at 8196, 4 bytes past the 8192-byte window.
  EXPECT_FALSE(card_->DmaP2PTransfer(2, 6, 0, 4096, 4100, 0, 0, &p2p));
  // The size field of the copy stays valid, so the request gets past the structure check and it is
  // the driver that must notice the altered window size.
  kivo::CHANNEL_P2P_STRUCT forged = p2p;
  forged.words[3] = 0x100000;  // a larger window than announced
  EXPECT_FALSE(card_->DmaP2PTransfer(2, 6, 0, 16384, 0, 0, 0, &forged));
  EXPECT_EQ(window->frameMemory()[2 * k8MB + 0x1000 + 8192], 0x3C);
  // A window must lie inside one frame of the target.
  EXPECT_FALSE(target.DmaP2PTarget(2, k8MB - 4096, 8192, &p2p));
}

TEST_F(DmaRecords, PeerToPeerDescriptionChecksPrintTheirText) {
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(card_->DmaP2PTarget(0, 0, 4096, nullptr));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "DmaTransfer failed: pP2PData == NULL");
  kivo::CHANNEL_P2P_STRUCT p2p{};
  // 28 instead of the 32 that DmaP2PTarget fills in. A description therefore has to come from a
  // target call before a transfer can use it.
  p2p.p2pSize = 28;
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(card_->DmaP2PTransfer(1, 0, 0, 4096, 0, 0, 0, &p2p));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "DmaTransfer failed: pP2PData->p2pSize != sizeof(CHANNEL_P2P_STRUCT)");
  // Both checks fail in the card class, before a record is built and sent.
  EXPECT_TRUE(port_.sent.empty());
}

}  // namespace
