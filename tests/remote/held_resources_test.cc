// What a program holds on a card goes when the program goes: a ring whose program was killed
// (kill -9 of kivoctl playout, of a client of kivod) or whose open was closed is free for the
// next program at once; `kivoctl channel --stop` aborts a ring a live program forgot; DMA locks
// go with the open that took them. Flash programming runs one session at a time: a second run
// is refused at once, naming the first's process, and the flash ends as the first leaves it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kivo/card/card.h"
#include "kivo/sim/sim_dma.h"
#include "kivo/sim/sim_flash.h"
#include "tests/remote/remote_test_support.h"
#include "tests/support/bitfile_builder.h"
#include "tests/support/kivoctl_run.h"
#include "tests/support/sim_card.h"

namespace {

using namespace kivo;
using kivo::testing::RunKivoctl;
using kivo::testing::StartKivoctl;
using kivo::testing::ToolResult;

constexpr int kFileOctet = 34;
constexpr size_t kFrameBytes = 720 * 2 * 486;  // "525 59.94" in 8-bit YCbCr
const uint32_t kOut1 = kAcOutputChannels[0];

// Polls `done` every 20 ms for at most `seconds`; answers its last result.
template <typename Done>
bool Eventually(Done done, double seconds = 10) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Kills `child` with SIGKILL; reaped only after `check` ran, so that a dead process that is not
// yet reaped (a zombie) already counts as gone.
template <typename Check>
void KillThen(pid_t child, Check check) {
  kill(child, SIGKILL);
  check();
  int status = 0;
  waitpid(child, &status, 0);
}

class HeldResources : public kivo::testing::SimCardTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(card_.IsOpen());
    ASSERT_TRUE(card_.SetVideoFormat(KIVO_FORMAT_525_5994));
    ASSERT_TRUE(card_.SetFrameBufferFormat(0, KIVO_FBF_8BIT_YCBCR));
    std::ofstream out(Played(), std::ios::binary);
    for (int i = 0; i < 4; ++i) out << std::string(kFrameBytes, char(i + 1));
  }
  std::string Played() const { return sim_dir_.path() + "/played.raw"; }
  std::vector<std::string> Playout(const std::string& host = "") const {
    std::vector<std::string> args;
    if (!host.empty()) args = {"--host", host};
    for (const char* arg : {"playout", "", "--channel", "1", "--format", "525 59.94", "--fbformat",
                            "1", "--loop", "--ring", "4"})
      args.push_back(*arg ? arg : Played());
    return args;
  }
  uint32_t State(uint32_t acChannel) {
    AutoCirculateStatusRecord status{};
    EXPECT_TRUE(card_.AutoCirculateGetStatus(acChannel, status));
    return status.state;
  }
  bool InitRing(CKIVOCard& card) {
    const uint8_t z = 0;
    return card.AutoCirculateInitEx(kOut1, 0, 3, 1, 0, z, z, z, z, z, z, z, z);
  }
  CKIVOCard card_;
};

TEST_F(HeldResources, RingOfAKilledPlayoutIsFreeAtOnce) {
  const pid_t child = StartKivoctl(Playout());
  ASSERT_TRUE(Eventually([&] { return State(kOut1) == kAcRunning; })) << "playout never ran";
  EXPECT_FALSE(InitRing(card_)) << "a live program's ring was taken over";
  KillThen(child, [&] {
    EXPECT_TRUE(Eventually([&] { return InitRing(card_); }, 2));
  });
  ASSERT_TRUE(card_.AutoCirculateAbort(kOut1));
  // The next program plays out on the channel as if nothing had happened.
  const ToolResult again = RunKivoctl(
      "playout " + Played() + " --channel 1 --format \"525 59.94\" --fbformat 1 --ring 4");
  EXPECT_EQ(again.status, 0) << again.err;
}

TEST_F(HeldResources, RingOfAKilledClientOfKivodIsFreedWhenItsConnectionCloses) {
  kivo::testing::Kivod server(kFileOctet);
  const pid_t child = StartKivoctl(Playout(server.address()));
  ASSERT_TRUE(Eventually([&] { return State(kOut1) == kAcRunning; })) << server.Log();
  KillThen(child, [&] {
    EXPECT_TRUE(Eventually([&] { return State(kOut1) == kAcIdle; }, 5)) << server.Log();
  });
  EXPECT_TRUE(InitRing(card_));
  EXPECT_TRUE(server.Running());
}

TEST_F(HeldResources, ClosingAnOpenReleasesItsRingsAndLocksButNotAnothersRing) {
  auto other = std::make_unique<CKIVOCard>();
  ASSERT_TRUE(InitRing(*other));
  std::vector<uint32_t> buffer(256), others(256);
  const auto address = reinterpret_cast<uintptr_t>(buffer.data());
  ASSERT_TRUE(other->DmaBufferLock(buffer.data(), 1024));
  ASSERT_TRUE(other->DmaBufferLock(others.data(), 1024));
  ASSERT_TRUE(card_.DmaBufferLock(buffer.data(), 1024));
  EXPECT_FALSE(InitRing(card_));
  EXPECT_FALSE(card_.DmaBufferUnlock(others.data()));  // not this open's lock
  EXPECT_EQ(sim::LockCount(address), 2u);

  other.reset();
  EXPECT_EQ(State(kOut1), kAcIdle);
  EXPECT_EQ(sim::LockCount(address), 1u);  // this open's lock stays
  EXPECT_EQ(sim::LockCount(reinterpret_cast<uintptr_t>(others.data())), 0u);
  ASSERT_TRUE(InitRing(card_));
  // Another open closing leaves this open's ring alone.
  CKIVOCard().Close();
  EXPECT_EQ(State(kOut1), kAcInitialised);
  ASSERT_TRUE(card_.DmaBufferUnlock(buffer.data()));
  EXPECT_EQ(sim::LockCount(address), 0u);
}

TEST_F(HeldResources, ChannelStopAbortsTheRingOfALiveProgram) {
  const pid_t child = StartKivoctl(Playout());
  ASSERT_TRUE(Eventually([&] { return State(kOut1) == kAcRunning; }));
  const ToolResult stop = RunKivoctl("channel --channel 1 --stop");
  EXPECT_EQ(stop.status, 0) << stop.err;
  EXPECT_EQ(State(kOut1), kAcIdle);
  EXPECT_TRUE(InitRing(card_));
  EXPECT_TRUE(card_.AutoCirculateAbort(kOut1));
  KillThen(child, [] {});
  EXPECT_EQ(RunKivoctl("channel --channel 9 --stop").status, 2);
}

// ---- One flash session at a time ------------------------------------------------------------

class FlashSessions : public kivo::testing::TempestCardTest {
 protected:
  FlashSessions() {
    // Slow enough that the second run starts while the first erases.
    kivo::sim::StoreWord(kivo::sim::FlashState(sim_.view()).sectorEraseUs, 3000);
  }
  std::string Bitfile(const char* date, const std::string& name) {
    kivo::testing::BitfileFields fields;
    fields.date = date;
    fields.dataBytes = 20000;
    return kivo::testing::WriteFile(sim_dir_.path() + "/" + name,
                                    kivo::testing::BuildBitfile(fields).bytes);
  }
  uint32_t ProgressState() const { return sim_.Get(10370); }
};

TEST_F(FlashSessions, SecondRunIsRefusedNamingTheFirstAndTheFlashEndsAsTheFirstLeavesIt) {
  const std::string first = Bitfile("2026/01/01", "first.bit");
  const std::string second = Bitfile("2026/02/02", "second.bit");
  const pid_t child = StartKivoctl({"flash", "program", first, "--verify"});
  ASSERT_TRUE(Eventually([&] { return sim_.Get(10368) != 0 && ProgressState() != 5; }));
  const ToolResult refused = RunKivoctl("flash program " + second);
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.err.find("process " + std::to_string(child)), std::string::npos)
      << refused.err;
  EXPECT_NE(ProgressState(), 5u) << "the refused run ended the first's session";
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const ToolResult info = RunKivoctl("flash info");
  EXPECT_NE(info.out.find("2026/01/01"), std::string::npos) << info.out << info.err;
  // With the first run over, the next one goes ahead.
  const ToolResult next = RunKivoctl("flash program " + second);
  EXPECT_EQ(next.status, 0) << next.err;
}

TEST_F(FlashSessions, SessionOfAKilledProgramOrAClosedOpenEnds) {
  const pid_t child = StartKivoctl({"flash", "program", Bitfile("2026/01/01", "a.bit")});
  ASSERT_TRUE(Eventually([&] { return sim_.Get(10368) != 0 && ProgressState() != 5; }));
  CKIVOCard card;
  KillThen(child, [&] {
    EXPECT_TRUE(Eventually([&] { return card.WriteRegister(10370, 0); }, 2));
  });
  // This open holds the session now: another open is refused and reads the holder's ID.
  {
    CKIVOCard other;
    EXPECT_FALSE(other.WriteRegister(59, 0));
    uint32_t holder = 0;
    EXPECT_TRUE(other.ReadRegister(kVirtualRegisterFlashSessionHolder, &holder));
    EXPECT_EQ(holder, static_cast<uint32_t>(getpid()));
  }
  uint32_t holder = 1;
  EXPECT_TRUE(card.ReadRegister(kVirtualRegisterFlashSessionHolder, &holder));
  EXPECT_EQ(holder, 0u);  // the holder reads 0
  card.Close();
  CKIVOCard after;
  EXPECT_TRUE(after.WriteRegister(59, 0));
}

}  // namespace
