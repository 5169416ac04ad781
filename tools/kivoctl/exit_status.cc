#include "tools/kivoctl/exit_status.h"

#include <cstdio>

namespace kivoctl {
namespace {

int Report(const char* message, ExitStatus status) {
  std::fflush(stdout);
  std::fprintf(stderr, "kivoctl: %s\n", message);
  return status;
}

}  // namespace

int RunCommandLine(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help, --help-all, --version
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return Report(e.what(), kExitRefused);
  } catch (const CommandError& e) {
    return Report(e.what(), kExitRefused);
  } catch (const OperationError& e) {
    return Report(e.what(), kExitFailed);
  } catch (const std::exception& e) {
    return Report(e.what(), kExitFailed);
  }
  return kExitSuccess;
}

}  // namespace kivoctl
