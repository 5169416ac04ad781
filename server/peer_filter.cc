/*
 * Turns CIDR texts into address and mask pairs and tests peers against them. Everything is
 * compared in host byte order, so callers must convert a socket address first.
 */
#include "server/peer_filter.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>

namespace kivod {
namespace {

std::optional<uint32_t> ParseAddress(const std::string& text) {
  in_addr address{};
  if (inet_pton(AF_INET, text.c_str(), &address) != 1) return std::nullopt;
  return ntohl(address.s_addr);
}

}  // namespace

std::optional<Network> ParseCidr(const std::string& text) {
  const size_t slash = text.find('/');
  const auto address = ParseAddress(text.substr(0, slash));
  if (!address) return std::nullopt;
  int bits = 32;
  if (slash != std::string::npos) {
    const std::string prefix = text.substr(slash + 1);
    // Two digits at most keep atoi within range, and the digit test shuts out signs and spaces.
    if (prefix.empty() || prefix.size() > 2 ||
        !std::all_of(prefix.begin(), prefix.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    bits = std::atoi(prefix.c_str());
    if (bits > 32) return std::nullopt;
  }
  const uint32_t mask = bits == 0 ? 0 : ~uint32_t{0} << (32 - bits);
  return Network{*address & mask, mask};
}

bool PeerAllowed(const std::vector<Network>& allowed, uint32_t peer) {
  return allowed.empty() ||
         std::any_of(allowed.begin(), allowed.end(), [peer](const Network& network) {
           return (peer & network.mask) == network.address;
         });
}

bool IsLoopbackAddress(const std::string& listenAddress) {
  const auto address = ParseAddress(listenAddress);
  return address && (*address >> 24) == 127;
}

}  // namespace kivod
