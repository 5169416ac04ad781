// kivoctl: a command-line tool over the device library.

#include "kivo/platform/library_version.h"
#include "tools/kivoctl/kivoctl.h"

int main(int argc, char** argv) {
  CLI::App app{"kivoctl: inspect and drive video I/O cards, local, simulated or remote"};
  app.require_subcommand(1);
  // The global options below may also follow a subcommand: what a subcommand does not know
  // falls through to the app (inherited by every subcommand added afterwards).
  app.fallthrough();
  kivoctl::GlobalOptions options;
  app.add_option("--board,-b", options.board, "Board number (enumeration order), 0-65535")
      ->check(kivoctl::BoardNumberCheck())
      ->capture_default_str();
  app.add_option("--host", options.host, "Host of a remote device server")
      ->check(kivoctl::NonEmpty("--host"));
  app.add_flag("--json", options.json, "Machine-readable output");
  app.set_version_flag("--version", std::string("kivoctl ") + kivo::platform::GetLibraryVersion(),
                       "Print the version of kivoctl and its library and exit");

  kivoctl::AddDeviceCommands(app, options);
  kivoctl::AddSimCommands(app, options);
  kivoctl::AddVocabularyCommands(app, options);
  kivoctl::AddFormatCommands(app, options);
  kivoctl::AddPatternCommands(app, options);
  kivoctl::AddCirculateCommands(app, options);
  kivoctl::AddStatusCommands(app, options);
  kivoctl::AddMixerCommands(app, options);
  kivoctl::AddFlashCommands(app, options);
  kivoctl::AddRouteCommands(app, options);
  kivoctl::AddCSCCommands(app, options);
  kivoctl::AddTimecodeCommands(app, options);
  kivoctl::AddConvertCommands(app, options);
  kivoctl::AddAudioCommands(app, options);

  return kivoctl::RunCommandLine(app, argc, argv);
}
