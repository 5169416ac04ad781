// kivod under load: sixteen clients write their own fields of one register at once, and a
// seventeenth is served meanwhile.

#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
}  // namespace kivo::testing
