/*
 * Runs one accept loop on the calling thread and one further thread for each client it takes on.
 * The loop sleeps in poll on the listener and the stop descriptor; a client thread marks itself
 * done as it ends, and Reap joins it when a later connection is accepted. On leaving the loop a
 * shared flag tells the remaining threads to finish, and they are joined before the locals they
 * refer to disappear.
 */
#include "server/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <list>
#include <memory>
#include <thread>

#include "kivo/device/remote_protocol.h"
#include "server/connection.h"
#include "server/log.h"

namespace kivod {
namespace {

// Held through a unique_ptr, so its address stays fixed while the thread keeps a raw pointer to
// it.
struct Client {
  std::thread thread;
  std::atomic<bool> done{false};
};

std::string PeerText(const sockaddr_in& peer) {
  char address[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address);
  return std::string(address) + ":" + std::to_string(ntohs(peer.sin_port));
}

// A listening socket on the address at the protocol's port, or -1 (logged).
int Listen(const std::string& listenAddress) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kivo::remote::kPort);
  if (inet_pton(AF_INET, listenAddress.c_str(), &address.sin_addr) != 1) {
    Log("cannot listen: '%s' is not an IPv4 address", listenAddress.c_str());
    return -1;
  }
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  // The conditions run left to right and stop at the first failure, so errno still belongs to the
  // failing call when it is logged, before close can change it. SO_REUSEADDR lets a restarted
  // server bind while old connections linger in TIME_WAIT.
  if (s < 0 || setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
      bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(s, 64) != 0) {
    Log("cannot listen on %s:%u: %s", listenAddress.c_str(), kivo::remote::kPort,
        std::strerror(errno));
    if (s >= 0) close(s);
    return -1;
  }
  return s;
}

// Joins and forgets the clients whose connection has ended.
void Reap(std::list<std::unique_ptr<Client>>& clients) {
  for (auto it = clients.begin(); it != clients.end();) {
    // The flag is the last thing a client thread sets, so this join hardly waits. Erasing without
    // joining would destroy a joinable std::thread and terminate the process.
    if ((*it)->done.load()) {
      (*it)->thread.join();
      it = clients.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

int RunServer(const ServerOptions& options, int stopFd) {
  if (options.allow.empty() && !IsLoopbackAddress(options.listenAddress))
    Log("warning: %s is not a loopback address and no --allow is given: every peer that "
        "reaches the address is served",
        options.listenAddress.c_str());
  const int listener = Listen(options.listenAddress);
  if (listener < 0) return 1;
  Log("listening on %s:%u (protocol version %d, at most %d clients)", options.listenAddress.c_str(),
      kivo::remote::kPort, options.protocolVersion, options.maxClients);

  std::atomic<bool> stop{false};
  std::list<std::unique_ptr<Client>> clients;
  int nextClientId = 1;
  for (;;) {
    pollfd fds[2] = {{listener, POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      Log("poll failed: %s", std::strerror(errno));
      break;
    }
    // Looked at before the listener, so a stop request wins over waiting connections; a hang-up or
    // error on the descriptor ends the loop as well.
    if (fds[1].revents) break;
    if (!(fds[0].revents & POLLIN)) continue;

    sockaddr_in peer{};
    socklen_t peerSize = sizeof peer;
    const int socket =
        accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerSize, SOCK_CLOEXEC);
    if (socket < 0) continue;
    if (!PeerAllowed(options.allow, ntohl(peer.sin_addr.s_addr))) {
      Log("refused connection from %s: not in an allowed network", PeerText(peer).c_str());
      close(socket);
      continue;
    }
    // Ended clients are removed before the count, or they would still occupy places: with a limit
    // of 2 and one of two clients finished, the new one is admitted.
    Reap(clients);
    if (clients.size() >= static_cast<size_t>(options.maxClients)) {
      Log("refused connection from %s: %zu clients already connected", PeerText(peer).c_str(),
          clients.size());
      close(socket);
      continue;
    }
    const int id = nextClientId++;
    Log("client %d: connection from %s", id, PeerText(peer).c_str());
    auto client = std::make_unique<Client>();
    Client* raw = client.get();
    // The thread borrows options and stop by reference and its Client by pointer, which is sound
    // only because it is joined before any of them is destroyed.
    client->thread = std::thread([raw, socket, id, &options, &stop] {
      ServeConnection(socket, id, options.protocolVersion, options.idleTimeoutSeconds, stop);
      close(socket);
      raw->done.store(true);
    });
    clients.push_back(std::move(client));
  }

  Reap(clients);
  Log("shutting down: closing %zu connections", clients.size());
  // Has to come before the joins, since a connected client could otherwise keep its thread, and
  // the shutdown, waiting.
  stop.store(true);
  close(listener);
  for (auto& client : clients) client->thread.join();
  return 0;
}

}  // namespace kivod
