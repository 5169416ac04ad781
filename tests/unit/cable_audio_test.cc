// The embedded audio a loopback cable carries: an SDI input cabled from an SDI output of the
// same card carries what the audio system that output names plays from its output buffer, read
// the way a capture program reads it (the input last address and top-down DMA); silence when
// nothing plays into the output; the input's own audio again once the cable is unplugged.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kivo/card/card.h"
#include "kivo/hardware/audio_layout.h"
#include "kivo/sim/sim_cables.h"
#include "kivo/sim/sim_inputs.h"
#include "kivo/sim/sim_store.h"
#include "tests/support/audio_capture.h"
#include "tests/support/sim_card.h"

namespace {

using kivo::testing::AudioCapture;
using kivo::testing::Channel;
using kivo::testing::Frequency;
using kivo::testing::SimCard;
using kivo::testing::Sounds;

constexpr uint32_t kTempest = 0x10538200;
constexpr uint32_t kSdiOut2 = 1, kSdiIn3 = 2;   // 0-based connectors
constexpr uint32_t kPlayer = 1, kRecorder = 0;  // audio systems 2 and 1
constexpr uint32_t kPlayChannels = 8;
// A 1 MB buffer of 8 channels wraps after this many frames (0.68 s).
constexpr uint32_t kPlayFrames = 0xFF000 / (kPlayChannels * 4);

// The word the player's buffer holds for `channel` of `frame`: distinct for every frame and
// channel, never 0, 24 bits in the top of the word.
uint32_t Ramp(uint32_t frame, uint32_t channel) {
  return (frame * kPlayChannels + channel + 1) << kAudioSampleShift;
}

class CableAudio : public kivo::testing::SimCardTest {
 protected:
  CableAudio() : sim_(kTempest), card_(0), mapping_(kivo::sim::MapCard(sim_.path())) {}
  void SetUp() override { Cable(card_, *mapping_); }
  // Cables SDI output 2 of `player` (board 0 or another) into SDI input 3 of board 0; system 2 of
  // `player` gets eight channels whose output buffer holds the ramp, carried by SDI output 2.
  void Cable(CKIVOCard& player, const kivo::sim::SimMapping& playerMapping) {
    ASSERT_TRUE(mapping_);
    ASSERT_TRUE(DeviceSupportsTopDownDMA(kTempest));
    ASSERT_TRUE(player.SetVideoFormat(KIVO_FORMAT_1080i_5994));  // what SDI output 2 sends
    std::string error;
    ASSERT_TRUE(kivo::sim::ConnectSimCable(playerMapping, kSdiOut2, *mapping_, kSdiIn3, &error))
        << error;
    ASSERT_TRUE(player.SetNumberAudioChannels(kPlayChannels, kPlayer));
    std::vector<uint32_t> ramp(size_t{kPlayFrames} * kPlayChannels);
    for (uint32_t f = 0; f < kPlayFrames; ++f)
      for (uint32_t c = 0; c < kPlayChannels; ++c) ramp[f * kPlayChannels + c] = Ramp(f, c);
    ASSERT_TRUE(player.DmaWriteTopDown(1, AudioBufferTopDownIndex(kPlayer, false), ramp.data(), 0,
                                       static_cast<uint32_t>(ramp.size() * 4), true));
    ASSERT_TRUE(player.SetSDIOutputAudioSystem(kSdiOut2, kPlayer));
  }
  // What system 1 records from SDI input 3 (16 channels) for `seconds`.
  std::vector<uint32_t> Record(double seconds) {
    AudioCapture capture(card_, kRecorder, KIVOAudioSourceEmbedded, kSdiIn3);
    return capture.Record(seconds);
  }
  // Starts system 2 of `player` and records for `seconds`: the recording is the played buffer,
  // frame after frame from the play position on, across the wraps of both buffers (at least
  // `playWraps` of the player's); the channels above the player's eight are silent.
  void ExpectThePlayedRampRecorded(CKIVOCard& player, double seconds, uint32_t playWraps) {
    ASSERT_TRUE(player.SetAudioControlBit9(kPlayer, true));
    uint32_t played = 0;
    ASSERT_TRUE(player.ReadAudioOutputLastAddress(played, kPlayer));
    AudioCapture capture(card_, kRecorder, KIVOAudioSourceEmbedded, kSdiIn3);
    const std::vector<uint32_t> words = capture.Record(seconds);
    EXPECT_GE(capture.wraps(), 2);  // 16 channels in 1 MB wrap every 0.34 s
    const size_t frames = words.size() / 16;
    ASSERT_GT(frames, size_t{playWraps} * kPlayFrames);

    // The first frame recorded is the one playing when recording started (within 50 ms).
    const uint32_t first = (words[0] >> kAudioSampleShift) / kPlayChannels;
    EXPECT_EQ(words[0], Ramp(first, 0));
    EXPECT_LT((first + kPlayFrames - played / (kPlayChannels * 4)) % kPlayFrames, 2400u);
    size_t wrong = 0;
    for (size_t k = 0; k < frames; ++k) {
      const uint32_t f = static_cast<uint32_t>((first + k) % kPlayFrames);
      for (uint32_t c = 0; c < 16; ++c) {
        const uint32_t expected = c < kPlayChannels ? Ramp(f, c) : 0;
        if (words[k * 16 + c] != expected && wrong++ < 5)
          ADD_FAILURE() << "frame " << k << " channel " << c + 1 << ": " << std::hex
                        << words[k * 16 + c] << " != " << expected;
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
  SimCard sim_;
  CKIVOCard card_;
  std::shared_ptr<kivo::sim::SimMapping> mapping_;
};

TEST_F(CableAudio, TheInputCarriesWhatTheCabledOutputPlays) {
  ExpectThePlayedRampRecorded(card_, 1.6, 2);
}

// The cable comes from SDI output 2 of board 1: board 0 records what board 1 plays.
TEST_F(CableAudio, ACableFromAnotherCardCarriesWhatThatCardPlays) {
  std::string error;
  ASSERT_TRUE(kivo::sim::RemoveSimCable(*mapping_, kSdiIn3, &error)) << error;
  const std::string path = kivo::sim::CreateCard(kTempest, "", &error);
  ASSERT_FALSE(path.empty()) << error;
  const auto otherMapping = kivo::sim::MapCard(path);
  ASSERT_TRUE(otherMapping);
  CKIVOCard other(1);
  Cable(other, *otherMapping);
  ExpectThePlayedRampRecorded(other, 0.8, 1);
}

// Nothing plays into the cabled output: the input is silent, though the player's buffer holds
// the ramp and the input's own audio is the tone.
TEST_F(CableAudio, ACableWithNothingPlayingIntoItCarriesSilence) {
  struct Case {
    const char* what;
    bool play;
    uint32_t outputSystem;
  } cases[] = {
      {"the output's system does not play", false, kPlayer},
      {"the output names a system that does not play", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(card_.SetAudioControlBit9(kPlayer, c.play));
    ASSERT_TRUE(card_.SetSDIOutputAudioSystem(kSdiOut2, c.outputSystem));
    const std::vector<uint32_t> words = Record(0.12);
    ASSERT_GE(words.size(), size_t{16} * 4800);
    size_t sounding = 0;
    for (uint32_t w : words) sounding += w != 0;
    EXPECT_EQ(sounding, 0u);
    ASSERT_TRUE(card_.SetAudioControlBit0(kRecorder, false));
  }
}

// Unplugged, the input carries its own audio again once it has a signal: the line-up tone.
TEST_F(CableAudio, UnpluggingTheCableBringsBackTheInputsOwnAudio) {
  ASSERT_TRUE(card_.SetAudioControlBit9(kPlayer, true));
  std::string error;
  ASSERT_TRUE(kivo::sim::RemoveSimCable(*mapping_, kSdiIn3, &error)) << error;
  ASSERT_TRUE(
      kivo::sim::SetSimInputSignal(mapping_->view(), kSdiIn3, KIVO_FORMAT_1080i_5994, &error))
      << error;
  const std::vector<uint32_t> words = Record(0.15);
  for (uint32_t c : {0u, 9u}) {
    SCOPED_TRACE("channel " + std::to_string(c + 1));
    const std::vector<double> x = Channel(words, 16, c);
    const auto sound = Sounds(x, 2400);
    ASSERT_FALSE(sound.empty());
    EXPECT_NEAR(Frequency(x, sound[0]), (c + 1) * 250.0, 1.0);
  }
}

}  // namespace
