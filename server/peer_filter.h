#pragma once
// Which peers kivod serves: IPv4 networks given as CIDR texts ("127.0.0.0/8", "10.1.2.3").
// No network at all means every peer that reaches the listening address.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivod {

struct Network {
  uint32_t address = 0;  // host byte order, already masked
  uint32_t mask = 0;
};

// "A.B.C.D/N" with N 0-32, or "A.B.C.D" (a /32); nullopt for anything else.
std::optional<Network> ParseCidr(const std::string& text);

// True when `allowed` is empty or one of its networks holds `peer` (host byte order).
bool PeerAllowed(const std::vector<Network>& allowed, uint32_t peer);

// True when `listenAddress` (IPv4 text) lies inside 127.0.0.0/8.
bool IsLoopbackAddress(const std::string& listenAddress);

}  // namespace kivod
