// procdesk: the control panel of one video processor of one card.
//
// usage: procdesk [BOARD VIDPROC]   (both or neither; defaults board 0, video processor 1)
//
// With KIVO_HOST set to a host name, the card is the one that host's device server (kivod)
// serves instead of a local one.
// With PROCDESK_STATE_FILE set, a snapshot of the widgets is written to that file after every
// timer refresh (see panel_state.h); the GUI tests read it.

#include <FL/Fl.H>

#include <cstdlib>
#include <string>

#include "procdesk/command_line.h"
#include "procdesk/panel_state.h"
#include "procdesk/vidproc_panel.h"

namespace {

struct StateFile {
  std::string path;
  unsigned long refreshes = 0;
};

void WriteStateAfterRefresh(procdesk::VidProcPanel& panel, void* data) {
  auto* state = static_cast<StateFile*>(data);
  procdesk::WritePanelState(panel, ++state->refreshes, state->path);
}

}  // namespace

int main(int argc, char** argv) {
  const procdesk::Settings settings =
      procdesk::ParseCommandLine(procdesk::SplitCommandLine(argc, argv));

  const char* host = std::getenv("KIVO_HOST");
  procdesk::VidProcPanel panel(settings.boardNumber, settings.vidProcNumber, host ? host : "");
  panel.BuildPanelWindow();

  StateFile stateFile;
  if (const char* path = std::getenv("PROCDESK_STATE_FILE")) {
    stateFile.path = path;
    panel.Start(WriteStateAfterRefresh, &stateFile);
  } else {
    panel.Start();
  }
  panel.window()->show();
  return Fl::run();
}
