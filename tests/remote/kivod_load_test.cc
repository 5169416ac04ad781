// kivod under load: sixteen clients write their own fields of one register at once, and a
// seventeenth is served meanwhile; at the default limit, sixty-four clients write their own bits
// of two registers while a sixty-fifth is refused, then served once a place frees.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/remote/remote_test_support.h"
#include "tests/support/sim_dir.h"

namespace kivo::testing {
namespace {

constexpr int kFileOctet = 12;
constexpr int kClients = 16;
constexpr uint32_t kWritesPerClient = 10000;
constexpr uint32_t kRegister = 100;

// Client i owns bits 2i and 2i+1 and writes (k + i) % 4 on its k-th write.
uint32_t FinalFieldValue(int client) { return (kWritesPerClient - 1 + client) % 4; }

TEST(KivodLoad, SixteenClientsWritingTheirFieldsLoseNoBits) {
  SimDir dir;
  Kivod server(kFileOctet);
  {
    RemoteCard reset(0, false, 0, server.host());
    ASSERT_TRUE(reset.WriteRegister(kRegister, 0));
  }

  std::atomic<int> failures{0};
  std::atomic<int> finished{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&, i] {
      RemoteCard card(0, false, 0, server.host());
      if (!card.IsOpen()) ++failures;
      for (uint32_t k = 0; k < kWritesPerClient && card.IsOpen(); ++k)
        if (!card.WriteRegister(kRegister, (k + i) % 4, 3u << (2 * i), 2 * i)) ++failures;
      ++finished;
    });
  }

  // A seventeenth client while the sixteen are at work.
  RemoteCard extra(0, false, 0, server.host());
  ASSERT_TRUE(extra.IsOpen());
  uint32_t id = 0;
  EXPECT_TRUE(extra.ReadRegister(50, &id));
  EXPECT_EQ(id, 0x10538200u);
  const int finishedWhenServed = finished.load();

  for (std::thread& t : clients) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_LT(finishedWhenServed, kClients) << "the seventeenth client came after the load";

  uint32_t expected = 0;
  for (int i = 0; i < kClients; ++i) expected |= FinalFieldValue(i) << (2 * i);
  uint32_t value = 0;
  ASSERT_TRUE(extra.ReadRegister(kRegister, &value));
  EXPECT_EQ(value, expected);
  EXPECT_EQ(CountLines(server.Log(), "connection from"), kClients + 2);
}

TEST(KivodLoad, SixtyFourClientsAtTheDefaultLimitLoseNoBit) {
  constexpr int kFull = 64;
  constexpr uint32_t kFirstRegister = 110;  // client i owns bit i % 32 of register 110 + i / 32
  SimDir dir;
  Kivod server(kFileOctet);
  {
    RemoteCard reset(0, false, 0, server.host());
    ASSERT_TRUE(reset.WriteRegister(kFirstRegister, 0));
    ASSERT_TRUE(reset.WriteRegister(kFirstRegister + 1, 0));
  }

  std::atomic<int> opened{0}, failures{0}, wrongReadBacks{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> clients;
  for (int i = 0; i < kFull; ++i) {
    clients.emplace_back([&, i] {
      RemoteCard card(0, false, 0, server.host());
      ++opened;
      while (!go.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (!card.IsOpen()) {
        ++failures;
        return;
      }
      const uint32_t reg = kFirstRegister + i / 32, shift = i % 32;
      uint32_t value = 0;
      for (uint32_t k = 0; k < kWritesPerClient; ++k) {
        value = (k + i) % 2;
        if (!card.WriteRegister(reg, value, 1u << shift, shift)) ++failures;
      }
      uint32_t back = 2;
      if (!card.ReadRegister(reg, &back, 1u << shift, shift) || back != value) ++wrongReadBacks;
    });
  }
  // Every place is taken: the sixty-fifth client is refused, with one log line.
  for (int i = 0; i < 3000 && opened.load() < kFull; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(opened.load(), kFull);
  {
    RemoteCard refused(0, false, 0, server.host());
    EXPECT_FALSE(refused.IsOpen());
  }
  go = true;
  EXPECT_EQ(CountLines(server.Log(), "clients already connected"), 1) << server.Log();

  // It is served once a client has finished and left (bounded wait).
  bool served = false;
  for (int attempt = 0; attempt < 3000 && !served; ++attempt) {
    RemoteCard late(0, false, 0, server.host());
    uint32_t id = 0;
    served = late.IsOpen() && late.ReadRegister(50, &id) && id == 0x10538200u;
    if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (std::thread& t : clients) t.join();
  EXPECT_TRUE(served);
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(wrongReadBacks.load(), 0);

  // Every bit holds its client's last value: client i wrote (k + i) % 2 last with k = 9999.
  RemoteCard check(0, false, 0, server.host());
  ASSERT_TRUE(check.IsOpen());
  for (uint32_t r = 0; r < 2; ++r) {
    uint32_t expected = 0;
    for (int bit = 0; bit < 32; ++bit)
      expected |= ((kWritesPerClient - 1 + 32 * r + bit) % 2) << bit;
    uint32_t value = 0;
    ASSERT_TRUE(check.ReadRegister(kFirstRegister + r, &value));
    EXPECT_EQ(value, expected) << "register " << kFirstRegister + r;
  }
  EXPECT_TRUE(server.Running());
}

}  // namespace
}  // namespace kivo::testing
