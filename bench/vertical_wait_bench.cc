// Wake-up latency of a vertical wait on the simulated card: how long after the ideal time of a
// vertical (from the card's clock) WaitForOutputVerticalInterrupt returns. The peer is the
// floor: a bare absolute-time sleep to the same vertical times, with a timer slack of 1 ns as
// the driver's interrupt line uses (the default slack of 50 us would hide a late wake-up).
// Reported as the median and the 99th percentile in microseconds, and the median's ratio to
// the floor's (goal: at most 1.5); the wait also reports the CPU time the whole process (the
// waiting thread and the driver's interrupt line) spends per vertical.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "kivo/card/card.h"
#include "kivo/sim/sim_engine.h"
#include "kivo/sim/sim_store.h"

namespace {

// A private card directory for the run.
struct BenchCard {
  BenchCard() {
    char tmpl[] = "/tmp/kivo-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    setenv("KIVO_SIM_DIR", dir.c_str(), 1);
    mapping = kivo::sim::MapCard(kivo::sim::ListCards().at(0));
  }
  ~BenchCard() { std::system(("rm -rf " + dir).c_str()); }
  // The time of the channel's latest vertical at or before `now`, and of the next one.
  kivo::sim::VerticalNow Vertical(uint64_t now) {
    kivo::sim::EngineLock lock(*mapping);
    return kivo::sim::ChannelVertical(mapping->view(), 0, now);
  }
  std::string dir;
  std::shared_ptr<kivo::sim::SimMapping> mapping;
};

// CPU time of every thread of the process so far.
uint64_t ProcessCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

// The medians of the run, for the ratio printed at the end.
double g_waitMedianUs = 0;
double g_floorMedianUs = 0;

double Report(benchmark::State& state, std::vector<double>& latenciesUs) {
  std::sort(latenciesUs.begin(), latenciesUs.end());
  if (latenciesUs.empty()) return 0;
  const double median = latenciesUs[latenciesUs.size() / 2];
  state.counters["median_us"] = median;
  state.counters["p99_us"] = latenciesUs[latenciesUs.size() * 99 / 100];
  return median;
}

void BM_VerticalWaitWakeLatency(benchmark::State& state) {
  BenchCard bench;
  CKIVOCard card;
  card.SetVideoFormat(KIVO_FORMAT_720p_5994);
  card.EnableOutputInterrupt(0);
  card.SubscribeOutputVerticalEvent(0);
  card.WaitForOutputVerticalInterrupt(0);
  std::vector<double> latencies;
  const uint64_t cpuBefore = ProcessCpuNs();
  for (auto _ : state) {
    if (!card.WaitForOutputVerticalInterrupt(0)) continue;
    const uint64_t now = kivo::sim::MonotonicNs();
    latencies.push_back(double(now - bench.Vertical(now).verticalTimeNs) / 1000.0);
  }
  state.counters["cpu_us_per_vertical"] =
      double(ProcessCpuNs() - cpuBefore) / 1000.0 / double(std::max<size_t>(latencies.size(), 1));
  g_waitMedianUs = Report(state, latencies);
}
BENCHMARK(BM_VerticalWaitWakeLatency)->Iterations(300)->Unit(benchmark::kMillisecond);

// The floor: sleeping to each ideal vertical time with the system's absolute-time sleep.
void BM_AbsoluteSleepToVertical(benchmark::State& state) {
  BenchCard bench;
  CKIVOCard card;
  card.SetVideoFormat(KIVO_FORMAT_720p_5994);
  const int slack = prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL);
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  std::vector<double> latencies;
  for (auto _ : state) {
    const uint64_t due = bench.Vertical(kivo::sim::MonotonicNs()).nextTimeNs;
    timespec at{static_cast<time_t>(due / 1000000000u), static_cast<long>(due % 1000000000u)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
    latencies.push_back(double(kivo::sim::MonotonicNs() - due) / 1000.0);
  }
  if (slack > 0) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack), 0UL, 0UL, 0UL);
  g_floorMedianUs = Report(state, latencies);
}
BENCHMARK(BM_AbsoluteSleepToVertical)->Iterations(300)->Unit(benchmark::kMillisecond);

// Prints the wake latency's median against the floor's once both ran.
struct RatioAtExit {
  ~RatioAtExit() {
    if (g_waitMedianUs > 0 && g_floorMedianUs > 0)
      std::printf(
          "ratio vertical wait median / absolute sleep median = %.2f  (goal: at most 1.5)\n",
          g_waitMedianUs / g_floorMedianUs);
  }
} g_ratioAtExit;

}  // namespace
