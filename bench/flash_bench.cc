// Programming and verifying a 4 MB bitfile on the simulated configuration flash (default busy
// times of the model), counted in register accesses per byte of the file, beside bare register
// writes through the same path: the ratio of their access rates shows what the flash protocol
// (busy waits, commands, progress) costs over plain register traffic.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench/bench_peers.h"
#include "kivo/card/card.h"
#include "kivo/sim/sim_store.h"
#include "tests/support/bitfile_builder.h"

namespace {

constexpr uint32_t kMaravGale = 0x10294700;  // 8 MB flash layout: room for a 4 MB file

// A private card directory with one card and a 4 MB bitfile for the whole run.
struct FlashBenchSetup {
  std::string dir, bitfile;
  uint64_t bitfileBytes = 0;
  FlashBenchSetup() {
    char tmpl[] = "/tmp/kivo-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    setenv("KIVO_SIM_DIR", dir.c_str(), 1);
    std::string error;
    kivo::sim::CreateCard(kMaravGale, "", &error, kivo::sim::PowerOn::kBlank);
    kivo::testing::BitfileFields fields;
    fields.design = "MGale_top";
    auto file = kivo::testing::BuildBitfile(fields);
    fields.dataBytes = static_cast<uint32_t>((4u << 20) - file.dataOffset);
    bitfileBytes = 4u << 20;
    bitfile = kivo::testing::WriteFile(dir + "/4mb.bit", kivo::testing::BuildBitfile(fields).bytes);
  }
  ~FlashBenchSetup() { std::filesystem::remove_all(dir); }
};
FlashBenchSetup g_setup;

// The card, counting every register access it makes.
class CountingCard : public CKIVOCard {
 public:
  using CKIVOCard::ReadRegister;
  bool WriteRegister(uint32_t reg, uint32_t value, uint32_t mask, uint32_t shift) override {
    ++accesses;
    return CKIVOCard::WriteRegister(reg, value, mask, shift);
  }
  bool ReadRegister(uint32_t reg, uint32_t* value, uint32_t mask, uint32_t shift) override {
    ++accesses;
    return CKIVOCard::ReadRegister(reg, value, mask, shift);
  }
  uint64_t accesses = 0;
};

void RunFlash(benchmark::State& state, bool (*operation)(CountingCard&, const char*)) {
  CountingCard card;
  for (auto _ : state) {
    if (!operation(card, g_setup.bitfile.c_str()))
      state.SkipWithError(card.GetFlashError().c_str());
  }
  state.SetItemsProcessed(static_cast<int64_t>(card.accesses));
  state.SetBytesProcessed(static_cast<int64_t>(g_setup.bitfileBytes * state.iterations()));
  state.counters["accesses_per_byte"] =
      static_cast<double>(card.accesses) / (g_setup.bitfileBytes * state.iterations());
}

// Erase of the 8 MB layout, program and the built-in verify.
void BM_ProgramFlash4MB(benchmark::State& state) {
  RunFlash(state, [](CountingCard& card, const char* path) { return card.ProgramFlash(path); });
}
BENCHMARK(BM_ProgramFlash4MB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VerifyFlash4MB(benchmark::State& state) {
  RunFlash(state, [](CountingCard& card, const char* path) { return card.VerifyFlash(path); });
}
BENCHMARK(BM_VerifyFlash4MB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: whole-register writes through the same path to a plain register.
void BM_BareRegisterWrites(benchmark::State& state) {
  CountingCard card;
  uint32_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(card.WriteRegister(13, ++i, 0xFFFFFFFF, 0));
  state.SetItemsProcessed(static_cast<int64_t>(card.accesses));
}
BENCHMARK(BM_BareRegisterWrites)->UseRealTime();

KIVO_BENCH_PEER("BM_ProgramFlash4MB/iterations:1/real_time", "BM_BareRegisterWrites/real_time",
                "register access rate while programming vs bare register writes");
KIVO_BENCH_PEER("BM_VerifyFlash4MB/iterations:1/real_time", "BM_BareRegisterWrites/real_time",
                "register access rate while verifying vs bare register writes");

}  // namespace
