// The embedded audio of a simulated input recorded through kivod: a program on the client side
// follows the served card's record position and copies its input buffer over the remote
// protocol, and what it reads is the line-up tone, without a gap across wraps.

#include <gtest/gtest.h>

#include "kivo/sim/sim_inputs.h"
#include "tests/remote/remote_test_support.h"
#include "tests/support/audio_capture.h"
#include "tests/support/sim_card.h"

namespace kivo::testing {
namespace {

constexpr int kFileOctet = 42;  // 127.42.x.y

class RemoteInputAudioTest : public SimCardTest {};

TEST_F(RemoteInputAudioTest, ToneOfAnSdiInputRecordedOverHost) {
  SimCard sim(0x10538200);
  std::string error;
  ASSERT_TRUE(sim::SetSimInputSignal(sim.view(), 2, KIVO_FORMAT_1080i_5994, &error)) << error;
  Kivod server(kFileOctet);
  CKIVOCard card(0, false, 0, server.host());
  ASSERT_TRUE(card.IsOpen());
  AudioCapture capture(card, 0, KIVOAudioSourceEmbedded, 2);  // SDI input 3, 16 channels
  const std::vector<uint32_t> words = capture.Record(0.8);
  EXPECT_GE(capture.wraps(), 2);  // 16 channels in 1 MB wrap every 0.34 s
  for (uint32_t c : {0u, 7u, 15u}) {
    SCOPED_TRACE(c);
    const std::vector<double> x = Channel(words, 16, c);
    const std::vector<Span> sound = Sounds(x, 12000);
    ASSERT_FALSE(sound.empty());
    for (const Span& run : sound) {
      EXPECT_NEAR(Frequency(x, run), (c + 1) * 250.0, 1.0);
      EXPECT_NEAR(LevelDbfs(x, run, (c + 1) * 250.0), -20.0, 0.1);
    }
  }
}

}  // namespace
}  // namespace kivo::testing
