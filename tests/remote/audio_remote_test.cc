// kivoctl audio through the real kivod: a set-up made over --host lands on the served card and
// shows in audio --json over --host; a refused request writes nothing there either.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/remote/remote_test_support.h"
#include "tests/support/sim_card.h"

namespace kivo::testing {
namespace {

constexpr int kFileOctet = 23;

class RemoteAudioTest : public SimCardTest {};

TEST_F(RemoteAudioTest, SetAndShowOverHost) {
  SimCard card(0x10538200);
  Kivod server(kFileOctet);
  const std::string host = " --host " + server.address() + " ";

  const CommandResult set =
      RunCommand(Kivoctl(host + "audio set --system 3 --channels 8 --input 4 --record stop"));
  ASSERT_EQ(set.status, 0) << set.out;
  EXPECT_EQ(card.Get(278), 0x10000u);   // 8 channels, stopped
  EXPECT_EQ(card.Get(280), 0xC10001u);  // embedded, input 4 (bits 16 and 23), bit 22

  const CommandResult shown = RunCommand(Kivoctl(host + "--json audio --system 3"));
  ASSERT_EQ(shown.status, 0) << shown.out;
  const auto system = nlohmann::json::parse(shown.out)["systems"][0];
  EXPECT_EQ(system["channels"], 8);
  EXPECT_EQ(system["embeddedInput"], 4);
  EXPECT_EQ(system["record"], "stopped");
  EXPECT_EQ(system["inputPosition"], 0);

  const CommandResult refused =
      RunCommand(Kivoctl(host + "audio set --system 3 --channels 16 --delay 9000 2>/dev/null"));
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(card.Get(278), 0x10000u);
}

}  // namespace
}  // namespace kivo::testing
