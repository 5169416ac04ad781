#pragma once
// A text snapshot of the panel's widgets, for the GUI tests: when the program runs with
// PROCDESK_STATE_FILE set, it writes this snapshot to that file after every timer refresh.

#include <string>

namespace procdesk {

class VidProcPanel;

// One "key=value" line each, in this order:
//   refresh=N           timer refreshes so far (given by the caller)
//   title=TEXT          the window title
//   mode=LABEL          the set mode button's label, or "none"
//   foreground=LABEL    the set foreground button's label, or "none"
//   background=LABEL    the set background button's label, or "none"
//   split_active=0|1    whether the "Split" button is active
//   slider_active=0|1
//   slider_value=N      the slider value, truncated
//   slider_label=TEXT   the slider label, a line feed written as \n
std::string DescribePanel(const VidProcPanel& panel, unsigned long refreshCount);

// Replaces `path` with the snapshot (written beside it, then renamed, so a reader never sees a
// partial file). False when the file cannot be written.
bool WritePanelState(const VidProcPanel& panel, unsigned long refreshCount,
                     const std::string& path);

}  // namespace procdesk
