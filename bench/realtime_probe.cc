// The measuring end of scripts/realtime.sh (make realtime): what a run of real programs on one
// simulated card achieved, read from the card itself, and the floor it is compared with.
//
//   realtime_probe rings          one line per running ring of board 0:
//                                 "channel C output|input processed P dropped D"
//   realtime_probe memcpy BYTES   the CPU nanoseconds of one memcpy of a BYTES-byte frame,
//                                 copied from eight frames in turn as a stream of frames is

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

int PrintMemcpy(size_t bytes) {
  constexpr int kSources = 8, kCopies = 400;
  std::vector<std::vector<char>> from(kSources, std::vector<char>(bytes, 0x10));
  std::vector<char> to(bytes);
  std::vector<uint64_t> costs;
  for (int i = 0; i < kCopies; ++i) {
    const uint64_t start = CpuNs();
    std::memcpy(to.data(), from[i % kSources].data(), bytes);
    costs.push_back(CpuNs() - start);
    asm volatile("" : : "r"(to.data()) : "memory");
  }
  std::sort(costs.begin(), costs.end());
  std::printf("%llu\n", static_cast<unsigned long long>(costs[costs.size() / 2]));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "rings" && argc == 2) return PrintRings();
  if (what == "memcpy" && argc == 3) return PrintMemcpy(std::strtoull(argv[2], nullptr, 10));
  std::fprintf(stderr, "usage: realtime_probe rings | realtime_probe memcpy BYTES\n");
  return 2;
}
