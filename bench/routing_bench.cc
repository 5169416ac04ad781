// Applying a 32-connection route to the simulated card as one register batch (one driver
// message) beside the same 32 masked writes made one by one. Run through `make bench`, which
// gives the program a private card directory. remote_bench measures the same pair through kivod.

#include <benchmark/benchmark.h>

#include "bench/bench_peers.h"
#include "bench/wide_route.h"

namespace {

void BM_ApplyRoute32AsOneBatch(benchmark::State& state) {
  CKIVOCard card;
  kivo::bench::ApplyRouteAsOneBatch(state, card);
}
BENCHMARK(BM_ApplyRoute32AsOneBatch);

void BM_ApplyRoute32OneByOne(benchmark::State& state) {
  CKIVOCard card;
  kivo::bench::ApplyRouteOneByOne(state, card);
}
BENCHMARK(BM_ApplyRoute32OneByOne);

KIVO_BENCH_PEER("BM_ApplyRoute32AsOneBatch", "BM_ApplyRoute32OneByOne",
                "32-connection route: one batch vs the same writes one by one (connections/s)");

}  // namespace
