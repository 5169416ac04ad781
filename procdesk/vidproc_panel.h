#pragma once
// VidProcPanel: the control panel of one video processor of one card. It builds the window,
// writes every button and slider change to the card at once, and brings the widgets in line
// with the card on every refresh. It keeps no device open between actions: each action opens
// the card (a fresh CLumo2VidProc, error display off), performs one or two register accesses
// and closes it again, so every failure is silent.
//
// The panel works without an event loop: construct it, call BuildPanelWindow(), then call
// RefreshPanel() or a widget's do_callback() and inspect the widgets. Showing the window and
// arming the refresh timer is Start()'s job, for the program.

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Slider.H>

#include <cstdint>
#include <memory>
#include <string>

#include "kivo/card/vidproc/vidproc_types.h"

class CLumo2VidProc;

namespace procdesk {

struct VidProcOperations;

class VidProcPanel {
 public:
  // Board `boardNumber` (0-65535 name a card; any other number opens none) and processor
  // `vidProcNumber` (1-4; any other number makes every device action a no-op), on the device
  // server `hostName` (the local card when empty).
  VidProcPanel(int32_t boardNumber, uint32_t vidProcNumber, std::string hostName = {});
  // Destroys the window and its widgets, when built.
  ~VidProcPanel();
  VidProcPanel(const VidProcPanel&) = delete;
  VidProcPanel& operator=(const VidProcPanel&) = delete;

  // Builds the 530 x 200 window titled after the card and the processor, attaches the
  // callbacks and reads the card once. Shows nothing.
  void BuildPanelWindow();
  // Shows the window and arms the refresh timer (first refresh 0.1 s later, then every 0.2 s).
  // `afterRefresh`, when given, runs after every timer refresh with `data`.
  void Start(void (*afterRefresh)(VidProcPanel&, void*) = nullptr, void* data = nullptr);

  // Brings the widgets in line with the card: the mode buttons and the slider (value, label,
  // active state) from the mode and the mixer coefficient, the layer buttons from the two layer
  // controls. Does nothing while a mouse button is held on a widget, when the card does not open,
  // or for a processor number outside 1-4; a value that cannot be read leaves its widgets as they
  // were.
  void RefreshPanel();

  // The widgets, for the program and for tests. Null until BuildPanelWindow().
  Fl_Double_Window* window() const { return window_; }
  // The buttons named by kVidProcModeNames (VidProcMode 0-3).
  Fl_Round_Button* modeButton(int mode) const { return modeButtons_[mode]; }
  // The buttons named by kVidProcLayerControlNames (VidProcLayerControl 0-2) of the foreground
  // group.
  Fl_Round_Button* foregroundButton(int control) const { return foregroundButtons_[control]; }
  // The same of the background group.
  Fl_Round_Button* backgroundButton(int control) const { return backgroundButtons_[control]; }
  Fl_Slider* mixSlider() const { return mixSlider_; }

 private:
  static void OnModeButton(Fl_Widget* button, void* mode);
  static void OnForegroundButton(Fl_Widget* button, void* control);
  static void OnBackgroundButton(Fl_Widget* button, void* control);
  static void OnMixSlider(Fl_Widget* slider, void*);
  static void RefreshTimer(void* panel);

  // The panel whose window holds `widget`.
  static VidProcPanel& PanelOf(Fl_Widget* widget);
  // A fresh device object for the board, or null for a board number that names no card.
  std::unique_ptr<CLumo2VidProc> OpenCard() const;
  // The operations of the chosen processor, or null for a number outside 1-4.
  const VidProcOperations* Operations() const;
  // Writes a layer control of the chosen processor.
  void WriteLayerControl(bool background, uintptr_t control) const;
  // Refreshes one group of three layer buttons from the layer control read from the card.
  void RefreshLayerButtons(CLumo2VidProc& card, bool background, Fl_Round_Button* const* buttons);
  // Sets the slider label when it differs from `text` (the widget keeps its own copy).
  void SetSliderLabel(const char* text);

  const int32_t boardNumber_;
  const uint32_t vidProcNumber_;
  const std::string hostName_;
  Fl_Double_Window* window_ = nullptr;
  Fl_Round_Button* modeButtons_[kVidProcModeCount] = {};
  Fl_Round_Button* foregroundButtons_[kVidProcLayerControlCount] = {};
  Fl_Round_Button* backgroundButtons_[kVidProcLayerControlCount] = {};
  Fl_Slider* mixSlider_ = nullptr;
  void (*afterRefresh_)(VidProcPanel&, void*) = nullptr;
  void* afterRefreshData_ = nullptr;
};

}  // namespace procdesk
