// kivoctl audio against the simulated card: a set-up made with audio set shows in audio --json
// and lands in the registers; bad input is one line with exit status 2 and nothing written.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "tests/support/kivoctl_run.h"
#include "tests/support/sim_card.h"

namespace {

using kivo::testing::RunKivoctl;

class KivoctlAudio : public kivo::testing::TempestCardTest {};

TEST_F(KivoctlAudio, SetThenShow) {
  const auto set = RunKivoctl(
      "audio set --system 6 --channels 16 --input 7 --buffer 4 --delay 300 --pcm 2,8 "
      "--record pause --sdi-output 3 --stream 2");
  ASSERT_EQ(set.status, 0) << set.err;
  const auto shown = RunKivoctl("audio --json");
  ASSERT_EQ(shown.status, 0) << shown.err;
  const auto all = nlohmann::json::parse(shown.out);
  ASSERT_EQ(all["systems"].size(), 8u);
  const auto& s = all["systems"][5];
  EXPECT_EQ(s["system"], 6);
  EXPECT_EQ(s["channels"], 16);
  EXPECT_EQ(s["source"], "embedded");
  EXPECT_EQ(s["embeddedInput"], 7);
  EXPECT_EQ(s["bufferBytes"], 0x400000);
  EXPECT_EQ(s["wrapAddress"], 0x3FC000);
  EXPECT_EQ(s["delay"], 300);
  EXPECT_EQ(s["pcmPairs"], nlohmann::json({2, 8}));
  EXPECT_EQ(s["record"], "paused");
  EXPECT_EQ(s["sdiOutputs"], nlohmann::json::parse(R"([{"output":3,"stream":2}])"));
  // The same set-up in the registers of audio system 6.
  EXPECT_EQ(sim_.Get(444), 0x20100801u);  // 4 MB, 16 channels, running but paused
  EXPECT_EQ(sim_.Get(445), 0xC00001u);    // embedded (code 1), input 7 (bit 23), bit 22
  EXPECT_EQ(sim_.Field(493, 0x1FFF, 0), 300u);
  EXPECT_EQ(sim_.Get(497), (1u << 9) | (1u << 15));
  EXPECT_EQ(sim_.Get(169), (1u << 19) | (1u << 31));  // system 6 = 0b101 in bits 19, 29, 31

  // Paused, the record position holds between two looks; --system shows one system.
  const auto one = nlohmann::json::parse(RunKivoctl("audio --json --system 6").out);
  ASSERT_EQ(one["systems"].size(), 1u);
  EXPECT_EQ(one["systems"][0]["inputPosition"], s["inputPosition"]);
  // Running again, the plain listing says so.
  ASSERT_EQ(RunKivoctl("audio set --system 6 --record run --source hdmi").status, 0);
  const auto text = RunKivoctl("audio --system 6");
  EXPECT_NE(text.out.find("record:          running"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("source:          hdmi"), std::string::npos) << text.out;
  // Playing, the play position moves on between two looks.
  ASSERT_EQ(RunKivoctl("audio set --system 6 --play run").status, 0);
  EXPECT_EQ(sim_.Get(444) & (1u << 9), 1u << 9);
  const auto play = [] {
    return nlohmann::json::parse(
        RunKivoctl("audio --json --system 6").out)["systems"][0]["outputPosition"];
  };
  EXPECT_NE(play(), play());
}

TEST_F(KivoctlAudio, BadInputIsOneLineAndWritesNothing) {
  const char* cases[] = {
      "audio --system 9",
      "audio set --system 0 --channels 8",
      "audio set --system 9 --channels 8",
      "audio set --system 1 --channels 12",
      "audio set --system 1 --input 9",
      "audio set --system 1 --input 6",  // systems 1-4 reach inputs 1-4
      "audio set --system 1 --source tape",
      "audio set --system 1 --source embedded",
      "audio set --system 1 --source analog --input 2",
      "audio set --system 1 --buffer 2",
      "audio set --system 1 --delay 8192",
      "audio set --system 1 --pcm 9",
      "audio set --system 1 --pcm 1,x",
      "audio set --system 1 --record reset",
      "audio set --system 1 --play pause",
      "audio set --system 1 --sdi-output 9",
      "audio set --system 1 --sdi-output 1 --stream 3",
      "audio set --system 1 --stream 2",
      // A valid part before a bad one must not be written either.
      "audio set --system 1 --channels 16 --buffer 3",
  };
  std::array<uint32_t, 512> before{};
  for (uint32_t r = 0; r < before.size(); ++r) before[r] = sim_.Get(r);
  for (const char* args : cases) {
    const auto r = RunKivoctl(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    for (uint32_t reg = 0; reg < before.size(); ++reg)
      ASSERT_EQ(sim_.Get(reg), before[reg]) << args << ": register " << reg;
  }
}

TEST_F(KivoctlAudio, SmallDevicesRefuseWhatTheyLack) {
  kivo::testing::RemoveAllCards(sim_dir_);
  kivo::testing::SimCard gust(0x10293000);  // 2 SDI inputs, 2 audio systems, no delay or PCM
  for (const char* args : {"audio set --system 3 --channels 8", "audio set --system 1 --input 3",
                           "audio set --system 1 --delay 5", "audio set --system 2 --pcm 1"}) {
    const auto r = RunKivoctl(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
  }
  EXPECT_EQ(gust.Get(24), 0u);
  EXPECT_EQ(gust.Get(25), 0u);
  const auto ok = RunKivoctl("--json audio set --system 2 --input 2 --channels 8");
  ASSERT_EQ(ok.status, 0) << ok.err;
  const auto shown = nlohmann::json::parse(ok.out);
  EXPECT_EQ(shown["embeddedInput"], 2);
  EXPECT_EQ(shown["channels"], 8);
  EXPECT_TRUE(shown["delay"].is_null());
}

}  // namespace
