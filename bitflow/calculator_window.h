// The calculator's window: three written-out products (frame size x frame rate x compression
// = video rate; sample rate x sample size x channels = audio rate; (video + audio) x time x
// multiplier = storage), recomputed whenever a choice or the multiplier changes.
//
// Building the window does not show it or run the event loop, so tests can drive the widgets
// directly. FLTK owns the widgets (children of the window); this object only points at them.
#pragma once

#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Float_Input.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Widget.H>

#include "bitflow/calculator_images.h"

namespace bitflow {

// The maker's web address: the logo button's tooltip and what it opens. With a file: address
// (the README), the installed README when it is there, else the one in the source tree the
// program was built from (a program run from its build tree).
const char* MakerUrl();

class RateCalculatorUI {
 public:
  // `images` must outlive the window.
  explicit RateCalculatorUI(CalculatorImages& images) : images_(images) {}

  // Builds the 360 x 595 window with every widget, focuses the frame-size choice, sets the
  // start-up selection and the results, and returns the window, not yet shown. The caller
  // owns the window.
  Fl_Double_Window* MakeWindow();

  // Selects the start-up rows and multiplier "1" without firing any callback.
  void SetDefaults();

  // Recomputes the three result fields from the current selection and multiplier text.
  void UpdateResults();

  // Called after every UpdateResults when set (the program's result trace for tests).
  void (*results_listener)(const RateCalculatorUI&) = nullptr;

  Fl_Choice* frame_size = nullptr;
  Fl_Choice* compression = nullptr;
  Fl_Choice* frame_rate = nullptr;
  Fl_Choice* sample_rate = nullptr;
  Fl_Choice* sample_size = nullptr;
  Fl_Choice* channel_count = nullptr;
  Fl_Choice* time_span = nullptr;
  Fl_Float_Input* multiplier = nullptr;
  Fl_Output* audio_result = nullptr;
  Fl_Output* video_result = nullptr;
  Fl_Output* storage_result = nullptr;

 private:
  CalculatorImages& images_;
};

// The logo button's callback: opens MakerUrl() with the desktop's default handler.
void OpenMakerSite(Fl_Widget* button, void* data);

}  // namespace bitflow
