// kivod: the remote device server. Serves the local cards (simulated ones included) over the
// remote device protocol on TCP port 7474.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>

#include "kivo/platform/library_version.h"
#include "server/server.h"

namespace {

// Both ends are at file scope because a signal handler receives nothing but the signal number.
int g_stopPipe[2] = {-1, -1};

// Only write is called here because it is async-signal-safe, which locking and formatted output
// are not. RunServer polls the read end without reading the byte, so the stop request stays
// visible.
void RequestStop(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t ignored = write(g_stopPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"kivod: serve the local video I/O cards to remote clients on TCP port 7474"};
  kivod::ServerOptions options;
  app.add_option("--listen", options.listenAddress, "IPv4 address to listen on")
      ->check(CLI::ValidIPV4)
      ->capture_default_str();
  app.add_option("--protocol-version", options.protocolVersion,
                 "Protocol version to answer open requests with (1-3 move no frames)")
      ->check(CLI::IsMember({1, 2, 3, 4}))
      ->capture_default_str();
  app.add_option("--max-clients", options.maxClients, "Clients served at once")
      ->check(CLI::Range(1, 256))
      ->capture_default_str();
  app.add_option("--idle-timeout", options.idleTimeoutSeconds,
                 "Close a connection that completes no request for this many seconds")
      ->check(CLI::Range(1, 86400))
      ->capture_default_str();
  std::vector<std::string> allow;
  app.add_option("--allow", allow,
                 "Serve only peers in this IPv4 network (CIDR, e.g. 127.0.0.0/8); repeatable")
      ->check([](const std::string& text) {
        // CLI11 takes an empty string as acceptance and any other text as the error to show.
        return kivod::ParseCidr(text) ? std::string() : "not an IPv4 network: " + text;
      });
  app.set_version_flag("--version", std::string("kivod ") + kivo::platform::GetLibraryVersion(),
                       "Print the version of kivod and its library and exit");
  CLI11_PARSE(app, argc, argv);
  // Dereferencing is valid because parsing has already put each text through the same ParseCidr,
  // and CLI11_PARSE returns from main on an error.
  for (const std::string& text : allow) options.allow.push_back(*kivod::ParseCidr(text));

  // The pipe has to exist before the handlers are installed, or an early signal would write to
  // descriptor -1.
  if (pipe2(g_stopPipe, O_CLOEXEC) != 0) {
    std::perror("kivod: pipe");
    return 1;
  }
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A send to a client that has gone then fails with EPIPE and ends one connection, instead of
  // killing the whole process.
  signal(SIGPIPE, SIG_IGN);

  return kivod::RunServer(options, g_stopPipe[0]);
}
