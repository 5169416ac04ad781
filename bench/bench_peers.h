#pragma once
// Pairs of benchmarks measured in one run whose ratio is printed after the run: a benchmark
// that has a natural peer (a bare floor, a competing path) declares it with KIVO_BENCH_PEER.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace kivo::bench {

struct PeerPair {
  std::string subject;  // benchmark name (as reported, e.g. "BM_ReadFullPath")
  std::string peer;     // the benchmark it is compared with
  std::string what;     // one line saying what the ratio means
};

std::vector<PeerPair>& PeerPairs();

struct PeerRegistrar {
  PeerRegistrar(const char* subject, const char* peer, const char* what) {
    PeerPairs().push_back({subject, peer, what});
  }
};

// The floor most pixel benchmarks are measured against: one memcpy of `bytes` bytes per
// iteration.
inline void MemcpyPeer(benchmark::State& state, size_t bytes) {
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace kivo::bench

#define KIVO_BENCH_PEER_CAT2(a, b) a##b
#define KIVO_BENCH_PEER_CAT(a, b) KIVO_BENCH_PEER_CAT2(a, b)
// Prints subject's items/s divided by peer's items/s after the run.
#define KIVO_BENCH_PEER(subject, peer, what)                                    \
  static ::kivo::bench::PeerRegistrar KIVO_BENCH_PEER_CAT(kivo_bench_peer_, __LINE__)( \
      subject, peer, what)

// One frame-buffer format's pair, in milliseconds: BM_<subject>_<NAME> runs run(state, FORMAT),
// its peer BM_<peer>_<NAME> runs peerRun(state, FORMAT), and `what` says what their ratio means.
#define KIVO_FORMAT_BENCH_PAIR(subject, peer, NAME, FORMAT, run, peerRun, what) \
  void BM_##subject##_##NAME(benchmark::State& state) { run(state, FORMAT); }   \
  BENCHMARK(BM_##subject##_##NAME)->Unit(benchmark::kMillisecond);              \
  void BM_##peer##_##NAME(benchmark::State& state) { peerRun(state, FORMAT); }  \
  BENCHMARK(BM_##peer##_##NAME)->Unit(benchmark::kMillisecond);                 \
  KIVO_BENCH_PEER("BM_" #subject "_" #NAME, "BM_" #peer "_" #NAME, what)
