// kivod against bad input on raw connections: oversized and inconsistent packets, unknown
// handles and types, garbage, a stalled packet and too many clients. The offending client is
// answered or dropped, with one log line, and a well-behaved client is served throughout.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "kivo/device/remote_client.h"
#include "tests/remote/remote_test_support.h"
#include "tests/support/sim_dir.h"

namespace kivo::testing {
namespace {

using namespace kivo::remote;

constexpr int kFileOctet = 13;

class KivodBadInput : public SimCardTest {
 protected:
  void SetUp() override {
    server_ = std::make_unique<Kivod>(kFileOctet, std::vector<std::string>{"--max-clients", "4"});
    good_ = std::make_unique<RemoteCard>(0, false, 0, server_->host());
    ASSERT_TRUE(good_->IsOpen());
  }
  // The well-behaved client is still served.
  void ExpectGoodClientServed() {
    uint32_t id = 0;
    EXPECT_TRUE(good_->ReadRegister(50, &id));
    EXPECT_EQ(id, 0x10538200u);
    EXPECT_TRUE(server_->Running());
  }
  void ExpectRefusal(const std::vector<uint8_t>& bytes, const std::string& logText) {
    RawClient bad(server_->address());
    bad.Send(bytes);
    EXPECT_TRUE(bad.ClosedByServer());
    EXPECT_EQ(CountLines(server_->Log(), logText), 1) << server_->Log();
    ExpectGoodClientServed();
  }
  std::unique_ptr<Kivod> server_;
  std::unique_ptr<RemoteCard> good_;
};

TEST_F(KivodBadInput, HeaderAnnouncing9000BytesClosesThatClient) {
  std::vector<uint8_t> header(kHeaderSize, 0);
  StoreWord(&header[0], 3);
  StoreWord(&header[4], kMsgRead1Q);
  StoreWord(&header[8], 9000);
  ExpectRefusal(header, "payload length 9000 exceeds 8192");
}

TEST_F(KivodBadInput, MultipleReadAnnouncingMoreElementsThanItCarries) {
  ExpectRefusal(Packet(3, kMsgReadMQ, MultiReadBodyBytes(2), {{word::kMultiCount, 5}}),
                "multiple read of 5 elements carries 2");
}

TEST_F(KivodBadInput, BatchWriteAnnouncingMoreElementsThanItCarries) {
  // A count past what any packet could carry is refused the same way, before any write.
  ExpectRefusal(
      Packet(kFrameVersion, kMsgWriteMQ, BatchWriteBodyBytes(2), {{word::kBatchCount, 0xFFFFFFFF}}),
      "batch write of 4294967295 elements carries 2");
}

TEST_F(KivodBadInput, BodyShorterThanItsTypeNeeds) {
  ExpectRefusal(Packet(3, kMsgWrite1Q, 8, {}), "needs 24");
}

TEST_F(KivodBadInput, ResponseSentAsARequestClosesThatClient) {
  ExpectRefusal(Packet(3, kMsgRead1R, kRegisterBodyBytes, {}), "not a request");
}

TEST_F(KivodBadInput, GarbageBytesCloseThatClient) {
  std::mt19937 random(7);
  std::vector<uint8_t> garbage(300);
  for (uint8_t& byte : garbage) byte = static_cast<uint8_t>(random());
  StoreWord(&garbage[8], static_cast<uint32_t>(garbage.size() - kHeaderSize));
  ExpectRefusal(garbage, "refused packet");
}

TEST_F(KivodBadInput, UnknownHandleIsAnsweredWithHandleMinusOne) {
  RawClient raw(server_->address());
  Link link{raw.fd(), 4711, 3};
  uint32_t value = 5;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(ReadRegister(link, 50, &value, 0xFFFFFFFF, 0), kResultReadFailed);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Got invalid nub handle back from register read.\n");
  EXPECT_EQ(value, 5u);
  EXPECT_EQ(CountLines(server_->Log(), "unknown handle 4711"), 1);
  // The connection stays usable: the same client opens a board and reads it.
  int32_t handle = -1, version = 0;
  ASSERT_EQ(OpenBoard(raw.fd(), 0, 256, handle, version), kResultOk);
  link.handle = handle;
  EXPECT_EQ(ReadRegister(link, 50, &value, 0xFFFFFFFF, 0), kResultOk);
  EXPECT_EQ(value, 0x10538200u);
  ExpectGoodClientServed();
}

TEST_F(KivodBadInput, StalledPacketIsDroppedAfterItsTimeLimit) {
  std::vector<uint8_t> partial = Packet(3, kMsgRead1Q, kRegisterBodyBytes, {});
  partial.resize(kHeaderSize + 3);
  ExpectRefusal(partial, "incomplete after");
}

TEST_F(KivodBadInput, ClientsBeyondTheLimitAreRefusedAndTheRestServed) {
  // The fixture's client is one of four.
  std::vector<std::unique_ptr<RawClient>> more;
  for (int i = 0; i < 3; ++i) more.push_back(std::make_unique<RawClient>(server_->address()));
  RawClient fifth(server_->address());
  EXPECT_TRUE(fifth.ClosedByServer());
  EXPECT_EQ(CountLines(server_->Log(), "clients already connected"), 1);
  ExpectGoodClientServed();
  // A place frees up when a client leaves (the server notices within a moment).
  more.clear();
  bool served = false;
  for (int i = 0; i < 100 && !served; ++i) {
    RemoteCard next(0, false, 0, server_->host());
    served = next.IsOpen();
    if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(served);
  ExpectGoodClientServed();
}

// Waits (bounded) until the server's log holds `text`.
bool LogShows(Kivod& server, const std::string& text) {
  for (int i = 0; i < 300; ++i) {
    if (server.Log().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Connections that never send a byte are closed after the idle time, so they cannot hold every
// place forever.
TEST_F(SimCardTest, KivodClosesIdleConnectionsAndFreesTheirPlaces) {
  Kivod server(kFileOctet, {"--max-clients", "2", "--idle-timeout", "1"});
  RawClient idle1(server.address()), idle2(server.address());
  EXPECT_TRUE(idle1.ClosedByServer(5));
  EXPECT_TRUE(idle2.ClosedByServer(5));
  EXPECT_EQ(CountLines(server.Log(), "closing the idle connection"), 2) << server.Log();
  // Both places are free again (the server notices at its next accept).
  RemoteCard card(0, false, 0, server.host());
  ASSERT_TRUE(card.IsOpen());
  uint32_t id = 0;
  EXPECT_TRUE(card.ReadRegister(50, &id));
  EXPECT_EQ(id, 0x10538200u);
}

// A client that keeps sending refused requests gets a few log lines and a count of the rest.
TEST_F(KivodBadInput, RefusalLinesAreLimitedPerClient) {
  {
    RawClient raw(server_->address());
    Link link{raw.fd(), 4711, 3};
    ::testing::internal::CaptureStdout();
    for (int i = 0; i < 40; ++i) {
      uint32_t value = 0;
      EXPECT_EQ(ReadRegister(link, 50, &value, 0xFFFFFFFF, 0), kResultReadFailed);
    }
    ::testing::internal::GetCapturedStdout();
  }
  ASSERT_TRUE(LogShows(*server_, "35 more lines about refused packets suppressed"))
      << server_->Log();
  EXPECT_EQ(CountLines(server_->Log(), "unknown handle 4711"), 5);
  ExpectGoodClientServed();
}

// --allow: peers outside the allowed networks are refused at once, with one log line.
TEST_F(SimCardTest, KivodServesOnlyAllowedPeers) {
  Kivod server(kFileOctet, {"--allow", "127.0.0.77/32", "--allow", "127.0.1.0/24"});
  EXPECT_EQ(server.Log().find("warning"), std::string::npos);
  for (const char* allowed : {"127.0.0.77", "127.0.1.9"}) {
    RawClient raw(server.address(), allowed);
    int32_t handle = -1, version = 0;
    EXPECT_EQ(OpenBoard(raw.fd(), 0, 256, handle, version), kResultOk) << allowed;
  }
  RawClient refused(server.address(), "127.0.0.78");
  EXPECT_TRUE(refused.ClosedByServer());
  RemoteCard card(0, false, 0, server.host());  // from 127.0.0.1
  EXPECT_FALSE(card.IsOpen());
  EXPECT_EQ(CountLines(server.Log(), "not in an allowed network"), 2) << server.Log();
  EXPECT_EQ(CountLines(server.Log(), "127.0.0.78:"), 1);
}

// Listening beyond loopback without --allow warns at start. (The address is one this machine
// does not have, so nothing is ever served on it.)
TEST(KivodStart, WarnsWhenEveryPeerThatReachesTheAddressIsServed) {
  const CommandResult open = RunCommand(std::string(KIVOD_PATH) + " --listen 192.0.2.1 2>&1");
  EXPECT_NE(open.out.find("every peer that reaches the address is served"), std::string::npos)
      << open.out;
  EXPECT_NE(open.status, 0);  // cannot listen there
  const CommandResult allowed =
      RunCommand(std::string(KIVOD_PATH) + " --listen 192.0.2.1 --allow 192.0.2.0/24 2>&1");
  EXPECT_EQ(allowed.out.find("warning"), std::string::npos) << allowed.out;
  const CommandResult bad =
      RunCommand(std::string(KIVOD_PATH) + " --listen 127.0.0.1 --allow 127.0.0.0/33 2>&1");
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.out.find("not an IPv4 network"), std::string::npos) << bad.out;
}

}  // namespace
}  // namespace kivo::testing
