// A card served by the real kivod, used through the device library exactly as a local one:
// open, register access with mask and shift, multiple reads, close and reopen, older protocol
// versions, faults injected on the served simulated card, and kivoctl --host.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kivo/card/card.h"
#include "kivo/device/remote_client.h"
#include "tests/remote/remote_test_support.h"
#include "tests/support/sim_dir.h"

namespace kivo::testing {
namespace {

using namespace kivo::remote;

constexpr int kFileOctet = 10;
constexpr uint32_t kPellinTempest = 0x10538200;

class RemoteCardTest : public SimCardTest {
 protected:
  // A local view of the same simulated card that kivod serves (they share KIVO_SIM_DIR).
  uint32_t LocalRead(uint32_t reg) {
    CKIVOCard local;
    uint32_t value = 0xDEADBEEF;
    EXPECT_TRUE(local.ReadRegister(reg, &value));
    return value;
  }
};

TEST_F(RemoteCardTest, OpensReadsAndWritesFieldsOnTheServedCard) {
  Kivod server(kFileOctet);
  RemoteCard card(0, false, 0, server.host());
  ASSERT_TRUE(card.IsOpen());
  EXPECT_TRUE(card.IsRemote());
  EXPECT_EQ(card.GetRemoteProtocolVersion(), 4);  // kivod speaks the newest version
  EXPECT_STREQ(card.GetHostName(), server.host());
  EXPECT_EQ(static_cast<uint32_t>(card.GetDeviceID()), kPellinTempest);

  ASSERT_TRUE(card.WriteRegister(5, 0xA5A5A5A5));
  ASSERT_TRUE(card.WriteRegister(5, 0x3, 0x30, 4));  // bits 4-5 only
  EXPECT_EQ(LocalRead(5), 0xA5A5A5B5u);
  uint32_t field = 0;
  ASSERT_TRUE(card.ReadRegister(5, &field, 0xF0, 4));
  EXPECT_EQ(field, 0xBu);
  uint32_t whole = 0;
  ASSERT_TRUE(card.ReadRegister(5, whole));
  EXPECT_EQ(whole, 0xA5A5A5B5u);

  // A register the card does not have fails on the remote side and leaves the value.
  uint32_t kept = 77;
  EXPECT_EQ(kivo::remote::ReadRegister(card.link(), 2200, &kept, 0xFFFFFFFF, 0), kResultReadFailed);
  EXPECT_EQ(kept, 77u);
}

TEST_F(RemoteCardTest, MultipleReadTakesEveryFieldInOneRequest) {
  Kivod server(kFileOctet);
  RemoteCard card(0, false, 0, server.host());
  ASSERT_TRUE(card.IsOpen());
  ASSERT_TRUE(card.WriteRegister(20, 0x12345678));
  ASSERT_TRUE(card.WriteRegister(21, 0xCAFEF00D));

  RegisterInfo infos[] = {{20, 0, 0xFFFFFFFF, 0}, {21, 0, 0xFF00, 8}, {20, 0, 0xF0000000, 28}};
  uint32_t failed = 99;
  ASSERT_TRUE(card.ReadRegisterMulti(3, &failed, infos));
  EXPECT_EQ(infos[0].registerValue, 0x12345678u);
  EXPECT_EQ(infos[1].registerValue, 0xF0u);
  EXPECT_EQ(infos[2].registerValue, 0x1u);
  EXPECT_EQ(failed, 0u);

  // 510 elements fit one packet; 511 are not sent at all, and the connection stays in step.
  std::vector<RegisterInfo> many(511);
  for (uint32_t i = 0; i < many.size(); ++i) many[i] = {i, 0xFFFF, 0xFFFFFFFF, 0};
  EXPECT_EQ(ReadRegisters(card.link(), 511, &failed, many.data()), kResultNotBuilt);
  EXPECT_EQ(many[20].registerValue, 0xFFFFu);
  ASSERT_EQ(ReadRegisters(card.link(), 510, &failed, many.data()), kResultOk);
  EXPECT_EQ(many[20].registerValue, 0x12345678u);
  EXPECT_EQ(many[21].registerValue, 0xCAFEF00Du);
  EXPECT_EQ(many[510].registerValue, 0xFFFFu);
  uint32_t value = 0;
  EXPECT_TRUE(card.ReadRegister(21, &value));
  EXPECT_EQ(value, 0xCAFEF00Du);
}

TEST_F(RemoteCardTest, FailedOpenKeepsTheConnectionForTheNextOpenToTheSameHost) {
  Kivod server(kFileOctet);
  ::testing::internal::CaptureStdout();
  RemoteCard card(7, false, 0, server.host());  // the server has no board 7
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Got invalid handle on open response.\n");
  EXPECT_FALSE(card.IsOpen());
  EXPECT_FALSE(card.IsRemote());
  const int socket = card.socket();
  ASSERT_NE(socket, -1);

  ASSERT_TRUE(card.Open(0, false, 0, server.host()));
  EXPECT_EQ(card.socket(), socket);
  EXPECT_TRUE(card.IsRemote());
  uint32_t id = 0;
  EXPECT_TRUE(card.ReadRegister(50, &id));
  EXPECT_EQ(id, kPellinTempest);
  EXPECT_EQ(CountLines(server.Log(), "connection from"), 1);

  ASSERT_TRUE(card.Close());
  EXPECT_FALSE(card.IsOpen());
  EXPECT_FALSE(card.IsRemote());
  EXPECT_EQ(card.socket(), -1);
  EXPECT_EQ(card.GetRemoteProtocolVersion(), 0);
  EXPECT_FALSE(card.WriteRegister(5, 1));
}

TEST_F(RemoteCardTest, UnreachableHostLeavesTheCardClosed) {
  const std::string nobody = LoopbackAddress(kFileOctet, kAddressAttempts);
  RemoteCard card(0, false, 0, nobody.c_str());
  EXPECT_FALSE(card.IsOpen());
  EXPECT_FALSE(card.IsRemote());
  EXPECT_EQ(card.socket(), -1);
  RemoteCard unnamed(0, false, 0, "no-such-host.invalid");
  EXPECT_FALSE(unnamed.IsOpen());
}

// Older servers: the version they answer is spoken from then on.
TEST_F(RemoteCardTest, VersionTwoServerHasNoBuildInformation) {
  Kivod server(kFileOctet, {"--protocol-version", "2"});
  RemoteCard card(0, false, 0, server.host());
  ASSERT_TRUE(card.IsOpen());
  EXPECT_EQ(card.GetRemoteProtocolVersion(), 2);
  ASSERT_TRUE(card.WriteRegister(30, 0x1F, 0x1F0, 4));
  EXPECT_EQ(LocalRead(30), 0x1F0u);
  BuildInformation info{};
  EXPECT_EQ(GetBuildInformation(card.link(), info), kResultNotBuilt);
  EXPECT_FALSE(card.DriverGetBuildInformation(info));
}

TEST_F(RemoteCardTest, VersionOneServerSpeaksSentences) {
  Kivod server(kFileOctet, {"--protocol-version", "1"});
  RemoteCard card(0, false, 0, server.host());
  ASSERT_TRUE(card.IsOpen());
  EXPECT_EQ(card.GetRemoteProtocolVersion(), 1);
  ASSERT_TRUE(card.WriteRegister(31, 0xBEEF));
  RegisterInfo infos[] = {{31, 0, 0xFF, 0}, {50, 0, 0xFFFFFFFF, 0}};
  uint32_t failed = 0;
  ASSERT_TRUE(card.ReadRegisterMulti(2, &failed, infos));
  EXPECT_EQ(infos[0].registerValue, 0xEFu);
  EXPECT_EQ(infos[1].registerValue, kPellinTempest);
  // Auto-circulate control travels as type 8 under version 1; the server tells it by its tag:
  // an abort of an idle ring succeeds, a start of one is refused.
  AutoCirculateRequest control{};
  control.command = 9;
  EXPECT_EQ(AutoCirculate(card.link(), control), kResultOk);
  control.command = 1;
  EXPECT_EQ(AutoCirculate(card.link(), control), kResultAutoCirculateFailed);
}

TEST_F(RemoteCardTest, FaultsOnTheServedCardReachTheClient) {
  Kivod server(kFileOctet);
  RemoteCard card(0, false, 0, server.host());
  ASSERT_TRUE(card.IsOpen());
  ASSERT_TRUE(card.WriteRegister(12, 0x5555));
  ASSERT_EQ(RunCommand(Kivoctl("sim fail read 12")).status, 0);
  ASSERT_EQ(RunCommand(Kivoctl("sim fail write 267")).status, 0);

  uint32_t value = 0x1234;
  EXPECT_EQ(kivo::remote::ReadRegister(card.link(), 12, &value, 0xFFFFFFFF, 0), kResultReadFailed);
  EXPECT_EQ(value, 0x1234u);
  EXPECT_FALSE(card.ReadRegister(12, &value));
  EXPECT_EQ(value, 0x1234u);

  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(card.WriteRegister(267, 1));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Write Register 267 failed on remote side.\n");

  // A multiple read stops at the failing register: the elements before it take their values,
  // the failing one and those after it keep theirs.
  ASSERT_TRUE(card.WriteRegister(13, 0x6666));
  RegisterInfo infos[] = {{13, 1, 0xFFFFFFFF, 0}, {12, 2, 0xFFFFFFFF, 0}, {13, 3, 0xFFFFFFFF, 0}};
  ExpectMultiReadFailsAtSecond(card, infos, 0x6666);
}

// A multiple read that kivod answers after the client gave up (the served card is slow): the
// late answer must not be taken for the next read's.
TEST_F(RemoteCardTest, LateMultipleReadAnswerIsNotTakenForLaterReads) {
  Kivod server(kFileOctet);
  RemoteCard card(0, false, 0, server.host());
  ASSERT_TRUE(card.IsOpen());
  for (uint32_t reg = 200; reg < 204; ++reg) ASSERT_TRUE(card.WriteRegister(reg, 0x1000 + reg));
  ASSERT_EQ(RunCommand(Kivoctl("sim latency 3000")).status, 0);

  std::vector<RegisterInfo> infos(200);
  for (uint32_t i = 0; i < infos.size(); ++i) infos[i] = {i, 0, 0xFFFFFFFF, 0};
  uint32_t failed = 0;
  EXPECT_FALSE(card.ReadRegisterMulti(200, &failed, infos.data()));
  ASSERT_EQ(RunCommand(Kivoctl("sim latency 0")).status, 0);
  for (uint32_t reg = 201; reg < 204; ++reg) {
    uint32_t value = 7;
    EXPECT_FALSE(card.ReadRegister(reg, &value)) << reg;
    EXPECT_EQ(value, 7u);
  }

  // Opening again connects afresh.
  ASSERT_TRUE(card.Open(0, false, 0, server.host()));
  uint32_t value = 0;
  ASSERT_TRUE(card.ReadRegister(201, &value));
  EXPECT_EQ(value, 0x1000u + 201);
}

// Interrupt waits and auto-circulation pass through to the served card: a wait answers at the
// channel's next vertical, an idle ring reports its status, refuses a start and takes an abort.
TEST_F(RemoteCardTest, InterruptWaitsAndAutoCirculationReachTheCard) {
  Kivod server(kFileOctet);
  RemoteCard card(0, false, 0, server.host());
  ASSERT_TRUE(card.IsOpen());
  const Link link = card.link();
  EXPECT_EQ(WaitForInterrupt(link, eOutput1, 500), kResultOk);
  EXPECT_TRUE(card.WaitForInterrupt(eOutput2, 500));

  AutoCirculateRequest request{};
  request.command = 1;
  EXPECT_EQ(AutoCirculate(link, request), kResultAutoCirculateFailed);
  request.command = 9;
  EXPECT_EQ(AutoCirculate(link, request), kResultOk);
  uint8_t status[kAutoCirculateStatusBytes];
  std::memset(status, 0xFF, sizeof status);
  request.command = 4;
  request.pointer1 = status;
  EXPECT_EQ(AutoCirculate(link, request), kResultOk);
  EXPECT_EQ(status[4], 0);  // state: idle
  request.command = 5;      // not a remote command: not sent
  EXPECT_EQ(AutoCirculate(link, request), kResultNotBuilt);
}

// Request types whose local operation the card level does not provide yet: the server answers
// each as failed, and the client reports the failure with the message's own code.
TEST_F(RemoteCardTest, OperationsWithoutALocalFormAnswerFailed) {
  Kivod server(kFileOctet);
  RemoteCard card(0, false, 0, server.host());
  ASSERT_TRUE(card.IsOpen());
  const Link link = card.link();

  BitfileInformation bitfile{};
  EXPECT_EQ(GetBitfileInformation(link, bitfile, 0), kResultBitfileFailed);
  BuildInformation build{};
  EXPECT_EQ(GetBuildInformation(link, build), kResultBuildInfoFailed);

  // A test pattern for a channel the card does not have.
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(DownloadTestPattern(link, {8, 1, 7, 1}, 3), kResultTestPatternFailed);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Download test pattern failed on remote side.\n");

  // The exchanges above kept the connection in step.
  uint32_t id = 0;
  EXPECT_TRUE(card.ReadRegister(50, &id));
  EXPECT_EQ(id, kPellinTempest);
}

TEST_F(RemoteCardTest, KivoctlDrivesTheServedCardWithHost) {
  Kivod server(kFileOctet);
  const std::string host = " --host " + server.address() + " ";
  CommandResult write = RunCommand(Kivoctl(host + "write 40 0x7 --mask 0x70 --shift 4"));
  ASSERT_EQ(write.status, 0) << write.out;
  EXPECT_EQ(LocalRead(40), 0x70u);
  CommandResult read = RunCommand(Kivoctl(host + "--json read 40 --mask 0x30 --shift 4"));
  ASSERT_EQ(read.status, 0);
  EXPECT_NE(read.out.find("\"value\":3"), std::string::npos) << read.out;
  CommandResult list = RunCommand(Kivoctl(host + "list"));
  ASSERT_EQ(list.status, 0);
  EXPECT_NE(list.out.find("0x10538200"), std::string::npos) << list.out;

  ASSERT_EQ(RunCommand(Kivoctl("sim fail write 267")).status, 0);
  CommandResult failed = RunCommand(Kivoctl(host + "write 267 1 2>/dev/null"));
  EXPECT_NE(failed.status, 0);
  EXPECT_NE(failed.out.find("Write Register 267 failed on remote side."), std::string::npos);
}

TEST_F(RemoteCardTest, ServerStopsCleanlyWithClientsConnected) {
  Kivod server(kFileOctet);
  RemoteCard card(0, false, 0, server.host());
  ASSERT_TRUE(card.IsOpen());
  EXPECT_EQ(server.Stop(SIGINT), 0);
  EXPECT_NE(server.Log().find("shutting down"), std::string::npos);
  uint32_t value = 0;
  EXPECT_FALSE(card.ReadRegister(50, &value));
}

}  // namespace
}  // namespace kivo::testing
