/*
 * Turns the panel's widgets into key=value text and swaps that text into a file. It reads the
 * widgets alone and never the card, so the snapshot shows what the last refresh or user action
 * left in them. BuildPanelWindow must have run, because the widget pointers are null before it.
 */
#include "procdesk/panel_state.h"

#include <cstdio>
#include <fstream>

#include "procdesk/vidproc_panel.h"

namespace procdesk {

namespace {

// The label of the set button among `count`, or "none".
std::string SetButton(Fl_Round_Button* (VidProcPanel::*button)(int) const,
                      const VidProcPanel& panel, int count) {
  // The accessors index their arrays unchecked, so `count` must not exceed the size of the group.
  for (int i = 0; i < count; ++i) {
    const Fl_Round_Button* b = (panel.*button)(i);
    if (b->value()) return b->label();
  }
  return "none";
}

std::string Escaped(const char* text) {
  std::string out;
  // A null label becomes empty text. Escaping the line feed that ends the mix position label keeps
  // that entry on one line.
  for (const char* c = text ? text : ""; *c; ++c)
    out += *c == '\n' ? std::string("\\n") : std::string(1, *c);
  return out;
}

}  // namespace

std::string DescribePanel(const VidProcPanel& panel, unsigned long refreshCount) {
  const Fl_Slider* slider = panel.mixSlider();
  std::string text;
  text += "refresh=" + std::to_string(refreshCount) + "\n";
  text += "title=" + Escaped(panel.window()->label()) + "\n";
  text += "mode=" + SetButton(&VidProcPanel::modeButton, panel, 4) + "\n";
  text += "foreground=" + SetButton(&VidProcPanel::foregroundButton, panel, 3) + "\n";
  text += "background=" + SetButton(&VidProcPanel::backgroundButton, panel, 3) + "\n";
  text += "split_active=" + std::to_string(panel.modeButton(2)->active() ? 1 : 0) + "\n";
  text += "slider_active=" + std::to_string(slider->active() ? 1 : 0) + "\n";
  text += "slider_value=" + std::to_string(static_cast<long>(slider->value())) + "\n";
  text += "slider_label=" + Escaped(slider->label()) + "\n";
  return text;
}

bool WritePanelState(const VidProcPanel& panel, unsigned long refreshCount,
                     const std::string& path) {
  const std::string partial = path + ".partial";
  {
    std::ofstream out(partial, std::ios::trunc);
    out << DescribePanel(panel, refreshCount);
    // Flushing brings a write error to light before the old snapshot is replaced; leaving the
    // scope closes the file ahead of the rename.
    if (!out.flush()) return false;
  }
  return std::rename(partial.c_str(), path.c_str()) == 0;
}

}  // namespace procdesk
