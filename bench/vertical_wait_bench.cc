// Wake-up latency of a vertical wait on the simulated card: how long after the ideal time of a
// vertical (from the card's clock) WaitForOutputVerticalInterrupt returns. The peer is the
// floor: a bare absolute-time sleep to the same vertical times. Reported as the median and the
// 99th percentile in microseconds.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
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

void Report(benchmark::State& state, std::vector<double>& latenciesUs) {
  std::sort(latenciesUs.begin(), latenciesUs.end());
  if (latenciesUs.empty()) return;
  state.counters["median_us"] = latenciesUs[latenciesUs.size() / 2];
  state.counters["p99_us"] = latenciesUs[latenciesUs.size() * 99 / 100];
}

void BM_VerticalWaitWakeLatency(benchmark::State& state) {
  BenchCard bench;
  CKIVOCard card;
  card.SetVideoFormat(KIVO_FORMAT_720p_5994);
  card.EnableOutputInterrupt(0);
  card.SubscribeOutputVerticalEvent(0);
  card.WaitForOutputVerticalInterrupt(0);
  std::vector<double> latencies;
  for (auto _ : state) {
    if (!card.WaitForOutputVerticalInterrupt(0)) continue;
    const uint64_t now = kivo::sim::MonotonicNs();
    latencies.push_back(double(now - bench.Vertical(now).verticalTimeNs) / 1000.0);
  }
  Report(state, latencies);
}
BENCHMARK(BM_VerticalWaitWakeLatency)->Iterations(300)->Unit(benchmark::kMillisecond);

// The floor: sleeping to each ideal vertical time with the system's absolute-time sleep.
void BM_AbsoluteSleepToVertical(benchmark::State& state) {
  BenchCard bench;
  CKIVOCard card;
  card.SetVideoFormat(KIVO_FORMAT_720p_5994);
  std::vector<double> latencies;
  for (auto _ : state) {
    const uint64_t due = bench.Vertical(kivo::sim::MonotonicNs()).nextTimeNs;
    timespec at{static_cast<time_t>(due / 1000000000u), static_cast<long>(due % 1000000000u)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
    latencies.push_back(double(kivo::sim::MonotonicNs() - due) / 1000.0);
  }
  Report(state, latencies);
}
BENCHMARK(BM_AbsoluteSleepToVertical)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
