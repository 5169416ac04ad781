// The measuring end of scripts/realtime.sh (make realtime): what a run of real programs on one
// simulated card achieved, read from the card itself, and the floor it is compared with.
//
//   realtime_probe rings          one line per running ring of board 0:
//                                 "channel C output|input processed P dropped D"
//   realtime_probe memcpy BYTES [SOURCES]
//                                 the CPU nanoseconds of one memcpy of a BYTES-byte frame,
//                                 copied back to back from SOURCES frames (default 8) in turn
//                                 into one (median of 400); eight 1080p frames stay in a large
//                                 cache, enough of them to fill 256 MiB come from memory
//   realtime_probe paced BYTES FPS [together]
//                                 the same copy made as a program streaming at FPS frames a
//                                 second makes it: one frame each frame period, from one
//                                 frame into a ring of eight (median of 2 s of copies); with
//                                 `together`, at the multiples of the period on the monotonic
//                                 clock, so that copies started at once are made at the same
//                                 instants, as programs woken by the same vertical make them

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kivo/card/card.h"
#include "kivo/hardware/autocirculate_records.h"

namespace {

int PrintRings() {
  CKIVOCard card;
  if (!card.IsOpen()) {
    std::fprintf(stderr, "realtime_probe: cannot open board 0\n");
    return 1;
  }
  for (uint32_t channel = 0; channel < 8; ++channel) {
    for (const bool input : {false, true}) {
      const uint32_t ac = (input ? kivo::kAcInputChannels : kivo::kAcOutputChannels)[channel];
      kivo::AutoCirculateStatusRecord status{};
      if (!card.AutoCirculateGetStatus(ac, status) || status.state == kivo::kAcIdle) continue;
      std::printf("channel %u %s processed %u dropped %u\n", channel + 1,
                  input ? "input" : "output", status.framesProcessed, status.framesDropped);
    }
  }
  return 0;
}

uint64_t CpuNs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

uint64_t MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

void SleepUntil(uint64_t ns) {
  const timespec at{static_cast<time_t>(ns / 1000000000u), static_cast<long>(ns % 1000000000u)};
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
}

// Prints the median of `costs` (which it sorts) and answers 0.
int PrintMedian(std::vector<uint64_t>& costs) {
  std::sort(costs.begin(), costs.end());
  std::printf("%llu\n", static_cast<unsigned long long>(costs[costs.size() / 2]));
  return 0;
}

int PrintMemcpy(size_t bytes, size_t sources) {
  constexpr int kCopies = 400;
  if (bytes == 0 || sources == 0 || sources > 4096) return 2;
  std::vector<std::vector<char>> from(sources, std::vector<char>(bytes, 0x10));
  std::vector<char> to(bytes);
  std::vector<uint64_t> costs;
  for (size_t i = 0; i < kCopies; ++i) {
    const uint64_t start = CpuNs();
    std::memcpy(to.data(), from[i % sources].data(), bytes);
    costs.push_back(CpuNs() - start);
    asm volatile("" : : "r"(to.data()) : "memory");
  }
  return PrintMedian(costs);
}

int PrintPacedMemcpy(size_t bytes, double fps, bool together) {
  if (bytes == 0 || !(fps > 0 && fps <= 1000)) return 2;
  constexpr int kRing = 8;
  const int copies = static_cast<int>(2 * fps);
  const auto period = static_cast<uint64_t>(1e9 / fps);
  const std::vector<char> from(bytes, 0x10);
  std::vector<std::vector<char>> ring(kRing, std::vector<char>(bytes));
  std::vector<uint64_t> costs;
  uint64_t due = MonotonicNs();
  if (together) {
    due = (due / period + 2) * period;
    SleepUntil(due);
  }
  for (int i = 0; i < copies; ++i) {
    const uint64_t start = CpuNs();
    std::memcpy(ring[i % kRing].data(), from.data(), bytes);
    costs.push_back(CpuNs() - start);
    asm volatile("" : : "r"(ring[i % kRing].data()) : "memory");
    due += period;
    SleepUntil(due);
  }
  return PrintMedian(costs);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "rings" && argc == 2) return PrintRings();
  if (what == "memcpy" && (argc == 3 || argc == 4))
    return PrintMemcpy(std::strtoull(argv[2], nullptr, 10),
                       argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 8);
  const bool together = argc == 5 && std::string(argv[4]) == "together";
  if (what == "paced" && (argc == 4 || together))
    return PrintPacedMemcpy(std::strtoull(argv[2], nullptr, 10), std::strtod(argv[3], nullptr),
                            together);
  std::fprintf(stderr,
               "usage: realtime_probe rings | realtime_probe memcpy BYTES [SOURCES] | "
               "realtime_probe paced BYTES FPS [together]\n");
  return 2;
}
