/*
 * Runs the command line and turns whatever it throws into one line on standard error and an exit
 * status. Subcommand callbacks run inside the parse, so their exceptions arrive at the same
 * handlers.
 */
#include "tools/kivoctl/exit_status.h"

#include <cstdio>

namespace kivoctl {
namespace {

int Report(const char* message, ExitStatus status) {
  // Flushed first so that output already printed comes before the reason when both streams share a
  // destination.
  std::fflush(stdout);
  std::fprintf(stderr, "kivoctl: %s\n", message);
  return status;
}

}  // namespace

std::string PrintableText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable.
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    out += escaped;
  }
  return out;
}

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
