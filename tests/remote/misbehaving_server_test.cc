// The client against servers that answer wrongly: an invalid handle, a close during the open,
// wrong types and tags, short and missing responses, a failing multiple read, and the wire
// layout of responses only a scripted server can send today.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "kivo/device/remote_client.h"
#include "tests/remote/remote_test_support.h"
#include "tests/remote/scripted_server.h"

namespace kivo::testing {
namespace {

using namespace kivo::remote;

// Runs the client library against a ScriptedServer whose callback sees requests and picks a fate
// for them: nullopt leaves the request to the server's own handling, while a ScriptAction replies
// with prepared bytes, stays silent or closes the connection. A typical test lets the open
// through, so that the fault hits just the call under test, then checks the result code, the
// caller's variables and the state of the socket. The free functions taking a link expose exact
// result codes; the RemoteCard methods reduce them to true or false. Output variables start with
// marker values, so a store that should not happen shows up.
constexpr int kFileOctet = 11;
// Reads of neighbouring registers, such as 78 further down, still reach the server's own handling
// and serve as the healthy comparison.
constexpr uint32_t kScriptedRegister = 77;

// A script that handles requests for register 77 and leaves every other request to the server.
ScriptedServer::Script OnRegister77(std::function<ScriptAction(const ScriptRequest&)> answer) {
  // The answer callback is captured by value because the script outlives this call. Whatever the
  // callback itself holds by reference, such as a table row, must still outlive the server.
  return [answer](const ScriptRequest& request) -> std::optional<ScriptAction> {
    // The type is tested first: this word means a register number only in the body of a read
    // request.
    if (request.header.type == kMsgRead1Q && request.Word(word::kRegNumber) == kScriptedRegister)
      return answer(request);
    return std::nullopt;
  };
}

// Builds a version 3 answer with just the handle, value and ok words set. No register number is
// passed in, so nothing set here ties the answer to one particular read.
std::vector<uint8_t> ReadReply(uint32_t handle, uint32_t value, uint32_t ok) {
  return MakeResponse(3, kMsgRead1R, kRegisterBodyBytes,
                      {{word::kHandle, handle}, {word::kRegValue, value}, {word::kRegOk, ok}});
}

// The value is stored even though the handle in the answer, 0xFFFFFFFF or -1 when signed, makes
// the call fail. Callers therefore cannot take an unchanged variable as the sign of this failure.
TEST(MisbehavingServer, InvalidHandleStoresTheValuePrintsAndGives249) {
  ScriptedServer server(
      kFileOctet, OnRegister77([](const ScriptRequest&) {
        return ScriptAction{ScriptAction::kReply, ReadReply(0xFFFFFFFF, 0x1234, 1)};
      }));
  RemoteCard card(0, false, 0, server.host());
  ASSERT_TRUE(card.IsOpen());
  uint32_t value = 0;
  ::testing::internal::CaptureStdout();
  // The full mask and a shift of 0 ask for the whole register, so 0x1234 must arrive unaltered.
  EXPECT_EQ(ReadRegister(card.link(), kScriptedRegister, &value, 0xFFFFFFFF, 0),
            kResultInvalidHandle);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Got invalid nub handle back from register read.\n");
  EXPECT_EQ(value, 0x1234u);
  // Cleared so that the second check proves the member function stored the value itself.
  value = 0;
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(card.ReadRegister(kScriptedRegister, &value));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(value, 0x1234u);
}

// The script closes on whatever comes first, and the constructor's open is the first request.
TEST(MisbehavingServer, CloseDuringTheOpenClosesTheSocket) {
  ScriptedServer server(kFileOctet, [](const ScriptRequest&) -> std::optional<ScriptAction> {
    return ScriptAction{ScriptAction::kClose, {}};
  });
  RemoteCard card(0, false, 0, server.host());
  EXPECT_FALSE(card.IsOpen());
  EXPECT_FALSE(card.IsRemote());
  // A connection lost during the open is given up entirely, unlike an open the server properly
  // refuses, which keeps its socket in the next test.
  EXPECT_EQ(card.socket(), -1);
  // One request in total: the client neither repeats the open nor goes on to read registers after
  // it fails.
  EXPECT_EQ(server.requests(), 1);
}

TEST(MisbehavingServer, OpenRefusedWithHandleMinusOneFails) {
  ScriptedServer server(
      kFileOctet, [](const ScriptRequest& request) -> std::optional<ScriptAction> {
        if (request.header.type != kMsgOpenQ) return std::nullopt;
        EXPECT_EQ(request.header.version, 3);
        EXPECT_EQ(request.Word(word::kOpenBoardType), 256u);
        // The refusal is a well-formed answer; only its handle, -1 as a signed number, says that
        // no board was opened.
        return ScriptAction{ScriptAction::kReply, MakeResponse(3, kMsgOpenR, kOpenBodyBytes,
                                                               {{word::kOpenHandle, 0xFFFFFFFF}})};
      });
  ::testing::internal::CaptureStdout();
  // The constructor performs the open and prints the message, so the capture has to be running
  // before this line.
  RemoteCard card(0, false, 0, server.host());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Got invalid handle on open response.\n");
  EXPECT_FALSE(card.IsOpen());
  EXPECT_NE(card.socket(), -1);  // kept for the next open to this host
}

// Each malformed answer to a register read and the code the client gives for it.
struct BadReply {
  const char* name;
  // Sent exactly as given, header included, so a case can make the announced length and the bytes
  // sent disagree.
  std::vector<uint8_t> bytes;
  // The code from the free ReadRegister; the member function would only show false.
  int expected;
};

// Two families of code are told apart here. A wrong tag, a wrong type or an announced length too
// large for a read answer is a bad response, while too few bytes, whether cut off or honestly
// announced, is a short one.
TEST(MisbehavingServer, MalformedReadResponsesGiveTheirCodes) {
  // Accepted by mistake, this answer would store 1, which differs from the marker 42 used below.
  const std::vector<uint8_t> good = ReadReply(5, 1, 1);
  const BadReply cases[] = {
      {"wrong tag",
       MakeResponse(3, kMsgRead1R, kRegisterBodyBytes, {{word::kHandle, 5}, {word::kRegOk, 1}},
                    "Read1Q"),
       kResultBadReadResponse},
      {"wrong type",
       MakeResponse(3, kMsgWrite1R, kRegisterBodyBytes, {{word::kHandle, 5}, {word::kRegOk, 1}}),
       kResultBadReadResponse},
      {"version 1 tag under version 3 header",
       MakeResponse(3, kMsgRead1R, kRegisterBodyBytes, {{word::kRegOk, 1}},
                    MessageTag(1, kMsgRead1R)),
       kResultBadReadResponse},
      {"shorter than a header", std::vector<uint8_t>(good.begin(), good.begin() + 40),
       kResultShortResponse},
      // The header announces the whole answer; the rest never comes.
      {"body cut before the ok word", std::vector<uint8_t>(good.begin(), good.end() - 4),
       kResultShortResponse},
      // The header announces only what came: a body shorter than a read answer's fields.
      {"announced body shorter than its fields",
       MakeResponse(3, kMsgRead1R, 12, {{word::kHandle, 5}, {word::kRegValue, 1}}),
       kResultShortResponse},
      {"announced more than a read answer holds",
       [] {
         std::vector<uint8_t> bytes = ReadReply(5, 1, 1);
         // Byte 8 of the header is the payload length. The body keeps its normal size, so the
         // announcement of 4000 is the one thing wrong with this answer.
         StoreWord(&bytes[8], 4000);
         return bytes;
       }(),
       kResultBadReadResponse},
  };
  // Each case gets a new server and connection, so bytes left over from one malformed answer
  // cannot affect the next.
  for (const BadReply& bad : cases) {
    SCOPED_TRACE(bad.name);
    ScriptedServer server(kFileOctet, OnRegister77([&bad](const ScriptRequest&) {
                            return ScriptAction{ScriptAction::kReply, bad.bytes};
                          }));
    RemoteCard card(0, false, 0, server.host());
    ASSERT_TRUE(card.IsOpen());
    uint32_t value = 42;
    EXPECT_EQ(ReadRegister(card.link(), kScriptedRegister, &value, 0xFFFFFFFF, 0), bad.expected);
    EXPECT_EQ(value, 42u);
  }
}

TEST(MisbehavingServer, NoResponseTimesOutWith250) {
  ScriptedServer server(kFileOctet, OnRegister77([](const ScriptRequest&) {
                          return ScriptAction{ScriptAction::kSilent, {}};
                        }));
  RemoteCard card(0, false, 0, server.host());
  ASSERT_TRUE(card.IsOpen());
  uint32_t value = 9;
  // Silence has its own code, distinct from the short response given when part of an answer
  // arrives.
  EXPECT_EQ(ReadRegister(card.link(), kScriptedRegister, &value, 0xFFFFFFFF, 0), kResultTimedOut);
  EXPECT_EQ(value, 9u);
}

// With registers 60, 61 and 62 the script sends the values 100, 101 and 102 but names 61 as
// failing. Only the value for 60 may be taken, although the other two are present in the answer.
TEST(MisbehavingServer, MultipleReadFailureCopiesOnlyTheElementsBeforeTheFailingOne) {
  ScriptedServer server(
      kFileOctet, [](const ScriptRequest& request) -> std::optional<ScriptAction> {
        if (request.header.type != kMsgReadMQ) return std::nullopt;
        // Taken from the request, so the same script serves both the three-element and the
        // two-element call.
        const uint32_t count = request.Word(word::kMultiCount);
        std::vector<std::pair<size_t, uint32_t>> words = {{word::kHandle, 5},
                                                          {word::kMultiFailed, 61}};
        for (uint32_t i = 0; i < count; ++i) {
          // An element is four words long: the first repeats the register number asked for, the
          // second carries the value.
          words.push_back(
              {word::kMultiElements + 4 * i, request.Word(word::kMultiElements + 4 * i)});
          words.push_back({word::kMultiElements + 4 * i + 1, 100 + i});
        }
        return ScriptAction{ScriptAction::kReply,
                            MakeResponse(3, kMsgReadMR, MultiReadBodyBytes(count), words)};
      });
  RemoteCard card(0, false, 0, server.host());
  ASSERT_TRUE(card.IsOpen());
  // The starting values 1, 2 and 3 differ from everything the script sends, so an element that was
  // wrongly filled can be told from one left alone.
  RegisterInfo infos[] = {{60, 1, ~0u, 0}, {61, 2, ~0u, 0}, {62, 3, ~0u, 0}};
  ExpectMultiReadFailsAtSecond(card, infos, 100);

  // A failing register that is in none of the elements: no value is taken.
  RegisterInfo others[] = {{10, 1, ~0u, 0}, {11, 2, ~0u, 0}};
  uint32_t failed = 0;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(ReadRegisters(card.link(), 2, &failed, others), kResultMultiFailed);
  ::testing::internal::GetCapturedStdout();
  // The failing register is passed on as the server named it, even though the caller never asked
  // for it.
  EXPECT_EQ(failed, 61u);
  EXPECT_EQ(others[0].registerValue, 1u);
  EXPECT_EQ(others[1].registerValue, 2u);
}

TEST(MisbehavingServer, MultipleReadShortAndWrongAnswers) {
  struct Case {
    const char* name;
    ScriptAction action;
    int expected;
  };
  const std::vector<uint8_t> whole =
      MakeResponse(3, kMsgReadMR, MultiReadBodyBytes(2), {{word::kHandle, 5}, {word::kMultiOk, 1}});
  // A multiple read that stays incomplete gives the timeout code, where a single read cut off in
  // the test above gives the short one. The 16 bytes removed are the size of one four-word
  // element.
  const Case cases[] = {
      {"closed", {ScriptAction::kClose, {}}, kResultMultiHostClosed},
      {"silent", {ScriptAction::kSilent, {}}, kResultTimedOut},
      {"incomplete", {ScriptAction::kReply, {whole.begin(), whole.end() - 16}}, kResultTimedOut},
      {"wrong tag",
       {ScriptAction::kReply,
        MakeResponse(3, kMsgReadMR, MultiReadBodyBytes(2), {{word::kMultiOk, 1}}, "ReadMQ")},
       kResultMultiBadResponse},
      {"invalid handle",
       {ScriptAction::kReply, MakeResponse(3, kMsgReadMR, MultiReadBodyBytes(2),
                                           {{word::kHandle, 0xFFFFFFFF}, {word::kMultiOk, 1}})},
       kResultInvalidHandle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(kFileOctet,
                          [&c](const ScriptRequest& request) -> std::optional<ScriptAction> {
                            // The open must pass through, or the multiple read would never be
                            // sent.
                            if (request.header.type != kMsgReadMQ) return std::nullopt;
                            return c.action;
                          });
    RemoteCard card(0, false, 0, server.host());
    ASSERT_TRUE(card.IsOpen());
    RegisterInfo infos[2] = {{1, 0, ~0u, 0}, {2, 0, ~0u, 0}};
    uint32_t failed = 0;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ReadRegisters(card.link(), 2, &failed, infos), c.expected);
    ::testing::internal::GetCapturedStdout();
  }
}

// The auto-circulate status arrives in words 3-25 and lands in the 80-byte status record.
TEST(MisbehavingServer, AutoCirculateStatusFieldsLandInTheStatusRecord) {
  ScriptedServer server(kFileOctet,
                        [](const ScriptRequest& request) -> std::optional<ScriptAction> {
                          if (request.header.type != kMsgGetACQ) return std::nullopt;
                          EXPECT_EQ(request.Word(word::kAcCommand), 4u);
                          EXPECT_EQ(request.Word(word::kAcChannel), 6u);
                          std::vector<std::pair<size_t, uint32_t>> words = {{word::kHandle, 5},
                                                                            {word::kOk, 1},
                                                                            {3, 6},
                                                                            {4, 2},
                                                                            {5, 10},
                                                                            {6, 19},
                                                                            {7, 0x77},
                                                                            {8, 0x01020304},
                                                                            {9, 0x05060708},
                                                                            {16, 0x161616},
                                                                            {18, 0x181818},
                                                                            {20, 1},
                                                                            {25, 9}};
                          return ScriptAction{ScriptAction::kReply,
                                              MakeResponse(3, kMsgGetACR, kGetACRBodyBytes, words)};
                        });
  RemoteCard card(0, false, 0, server.host());
  ASSERT_TRUE(card.IsOpen());
  uint8_t status[kAutoCirculateStatusBytes];
  // Bytes the client does not write keep 0xEE. That is how the check of byte 20, which lies
  // between the word at 16 and the 64-bit field at 24, can tell untouched from zero.
  std::memset(status, 0xEE, sizeof status);
  AutoCirculateRequest request{};
  request.command = 4;
  request.channel = 6;
  // The client writes the status through this pointer, so the buffer must hold the whole record
  // and outlive the call.
  request.pointer1 = status;
  ASSERT_TRUE(card.AutoCirculate(request));
  // Copies the bytes out instead of casting, since a byte array promises no alignment for 32-bit
  // reads.
  auto word32 = [&](size_t offset) {
    uint32_t v;
    std::memcpy(&v, status + offset, 4);
    return v;
  };
  EXPECT_EQ(word32(0), 6u);
  EXPECT_EQ(word32(4), 2u);
  EXPECT_EQ(word32(8), 10u);
  EXPECT_EQ(word32(12), 19u);
  EXPECT_EQ(word32(16), 0x77u);
  // A 64-bit field travels as its bytes in host order.
  const uint8_t wide[] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Words 8 and 9 were sent as 0x01020304 and 0x05060708 and must land as the bytes 1 to 8.
  // Converting them like ordinary words would give 4, 3, 2, 1, 8, 7, 6, 5 on a little-endian host.
  EXPECT_EQ(std::memcmp(status + 24, wide, 8), 0);
  EXPECT_EQ(word32(56), 0x161616u);
  EXPECT_EQ(word32(64), 0x181818u);
  EXPECT_EQ(status[69], 0);
  EXPECT_EQ(status[70], 1);
  // Flags are single bytes holding 0 or 1. The flag words sent as 1 and 9 both end up as 1, so a
  // nonzero word counts as set and is not copied.
  EXPECT_EQ(status[74], 1);
  EXPECT_EQ(status[20], 0xEE);  // not carried
}

TEST(MisbehavingServer, VersionOneControlResponseTravelsAsType9) {
  ScriptedServer server(
      kFileOctet, [](const ScriptRequest& request) -> std::optional<ScriptAction> {
        // The open is scripted too, because the version in its answer is what moves the client to
        // protocol version 1.
        if (request.header.type == kMsgOpenQ)
          return ScriptAction{ScriptAction::kReply,
                              MakeResponse(1, kMsgOpenR, kOpenBodyBytes, {{word::kOpenHandle, 5}})};
        // Matching on the tag leaves the type number free to be checked separately, which a match
        // on the type would make pointless.
        if (request.tag != MessageTag(1, kMsgACCtrlQ)) return std::nullopt;
        EXPECT_EQ(request.header.type, 8u);
        // This word carries flags[0] of the request made below.
        EXPECT_EQ(request.Word(word::kAcParameter), 1u);
        return ScriptAction{ScriptAction::kReply,
                            MakeResponse(1, kMsgACCtrlR, kStatusReplyBodyBytes,
                                         {{word::kHandle, 5}, {word::kOk, 1}})};
      });
  RemoteCard card(0, false, 0, server.host());
  ASSERT_TRUE(card.IsOpen());
  // Must hold before going on: at another version the control request would not carry the tag the
  // script waits for.
  ASSERT_EQ(card.GetRemoteProtocolVersion(), 1);
  AutoCirculateRequest request{};
  request.command = 3;
  request.flags[0] = 1;
  EXPECT_TRUE(card.AutoCirculate(request));
}

TEST(MisbehavingServer, BitfileAndBuildInformationWireLayout) {
  ScriptedServer server(
      kFileOctet, [](const ScriptRequest& request) -> std::optional<ScriptAction> {
        if (request.header.type == kMsgGetBFIQ) {
          EXPECT_EQ(request.Word(word::kBitfileType), 2u);
          // Record fields are given as byte offsets and divided by 4 to get word positions, here
          // byte 88 of the record.
          EXPECT_EQ(request.Word(word::kBitfileRecord + 88 / 4), 1u);  // the FPGA selector
          auto reply = MakeResponse(3, kMsgGetBFIR, kBitfileBodyBytes,
                                    {{word::kHandle, 5},
                                     {word::kOk, 1},
                                     {word::kBitfileRecord + 8 / 4, 1028},
                                     {word::kBitfileRecord + 68 / 4, 41}});
          // Subtracting the body size from the whole reply finds where the body starts, whatever
          // the header's length; the record then begins kBitfileRecord words into it.
          const size_t record = reply.size() - kBitfileBodyBytes + word::kBitfileRecord * 4;
          // Text goes in as raw bytes, not as words. The length 7 is the six letters plus the
          // terminating zero.
          std::memcpy(&reply[record + 48], "design", 7);
          std::memcpy(&reply[record + 72], "part", 5);  // not carried
          return ScriptAction{ScriptAction::kReply, reply};
        }
        if (request.header.type == kMsgGetBIQ) {
          auto reply = MakeResponse(3, kMsgGetBIR, kGetBIRBodyBytes,
                                    {{word::kHandle, 5}, {word::kOk, 1}, {2, 7}, {3, 8}});
          // The text occupies the last 1024 bytes of the answer, so it is located from the end.
          std::memcpy(&reply[reply.size() - 1024], "built today", 12);
          return ScriptAction{ScriptAction::kReply, reply};
        }
        return std::nullopt;
      });
  RemoteCard card(0, false, 0, server.host());
  ASSERT_TRUE(card.IsOpen());
  BitfileInformation info{};
  info.whichFPGA = 1;
  ASSERT_TRUE(card.DriverGetBitFileInformation(info, 2));
  EXPECT_EQ(info.structSize, 1028u);
  EXPECT_EQ(info.bitfileType, 41u);
  EXPECT_STREQ(info.designNameStr, "design");
  EXPECT_STREQ(info.partNameStr, "");
  // The selector went out as 1 and is overwritten from the answer, which leaves it unset. A caller
  // reusing the structure has to set it again.
  EXPECT_EQ(info.whichFPGA, 0u);
  BuildInformation build{};
  ASSERT_TRUE(card.DriverGetBuildInformation(build));
  EXPECT_EQ(build.value1, 7u);
  EXPECT_EQ(build.value2, 8u);
  EXPECT_STREQ(build.text, "built today");
}

// An answer that comes late, comes short or is not the one asked for is followed by the right
// answer to the same request: the next request must not take it for its own.
TEST(MisbehavingServer, NoAnswerIsTakenForTheNextRequest) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t splitAt;  // where the wrong part ends and the request's own answer begins
    // The wait before anything is sent; 3000 is longer than the client waits for a read.
    int delayMs;
  };
  // The value 77 makes a mix-up visible: a read of register 78 that took this answer would return
  // 77, while the server's own answer is 78.
  const std::vector<uint8_t> own = ReadReply(5, kScriptedRegister, 1);
  auto then = [&own](std::vector<uint8_t> first) {
    first.insert(first.end(), own.begin(), own.end());
    return first;
  };
  const std::vector<uint8_t> wrongType =
      MakeResponse(3, kMsgWrite1R, kRegisterBodyBytes, {{word::kHandle, 5}, {word::kRegOk, 1}});
  const std::vector<uint8_t> shortBody = MakeResponse(3, kMsgRead1R, 8, {{word::kHandle, 5}});
  const Case cases[] = {
      {"late", own, 0, 3000},
      {"wrong type first", then(wrongType), wrongType.size(), 0},
      {"short answer first", then(shortBody), shortBody.size(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(
        kFileOctet, OnRegister77([&c](const ScriptRequest&) {
          // The last number is the pause between the two parts, so the client meets the wrong part
          // before the right answer follows it.
          return ScriptAction{ScriptAction::kReply, c.bytes, c.delayMs, c.splitAt, 100};
        }));
    RemoteCard card(0, false, 0, server.host());
    ASSERT_TRUE(card.IsOpen());
    uint32_t value = 1;
    EXPECT_FALSE(card.ReadRegister(kScriptedRegister, &value));
    // Dropping the connection is what keeps answers and requests paired, as bytes still on their
    // way would otherwise be read by the next call.
    EXPECT_EQ(card.socket(), -1);
    EXPECT_FALSE(card.IsOpen());
    // Longer than the 100 ms pause between the parts, so on a socket kept open the stale answer
    // would already be waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the rest is on its way
    uint32_t next = 1;
    // The server could answer register 78, so failure here shows that the card does not quietly
    // reconnect; a new Open is needed.
    EXPECT_FALSE(card.ReadRegister(78, &next));
    EXPECT_EQ(next, 1u);
    EXPECT_EQ(ReadRegister(card.link(), 78, &next, ~0u, 0), kResultNoSocket);

    // A new open connects afresh and is answered right.
    ASSERT_TRUE(card.Open(0, false, 0, server.host()));
    EXPECT_NE(card.socket(), -1);
    EXPECT_TRUE(card.ReadRegister(78, &next));
    EXPECT_EQ(next, 78u);
  }
}

// Answers split across segments (inside the header, right after it, inside a multiple read's
// elements) are read whole, and the call after them is answered right.
TEST(MisbehavingServer, SplitAnswersAreReadWhole) {
  constexpr uint32_t kCount = 200;
  // The 200 elements take 3200 bytes, so 700 bytes past the header cuts the answer in their midst.
  for (size_t splitAt : {size_t{30}, kHeaderSize, kHeaderSize + 700}) {
    SCOPED_TRACE(splitAt);
    ScriptedServer server(
        kFileOctet, [splitAt](const ScriptRequest& request) -> std::optional<ScriptAction> {
          const uint32_t reg = request.Word(word::kRegNumber);
          // These answers are small, so their split point is capped at 80 bytes. Registers 7 and 8
          // return 1007 and 1008, which tells the read before the multiple read from the one after
          // it.
          if (request.header.type == kMsgRead1Q && (reg == 7 || reg == 8))
            return ScriptAction{ScriptAction::kReply, ReadReply(5, reg + 1000, 1), 0,
                                std::min<size_t>(splitAt, 80), 300};
          if (request.header.type != kMsgReadMQ) return std::nullopt;
          std::vector<std::pair<size_t, uint32_t>> words = {{word::kHandle, 5},
                                                            {word::kMultiOk, 1}};
          for (uint32_t i = 0; i < kCount; ++i) {
            words.push_back({word::kMultiElements + 4 * i, i});
            words.push_back({word::kMultiElements + 4 * i + 1, 500 + i});
          }
          return ScriptAction{ScriptAction::kReply,
                              MakeResponse(3, kMsgReadMR, MultiReadBodyBytes(kCount), words), 0,
                              splitAt, 50};
        });
    RemoteCard card(0, false, 0, server.host());
    ASSERT_TRUE(card.IsOpen());
    uint32_t value = 0;
    EXPECT_EQ(ReadRegister(card.link(), 7, &value, ~0u, 0), kResultOk);
    EXPECT_EQ(value, 1007u);
    std::vector<RegisterInfo> infos(kCount);
    for (uint32_t i = 0; i < kCount; ++i) infos[i] = {i, 0, ~0u, 0};
    uint32_t failed = 0;
    EXPECT_TRUE(card.ReadRegisterMulti(kCount, &failed, infos.data()));
    // The last element, 500 + 199 = 699, lies well after every split, so it is right only if the
    // client kept reading past the pause.
    EXPECT_EQ(infos[kCount - 1].registerValue, 500u + kCount - 1);
    // Any byte of the long answer left unread would be taken as the start of this one.
    EXPECT_TRUE(card.ReadRegister(8, &value));
    EXPECT_EQ(value, 1008u);
  }
}

// Answers whose header announces fewer bytes than their type's fields: short, not success.
TEST(MisbehavingServer, TruncatedAnswersAreShortNotZeroes) {
  {
    ScriptedServer server(kFileOctet, [](const ScriptRequest&) -> std::optional<ScriptAction> {
      // Header and body agree on 4 bytes, so nothing is cut off. Treating the missing words as
      // zero would give handle 0, which does not look like the refusal value -1.
      return ScriptAction{ScriptAction::kReply, MakeResponse(3, kMsgOpenR, 4, {{0, 0}})};
    });
    int socket = -1;
    // Connects by hand because RemoteCard would hide the result code of the open.
    ASSERT_EQ(Connect(server.host(), socket), kResultOk);
    int32_t handle = 77, version = 77;
    EXPECT_EQ(OpenBoard(socket, 0, 256, handle, version), kResultShortResponse);
    EXPECT_EQ(handle, 77);
    // The socket came from Connect directly, so no card owns it and the test has to close it.
    close(socket);
    RemoteCard card(0, false, 0, server.host());
    EXPECT_FALSE(card.IsOpen());
    EXPECT_EQ(card.socket(), -1);
  }
  ScriptedServer server(
      kFileOctet, [](const ScriptRequest& request) -> std::optional<ScriptAction> {
        if (request.header.type != kMsgGetACQ) return std::nullopt;
        // The ok word is present and says success, yet no status words follow; the length has to
        // be judged as well as the ok word.
        return ScriptAction{ScriptAction::kReply,
                            MakeResponse(3, kMsgGetACR, 8, {{word::kHandle, 5}, {word::kOk, 1}})};
      });
  RemoteCard card(0, false, 0, server.host());
  ASSERT_TRUE(card.IsOpen());
  uint8_t status[kAutoCirculateStatusBytes];
  std::memset(status, 0xEE, sizeof status);
  AutoCirculateRequest request{};
  request.command = 4;
  request.pointer1 = status;
  EXPECT_EQ(AutoCirculate(card.link(), request), kResultShortResponse);
  EXPECT_EQ(status[0], 0xEE);
}

// kivoctl on a server that answers the device-ID read of the open late: it reports the failure
// instead of taking the next read's answer for the device ID.
TEST(MisbehavingServer, KivoctlDoesNotTakeALateOpenReadForTheDeviceID) {
  ScriptedServer server(
      kFileOctet, [](const ScriptRequest& request) -> std::optional<ScriptAction> {
        if (request.header.type != kMsgRead1Q || request.Word(word::kRegNumber) != 50)
          return std::nullopt;
        // The value is the right device ID and only its timing is wrong, so the failure expected
        // below can come from nothing but the delay.
        return ScriptAction{ScriptAction::kReply, ReadReply(5, 0x10538200, 1), 3000};
      });
  // Error output is merged in, so the search for "Device ID" covers everything the tool prints.
  const CommandResult info =
      RunCommand(Kivoctl("--host " + std::string(server.host()) + " info 2>&1"));
  EXPECT_NE(info.status, 0) << info.out;
  EXPECT_EQ(info.out.find("Device ID"), std::string::npos) << info.out;
}

}  // namespace
}  // namespace kivo::testing
