// The message rows (kivo/device/remote_messages.inc) against what uses them apart from the two
// ends: every message type has a row, and the fuzz targets' seed corpora hold, for each row and
// each protocol version that speaks it, a request that kivod's decoder takes as that row and an
// answer whose header and tag name the row's answer. A message added without its seeds fails.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kivo/device/remote_protocol.h"
#include "server/request_decode.h"

namespace {

using namespace kivo::remote;

std::vector<uint8_t> Seed(const std::string& target, int32_t version, uint32_t type) {
  std::ifstream in(std::string(KIVO_CORPUS_DIR) + "/" + target + "/v" + std::to_string(version) +
                       "_type" + std::to_string(type),
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RemoteMessages, EveryTypeHasARowAndEveryRowItsSeeds) {
  for (uint32_t type = 0; type < kMessageTypeCount; type += 2) {
    const RemoteMessage* message = FindRemoteMessage(type);
    ASSERT_NE(message, nullptr) << "type " << type;
    EXPECT_EQ(message->request, type);
    EXPECT_EQ(FindRemoteMessage(type + 1), nullptr) << "answers have no row of their own";
    for (int32_t version = 1; version <= kNewestVersion; ++version) {
      SCOPED_TRACE("type " + std::to_string(type) + " version " + std::to_string(version));
      if (!MessageTag(version, type)) continue;
      std::vector<uint8_t> request = Seed("server_request", version, type);
      ASSERT_FALSE(request.empty()) << "no server_request seed";
      kivod::Request decoded;
      std::string reason;
      ASSERT_TRUE(kivod::DecodeRequest(request.data(), request.size(), request.size(),
                                       kNewestVersion, decoded, reason))
          << reason;
      EXPECT_EQ(decoded.type, type);

      std::vector<uint8_t> answer = Seed("client_response", version, type + 1);
      ASSERT_GT(answer.size(), kHeaderSize) << "no client_response seed";
      answer.push_back(0);  // the tag of a truncated seed ends inside the buffer
      uint32_t identified = 0;
      ASSERT_TRUE(IdentifyMessage(version, LoadWord(&answer[4]),
                                  reinterpret_cast<const char*>(&answer[kHeaderSize]), identified));
      EXPECT_EQ(identified, type + 1);
    }
  }
}

}  // namespace
