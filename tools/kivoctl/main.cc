// kivoctl: a command-line tool over the device library.

#include <cstdio>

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
  app.add_option("--host", options.host, "Host of a remote device server");
  app.add_flag("--json", options.json, "Machine-readable output");

  kivoctl::AddDeviceCommands(app, options);
  kivoctl::AddSimCommands(app, options);
  kivoctl::AddVocabularyCommands(app, options);
  kivoctl::AddFormatCommands(app, options);
  kivoctl::AddPatternCommands(app, options);
  kivoctl::AddCirculateCommands(app, options);
  kivoctl::AddStatusCommands(app, options);
  kivoctl::AddFlashCommands(app, options);
  kivoctl::AddRouteCommands(app, options);
  kivoctl::AddCSCCommands(app, options);
  kivoctl::AddTimecodeCommands(app, options);
  kivoctl::AddConvertCommands(app, options);
  kivoctl::AddAudioCommands(app, options);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "kivoctl: %s\n", e.what());
    return 2;
  } catch (const kivoctl::CommandError& e) {
    std::fprintf(stderr, "kivoctl: %s\n", e.what());
    return 2;
  } catch (const kivoctl::OperationError& e) {
    std::fprintf(stderr, "kivoctl: %s\n", e.what());
    return 1;
  }
  return 0;
}
