// Opening, closing and identifying cards through the full chain against the simulated driver.

#include <gtest/gtest.h>

#include <string>

#include "kivo/card/card.h"
#include "kivo/platform/driver_port.h"
#include "kivo/platform/error_box.h"
#include "kivo/signals/lumo2_vid_proc.h"
#include "kivo/sim/sim_driver.h"
#include "kivo/sim/sim_store.h"
#include "tests/support/sim_dir.h"

namespace {

using kivo::testing::SimCardTest;

// Error boxes shown during a test, collected instead of printed.
std::vector<std::string> g_boxes;
// The handler is a plain function pointer without a context argument, so the boxes go to a global.
// Title and text are joined by a bar so that one comparison covers both.
void CollectBox(const char* title, const char* text) {
  g_boxes.push_back(std::string(title) + "|" + text);
}

class DeviceOpen : public SimCardTest {
 protected:
  void SetUp() override {
    // The list is global and outlives each test, so boxes of an earlier test would be counted
    // here.
    g_boxes.clear();
    kivo::platform::SetErrorBoxHandler(CollectBox);
  }
  void TearDown() override { kivo::platform::SetErrorBoxHandler(nullptr); }

  // The image of board `n` (cards are created on first enumeration).
  kivo::sim::SimCardView Board(size_t n) {
    mappings_.push_back(kivo::sim::MapCard(kivo::sim::ListCards().at(n)));
    return mappings_.back()->view();
  }
  std::string AddCard(uint32_t id, const std::string& slot = "") {
    std::string error;
    std::string path = kivo::sim::CreateCard(id, slot, &error, kivo::sim::PowerOn::kBlank);
    EXPECT_FALSE(path.empty()) << error;
    return path;
  }

  std::vector<std::shared_ptr<kivo::sim::SimMapping>> mappings_;
};

// Exposes the protected members a test needs to see.
class ProbeCard : public CKIVOCard {
 public:
  using CKIVOCard::CKIVOCard;
  int Handle() const { return _deviceHandle; }
  uint16_t BoardNumber() const { return _boardNumber; }
  void SetBoardType(uint32_t type) { _boardType = type; }
};

TEST_F(DeviceOpen, DefaultCardIsCreatedOnFirstUse) {
  CKIVOCard card;
  ASSERT_TRUE(card.IsOpen());
  EXPECT_EQ(card.GetDeviceID(), 0x10538200);
  EXPECT_FALSE(card.IsRemote());
  EXPECT_STREQ(card.GetHostName(), "");
  EXPECT_EQ(kivo::sim::ListCards().size(), 1u);
}

// The simulated driver binds itself as the port's default at start-up; without a default
// binding the port has no devices and a card does not open.
TEST_F(DeviceOpen, TheSimulatedDriverIsTheDefaultBindingAndWithoutOneNothingOpens) {
  EXPECT_EQ(&kivo::platform::GetDriverPort(), &kivo::sim::TheSimDriver());
  kivo::platform::SetDefaultDriverPort(nullptr);
  EXPECT_TRUE(kivo::platform::GetDriverPort().Enumerate().empty());
  EXPECT_FALSE(CKIVOCard().IsOpen());
  kivo::platform::SetDefaultDriverPort(
      []() -> kivo::platform::DriverPort& { return kivo::sim::TheSimDriver(); });
  EXPECT_TRUE(CKIVOCard().IsOpen());
}

TEST_F(DeviceOpen, ModelComesFromEnvironment) {
  // The card is created inside the constructor, so the variable must be set before it and can be
  // removed right after, which keeps it from later tests.
  setenv("KIVO_SIM_DEVICE", "0x10294700", 1);
  CKIVOCard card;
  unsetenv("KIVO_SIM_DEVICE");
  EXPECT_EQ(card.GetDeviceID(), 0x10294700);
}

TEST_F(DeviceOpen, OpenSameBoardKeepsHandleOtherBoardReopens) {
  AddCard(0x10538200);  // board 0
  AddCard(0x10294700);  // board 1
  ProbeCard card(0);
  ASSERT_TRUE(card.IsOpen());
  const int handle = card.Handle();
  // Opening the board that is already open must keep the handle, while another number has to
  // switch to that board.
  EXPECT_TRUE(card.Open(0, false, 0, nullptr));
  EXPECT_EQ(card.Handle(), handle);

  EXPECT_TRUE(card.Open(1, false, 0, nullptr));
  EXPECT_EQ(card.BoardNumber(), 1);
  EXPECT_EQ(card.GetDeviceID(), 0x10294700);
}

// A device ID that cannot be read at open is -1, not the previous board's.
TEST_F(DeviceOpen, UnreadableDeviceIDIsMinusOneNotThePreviousBoards) {
  AddCard(0x10538200);  // board 0
  AddCard(0x10294700);  // board 1
  ProbeCard card(1);
  ASSERT_EQ(card.GetDeviceID(), 0x10294700);
  ASSERT_TRUE(card.Close());
  auto& header = *Board(0).header;
  // Register 50 holds the device ID. The open itself still succeeds, and the failed read must give
  // -1 rather than the 0x10294700 of the board opened before.
  kivo::sim::StoreWord(header.failRead[0], 50);
  kivo::sim::StoreWord(header.faultsArmed, 1);
  EXPECT_TRUE(card.Open(0, false, 0, nullptr));
  EXPECT_EQ(card.GetDeviceID(), -1);
}

// Null output pointers are refused before any access.
TEST_F(DeviceOpen, NullOutputPointersAnswerFalse) {
  CKIVOCard card(0);
  ASSERT_TRUE(card.IsOpen());
  EXPECT_FALSE(card.ReadRegister(50, static_cast<uint32_t*>(nullptr)));
  uint32_t failed = 7;
  EXPECT_FALSE(card.ReadRegisterMulti(3, &failed, nullptr));
  EXPECT_EQ(failed, 7u);
  // With a count of zero there is nothing to store, so the null pointer is accepted.
  EXPECT_TRUE(card.ReadRegisterMulti(0, &failed, nullptr));
}

TEST_F(DeviceOpen, EmptyHostNameOpensLocally) {
  CKIVOCard card(0, false, 0, "");
  EXPECT_TRUE(card.IsOpen());
  EXPECT_FALSE(card.IsRemote());
}

TEST_F(DeviceOpen, MissingBoardLeavesClosedObject) {
  CKIVOCard card(3);
  EXPECT_FALSE(card.IsOpen());
  EXPECT_EQ(card.GetDeviceID(), -1);
  uint32_t value = 77;
  EXPECT_FALSE(card.ReadRegister(0, &value));
  EXPECT_EQ(value, 77u);
  EXPECT_TRUE(card.Close());  // a closed local object closes trivially
}

TEST_F(DeviceOpen, WrongBoardTypeIsRefusedWithTextOnlyWhenDisplayingErrors) {
  ProbeCard card(0);
  // The constructor has opened board 0, so closing it first makes the calls below start from a
  // closed card.
  card.Close();
  card.SetBoardType(0);
  EXPECT_FALSE(card.Open(0, false, 0, nullptr));
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_FALSE(card.Open(0, true, 0, nullptr));
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "CKIVOWinDriverInterface|Open not called with BOARDTYPE_KIVO");
}

TEST_F(DeviceOpen, FrameMemoryFollowsGeometryAndFormatAtOpen) {
  auto board = Board(0);
  // Geometry 8 in register 0 bits 3-6; format 22 = bit 4 (register 1 bit 6) + 6 (bits 1-4).
  board.regs->main[0] = 8 << 3;
  // The value is 64 + 12 = 76: bit 6 counts as 16 and bits 1-4 hold 6, together format 22. The
  // registers are set before the card is constructed because the sizes follow from their values at
  // open.
  board.regs->main[1] = (1 << 6) | (6 << 1);
  CKIVOCard card;
  EXPECT_EQ(card.GetFrameBufferByteSize(), 4u * 0x800000);
  // Each buffer takes four units of 0x800000 bytes, and 111 / 4 leaves 27 whole buffers, so the
  // last index is 26.
  EXPECT_EQ(card.GetNumFrameBuffers(), 111u / 4);
  EXPECT_EQ(card.GetLastFrameBufferIndex(), 111u / 4 - 1);
}

TEST_F(DeviceOpen, UnpluggedCardFailsOpenAndAccess) {
  auto board = Board(0);
  CKIVOCard card;
  ASSERT_TRUE(card.IsOpen());
  // The flag lives in the shared card image, so it takes effect on a card that is already open.
  kivo::sim::StoreWord(board.header->unplugged, 1);
  uint32_t value = 5;
  EXPECT_FALSE(card.ReadRegister(50, &value));
  EXPECT_EQ(value, 5u);
  EXPECT_FALSE(card.WriteRegister(9, 1));
  EXPECT_EQ(card.GetDeviceID(), -1);

  CKIVOCard second;
  EXPECT_FALSE(second.IsOpen());
  kivo::sim::StoreWord(board.header->unplugged, 0);
  CKIVOCard third;
  EXPECT_TRUE(third.IsOpen());
}

TEST_F(DeviceOpen, ExclusiveOpenKeepsOthersOut) {
  CKIVOCard shared;
  ASSERT_TRUE(shared.IsOpen());
  ProbeCard exclusive(0);
  // The share mode counts at open, so the handle from the constructor is closed before the mode is
  // changed.
  exclusive.Close();
  exclusive.SetShareMode(false);
  EXPECT_FALSE(exclusive.Open(0, false, 0, nullptr));
  shared.Close();
  EXPECT_TRUE(exclusive.Open(0, false, 0, nullptr));
  CKIVOCard another;
  EXPECT_FALSE(another.IsOpen());
}

TEST_F(DeviceOpen, GetDeviceIDWarnsOnEveryMismatch) {
  auto board = Board(0);
  CKIVOCard card;
  // Changed after the open, so the stored _boardID still names the old model while the register
  // gives the new one. GetDeviceID returns the register's value.
  kivo::sim::StoreWord(board.regs->main[50], 0x10294700);
  // The second round shows that the warning isn't given just once.
  for (int i = 0; i < 2; ++i) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(card.GetDeviceID(), 0x10294700);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("## WARNING:  GetDeviceID:  0x", 0), 0u) << err;
    EXPECT_NE(err.find(":  KIVODeviceID MaravGale read from register 50 doesn't match _boardID "
                       "PellinTempest\n"),
              std::string::npos)
        << err;
  }
}

TEST_F(DeviceOpen, SlotCodeFromInstanceIdText) {
  // The two digits are taken as they stand, so DB10 gives 0xDB10, not 0xDB0A. 01 and 11 are
  // accepted while 00 and 12 give 0, as does a text with only one digit.
  const std::pair<const char*, uint32_t> cases[] = {
      {"PCI\\X\\DB01", 0xDB01},
      {"DB09", 0xDB09},
      {"x&DB10&y", 0xDB10},
      {"DB11", 0xDB11},
      {"DB12", 0},
      {"DB00", 0},
      {"DB1", 0},
      {"no slot", 0},
      {"DBX1 DB05", 0},  // only the first "DB" counts
  };
  for (const auto& [text, code] : cases)
    EXPECT_EQ(CKIVOWinDriverInterface::SlotCodeFromInstanceId(text), code) << text;
}

TEST_F(DeviceOpen, SlotCodeIsWrittenToVirtualRegister) {
  AddCard(0x10538200, "DB10");
  AddCard(0x10538200, "DB99");
  for (uint16_t board : {0, 1}) {
    CKIVOCard card(board);
    // Starts at 1 so that the 0 expected for DB99 must come from the read.
    uint32_t slot = 1;
    ASSERT_TRUE(card.ReadRegister(10371, &slot));
    EXPECT_EQ(slot, board == 0 ? 0xDB10u : 0u);
  }
}

TEST_F(DeviceOpen, VidProcChainOpensAndClosesTheDevice) {
  {
    // The inner scope destroys the object before the exclusive open, which would fail while
    // another handle is open.
    CLumo2VidProc proc(0, false, 0);
    EXPECT_TRUE(proc.IsOpen());
    EXPECT_FALSE(proc.IsRemote());
  }
  // The destructor closed the device: an exclusive open succeeds again.
  ProbeCard exclusive(0);
  exclusive.Close();
  exclusive.SetShareMode(false);
  EXPECT_TRUE(exclusive.Open(0, false, 0, nullptr));
}

TEST_F(DeviceOpen, DriverVersionAndVirtualRegisters) {
  CKIVOCard card;
  uint32_t version = 0;
  ASSERT_TRUE(card.GetDriverVersion(version));
  EXPECT_EQ(version, kivo::sim::kSimDriverVersion);
  // Writes a nonzero value first, so that the 0 read back proves the clearing.
  ASSERT_TRUE(card.WriteRegister(10054, 1234));
  ASSERT_TRUE(card.ClearVirtualRegister10054());
  uint32_t value = 1;
  ASSERT_TRUE(card.ReadRegister(10054, &value));
  EXPECT_EQ(value, 0u);
  // A number the card does not have fails and leaves the value.
  value = 9;
  EXPECT_FALSE(card.ReadRegister(4000, &value));
  EXPECT_EQ(value, 9u);
}

}  // namespace
