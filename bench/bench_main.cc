// main() of every benchmark program: runs the benchmarks with the console reporter, then prints
// the ratio of each declared peer pair from the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

#include "bench/bench_peers.h"

namespace kivo::bench {

std::vector<PeerPair>& PeerPairs() {
  static std::vector<PeerPair> pairs;
  return pairs;
}

namespace {

// The console reporter that also remembers each benchmark's rate.
class RateCollector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      auto it = run.counters.find("items_per_second");
      if (it != run.counters.end() && run.run_type == Run::RT_Iteration)
        rates[run.benchmark_name()] = it->second.value;
    }
  }
  std::map<std::string, double> rates;
};

}  // namespace
}  // namespace kivo::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kivo::bench::RateCollector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const auto& pair : kivo::bench::PeerPairs()) {
    auto subject = reporter.rates.find(pair.subject);
    auto peer = reporter.rates.find(pair.peer);
    if (subject == reporter.rates.end() || peer == reporter.rates.end() || peer->second == 0)
      continue;
    std::printf("ratio %-32s / %-28s = %.3f  (%s)\n", pair.subject.c_str(), pair.peer.c_str(),
                subject->second / peer->second, pair.what.c_str());
  }
  benchmark::Shutdown();
  return 0;
}
