#pragma once
// kivod's serving loop: listens on one IPv4 address at port 7474 and serves every allowed
// client on a thread of its own, at most `maxClients` at once (a connection beyond that, or
// from a peer outside `allow`, is closed at once with a log line). One client's malformed or
// oversized packet closes that client only; a client that completes no request for
// `idleTimeoutSeconds` is closed too.

#include <cstdint>
#include <string>
#include <vector>

#include "kivo/device/remote_protocol.h"
#include "server/peer_filter.h"

namespace kivod {

struct ServerOptions {
  std::string listenAddress = "127.0.0.1";
  int32_t protocolVersion = kivo::remote::kNewestVersion;
  int maxClients = 64;
  int idleTimeoutSeconds = 300;
  // Peers served; empty serves every peer that reaches the address (a warning at start when
  // that address is not a loopback one).
  std::vector<Network> allow;
};

// Serves until a byte can be read from `stopFd`, then closes every connection and returns 0.
// Returns 1 when it cannot listen (logged).
int RunServer(const ServerOptions& options, int stopFd);

}  // namespace kivod
