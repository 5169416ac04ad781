#include "procdesk/vidproc_panel.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "kivo/hardware/device_table.h"
#include "kivo/signals/lumo2_vid_proc.h"

namespace procdesk {

// The device operations of one video processor.
struct VidProcOperations {
  // Pointers to members let one set of callbacks serve the four processors, whose accessors differ
  // just in name.
  bool (CLumo2VidProc::*getMode)(VidProcMode&);
  bool (CLumo2VidProc::*setMode)(VidProcMode);
  bool (CLumo2VidProc::*getLayerControl)(bool background, VidProcLayerControl&);
  bool (CLumo2VidProc::*setLayerControl)(bool background, VidProcLayerControl);
  uint32_t (CLumo2VidProc::*getCoefficient)();
  bool (CLumo2VidProc::*setCoefficient)(uint32_t);
  const char* titleSuffix;
};

namespace {

// Processors 1-4, in order: one row each, from the processors' shortcut rows.
const VidProcOperations kProcessors[] = {
#define KIVO_VIDPROC_SHORTCUTS(n)               \
  {&CLumo2VidProc::GetVidProc##n##Mode,         \
   &CLumo2VidProc::SetVidProc##n##Mode,         \
   &CLumo2VidProc::GetVidProc##n##LayerControl, \
   &CLumo2VidProc::SetVidProc##n##LayerControl, \
   &CLumo2VidProc::GetMixer##n##Coefficient,    \
   &CLumo2VidProc::SetMixer##n##Coefficient,    \
   "Video Processing " #n " Control"},
#include "kivo/signals/lumo2_vid_proc_shortcuts.inc"
};

// Stays in place when the card does not open or the processor number is outside 1-4.
constexpr const char* kDefaultTitle = "Video Processing Control";
constexpr int kWindowWidth = 530;
constexpr int kWindowHeight = 200;

// A framed group of radio buttons, 25 pixels apart, each 5 pixels in from the frame.
struct ButtonGroupLayout {
  const char* label;
  int x, y, w, h;
  const char* const* buttons;  // the names of the group's values, in value order
  int count;
  Fl_Callback* callback;
};

// The slider as each mode shows it. A null label means the mix position text.
struct ModeView {
  bool sliderActive;
  const char* sliderLabel;
};
// Indexed by the mode read from the card, so the order must follow the VidProcMode values.
const ModeView kModeViews[] = {
    {false, "               "},  // foreground on: 15 spaces
    {true, nullptr},             // mix
    {true, "Split Position"},    // split: the slider keeps its value
    {false, "              "},   // foreground off: 14 spaces
};

}  // namespace

VidProcPanel::VidProcPanel(int32_t boardNumber, uint32_t vidProcNumber, std::string hostName)
    : boardNumber_(boardNumber), vidProcNumber_(vidProcNumber), hostName_(std::move(hostName)) {}

VidProcPanel::~VidProcPanel() {
  // The timer holds a raw pointer to this panel, so it is cancelled before anything is destroyed.
  // Deleting the window also deletes its child widgets.
  Fl::remove_timeout(RefreshTimer, this);
  delete window_;
}

const VidProcOperations* VidProcPanel::Operations() const {
  // Zero has to be rejected before the subtraction, which would wrap it to a huge index. Processor
  // 4 uses entry 3.
  if (vidProcNumber_ < 1 || vidProcNumber_ > std::size(kProcessors)) return nullptr;
  return &kProcessors[vidProcNumber_ - 1];
}

std::unique_ptr<CLumo2VidProc> VidProcPanel::OpenCard() const {
  // A board number beyond the 16-bit board index would wrap onto another card.
  if (boardNumber_ < 0 || boardNumber_ > UINT16_MAX) return nullptr;
  return std::make_unique<CLumo2VidProc>(static_cast<uint16_t>(boardNumber_), false, BOARDTYPE_KIVO,
                                         hostName_.c_str());
}

VidProcPanel& VidProcPanel::PanelOf(Fl_Widget* widget) {
  // Relies on BuildPanelWindow storing the panel in the window's user data. A button's own user
  // data is already taken by its index, and window() looks past the enclosing group.
  return *static_cast<VidProcPanel*>(widget->window()->user_data());
}

void VidProcPanel::BuildPanelWindow() {
  std::string title = kDefaultTitle;
  auto titleCard = OpenCard();
  if (titleCard && titleCard->IsOpen()) {
    std::string shortName;
    DeviceIDToShortName(static_cast<uint32_t>(titleCard->GetDeviceID()), shortName);
    if (const VidProcOperations* ops = Operations()) title = shortName + ops->titleSuffix;
  }

  window_ = new Fl_Double_Window(kWindowWidth, kWindowHeight);
  window_->copy_label(title.c_str());
  window_->user_data(this);
  window_->xclass("procdesk");

  const ButtonGroupLayout groups[] = {
      {"Video Processing Mode:", 5, 23, 170, 105, kVidProcModeNames,
       static_cast<int>(kVidProcModeCount), OnModeButton},
      {"Foreground Control:", 180, 23, 170, 80, kVidProcLayerControlNames,
       static_cast<int>(kVidProcLayerControlCount), OnForegroundButton},
      {"Background Control:", 355, 23, 170, 80, kVidProcLayerControlNames,
       static_cast<int>(kVidProcLayerControlCount), OnBackgroundButton},
  };
  Fl_Round_Button** const buttonsOf[] = {modeButtons_, foregroundButtons_, backgroundButtons_};
  for (int g = 0; g < 3; ++g) {
    const ButtonGroupLayout& layout = groups[g];
    auto* group = new Fl_Group(layout.x, layout.y, layout.w, layout.h, layout.label);
    group->box(FL_ENGRAVED_FRAME);
    group->align(FL_ALIGN_TOP_LEFT);
    for (int i = 0; i < layout.count; ++i) {
      auto* button =
          new Fl_Round_Button(layout.x + 5, layout.y + 5 + 25 * i, 160, 20, layout.buttons[i]);
      button->type(FL_RADIO_BUTTON);
      button->callback(layout.callback, reinterpret_cast<void*>(static_cast<intptr_t>(i)));
      buttonsOf[g][i] = button;
    }
    group->end();
  }

  mixSlider_ = new Fl_Slider(5, 150, 520, 17, "Mix Position");
  mixSlider_->type(FL_HOR_SLIDER);
  mixSlider_->align(FL_ALIGN_TOP_LEFT);
  mixSlider_->bounds(0, 4096);
  mixSlider_->step(1);
  mixSlider_->callback(OnMixSlider);
  window_->end();

  modeButtons_[VidProcModeSplit]->deactivate();
  RefreshPanel();
}

// `data` is kept as a bare pointer and must stay valid for as long as the timer can run.
void VidProcPanel::Start(void (*afterRefresh)(VidProcPanel&, void*), void* data) {
  afterRefresh_ = afterRefresh;
  afterRefreshData_ = data;
  window_->show();
  Fl::add_timeout(0.1, RefreshTimer, this);
}

void VidProcPanel::RefreshTimer(void* data) {
  auto* panel = static_cast<VidProcPanel*>(data);
  panel->RefreshPanel();
  // Runs even when RefreshPanel returned early, for example while a mouse button was held, so a
  // call does not prove that the widgets were updated.
  if (panel->afterRefresh_) panel->afterRefresh_(*panel, panel->afterRefreshData_);
  // FLTK timeouts fire once, so each run arms the next. repeat_timeout counts from the previous
  // expiry, which limits drift.
  Fl::repeat_timeout(0.2, RefreshTimer, data);
}

void VidProcPanel::OnModeButton(Fl_Widget* button, void* mode) {
  VidProcPanel& panel = PanelOf(button);
  auto card = panel.OpenCard();
  const VidProcOperations* ops = panel.Operations();
  // The setter's result is ignored. The clicked button stays set until a refresh reads the actual
  // mode back.
  if (card && ops) {
    (card.get()->*ops->setMode)(static_cast<VidProcMode>(reinterpret_cast<intptr_t>(mode)));
  }
}

void VidProcPanel::OnForegroundButton(Fl_Widget* button, void* control) {
  PanelOf(button).WriteLayerControl(false, reinterpret_cast<uintptr_t>(control));
}

void VidProcPanel::OnBackgroundButton(Fl_Widget* button, void* control) {
  PanelOf(button).WriteLayerControl(true, reinterpret_cast<uintptr_t>(control));
}

void VidProcPanel::WriteLayerControl(bool background, uintptr_t control) const {
  auto card = OpenCard();
  const VidProcOperations* ops = Operations();
  if (card && ops) {
    (card.get()->*ops->setLayerControl)(background, static_cast<VidProcLayerControl>(control));
  }
}

void VidProcPanel::OnMixSlider(Fl_Widget* slider, void*) {
  VidProcPanel& panel = PanelOf(slider);
  // The slider holds 0-4096; the coefficient is sixteen times its value.
  const auto position = static_cast<uint32_t>(static_cast<Fl_Slider*>(slider)->value());
  auto card = panel.OpenCard();
  if (!card || !card->IsOpen()) return;
  const VidProcOperations* ops = panel.Operations();
  VidProcMode mode = VidProcModeForegroundOn;
  // The mode is read afresh because the card may have left mix since the last refresh; outside mix
  // the move is dropped. In mix, position 2048 is written as 2048 << 4 = 32768, half of full
  // scale.
  if (ops && (card.get()->*ops->getMode)(mode) && mode == VidProcModeMix) {
    (card.get()->*ops->setCoefficient)(position << 4);
  }
}

void VidProcPanel::RefreshPanel() {
  // Not while the operator holds a button or drags the slider. (FLTK's click state would not
  // do: it stays set after a click until the mouse moves, which would stop the refreshes.)
  if (Fl::pushed()) return;
  auto card = OpenCard();
  if (!card || !card->IsOpen()) return;
  const VidProcOperations* ops = Operations();
  if (!ops) return;

  VidProcMode mode = VidProcModeForegroundOn;
  // The bound protects both kModeViews and modeButtons_, which have four entries each. With an
  // unreadable or larger mode, the slider and mode buttons stay unchanged while the layer buttons
  // below are still refreshed.
  if ((card.get()->*ops->getMode)(mode) && mode < std::size(kModeViews)) {
    const ModeView& view = kModeViews[mode];
    if (view.sliderActive) {
      mixSlider_->activate();
    } else {
      mixSlider_->deactivate();
    }
    if (view.sliderLabel) {
      SetSliderLabel(view.sliderLabel);
    } else {
      const uint32_t coefficient = (card.get()->*ops->getCoefficient)();
      // Setting the value from code does not run the slider's callback, so a refresh never writes
      // back to the card. The shift drops the low four bits, but the label uses the full
      // coefficient: 32768 gives position 2048 and "50.0".
      mixSlider_->value(coefficient >> 4);
      char label[64];
      std::snprintf(label, sizeof label, "Mix Position %3.1f Percent Foreground\n",
                    coefficient * (1.0 / 65536) * 100);
      SetSliderLabel(label);
    }
    modeButtons_[mode]->setonly();
  }
  RefreshLayerButtons(*card, false, foregroundButtons_);
  RefreshLayerButtons(*card, true, backgroundButtons_);
}

void VidProcPanel::RefreshLayerButtons(CLumo2VidProc& card, bool background,
                                       Fl_Round_Button* const* buttons) {
  VidProcLayerControl control = LayerControlFullRaster;
  // The unnamed value 3 leaves the buttons as they are.
  if ((card.*Operations()->getLayerControl)(background, control) && control < 3) {
    buttons[control]->setonly();
  }
}

void VidProcPanel::SetSliderLabel(const char* text) {
  const char* current = mixSlider_->label();
  // Most refreshes find the same text, and returning here spares a repaint five times a second.
  if (current && std::strcmp(current, text) == 0) return;
  if (!window_->shown()) {  // nothing on screen yet (and no display to measure text with)
    mixSlider_->copy_label(text);
    return;
  }
  int oldWidth = 0, oldHeight = 0, newWidth = 0, newHeight = 0;
  // The old label has to be measured before copy_label replaces it.
  mixSlider_->measure_label(oldWidth, oldHeight);
  mixSlider_->copy_label(text);
  mixSlider_->measure_label(newWidth, newHeight);
  // The label is drawn above the slider. Repainting only the new text's area would leave the
  // tail of a longer old label on screen, so the whole strip either label takes is repainted.
  const int height = std::max(oldHeight, newHeight);
  window_->damage(FL_DAMAGE_ALL, 0, mixSlider_->y() - height, window_->w(), height);
}

}  // namespace procdesk
