// bitflow: the video and audio data rate calculator. Takes no arguments, reads and writes no
// files. With BITFLOW_TRACE_RESULTS set in the environment it prints the three result texts
// to standard output after every recomputation (the GUI tests read them there).
#include <FL/Fl.H>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bitflow/calculator_images.h"
#include "bitflow/calculator_window.h"

namespace {

void PrintResults(const bitflow::RateCalculatorUI& ui) {
  std::printf("video=%s|audio=%s|storage=%s\n", ui.video_result->value(), ui.audio_result->value(),
              ui.storage_result->value());
  std::fflush(stdout);
}

}  // namespace

int main() {
  bitflow::CalculatorImages images;
  bitflow::RateCalculatorUI ui(images);
  if (std::getenv("BITFLOW_TRACE_RESULTS") != nullptr) ui.results_listener = PrintResults;

  std::unique_ptr<Fl_Double_Window> window(ui.MakeWindow());
  window->show();
  Fl::run();
  return 0;
}
