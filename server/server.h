#pragma once
// kivod's serving loop: listens on one IPv4 address at port 7474 and serves every client on a
// thread of its own, at most `maxClients` at once (a connection beyond that is closed at once).
// One client's malformed or oversized packet closes that client only.

#include <cstdint>
#include <string>

namespace kivod {

struct ServerOptions {
  std::string listenAddress = "127.0.0.1";
  int32_t protocolVersion = 3;
  int maxClients = 64;
};

// Serves until a byte can be read from `stopFd`, then closes every connection and returns 0.
// Returns 1 when it cannot listen (logged).
int RunServer(const ServerOptions& options, int stopFd);

}  // namespace kivod
