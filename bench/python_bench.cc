// The Python module against the C++ library, in one process: a 1080-line frame read into a
// numpy array by kivo.Card.read_frame (called from an embedded interpreter as a script would
// call it) beside CKIVOCard::DmaTransfer of the same bytes into a host buffer, and a register
// read from Python beside one from C++.

#include <benchmark/benchmark.h>
#include <pybind11/embed.h>

#include <string>
#include <vector>

#include "bench/bench_peers.h"
#include "bench/bench_sim_dir.h"
#include "kivo/card/card.h"

namespace py = pybind11;

namespace {

constexpr uint32_t kFrameBytes = 1920 * 2 * 1080;  // 8-bit YCbCr 1080 lines
constexpr uint32_t kFrame = 2;

// The interpreter and a card opened by the module, set to 1080i in 8-bit YCbCr.
struct Python {
  py::scoped_interpreter interpreter;
  py::object card;
  Python() {
    py::module_::import("sys").attr("path").attr("insert")(0, KIVO_PYTHON_DIR);
    py::module_ kivo = py::module_::import("kivo");
    card = kivo.attr("Card")(0).attr("open")();
    card.attr("set_video_format")("1080i 59.94");
    card.attr("set_frame_buffer_format")("8BIT_YCBCR");
  }
};
Python& Py() {
  static Python python;
  return python;
}

void BM_PythonReadFrame1080(benchmark::State& state) {
  py::object read = Py().card.attr("read_frame");
  if (py::len(read(py::arg("frame") = kFrame).attr("tobytes")()) != kFrameBytes)
    state.SkipWithError("the module's frame is not 1080 lines of 8-bit YCbCr");
  for (auto _ : state) benchmark::DoNotOptimize(read(py::arg("frame") = kFrame));
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * kFrameBytes);
}
BENCHMARK(BM_PythonReadFrame1080);

void BM_CppDmaReadFrame1080(benchmark::State& state) {
  Py();  // the same card set-up
  CKIVOCard card;
  std::vector<uint32_t> frame(kFrameBytes / 4);
  for (auto _ : state) {
    if (!card.DmaTransfer(7, true, kFrame, frame.data(), 0, kFrameBytes, true))
      state.SkipWithError("DmaTransfer failed");
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * kFrameBytes);
}
BENCHMARK(BM_CppDmaReadFrame1080);

void BM_PythonReadRegister(benchmark::State& state) {
  py::object read = Py().card.attr("read");
  for (auto _ : state) benchmark::DoNotOptimize(read(140));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PythonReadRegister);

void BM_CppReadRegister(benchmark::State& state) {
  Py();
  CKIVOCard card;
  uint32_t value = 0;
  for (auto _ : state) {
    card.ReadRegister(140, &value, 0xFFFFFFFF, 0);
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CppReadRegister);

KIVO_BENCH_PEER("BM_PythonReadFrame1080", "BM_CppDmaReadFrame1080",
                "1080-line frame into numpy from Python vs the C++ DMA read; goal >= 0.9");
KIVO_BENCH_PEER("BM_PythonReadRegister", "BM_CppReadRegister",
                "register read from Python vs from C++");

}  // namespace
