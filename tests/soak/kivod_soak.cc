// Soak run of kivod (make soak; not part of make test): for SOAK_SECONDS (default 180) 64
// clients write their own bit of two shared registers through kivod while faults come and go
// on the card (latency, failing reads and writes of another register, refused batch messages),
// clients drop their connections mid-run, and playouts through kivod and on the card here are
// killed with SIGKILL. It ends with no lost bit, no failed read reported as a value, kivod's
// resident memory within 10% of where it stood after the warm-up, and every ring free.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kivo/card/card.h"
#include "kivo/sim/sim_store.h"
#include "tests/remote/remote_test_support.h"
#include "tests/support/kivoctl_run.h"
#include "tests/support/sim_dir.h"

namespace kivo::testing {
namespace {

constexpr int kFileOctet = 36;
constexpr int kClients = 64;
constexpr uint32_t kFirstRegister = 110;  // client i owns bit i % 32 of register 110 + i / 32
constexpr uint32_t kFaultRegister = 120;  // reads and writes of it fail from time to time
constexpr size_t kFrameBytes = 720 * 2 * 486;

using Clock = std::chrono::steady_clock;

double SoakSeconds() {
  const char* text = std::getenv("SOAK_SECONDS");
  const double seconds = text ? std::atof(text) : 180;
  return seconds > 0 ? seconds : 180;
}

// Resident memory of a process in kB.
long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

struct Tally {
  std::atomic<long> writes{0}, failed{0}, lostBits{0}, wrongValues{0}, reconnects{0};
};

// Client i: writes its bit again and again, reads it back after every write that succeeded;
// reads of the fault register must either fail or give the value it holds. Now and then it
// drops its connection without a word and connects again.
void RunClient(int i, const Kivod& server, Clock::time_point until, Tally& tally) {
  std::mt19937 random(i);
  const uint32_t reg = kFirstRegister + i / 32, shift = i % 32, mask = 1u << shift;
  std::optional<uint32_t> known;  // the bit as this client last saw it succeed
  while (Clock::now() < until) {
    RemoteCard card(0, false, 0, server.host());
    if (!card.IsOpen()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    uint32_t bit = 0;
    if (card.ReadRegister(reg, &bit, mask, shift)) {
      if (known && bit != *known) ++tally.lostBits;
      known = bit;
    }
    const int writes = 200 + int(random() % 2000);
    for (int k = 0; k < writes && card.IsOpen() && Clock::now() < until; ++k) {
      const uint32_t value = random() & 1;
      ++tally.writes;
      if (!card.WriteRegister(reg, value, mask, shift)) {
        ++tally.failed;
        known.reset();  // a write whose answer was lost may or may not have landed
        break;
      }
      known = value;
      uint32_t back = 2;
      if (card.ReadRegister(reg, &back, mask, shift) && back != value) ++tally.lostBits;
      if (k % 64 == 0) {
        uint32_t faulty = 0xDEADBEEF;
        if (card.ReadRegister(kFaultRegister, &faulty) && faulty != 0x5A5A5A5Au)
          ++tally.wrongValues;
      }
    }
    ++tally.reconnects;  // the card object goes: the connection closes mid-run
  }
}

TEST(KivodSoak, SixtyFourClientsWithFaultsAndKillsLoseNothing) {
  SimDir dir;
  // kivod's memory is watched: no quarantine of freed blocks under AddressSanitizer.
  setenv("ASAN_OPTIONS", "quarantine_size_mb=0:detect_leaks=1", 1);
  Kivod server(kFileOctet);
  unsetenv("ASAN_OPTIONS");
  ASSERT_TRUE(server.Running());
  {
    CKIVOCard card;
    ASSERT_TRUE(card.SetVideoFormat(KIVO_FORMAT_525_5994));
    for (uint32_t c = 0; c < 8; ++c) ASSERT_TRUE(card.SetFrameBufferFormat(c, KIVO_FBF_8BIT_YCBCR));
    ASSERT_TRUE(card.WriteRegister(kFirstRegister, 0) && card.WriteRegister(kFirstRegister + 1, 0));
    ASSERT_TRUE(card.WriteRegister(kFaultRegister, 0x5A5A5A5A));
  }
  const std::string played = dir.path() + "/played.raw";
  {
    std::ofstream out(played, std::ios::binary);
    for (int f = 0; f < 4; ++f) out << std::string(kFrameBytes, char(f + 1));
  }
  const auto mapping = sim::MapCard(sim::ListCards().at(0));
  ASSERT_NE(mapping, nullptr);
  sim::SimCardHeader& header = *mapping->view().header;

  const double seconds = SoakSeconds();
  const auto start = Clock::now();
  const Clock::time_point until =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  Tally tally;
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i)
    clients.emplace_back(RunClient, i, std::cref(server), until, std::ref(tally));

  // Faults and kills, while the clients run.
  std::mt19937 random(7);
  long baselineKb = -1;
  int killed = 0;
  std::vector<pid_t> playouts;
  const Clock::time_point warmUp =
      start + std::chrono::duration_cast<Clock::duration>(
                  std::chrono::duration<double>(std::min(20.0, seconds / 4)));
  while (Clock::now() < until) {
    switch (random() % 4) {
      case 0:
        sim::StoreWord(header.latencyUs, random() % 3 ? 0 : 200);
        break;
      case 1:
        sim::StoreWord(header.failRead[0], random() % 2 ? kFaultRegister : sim::kNoRegister);
        sim::StoreWord(header.failWrite[0], random() % 2 ? kFaultRegister : sim::kNoRegister);
        sim::StoreWord(header.faultsArmed, 1);
        break;
      case 2:
        sim::StoreWord(header.refuseMessages, random() % 4 == 0);
        break;
      default: {
        // A playout on a channel of its own, through kivod or here, killed a while later.
        const std::string channel = std::to_string(1 + playouts.size() % 8);
        std::vector<std::string> args;
        if (random() % 2) args = {"--host", server.address()};
        for (const std::string& a : {std::string("playout"), played, std::string("--channel"),
                                     channel, std::string("--format"), std::string("525 59.94"),
                                     std::string("--fbformat"), std::string("1"),
                                     std::string("--loop"), std::string("--ring"),
                                     std::string("3")})
          args.push_back(a);
        if (playouts.size() == 8) {
          kill(playouts.front(), SIGKILL);
          waitpid(playouts.front(), nullptr, 0);
          playouts.erase(playouts.begin());
          ++killed;
        }
        playouts.push_back(StartKivoctl(args, true));
      }
    }
    if (baselineKb < 0 && Clock::now() > warmUp) baselineKb = ResidentKb(server.pid());
    ASSERT_TRUE(server.Running()) << server.Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(50 + random() % 200));
  }
  for (pid_t child : playouts) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ++killed;
  }
  for (std::thread& t : clients) t.join();
  sim::StoreWord(header.latencyUs, 0);
  sim::StoreWord(header.refuseMessages, 0);
  sim::StoreWord(header.faultsArmed, 0);

  const long endKb = ResidentKb(server.pid());
  std::printf("soak: %.0f s, %ld writes (%ld failed), %ld reconnects, %d playouts killed; "
              "kivod %ld kB after warm-up, %ld kB at the end\n",
              seconds, tally.writes.load(), tally.failed.load(), tally.reconnects.load(), killed,
              baselineKb, endKb);
  EXPECT_EQ(tally.lostBits.load(), 0);
  EXPECT_EQ(tally.wrongValues.load(), 0);
  EXPECT_GT(tally.writes.load(), 0);
  EXPECT_TRUE(server.Running());
  ASSERT_GT(baselineKb, 0);
  EXPECT_LE(endKb, baselineKb * 11 / 10);
  // Every ring is free once the programs that held them are gone.
  CKIVOCard card;
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  for (uint32_t ac = 0; ac < 18; ++ac) {
    AutoCirculateStatusRecord status{};
    while (card.AutoCirculateGetStatus(ac, status) && status.state != kAcIdle &&
           Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(status.state, kAcIdle) << "ring " << ac;
  }
}

}  // namespace
}  // namespace kivo::testing
