#pragma once
// Reading what an audio system of a card records, the way a capture program does: follow the
// input last address and copy what arrived from the input buffer in card memory; and the
// measures a test takes of the samples (silences, frequency, level).

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "kivo/card/card.h"
#include "kivo/hardware/audio_layout.h"

namespace kivo::testing {

// A capture program's view of one audio system: set up, started, and read as it records.
class AudioCapture {
 public:
  // Records `kind` (for an embedded source, SDI input `input`, 0-based) with `channels`.
  AudioCapture(CKIVOCard& card, uint32_t system, KIVOAudioSource kind, uint32_t input,
               uint32_t channels = 16)
      : card_(card), system_(system), channels_(channels) {
    EXPECT_TRUE(card.SetAudioSource(system, kind, input));
    EXPECT_TRUE(card.SetNumberAudioChannels(channels, system));
    EXPECT_TRUE(card.GetAudioWrapAddress(wrap_, system));
    EXPECT_TRUE(card.SetAudioControlBit0(system, true));
    EXPECT_TRUE(card.ReadAudioInputLastAddress(next_, system));
    next_ = (next_ + FrameBytes()) % wrap_;
  }
  uint32_t FrameBytes() const { return channels_ * 4; }

  // Appends the frames recorded since the last call (through the one the card wrote last).
  void Take(std::vector<uint32_t>& words) {
    uint32_t last = 0;
    ASSERT_TRUE(card_.ReadAudioInputLastAddress(last, system_));
    const uint32_t end = (last + FrameBytes()) % wrap_;
    if (end < next_) {
      Copy(next_, wrap_, words);
      next_ = 0;
      ++wraps_;
    }
    Copy(next_, end, words);
    next_ = end;
  }
  // Takes whatever arrives for `seconds`.
  std::vector<uint32_t> Record(double seconds) {
    std::vector<uint32_t> words;
    const auto stop = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < stop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      Take(words);
    }
    return words;
  }
  int wraps() const { return wraps_; }

 private:
  void Copy(uint32_t from, uint32_t to, std::vector<uint32_t>& words) {
    if (to <= from) return;
    const size_t at = words.size();
    words.resize(at + (to - from) / 4);
    const auto id = static_cast<uint32_t>(card_.GetDeviceID());
    if (DeviceSupportsTopDownDMA(id)) {
      ASSERT_TRUE(card_.DmaReadTopDown(1, AudioBufferTopDownIndex(system_, true), words.data() + at,
                                       from, to - from, true));
      return;
    }
    // Without top-down transfers the buffer is reached as a part of the frame it lies in.
    const uint64_t address = AudioBufferAddress(id, system_, true) + from;
    const uint32_t frameBytes = card_.GetFrameBufferByteSize();
    ASSERT_TRUE(card_.DmaRead(1, static_cast<uint32_t>(address / frameBytes), words.data() + at,
                              static_cast<uint32_t>(address % frameBytes), to - from, true));
  }
  CKIVOCard& card_;
  uint32_t system_, channels_, wrap_ = 0, next_ = 0;
  int wraps_ = 0;
};

// One channel of interleaved sample words, as signed values.
inline std::vector<double> Channel(const std::vector<uint32_t>& words, uint32_t channels,
                                   uint32_t c) {
  std::vector<double> out;
  for (size_t i = c; i < words.size(); i += channels) out.push_back(static_cast<int32_t>(words[i]));
  return out;
}

struct Span {
  size_t start, length;
  size_t end() const { return start + length; }
};
// The silences of at least 64 zero samples (a sine passes through exactly 0 only now and then).
inline std::vector<Span> Silences(const std::vector<double>& x) {
  std::vector<Span> runs;
  for (size_t i = 0; i < x.size();) {
    size_t j = i;
    while (j < x.size() && x[j] == 0) ++j;
    if (j - i >= 64) runs.push_back({i, j - i});
    i = j == i ? i + 1 : j;
  }
  return runs;
}
// The silences that lie wholly inside the recording, at least `minimum` long.
inline std::vector<Span> Breaks(const std::vector<double>& x, size_t minimum) {
  std::vector<Span> breaks;
  for (const Span& r : Silences(x))
    if (r.start > 0 && r.end() < x.size() && r.length >= minimum) breaks.push_back(r);
  return breaks;
}
// The stretches between silences of at least `minimum` samples.
inline std::vector<Span> Sounds(const std::vector<double>& x, size_t minimum) {
  std::vector<Span> sounds;
  size_t from = 0;
  std::vector<Span> silences = Silences(x);
  silences.push_back({x.size(), 0});
  for (const Span& s : silences) {
    if (s.start >= from + minimum) sounds.push_back({from, s.start - from});
    from = s.end();
  }
  return sounds;
}

// Frequency from the first and last rising zero crossings of a run, interpolated.
inline double Frequency(const std::vector<double>& x, Span run) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t k = run.start + 1; k < run.start + run.length; ++k) {
    if (x[k - 1] < 0 && x[k] >= 0) {
      const double t = (k - 1) + x[k - 1] / (x[k - 1] - x[k]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  return crossings < 2 ? 0 : (crossings - 1) * 48000.0 / (last - first);
}

// The peak level in dBFS of a run's whole periods, from their RMS.
inline double LevelDbfs(const std::vector<double>& x, Span run, double frequency) {
  const size_t periods = static_cast<size_t>(run.length * frequency / 48000.0);
  const size_t n = static_cast<size_t>(std::llround(periods * 48000.0 / frequency));
  double sum = 0;
  for (size_t k = run.start; k < run.start + n; ++k) sum += x[k] * x[k];
  const double rms = std::sqrt(sum / n);
  return 20.0 * std::log10(rms * std::sqrt(2.0) / 2147483648.0);
}

}  // namespace kivo::testing
