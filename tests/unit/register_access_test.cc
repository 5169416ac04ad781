// Register reads and writes with mask and shift, multi-register reads, injected faults and
// concurrent writers, all through the full chain to the simulated card.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "kivo/card/card.h"
#include "tests/support/opened_card.h"

namespace {

// Drives register access through card_ and checks it from behind with Reg(), which reaches the
// simulated register directly, both to set a starting value and to see what a write left. FailRead
// and FailWrite make one register number fail while others keep working. The last test opens a
// card in each of two child processes and checks the result through Reg() in the parent, so it
// depends on the registers being shared between processes.
class RegisterAccess : public kivo::testing::OpenedCardTest {};

// after is the whole register following the write; readBack is the field alone, shifted down.
// First row: 1 moved up by 24 is 0x01000000, the mask clears the old field to leave 0xFCFFFFFF,
// and together they give 0xFDFFFFFF, which reads back as 1.
struct MaskCase {
  uint32_t before, value, mask, shift, after, readBack;
};

TEST_F(RegisterAccess, MaskedWriteChangesOnlyTheField) {
  const MaskCase cases[] = {
      {0xFFFFFFFF, 1, 0x3000000, 24, 0xFDFFFFFF, 1},
      {0x00000000, 3, 0x3000000, 24, 0x03000000, 3},
      {0x12345678, 0xCAFEF00D, 0xFFFFFFFF, 0, 0xCAFEF00D, 0xCAFEF00D},
      {0x0000FFFF, 0x1FF, 0x00000F00, 8, 0x0000FFFF, 0xF},  // value bits beyond the mask drop
      {0xA5A5A5A5, 0, 0x80000000, 31, 0x25A5A5A5, 0},
  };
  for (const auto& c : cases) {
    Reg(9) = c.before;
    ASSERT_TRUE(card_.WriteRegister(9, c.value, c.mask, c.shift));
    EXPECT_EQ(Reg(9), c.after) << std::hex << c.before << " " << c.mask;
    uint32_t value = 0;
    ASSERT_TRUE(card_.ReadRegister(9, value, c.mask, c.shift));
    EXPECT_EQ(value, c.readBack);
  }
}

TEST_F(RegisterAccess, EveryRegisterRangeIsReachable) {
  // 512-2047 are the LUT windows.
  for (uint32_t reg : {0u, 511u, 512u, 2047u, 2048u, 2113u, 5120u, 5631u, 10000u, 10371u}) {
    ASSERT_TRUE(card_.WriteRegister(reg, reg * 3)) << reg;
    uint32_t value = 0;
    ASSERT_TRUE(card_.ReadRegister(reg, &value)) << reg;
    EXPECT_EQ(value, reg * 3);
  }
  // Numbers right beside the valid ranges, plus the largest 32-bit one, which would show an offset
  // calculation that wraps round.
  for (uint32_t reg : {2114u, 5119u, 5632u, 9999u, 0xFFFFFFFFu})
    EXPECT_FALSE(card_.WriteRegister(reg, 1)) << reg;
}

TEST_F(RegisterAccess, InjectedReadFaultLeavesValueAndWriteFaultLeavesRegister) {
  Reg(267) = 0x55;
  FailRead(267);
  uint32_t value = 0xABCD;
  EXPECT_FALSE(card_.ReadRegister(267, &value));
  EXPECT_EQ(value, 0xABCDu);
  EXPECT_TRUE(card_.ReadRegister(266, &value));

  FailWrite(9);
  EXPECT_FALSE(card_.WriteRegister(9, 0xFFFFFFFF));
  EXPECT_EQ(Reg(9), 0u);
}

TEST_F(RegisterAccess, ReadRegisterMultiStopsAtFirstFailure) {
  for (uint32_t i = 0; i < 5; ++i) Reg(100 + i) = 0x1000 + i;
  RegisterInfo infos[5];
  for (uint32_t i = 0; i < 5; ++i) infos[i] = {100 + i, 0xEEEE, 0xFFFFFFFF, 0};
  // Register 101 holds 0x1001, so this field reads as 0x10.
  infos[1].registerMask = 0xFF00;
  infos[1].registerShift = 8;

  uint32_t failed = 0;
  EXPECT_TRUE(card_.ReadRegisterMulti(0, &failed, infos));
  EXPECT_EQ(infos[0].registerValue, 0xEEEEu);

  FailRead(102);
  EXPECT_FALSE(card_.ReadRegisterMulti(5, &failed, infos));
  // The failure is reported as a register number, not as a position in the list. Entries before it
  // are already filled in; it and the later ones keep 0xEEEE.
  EXPECT_EQ(failed, 102u);
  EXPECT_EQ(infos[0].registerValue, 0x1000u);
  EXPECT_EQ(infos[1].registerValue, 0x10u);
  EXPECT_EQ(infos[2].registerValue, 0xEEEEu);
  EXPECT_EQ(infos[3].registerValue, 0xEEEEu);
  EXPECT_EQ(infos[4].registerValue, 0xEEEEu);
}

TEST_F(RegisterAccess, WaitWithoutSubscriptionSleepsTheWholeTimeout) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(card_.WaitForInterrupt(eOutput1, 60));
  // Only a lower bound is checked, as a busy machine may wake the thread later.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
}

// Two processes write different fields of one register; each checks after every write that
// its own field holds what it wrote, so a lost update shows up at once.
TEST_F(RegisterAccess, ConcurrentProcessesNeverLoseEachOthersBits) {
  // More than 65536 writes, so the 16-bit field values wrap. The last is 99999 & 0xFFFF = 0x869F,
  // leaving 0x869F869F in the register.
  constexpr int kWrites = 100000;
  Reg(20) = 0;
  auto writer = [](uint32_t mask, uint32_t shift) -> int {
    CKIVOCard card;
    if (!card.IsOpen()) return 100;
    int lost = 0;
    for (int i = 0; i < kWrites; ++i) {
      const uint32_t value = static_cast<uint32_t>(i) & (mask >> shift);
      if (!card.WriteRegister(20, value, mask, shift)) return 101;
      uint32_t back = 0;
      if (!card.ReadRegister(20, &back, mask, shift)) return 102;
      if (back != value) ++lost;
    }
    // An exit status keeps only 8 bits, so 256 lost updates returned as a count would look like 0.
    return lost == 0 ? 0 : 1;
  };
  pid_t children[2];
  const std::pair<uint32_t, uint32_t> fields[2] = {{0x0000FFFF, 0}, {0xFFFF0000, 16}};
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    // _exit ends the child here, without running the parent's exit handlers or going on with the
    // test.
    if (children[c] == 0) _exit(writer(fields[c].first, fields[c].second));
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a writer lost bits or failed";
  }
  const uint32_t last = (kWrites - 1) & 0xFFFF;
  EXPECT_EQ(Reg(20), (last << 16) | last);
}

}  // namespace
