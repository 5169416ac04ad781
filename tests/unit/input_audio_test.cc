// The embedded audio of the simulated card's inputs, read the way a capture program reads it:
// an audio system records an input into its buffer in card memory, the program follows the
// input last address and copies what arrived with top-down DMA. The line-up tone's frequency,
// level and breaks per channel, continuity across buffer wraps, silence, WAV files, the HDMI
// source, inputs without a signal, the play position, and `kivoctl sim input --audio`.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "kivo/card/card.h"
#include "kivo/hardware/audio_layout.h"
#include "kivo/sim/sim_audio.h"
#include "kivo/sim/sim_audio_tone.h"
#include "kivo/sim/sim_inputs.h"
#include "tests/support/audio_capture.h"
#include "tests/support/bitfile_builder.h"
#include "tests/support/kivoctl_run.h"
#include "tests/support/opened_card.h"
#include "tests/support/sim_card.h"

namespace {

using kivo::testing::AudioCapture;
using kivo::testing::Breaks;
using kivo::testing::Channel;
using kivo::testing::Frequency;
using kivo::testing::LevelDbfs;
using kivo::testing::RunKivoctl;
using kivo::testing::SimCard;
using kivo::testing::Sounds;
using kivo::testing::Span;

constexpr uint32_t kTempest = 0x10538200;
constexpr uint32_t kTarsaEdge = 0x10378800;  // has an HDMI input
constexpr uint32_t kSdiIn3 = 2;              // DeviceInput of SDI input 3
constexpr uint32_t kFrameBytes16 = 16 * 4;

class InputAudio : public kivo::testing::ModelCardTest {
 protected:
  void SetUp() override { Open(kTempest); }
  void Signal(uint32_t input, KIVOVideoFormat format) {
    std::string error;
    ASSERT_TRUE(kivo::sim::SetSimInputSignal(sim_->view(), input, format, &error)) << error;
  }
  std::string WriteWav(const std::string& name, uint32_t rate, uint16_t format, uint16_t channels,
                       uint16_t bits, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> b;
    auto put = [&b](uint32_t v, int n) {
      for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    auto tag = [&b](const char* t) { b.insert(b.end(), t, t + 4); };
    tag("RIFF");
    put(uint32_t(36 + data.size()), 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(format, 2);
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * bits / 8, 4);
    put(channels * bits / 8, 2);
    put(bits, 2);
    tag("data");
    put(uint32_t(data.size()), 4);
    b.insert(b.end(), data.begin(), data.end());
    const std::string path = sim_dir_.path() + "/" + name;
    return kivo::testing::WriteFile(path, b);
  }
};

// Audio system 1 fed from SDI input 3: every channel is its own tone at -20 dBFS, breaking for
// 25 ms once a second, and the samples run on without a gap or a repeat across buffer wraps.
TEST_F(InputAudio, SdiInputCarriesTheLineUpToneContinuouslyAcrossWraps) {
  Signal(kSdiIn3, KIVO_FORMAT_1080i_5994);
  AudioCapture capture(*card_, 0, KIVOAudioSourceEmbedded, 2);  // SDI input 3
  const std::vector<uint32_t> words = capture.Record(2.3);
  EXPECT_GE(capture.wraps(), 5);  // a 1 MB buffer of 16 channels wraps every 0.34 s
  ASSERT_GE(words.size() / 16, 2u * 48000);

  for (uint32_t c = 0; c < 16; ++c) {
    SCOPED_TRACE("channel " + std::to_string(c + 1));
    const std::vector<double> x = Channel(words, 16, c);
    const double expected = (c + 1) * 250.0;
    // The breaks: 1200 samples each (and the sine's own zero when its phase is 0 right after),
    // one second (48000 samples) apart.
    const std::vector<Span> breaks = Breaks(x, 600);
    ASSERT_GE(breaks.size(), 2u);
    for (size_t b = 0; b < breaks.size(); ++b) {
      EXPECT_GE(breaks[b].length, 1200u);
      EXPECT_LE(breaks[b].length, 1201u);
      if (b > 0) {
        EXPECT_EQ(breaks[b].start - breaks[b - 1].start, 48000u);
      }
    }
    // Channel n's break comes (n - 1) x 50 ms after channel 1's.
    const size_t lead =
        (breaks[0].start + 48000 - Breaks(Channel(words, 16, 0), 600)[0].start) % 48000;
    EXPECT_EQ(lead, c * 2400u);
    // Between the breaks, a sine of the channel's frequency and level, sample after sample.
    const std::vector<Span> sound = Sounds(x, 24000);
    ASSERT_FALSE(sound.empty());
    const double twoCos = 2.0 * std::cos(2.0 * M_PI * expected / 48000.0);
    for (const Span& run : sound) {
      EXPECT_NEAR(Frequency(x, run), expected, 1.0);
      EXPECT_NEAR(LevelDbfs(x, run, expected), -20.0, 0.1);
      // A pure sine obeys x[k+1] + x[k-1] = 2 cos(w) x[k], within the 24-bit rounding (256 per
      // step of the word); a lost or repeated sample breaks it by millions. The edges of the
      // recording may hold a part of a break.
      size_t off = 0;
      for (size_t k = run.start + 64; k + 64 < run.end(); ++k)
        off += std::fabs(x[k + 1] + x[k - 1] - twoCos * x[k]) > 4 * 256;
      EXPECT_EQ(off, 0u);
    }
  }
}

// Silence, a WAV file played in a loop, the HDMI input, an input without a signal and a source
// that carries no embedded audio, each through a recording system with 8 channels.
TEST_F(InputAudio, WhatTheSourceCarriesIsWhatIsRecorded) {
  // A stereo 16-bit file of 480 frames: left counts up, right counts down.
  std::vector<uint8_t> data;
  for (int i = 0; i < 480; ++i)
    for (int16_t v : {int16_t(i * 64), int16_t(-i * 64)}) {
      data.push_back(uint8_t(v));
      data.push_back(uint8_t(uint16_t(v) >> 8));
    }
  const std::string wav = WriteWav("ramp.wav", 48000, 1, 2, 16, data);
  std::string error;
  Signal(kSdiIn3, KIVO_FORMAT_1080p_2500);
  Signal(3, KIVO_FORMAT_1080p_2500);  // SDI input 4, silent
  ASSERT_TRUE(kivo::sim::SetSimInputAudio(sim_->view(), kSdiIn3, wav, &error)) << error;
  ASSERT_TRUE(kivo::sim::SetSimInputAudio(sim_->view(), 3, "silence", &error)) << error;
  AudioCapture fromWav(*card_, 0, KIVOAudioSourceEmbedded, 2, 8);
  AudioCapture fromSilence(*card_, 1, KIVOAudioSourceEmbedded, 3, 8);
  AudioCapture fromNothing(*card_, 2, KIVOAudioSourceEmbedded, 1, 8);  // SDI input 2: no signal
  AudioCapture fromAnalog(*card_, 3, KIVOAudioSourceAnalog, 0, 8);
  std::vector<uint32_t> wavWords, silentWords, nothingWords, analogWords;
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fromWav.Take(wavWords);
    fromSilence.Take(silentWords);
    fromNothing.Take(nothingWords);
    fromAnalog.Take(analogWords);
  }
  ASSERT_GE(wavWords.size(), 8u * 4800);
  // The file's samples, 16 bits in the top of each word, in order and looping; channels 3-8 silent.
  const std::vector<double> left = Channel(wavWords, 8, 0), right = Channel(wavWords, 8, 1);
  int step = 0;
  for (size_t k = 1; k < left.size(); ++k) {
    const double d = left[k] - left[k - 1];
    if (d == 64.0 * 65536)
      ++step;
    else
      EXPECT_EQ(left[k], 0) << k;  // the loop starts again at 0
    EXPECT_EQ(right[k], -left[k]) << k;
  }
  EXPECT_GT(step, 4000);
  for (uint32_t c = 2; c < 8; ++c)
    for (double v : Channel(wavWords, 8, c)) ASSERT_EQ(v, 0);
  for (const auto* silent : {&silentWords, &nothingWords, &analogWords}) {
    ASSERT_GE(silent->size(), 8u * 2400);
    for (uint32_t w : *silent) ASSERT_EQ(w, 0u);
  }
}

// The HDMI input carries the tone too.
TEST_F(InputAudio, HdmiInputCarriesTheTone) {
  Open(kTarsaEdge);
  Signal(kDeviceInputHDMI, KIVO_FORMAT_720p_5994);
  AudioCapture fromHdmi(*card_, 1, KIVOAudioSourceHDMI, 0, 8);
  std::vector<uint32_t> words = fromHdmi.Record(0.15);
  for (uint32_t c : {0u, 7u}) {
    const std::vector<double> x = Channel(words, 8, c);
    const std::vector<Span> sound = Sounds(x, 2400);
    ASSERT_FALSE(sound.empty()) << c;
    EXPECT_NEAR(Frequency(x, sound[0]), (c + 1) * 250.0, 1.0);
  }
}

// A playing system's output position walks through its buffer at 48 kHz and wraps there.
TEST_F(InputAudio, PlayPositionAdvancesAtTheSampleRate) {
  ASSERT_TRUE(card_->SetNumberAudioChannels(16, 0));
  ASSERT_TRUE(card_->WriteAudioOutputLastAddress(0x1234, 0));
  uint32_t position = 0;
  ASSERT_TRUE(card_->ReadAudioOutputLastAddress(position, 0));
  EXPECT_EQ(position, 0x1234u);  // stopped, it keeps what was written
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(card_->SetAudioControlBit9(0, true));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(card_->ReadAudioOutputLastAddress(position, 0));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(position % kFrameBytes16, 0u);
  const double frames = position / kFrameBytes16;
  EXPECT_GE(frames, 0.1 * 48000 - 1);
  EXPECT_LE(frames, seconds * 48000 + 1);
  // 16 channels in 1 MB: the position wraps within 0.34 s and never reaches the wrap address.
  for (int i = 0; i < 8; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(card_->ReadAudioOutputLastAddress(position, 0));
    EXPECT_LT(position, 0xFF000u);
  }
}

TEST_F(InputAudio, KivoctlChoosesWhatAnInputCarriesAndRefusesBadFiles) {
  const std::string good = WriteWav("good.wav", 48000, 1, 2, 24, std::vector<uint8_t>(600, 1));
  ASSERT_EQ(RunKivoctl("sim input sdi3 '1080i 59.94'").status, 0);
  auto r = RunKivoctl("sim input sdi3 '1080i 59.94' --audio silence");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "board 0: sdi3 carries 1080i 59.94, audio: silence\n");
  r = RunKivoctl("sim input sdi3 '1080i 59.94' --audio " + good);
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunKivoctl("--json sim list");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out)[0]["audio"]["sdi3"], good);
  const std::string before = r.out;

  struct Case {
    std::string args, error;
  } cases[] = {
      {"sim input sdi3 '1080p 25.00' --audio " +
           WriteWav("cd.wav", 44100, 1, 2, 16, std::vector<uint8_t>(400)),
       "44100 Hz; inputs carry 48000 Hz audio"},
      {"sim input sdi3 '1080p 25.00' --audio " +
           WriteWav("float.wav", 48000, 3, 2, 32, std::vector<uint8_t>(400)),
       "not linear PCM (format 3)"},
      {"sim input sdi3 '1080p 25.00' --audio " +
           WriteWav("empty.wav", 48000, 1, 2, 16, std::vector<uint8_t>()),
       "holds no samples"},
      {"sim input sdi3 '1080p 25.00' --audio " +
           kivo::testing::WriteFile(sim_dir_.path() + "/text.wav", {'h', 'e', 'l', 'l', 'o'}),
       "not a WAV file"},
      {"sim input sdi3 '1080p 25.00' --audio " + sim_dir_.path() + "/missing.wav",
       "missing.wav: cannot be read"},
      {"sim input reference '525 59.94' --audio tone",
       "the reference input carries no embedded audio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    r = RunKivoctl(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
  // Nothing changed: neither the signal nor the audio.
  EXPECT_EQ(RunKivoctl("--json sim list").out, before);
}

}  // namespace
