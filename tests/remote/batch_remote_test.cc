// Register batches through the remote protocol (WriteMQ, version 4): routes and batches applied
// through a real kivod as the local card applies them, failed writes named by index, the
// single-write fallback against a version-3 server; the client's batch requests and its checks
// of the answer against a scripted peer that splits, truncates and miscounts.

#include <gtest/gtest.h>

#include <vector>

#include "kivo/card/card.h"
#include "kivo/device/remote_client.h"
#include "kivo/routing/signal_router.h"
#include "kivo/sim/sim_store.h"
#include "tests/remote/remote_test_support.h"
#include "tests/remote/scripted_server.h"
#include "tests/support/sim_dir.h"
#include "tests/support/wide_route.h"

namespace kivo::testing {
namespace {

using namespace kivo::remote;

constexpr int kFileOctet = 44;
constexpr uint32_t kHandle = 5;

// Five masked writes of the crosspoint select registers; registers 137 and 139 (elements 1
// and 3) are the ones the fault tests make fail.
const std::vector<RegisterInfo> kFiveWrites = {{136, 0x11, 0xFF, 0},
                                               {137, 0x22, 0xFF00, 8},
                                               {138, 0x33, 0xFF0000, 16},
                                               {139, 0x44, 0xFF, 0},
                                               {140, 0x55, 0xFF00, 8}};

class BatchThroughKivod : public SimCardTest {
 protected:
  void SetUp() override {
    local_ = std::make_unique<CKIVOCard>();
    ASSERT_TRUE(local_->IsOpen());
    mapping_ = sim::MapCard(sim::ListCards().at(0));
  }
  uint32_t Reg(uint32_t number) {
    uint32_t value = 0;
    EXPECT_TRUE(local_->ReadRegister(number, &value));
    return value;
  }
  void FailWrite(uint32_t reg) { ASSERT_TRUE(sim::ArmRegisterFault(mapping_->view(), true, reg)); }
  void RefuseMessages() { sim::StoreWord(mapping_->view().header->refuseMessages, 1); }

  std::unique_ptr<CKIVOCard> local_;
  std::shared_ptr<sim::SimMapping> mapping_;
};

TEST_F(BatchThroughKivod, RouteAppliedAsOneBatchLandsEveryField) {
  Kivod server(kFileOctet);
  CKIVOCard remote(0, false, 0, server.host());
  ASSERT_TRUE(remote.IsOpen());
  ASSERT_EQ(remote.GetRemoteProtocolVersion(), kFrameVersion);
  const CKIVOSignalRouter route = WideRoute(remote);
  ASSERT_EQ(route.ConnectionCount(), kRouteConnections);
  ASSERT_TRUE(remote.ApplyRouter(route, true));
  CKIVOSignalRouter back;
  ASSERT_TRUE(local_->CaptureRouting(back));
  EXPECT_EQ(back.Connections(), route.Connections());
  EXPECT_EQ(CountLines(server.Log(), "refused"), 0) << server.Log();
}

// A batch with failing registers names exactly their indexes and writes the rest, as the local
// card does, whether the served card's driver takes the batch message or refuses it (then the
// served card writes one by one).
TEST_F(BatchThroughKivod, FailingRegistersAreNamedAndTheRestWritten) {
  for (const bool refuseMessages : {false, true}) {
    SCOPED_TRACE(refuseMessages ? "driver refuses messages" : "driver takes the message");
    sim::ResetCard(mapping_->view(), sim::PowerOn::kBlank);
    FailWrite(137);
    FailWrite(139);
    if (refuseMessages) RefuseMessages();
    std::vector<uint32_t> localFailed;
    EXPECT_FALSE(local_->WriteRegisters(kFiveWrites, localFailed));
    EXPECT_EQ(localFailed, (std::vector<uint32_t>{1, 3}));

    for (uint32_t reg : {136, 138, 140}) ASSERT_TRUE(local_->WriteRegister(reg, 0));
    Kivod server(kFileOctet);
    CKIVOCard remote(0, false, 0, server.host());
    ASSERT_TRUE(remote.IsOpen());
    std::vector<uint32_t> failed;
    EXPECT_FALSE(remote.WriteRegisters(kFiveWrites, failed));
    EXPECT_EQ(failed, localFailed);
    EXPECT_EQ(Reg(136), 0x11u);
    EXPECT_EQ(Reg(138), 0x330000u);
    EXPECT_EQ(Reg(140), 0x5500u);
    // The connection stays usable.
    uint32_t id = 0;
    EXPECT_TRUE(remote.ReadRegister(50, &id));
    EXPECT_EQ(id, static_cast<uint32_t>(local_->GetDeviceID()));
  }
}

// A batch of more than one request's worth travels in order, and a failed write's index counts
// from the start of the whole batch.
TEST_F(BatchThroughKivod, LongBatchIsSplitInOrderWithWholeBatchIndexes) {
  FailWrite(137);
  std::vector<RegisterInfo> writes;
  for (uint32_t i = 0; i < 1200; ++i) writes.push_back({136, i, 0xFFFFFFFF, 0});
  writes[700] = {137, 1, 0xFFFFFFFF, 0};
  Kivod server(kFileOctet);
  CKIVOCard remote(0, false, 0, server.host());
  ASSERT_TRUE(remote.IsOpen());
  std::vector<uint32_t> failed;
  EXPECT_FALSE(remote.WriteRegisters(writes, failed));
  EXPECT_EQ(failed, (std::vector<uint32_t>{700}));
  EXPECT_EQ(Reg(136), 1199u);  // the last write came last
}

TEST_F(BatchThroughKivod, VersionThreeServerGetsSingleWrites) {
  FailWrite(139);
  Kivod server(kFileOctet, {"--protocol-version", "3"});
  CKIVOCard remote(0, false, 0, server.host());
  ASSERT_TRUE(remote.IsOpen());
  ASSERT_EQ(remote.GetRemoteProtocolVersion(), 3);
  std::vector<uint32_t> failed;
  EXPECT_FALSE(remote.WriteRegisters(kFiveWrites, failed));
  EXPECT_EQ(failed, (std::vector<uint32_t>{3}));
  EXPECT_EQ(Reg(137), 0x2200u);
  EXPECT_EQ(Reg(140), 0x5500u);
  sim::ClearRegisterFaults(mapping_->view());
  EXPECT_TRUE(remote.WriteRegisters(kFiveWrites));
  EXPECT_EQ(Reg(139), 0x44u);
  // A batch request would have been refused and the connection closed.
  EXPECT_EQ(CountLines(server.Log(), "refused"), 0) << server.Log();
}

// ---- Against a scripted peer ------------------------------------------------------------------

// The peer's answer to a batch of `count` writes: ok, the failure count and the index words.
std::vector<uint8_t> BatchAnswer(uint32_t count, uint32_t ok, uint32_t failures,
                                 const std::vector<uint32_t>& indexes, size_t bodyBytes = 0) {
  std::vector<std::pair<size_t, uint32_t>> words = {
      {word::kHandle, kHandle}, {word::kOk, ok}, {word::kBatchFailures, failures}};
  for (size_t i = 0; i < indexes.size(); ++i) words.push_back({word::kBatchFailed + i, indexes[i]});
  return MakeResponse(kFrameVersion, kMsgWriteMR,
                      bodyBytes ? bodyBytes : BatchWriteAnswerBytes(count), words);
}

// A peer that opens boards under `version` and leaves the other requests to `answer`.
ScriptedServer::Script OpensUnder(int32_t version, ScriptedServer::Script answer) {
  return [version, answer](const ScriptRequest& request) -> std::optional<ScriptAction> {
    if (request.header.type == kMsgOpenQ)
      return ScriptAction{ScriptAction::kReply, MakeResponse(version, kMsgOpenR, kOpenBodyBytes,
                                                             {{word::kOpenHandle, kHandle}})};
    return answer(request);
  };
}

struct PeerLink {
  explicit PeerLink(const ScriptedServer& server) {
    EXPECT_EQ(Connect(server.host(), link.socket), kResultOk);
    EXPECT_EQ(OpenBoard(link.socket, 0, 256, link.handle, link.version), kResultOk);
  }
  ~PeerLink() {
    if (link.socket >= 0) close(link.socket);
  }
  Link link;
};

std::vector<RegisterInfo> Writes(uint32_t count) {
  std::vector<RegisterInfo> writes;
  for (uint32_t i = 0; i < count; ++i) writes.push_back({1000 + i, i * 3, 0xFFu << (i % 4), i % 4});
  return writes;
}

// 1000 writes cross as a full request and the rest, in order, each element as given; each
// answer's indexes count from its own request's start.
TEST(BatchScripted, LongBatchIsSplitAndIndexesAreOffset) {
  std::vector<std::vector<RegisterInfo>> seen;
  ScriptedServer server(
      kFileOctet, OpensUnder(kFrameVersion, [&seen](const ScriptRequest& request) {
        EXPECT_EQ(request.tag, "WriteMQ");
        EXPECT_EQ(request.Word(word::kHandle), kHandle);
        const uint32_t count = request.Word(word::kBatchCount);
        EXPECT_EQ(request.body.size(), BatchWriteBodyBytes(count));
        std::vector<RegisterInfo>& elements = seen.emplace_back();
        for (uint32_t i = 0; i < count; ++i) {
          const size_t w = word::kBatchElements + 4 * i;
          elements.push_back(
              {request.Word(w), request.Word(w + 1), request.Word(w + 2), request.Word(w + 3)});
        }
        // The second element of each request fails; the last of the second request too.
        std::vector<uint32_t> failed = {1};
        if (seen.size() == 2) failed.push_back(count - 1);
        return std::optional<ScriptAction>(
            ScriptAction{ScriptAction::kReply,
                         BatchAnswer(count, 0, static_cast<uint32_t>(failed.size()), failed)});
      }));
  PeerLink peer(server);
  const std::vector<RegisterInfo> writes = Writes(1000);
  uint32_t failures = 0;
  std::vector<uint32_t> failed(writes.size());
  EXPECT_EQ(WriteRegisters(peer.link, 1000, writes.data(), failures, failed.data()),
            kResultWriteFailed);
  ASSERT_EQ(seen.size(), 2u);
  ASSERT_EQ(seen[0].size(), kMaxBatchWrites);
  ASSERT_EQ(seen[1].size(), 1000 - kMaxBatchWrites);
  for (size_t i = 0; i < writes.size(); ++i) {
    const RegisterInfo& got = i < kMaxBatchWrites ? seen[0][i] : seen[1][i - kMaxBatchWrites];
    EXPECT_EQ(std::memcmp(&got, &writes[i], sizeof got), 0) << "element " << i;
  }
  ASSERT_EQ(failures, 3u);
  EXPECT_EQ(std::vector<uint32_t>(failed.begin(), failed.begin() + 3),
            (std::vector<uint32_t>{1, kMaxBatchWrites + 1, 999}));
}

// An answer split in pieces is read whole; an answer cut short, or one whose count or indexes do
// not agree with the batch, ends the connection with nothing reported as written or failed.
TEST(BatchScripted, SplitTruncatedAndMiscountedAnswers) {
  struct Case {
    const char* what;
    std::vector<uint8_t> answer;
    size_t pieceBytes;
    int code;
  };
  const std::vector<uint8_t> good = BatchAnswer(4, 0, 2, {0, 2});
  const Case cases[] = {
      {"in pieces of 5 bytes", good, 5, kResultWriteFailed},
      {"cut in its index words (the rest never comes)",
       {good.begin(), good.end() - 6},
       0,
       kResultShortResponse},
      {"more failures than writes", BatchAnswer(4, 0, 5, {0, 1, 2, 3}), 0,
       kResultBadBatchWriteResponse},
      {"index past the batch", BatchAnswer(4, 0, 1, {4}), 0, kResultBadBatchWriteResponse},
      {"indexes out of order", BatchAnswer(4, 0, 2, {2, 0}), 0, kResultBadBatchWriteResponse},
      {"ok with failures", BatchAnswer(4, 1, 1, {3}), 0, kResultBadBatchWriteResponse},
      {"failed with none named", BatchAnswer(4, 0, 0, {}), 0, kResultBadBatchWriteResponse},
      {"sized for another batch", BatchAnswer(4, 1, 0, {}, BatchWriteAnswerBytes(5)), 0,
       kResultBadBatchWriteResponse},
      {"sized short", BatchAnswer(4, 1, 0, {}, BatchWriteAnswerBytes(3)), 0, kResultShortResponse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedServer server(kFileOctet, OpensUnder(kFrameVersion, [&c](const ScriptRequest&) {
                            ScriptAction action{ScriptAction::kReply, c.answer};
                            action.pieceBytes = c.pieceBytes;
                            action.gapMs = 5;
                            return std::optional<ScriptAction>(action);
                          }));
    PeerLink peer(server);
    const std::vector<RegisterInfo> writes = Writes(4);
    uint32_t failures = 99;
    std::vector<uint32_t> failed(4);
    const int result = WriteRegisters(peer.link, 4, writes.data(), failures, failed.data());
    EXPECT_EQ(result, c.code);
    EXPECT_EQ(EndsConnection(result), c.code != kResultWriteFailed);
    if (c.code == kResultWriteFailed) {
      EXPECT_EQ(failures, 2u);
      EXPECT_EQ(failed[0], 0u);
      EXPECT_EQ(failed[1], 2u);
    } else {
      EXPECT_EQ(failures, 0u);
    }
  }
}

// Through a card: a bad answer closes the connection, and the card's single-write fallback sends
// nothing more (the batch may have been applied); a version-3 peer never sees a batch request.
TEST(BatchScripted, CardFallsBackOnlyWhereNoBatchWasSent) {
  for (const int32_t version : {3, kFrameVersion}) {
    SCOPED_TRACE("peer version " + std::to_string(version));
    std::vector<std::string> tags;
    ScriptedServer server(
        kFileOctet, OpensUnder(version, [&tags](const ScriptRequest& request) {
          tags.push_back(request.tag);
          if (request.header.type != kMsgWriteMQ) return std::optional<ScriptAction>();
          // Short of its index words: the client gives up on the connection.
          return std::optional<ScriptAction>(ScriptAction{
              ScriptAction::kReply, BatchAnswer(5, 1, 0, {}, BatchWriteAnswerBytes(4))});
        }));
    RemoteCard card(0, false, 0, server.host());
    ASSERT_TRUE(card.IsOpen());
    tags.clear();
    const bool written = card.WriteRegisters(kFiveWrites);
    if (version == 3) {
      EXPECT_TRUE(written);
      EXPECT_EQ(tags, std::vector<std::string>(5, MessageTag(3, kMsgWrite1Q)));
    } else {
      EXPECT_FALSE(written);
      EXPECT_EQ(tags, std::vector<std::string>{"WriteMQ"});
      EXPECT_EQ(card.socket(), -1);
    }
  }
}

}  // namespace
}  // namespace kivo::testing
