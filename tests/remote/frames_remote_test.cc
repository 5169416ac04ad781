// Frames over the remote protocol (version 4): the client's ring set-up, transfer and DMA calls
// against a scripted peer that delays, splits and truncates its answers; kivod's refusals of
// transfer requests that do not add up; frames written and read back through kivod.

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "kivo/device/remote_client.h"
#include "kivo/hardware/autocirculate_records.h"
#include "kivo/hardware/device_table.h"
#include "tests/remote/remote_test_support.h"
#include "tests/remote/scripted_server.h"
#include "tests/support/sim_dir.h"

namespace kivo::testing {
namespace {

using namespace kivo::remote;

// The tests work at two levels. The scripted ones run the client calls against a peer whose
// answers are assembled byte by byte, so that an answer can be late, split or inconsistent. The
// others run a RemoteCard or a bare socket against a server process and look at the card's memory
// through a second card object opened locally. At both levels an open comes first, since later
// requests carry its handle and its version decides whether frame messages are sent. A data block
// is counted twice, in the header's payload length and in a data length word of the body, and many
// cases turn on the two disagreeing.
constexpr int kFileOctet = 32;
constexpr uint32_t kHandle = 5;
// More than one packet's payload: the data block crosses the old limit.
constexpr uint32_t kDataBytes = 20000;

// The pattern depends on position, so lost or shifted bytes show up in a comparison. With seed 1
// the first bytes are 1>>3 = 0, 132>>3 = 16, 263>>3 = 32 and 394>>3 = 49. It repeats after 2048
// bytes, so a shift by exactly that much would go unnoticed.
std::vector<uint8_t> Bytes(size_t count, uint32_t seed) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>((i * 131 + seed) >> 3);
  return bytes;
}

// A response with a data block: the fixed body (words set, the data length word included when
// the caller sets it) followed by `data`, counted in the payload length.
std::vector<uint8_t> DataResponse(uint32_t type, size_t bodyBytes,
                                  const std::vector<std::pair<size_t, uint32_t>>& words,
                                  const std::vector<uint8_t>& data, const char* tag = nullptr) {
  std::vector<uint8_t> bytes = MakeResponse(kFrameVersion, type, bodyBytes, words, tag);
  // MakeResponse knows nothing of the data block, so the payload length, the header word at byte
  // 8, is raised by the size of the data here. The data length word in the body is left to the
  // caller, which lets a test make the two disagree.
  StoreWord(&bytes[8], LoadWord(&bytes[8]) + static_cast<uint32_t>(data.size()));
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// The length word is passed apart from the data: equal to data.size() it gives a well-formed
// answer, anything else a contradictory one.
std::vector<uint8_t> DmaAnswer(const std::vector<uint8_t>& data, uint32_t lengthWord) {
  return DataResponse(
      kMsgDmaR, kDmaRBodyBytes,
      {{word::kHandle, kHandle}, {word::kOk, 1}, {word::kReplyDataLength, lengthWord}}, data);
}

// A peer that opens boards under `version` and leaves the other requests to `answer`.
ScriptedServer::Script OpensUnder(
    int32_t version, std::function<std::optional<ScriptAction>(const ScriptRequest&)> answer) {
  // The version and the answer function are captured by value, so the script can outlive this
  // call. What the answer function itself captured by reference must still live as long as the
  // server does. An empty result leaves the request to the scripted server's own reply, which is
  // how register reads get answered in these tests.
  return [version, answer](const ScriptRequest& request) -> std::optional<ScriptAction> {
    if (request.header.type == kMsgOpenQ)
      return ScriptAction{ScriptAction::kReply, MakeResponse(version, kMsgOpenR, kOpenBodyBytes,
                                                             {{word::kOpenHandle, kHandle}})};
    return answer(request);
  };
}

// A link to a board the scripted server opened.
Link OpenLink(const ScriptedServer& server, int& socket) {
  // Failures here are EXPECTs because a function that returns a value cannot use ASSERT; after
  // one, the caller carries on with an incomplete link. The socket goes out through the reference,
  // so the caller stays its owner.
  Link link;
  EXPECT_EQ(Connect(server.host(), socket), kResultOk);
  link.socket = socket;
  EXPECT_EQ(OpenBoard(socket, 0, 256, link.handle, link.version), kResultOk);
  return link;
}

// Closes the descriptor on every way out of a scope, including the early return of a failed
// ASSERT. Do not copy it: both copies would close the same descriptor. Where it is declared after
// the server it is destroyed first, so the client end closes before the server goes away.
struct Socket {
  int fd = -1;
  ~Socket() {
    if (fd >= 0) close(fd);
  }
};

TEST(FramesScripted, DmaAnswerLateOrInPiecesDeliversExactBytes) {
  const std::vector<uint8_t> data = Bytes(kDataBytes, 1);
  const std::vector<uint8_t> answer = DmaAnswer(data, kDataBytes);
  // Length of everything before the data block: header, the four letters of the tag with their
  // zero byte, and the fixed body. The split points are counted from here: fixed - 6 lies in the
  // body, fixed + 7001 in the data and off a word boundary.
  const size_t fixed = kHeaderSize + std::strlen("DmaR") + 1 + kDmaRBodyBytes;
  struct Case {
    const char* name;
    ScriptAction action;
  };
  // After the answer bytes, the third value is a delay in milliseconds, the fourth the offset at
  // which the answer is split, and the last the size of the pieces. The 1.5 s case, with the 2.5 s
  // one of the next test, brackets the client's time limit.
  const Case cases[] = {
      {"at once", {ScriptAction::kReply, answer}},
      {"1.5 s late, within the limit", {ScriptAction::kReply, answer, 1500}},
      {"in 997-byte pieces", {ScriptAction::kReply, answer, 0, 0, 2, 997}},
      {"split inside the header", {ScriptAction::kReply, answer, 0, 30, 300}},
      {"split inside the fixed body", {ScriptAction::kReply, answer, 0, fixed - 6, 300}},
      {"split inside the data block", {ScriptAction::kReply, answer, 0, fixed + 7001, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptAction& action = c.action;
    ScriptedServer server(
        kFileOctet, OpensUnder(4, [&](const ScriptRequest& request) -> std::optional<ScriptAction> {
          EXPECT_EQ(request.header.type, kMsgDmaQ);
          EXPECT_EQ(request.Word(word::kDmaToHost), 1u);
          EXPECT_EQ(request.Word(word::kDmaBytes), kDataBytes);
          // A read asks for its size in kDmaBytes and leaves the data length at 0, because no data
          // block travels with the request.
          EXPECT_EQ(request.Word(word::kDmaDataLength), 0u);
          EXPECT_EQ(request.body.size(), kDmaQBodyBytes);
          return action;
        }));
    Socket socket;
    const Link link = OpenLink(server, socket.fd);
    ASSERT_EQ(link.version, 4);
    // The filler makes a call that reports success without storing the data fail the comparison.
    std::vector<uint32_t> into(kDataBytes / 4, 0xDEADBEEF);
    EXPECT_EQ(DmaTransfer(link, 1, true, 3, into.data(), 0, kDataBytes, true), kResultOk);
    EXPECT_EQ(std::memcmp(into.data(), data.data(), kDataBytes), 0);
  }
}

TEST(FramesScripted, BrokenDmaAnswersEndTheCallAndTheConnection) {
  const std::vector<uint8_t> data = Bytes(kDataBytes, 2);
  const std::vector<uint8_t> whole = DmaAnswer(data, kDataBytes);
  struct Case {
    const char* name;
    ScriptAction action;
    int expected;
  };
  // In the second case the header still promises the whole answer while the last 5000 bytes are
  // missing, so the client waits for data that does not come. The three length cases differ in
  // what is wrong: in the first the length word contradicts the payload, while in the other two it
  // agrees with the data but not with the request, by 4 bytes either way. The last case leaves out
  // the ok word, which makes it 0, yet sends data.
  const Case cases[] = {
      {"2.5 s late, beyond the limit", {ScriptAction::kReply, whole, 2500}, kResultTimedOut},
      {"header announces more data than comes",
       {ScriptAction::kReply, {whole.begin(), whole.end() - 5000}},
       kResultShortResponse},
      {"wrong type",
       {ScriptAction::kReply,
        MakeResponse(4, kMsgRead1R, kRegisterBodyBytes, {{word::kHandle, kHandle}, {5, 1}})},
       kResultBadDmaResponse},
      {"wrong tag",
       {ScriptAction::kReply,
        DataResponse(
            kMsgDmaR, kDmaRBodyBytes,
            {{word::kHandle, kHandle}, {word::kOk, 1}, {word::kReplyDataLength, kDataBytes}}, data,
            "DmaQ")},
       kResultBadDmaResponse},
      {"data length word disagrees with the payload",
       {ScriptAction::kReply, DmaAnswer(data, kDataBytes - 4)},
       kResultBadDmaResponse},
      {"more data than asked for",
       {ScriptAction::kReply, DmaAnswer(Bytes(kDataBytes + 4, 2), kDataBytes + 4)},
       kResultBadDmaResponse},
      {"fewer bytes than asked for",
       {ScriptAction::kReply, DmaAnswer(Bytes(kDataBytes - 4, 2), kDataBytes - 4)},
       kResultBadDmaResponse},
      {"data with a failure",
       {ScriptAction::kReply,
        DataResponse(kMsgDmaR, kDmaRBodyBytes,
                     {{word::kHandle, kHandle}, {word::kReplyDataLength, kDataBytes}}, data)},
       kResultBadDmaResponse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(kFileOctet,
                          OpensUnder(4, [&](const ScriptRequest&) -> std::optional<ScriptAction> {
                            return c.action;
                          }));
    Socket socket;
    const Link link = OpenLink(server, socket.fd);
    // One word more than requested, so the answer that is 4 bytes too long would still fit if the
    // client stored it; the test then fails on the result code rather than by overrunning the
    // vector.
    std::vector<uint32_t> into(kDataBytes / 4 + 1);
    EXPECT_EQ(DmaTransfer(link, 1, true, 3, into.data(), 0, kDataBytes, true), c.expected);
    // After these results the stream may hold late or surplus bytes that would be taken for the
    // next answer, so the connection cannot be used again.
    EXPECT_TRUE(EndsConnection(c.expected));
  }
}

TEST(FramesScripted, ServerFailureKeepsTheConnectionAndACardClosesItOnABrokenAnswer) {
  // The script holds this by reference, and the test flips it between two calls, when no request
  // is outstanding.
  bool broken = false;
  ScriptedServer server(
      kFileOctet, OpensUnder(4, [&](const ScriptRequest& request) -> std::optional<ScriptAction> {
        if (request.header.type != kMsgDmaQ) return std::nullopt;
        // Eight data bytes under a length word of 20000: a contradictory answer. The reply below
        // it is well formed instead, with no data and the ok word left at 0, so it is a plain
        // refusal.
        if (broken) return ScriptAction{ScriptAction::kReply, DmaAnswer(Bytes(8, 3), kDataBytes)};
        return ScriptAction{ScriptAction::kReply,
                            DataResponse(kMsgDmaR, kDmaRBodyBytes, {{word::kHandle, kHandle}}, {})};
      }));
  RemoteCard card(0, false, 0, server.host());
  ASSERT_TRUE(card.IsOpen());
  ASSERT_EQ(card.GetRemoteProtocolVersion(), 4);
  std::vector<uint32_t> into(kDataBytes / 4);
  // Towards the card, the frame travels in the request; the server refuses it (ok 0).
  EXPECT_EQ(DmaTransfer(card.link(), 1, false, 3, into.data(), 0, kDataBytes, true),
            kResultDmaFailed);
  uint32_t value = 0;
  EXPECT_TRUE(card.ReadRegister(77, &value));  // the next answer is the register's own
  EXPECT_EQ(value, 77u);
  broken = true;
  // The free DmaTransfer above returns a result code and leaves the socket alone; the card's own
  // method turns the code into false and closes the socket when the answer was broken.
  EXPECT_FALSE(card.DmaTransfer(1, true, 3, into.data(), 0, kDataBytes, true));
  EXPECT_EQ(card.socket(), -1);
}

TEST(FramesScripted, TransfersCarryTheOutputFrameAndBringTheCapturedOne) {
  const std::vector<uint8_t> played = Bytes(kDataBytes, 4);
  const std::vector<uint8_t> captured = Bytes(kDataBytes - 100, 5);
  std::mutex mutex;
  std::vector<ScriptRequest> seen;
  ScriptedServer server(
      kFileOctet, OpensUnder(4, [&](const ScriptRequest& request) -> std::optional<ScriptAction> {
        if (request.header.type == kMsgACInitQ || request.header.type == kMsgACXferQ) {
          // The script fills the list while the test body reads it at the end, so both take the
          // lock. Opens and other requests are not recorded, which keeps the later indexes fixed:
          // init, output transfer, input transfer.
          std::lock_guard lock(mutex);
          seen.push_back(request);
        }
        if (request.header.type == kMsgACInitQ)
          return ScriptAction{ScriptAction::kReply,
                              MakeResponse(4, kMsgACInitR, kStatusReplyBodyBytes,
                                           {{word::kHandle, kHandle}, {word::kOk, 1}})};
        if (request.header.type != kMsgACXferQ) return std::nullopt;
        const bool input = request.Word(word::kXferChannel) == kAcInputChannels[1];
        const std::vector<uint8_t>& data = input ? captured : std::vector<uint8_t>{};
        // The offsets 2, 3 and 7 from kXferStatus must come out as frame, bytes and frameTimeLow
        // of the caller's status. For input the byte count is the 19900 captured bytes; for output
        // it is the 20000 sent, although the reply then carries no data block.
        std::vector<std::pair<size_t, uint32_t>> words = {
            {word::kHandle, kHandle},
            {word::kOk, 1},
            {word::kReplyDataLength, static_cast<uint32_t>(data.size())},
            {word::kXferStatus + 2, 17},  // frame
            {word::kXferStatus + 3, input ? uint32_t(captured.size()) : kDataBytes},
            {word::kXferStatus + 7, 0x1234}};  // capture time, low word
        return ScriptAction{ScriptAction::kReply,
                            DataResponse(kMsgACXferR, kACXferRBodyBytes, words, data),
                            0,
                            0,
                            1,
                            1500};
      }));
  RemoteCard card(0, false, 0, server.host());
  ASSERT_TRUE(card.IsOpen());

  // The numbers differ from one another so that swapped arguments show up in the recorded request:
  // frames 4 to 11, count 3, audio system 8.
  ASSERT_TRUE(card.AutoCirculateInitEx(kAcOutputChannels[0], 4, 11, 3, 8, 1, 0, 1, 0, 0, 0, 0, 1));
  std::vector<uint8_t> frame = played;
  // The stated buffer size is 8 bytes more than the frame. The request must still carry 20000 data
  // bytes, the last argument, and not 20008.
  AutoCirculateTransferDescription out =
      DescribeVideoTransfer(kAcOutputChannels[0], frame.data(), kDataBytes + 8, kDataBytes);
  AutoCirculateTransferStatus status{};
  ASSERT_TRUE(card.TransferAutoCirculate(&out, &status));
  EXPECT_EQ(status.frame, 17u);
  EXPECT_EQ(status.bytes, kDataBytes);

  std::vector<uint8_t> in(kDataBytes, 0);
  // The buffer has room for 20000 bytes but only 19900 arrive, so the byte after them must keep
  // its zero. The room is announced in kXferBufferSize, while the data length stays 0 because
  // nothing is sent with the request.
  AutoCirculateTransferDescription take =
      DescribeVideoTransfer(kAcInputChannels[1], in.data(), kDataBytes, 0);
  status = {};
  // The leading 1 is the number of writes, and four words follow for each; 129 words leave room
  // for 32 writes after the count.
  uint32_t routing[129] = {1, 140, 0xFF, 0, 8};  // one write: register 140, mask, shift, value
  ASSERT_TRUE(card.TransferAutoCirculateWithRouting(&take, &status, routing));
  EXPECT_EQ(status.bytes, captured.size());
  EXPECT_EQ(status.frameTimeLow, 0x1234u);
  EXPECT_TRUE(std::equal(captured.begin(), captured.end(), in.begin()));
  EXPECT_EQ(in[captured.size()], 0);  // nothing past the captured bytes

  std::lock_guard lock(mutex);
  ASSERT_EQ(seen.size(), 3u);
  const ScriptRequest& init = seen[0];
  EXPECT_EQ(init.Word(word::kInitChannel), kAcOutputChannels[0]);
  EXPECT_EQ(init.Word(word::kInitFirstFrame), 4u);
  EXPECT_EQ(init.Word(word::kInitLastFrame), 11u);
  EXPECT_EQ(init.Word(word::kInitAudioSystem), 8u);
  EXPECT_EQ(init.Word(word::kInitCount), 3u);
  // The flags travel as single bytes from word kInitFlags on, hence the word index times 4 plus a
  // byte offset.
  EXPECT_EQ(init.body[word::kInitFlags * 4 + 2], 1);
  EXPECT_EQ(init.body[word::kInitFlags * 4 + 7], 1);
  const ScriptRequest& put = seen[1];
  EXPECT_EQ(put.Word(word::kXferCommand), kAcTransfer);
  EXPECT_EQ(put.Word(word::kXferDataLength), kDataBytes);
  ASSERT_EQ(put.body.size(), kACXferQBodyBytes + kDataBytes);
  EXPECT_TRUE(std::equal(played.begin(), played.end(), put.body.begin() + kACXferQBodyBytes));
  const ScriptRequest& get = seen[2];
  EXPECT_EQ(get.Word(word::kXferCommand), kAcTransferWithRouting);
  EXPECT_EQ(get.Word(word::kXferDataLength), 0u);
  EXPECT_EQ(get.Word(word::kXferBufferSize), kDataBytes);
  EXPECT_EQ(get.body.size(), kACXferQBodyBytes);
  EXPECT_EQ(get.Word(word::kXferRouting), 1u);
  EXPECT_EQ(get.Word(word::kXferRouting + 1), 140u);
  EXPECT_EQ(get.Word(word::kXferRouting + 4), 8u);
}

TEST(FramesScripted, OlderVersionsAndAudioSendNothingAndKeepTheConnection) {
  ScriptedServer server(kFileOctet, OpensUnder(3, [](const ScriptRequest&) {
                          return std::optional<ScriptAction>();
                        }));
  RemoteCard card(0, false, 0, server.host());
  ASSERT_TRUE(card.IsOpen());
  ASSERT_EQ(card.GetRemoteProtocolVersion(), 3);
  std::vector<uint8_t> frame(kDataBytes);
  AutoCirculateTransferDescription d =
      DescribeVideoTransfer(kAcOutputChannels[0], frame.data(), kDataBytes, 0);
  AutoCirculateTransferStatus status{};
  AutoCirculateRequest init{};
  init.command = kAcInit;
  // The client knows from the version agreed at open that the peer has no such message, so it
  // returns its own code in place of sending one the peer would reject.
  EXPECT_EQ(AutoCirculate(card.link(), init), kResultNotBuilt);
  AutoCirculateRequest transfer{};
  transfer.command = kAcTransfer;
  transfer.pointer1 = &d;
  transfer.pointer2 = &status;
  EXPECT_EQ(AutoCirculate(card.link(), transfer), kResultNotBuilt);
  EXPECT_EQ(DmaTransfer(card.link(), 1, true, 0, reinterpret_cast<uint32_t*>(frame.data()), 0,
                        kDataBytes, true),
            kResultNotBuilt);
  EXPECT_FALSE(card.DmaReadFrame(1, 0, reinterpret_cast<uint32_t*>(frame.data()), 64, true));
  const int requests = server.requests();
  uint32_t value = 0;
  EXPECT_TRUE(card.ReadRegister(61, &value));
  // One more request for one register read: the link that refused the frame calls is still open
  // and in use.
  EXPECT_EQ(server.requests(), requests + 1);

  // Under version 4 a transfer that names audio is not sent either.
  ScriptedServer newer(kFileOctet, OpensUnder(4, [](const ScriptRequest&) {
                         return std::optional<ScriptAction>();
                       }));
  RemoteCard current(0, false, 0, newer.host());
  ASSERT_TRUE(current.IsOpen());
  d.audioBufferSize = 4096;
  // An address with no buffer behind it. The client must refuse on seeing that audio is named,
  // before it reads from there.
  d.audioBuffer = 64;
  transfer.pointer1 = &d;
  // Taken after the open and before the call, so an unchanged count proves that the transfer sent
  // nothing.
  const int before = newer.requests();
  EXPECT_EQ(AutoCirculate(current.link(), transfer), kResultNotBuilt);
  EXPECT_EQ(newer.requests(), before);
}

// ---- Through kivod --------------------------------------------------------------------------

class KivodFrames : public SimCardTest {
 protected:
  void SetUp() override {
    server_ = std::make_unique<Kivod>(kFileOctet);
    card_ = std::make_unique<RemoteCard>(0, false, 0, server_->host());
    ASSERT_TRUE(card_->IsOpen());
    ASSERT_EQ(card_->GetRemoteProtocolVersion(), 4);
  }
  // Declared before card_ and therefore destroyed after it: the client disconnects while the
  // server still runs. SetUp starts them in the same order, since the card connects as it is
  // built.
  std::unique_ptr<Kivod> server_;
  std::unique_ptr<RemoteCard> card_;
};

// The ok word of a DmaR answer to a raw request (header, "DmaR" and its zero, body).
uint32_t RawDmaOk(RawClient& raw) {
  const std::vector<uint8_t> answer = raw.Receive(kHeaderSize + 5 + kDmaRBodyBytes);
  // An incomplete answer gives 99, which matches neither the 0 nor the 1 the tests expect. Only
  // the fixed part is read, so after a successful read towards the host the data block is still in
  // the socket and no further answer can be parsed on that connection.
  if (answer.size() != kHeaderSize + 5 + kDmaRBodyBytes) return 99;
  return LoadWord(&answer[kHeaderSize + 5 + 4 * word::kOk]);
}

TEST_F(KivodFrames, DmaWriteThenReadGivesTheSameBytes) {
  ASSERT_TRUE(card_->SetVideoFormat(KIVO_FORMAT_1080p_2997));
  ASSERT_TRUE(card_->SetFrameBufferFormat(0, KIVO_FBF_8BIT_YCBCR));
  const uint32_t bytes = 1920 * 1080 * 2;
  const std::vector<uint8_t> frame = Bytes(bytes, 6);
  // The frame calls take 32-bit words, so the 4147200 bytes are copied into a word vector of
  // 1036800 entries, which also gives them the right alignment.
  std::vector<uint32_t> words(bytes / 4);
  std::memcpy(words.data(), frame.data(), bytes);
  ASSERT_TRUE(card_->DmaWriteFrame(1, 2, words.data(), bytes, true));

  std::vector<uint32_t> back(bytes / 4);
  ASSERT_TRUE(card_->DmaReadFrame(1, 2, back.data(), bytes, true));
  EXPECT_EQ(std::memcmp(back.data(), frame.data(), bytes), 0);
  // The served card holds them: read here, without the server.
  CKIVOCard local(0);
  std::vector<uint32_t> here(bytes / 4);
  ASSERT_TRUE(local.DmaReadFrame(1, 2, here.data(), bytes, true));
  EXPECT_EQ(std::memcmp(here.data(), frame.data(), bytes), 0);
}

TEST_F(KivodFrames, TransfersPastTheFrameMemoryFailAndMoveNothing) {
  const uint32_t units = DeviceCountFrameUnits(0x10538200);
  const uint32_t frameBytes = card_->GetFrameBufferByteSize();
  ASSERT_GT(frameBytes, 0u);
  CKIVOCard local(0);
  // Both snapshots of the last frame are taken through the local card, so they show the memory
  // itself and do not depend on the server under test.
  std::vector<uint32_t> before(frameBytes / 4), after(frameBytes / 4);
  const uint32_t last = local.GetNumFrameBuffers() - 1;
  ASSERT_TRUE(local.DmaReadFrame(1, last, before.data(), frameBytes, true));

  std::vector<uint32_t> data(frameBytes / 4 + 1024, 0xA5A5A5A5);
  struct Case {
    const char* name;
    uint32_t frame, offset, bytes;
  };
  // The second case starts 2048 bytes before the end of the frame and asks for 4096, so half of it
  // would fit. In the third, 0xFFFFFF00 + 4096 wraps to 3840 in 32 bits, and an end computed that
  // way would look as if it lay inside the frame.
  const Case cases[] = {
      {"a frame past the memory", units, 0, 4096},
      {"the last frame, past its end", last, frameBytes - 2048, 4096},
      {"an offset that wraps 32 bits", last, 0xFFFFFF00u, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The result is the refusal code, not one that ends the connection, so a single link serves
    // the three cases and the calls after them.
    EXPECT_EQ(DmaTransfer(card_->link(), 1, false, c.frame, data.data(), c.offset, c.bytes, true),
              kResultDmaFailed);
  }
  // An output transfer on a channel without a ring moves nothing either.
  AutoCirculateTransferDescription d =
      DescribeVideoTransfer(kAcOutputChannels[0], data.data(), frameBytes, 0);
  AutoCirculateTransferStatus status{};
  EXPECT_FALSE(card_->TransferAutoCirculate(&d, &status));
  ASSERT_TRUE(local.DmaReadFrame(1, last, after.data(), frameBytes, true));
  // Comparing the whole frame also catches a transfer that wrote its valid first half before
  // failing.
  EXPECT_EQ(before, after);
  uint32_t id = 0;
  EXPECT_TRUE(card_->ReadRegister(50, &id));  // the connection still serves
}

TEST_F(KivodFrames, UnknownHandlesAndTheLockEngineAreAnsweredWithFailure) {
  RawClient raw(server_->address());
  // A link put together by hand, with a handle no open has returned. Its version has to be
  // kFrameVersion, or the client would refuse the call itself and the server would not see the
  // handle.
  Link link{raw.fd(), 4711, kFrameVersion};
  std::vector<uint32_t> into(1024, 7);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(DmaTransfer(link, 1, true, 0, into.data(), 0, 4096, true), kResultDmaFailed);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Got invalid nub handle back from DMA transfer.\n");
  EXPECT_EQ(into[0], 7u);
  EXPECT_EQ(CountLines(server_->Log(), "unknown handle 4711"), 1);

  // Engine 0 locks host memory: the server refuses it, on the same connection.
  int32_t handle = -1, version = 0;
  // The open on the same socket also shows that the unknown handle did not cost the client its
  // connection.
  ASSERT_EQ(OpenBoard(raw.fd(), 0, 256, handle, version), kResultOk);
  raw.Send(Packet(kFrameVersion, kMsgDmaQ, kDmaQBodyBytes,
                  {{word::kHandle, static_cast<uint32_t>(handle)},
                   {word::kDmaEngine, 0},
                   {word::kDmaToHost, 1},
                   {word::kDmaBytes, 4096}}));
  EXPECT_EQ(RawDmaOk(raw), 0u);
  // The same request with engine 1 succeeds, so the refusal before it was due to the engine and
  // nothing else.
  raw.Send(Packet(kFrameVersion, kMsgDmaQ, kDmaQBodyBytes,
                  {{word::kHandle, static_cast<uint32_t>(handle)},
                   {word::kDmaEngine, 1},
                   {word::kDmaToHost, 1},
                   {word::kDmaBytes, 4096}}));
  EXPECT_EQ(RawDmaOk(raw), 1u);
}

TEST_F(KivodFrames, ATransferRequestArrivingInPiecesIsAnswered) {
  RawClient raw(server_->address());
  int32_t handle = -1, version = 0;
  ASSERT_EQ(OpenBoard(raw.fd(), 0, 256, handle, version), kResultOk);
  const std::vector<uint8_t> data = Bytes(kDataBytes, 8);
  const std::vector<uint8_t> request = Packet(kFrameVersion, kMsgDmaQ, kDmaQBodyBytes,
                                              {{word::kHandle, static_cast<uint32_t>(handle)},
                                               {word::kDmaEngine, 1},
                                               {word::kDmaFrame, 1},
                                               {word::kDmaOffset, 64},
                                               {word::kDmaBytes, kDataBytes},
                                               {word::kDmaDataLength, kDataBytes}},
                                              data);
  // Inside the header, inside the body, inside the data block.
  size_t at = 0;
  // Each value is the end of one piece and the start of the next. The pause between sends lets the
  // server meet a partial request instead of finding the pieces joined.
  for (size_t end : {size_t{40}, kHeaderSize + 20, kHeaderSize + 5000, request.size()}) {
    raw.Send({request.begin() + at, request.begin() + end});
    at = end;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  EXPECT_EQ(RawDmaOk(raw), 1u);
  CKIVOCard local(0);
  std::vector<uint32_t> here(kDataBytes / 4);
  // Frame 1 and offset 64 repeat the words of the request, so the bytes must have landed exactly
  // there.
  ASSERT_TRUE(local.DmaRead(1, 1, here.data(), 64, kDataBytes, true));
  EXPECT_EQ(std::memcmp(here.data(), data.data(), kDataBytes), 0);
}

// A frame that the client cuts short (in pieces, with pauses, then gone) goes from the socket
// straight into card memory, so its first part may be there; but it is never reported as
// written: no answer comes, the ring commits no frame, and the server serves on.
TEST_F(KivodFrames, AFrameCutShortIsNeverReportedAsWritten) {
  ASSERT_TRUE(card_->SetVideoFormat(KIVO_FORMAT_1080p_2997));
  ASSERT_TRUE(card_->SetFrameBufferFormat(0, KIVO_FBF_8BIT_YCBCR));
  const uint32_t frameBytes = 1920 * 1080 * 2;
  const uint32_t out1 = kAcOutputChannels[0];
  CKIVOCard local(0);
  ASSERT_TRUE(local.AutoCirculateInitOutput(0, 4, 0, 0, 1));
  // Reads the ring through the local card, so the level does not depend on the connection being
  // cut. It rises when a frame is committed to the ring.
  auto level = [&] {
    AutoCirculateStatusRecord status{};
    EXPECT_TRUE(local.AutoCirculateGetStatus(out1, status));
    return status.bufferLevel;
  };
  const std::vector<uint8_t> data = Bytes(frameBytes, 9);
  struct Case {
    const char* name;
    uint32_t type;
    size_t bodyBytes;
    std::vector<std::pair<size_t, uint32_t>> words;
  };
  // The handle is missing from these words because each case opens the board on its own connection
  // and adds the handle it got there.
  const Case cases[] = {
      {"a DMA write",
       kMsgDmaQ,
       kDmaQBodyBytes,
       {{word::kDmaEngine, 1},
        {word::kDmaFrame, 2},
        {word::kDmaBytes, frameBytes},
        {word::kDmaDataLength, frameBytes}}},
      {"an output transfer",
       kMsgACXferQ,
       kACXferQBodyBytes,
       {{word::kXferCommand, kAcTransfer},
        {word::kXferChannel, out1},
        {word::kXferDataLength, frameBytes}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient raw(server_->address());
    int32_t handle = -1, version = 0;
    ASSERT_EQ(OpenBoard(raw.fd(), 0, 256, handle, version), kResultOk);
    std::vector<std::pair<size_t, uint32_t>> words = c.words;
    words.push_back({word::kHandle, static_cast<uint32_t>(handle)});
    const std::vector<uint8_t> request = Packet(kFrameVersion, c.type, c.bodyBytes, words, data);
    // Inside the fixed part, inside the data block twice, then three quarters and no more.
    size_t at = 0;
    // The header announces the whole frame of 4147200 bytes, but sending stops at three quarters
    // of the request, about 3.1 million bytes.
    for (size_t end :
         {kHeaderSize + 20, size_t{100000}, request.size() / 2, request.size() / 4 * 3}) {
      raw.Send({request.begin() + at, request.begin() + end});
      at = end;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // This ends the sending direction alone. The client can still receive, so an answer that
    // claimed success would be noticed by the check that follows.
    shutdown(raw.fd(), SHUT_WR);
    EXPECT_TRUE(raw.ClosedByServer());  // closed with no answer
    EXPECT_EQ(level(), 0u);
  }
  EXPECT_EQ(CountLines(server_->Log(), "data block ended early"), 2) << server_->Log();
  // Whole, the same transfer commits its frame.
  std::vector<uint8_t> frame = data;
  // The counterpart to the zeros above: the level now reaches 1, so the ring was able to take a
  // frame all along.
  AutoCirculateTransferDescription d =
      DescribeVideoTransfer(out1, frame.data(), frameBytes, frameBytes);
  AutoCirculateTransferStatus status{};
  ASSERT_TRUE(card_->TransferAutoCirculate(&d, &status));
  EXPECT_EQ(level(), 1u);
}

TEST_F(KivodFrames, RequestsWhoseDataDoesNotAddUpCloseThatClientOnly) {
  // A header with no body behind it is enough for the length cases, because the server has to
  // reject the announced length before waiting for the payload.
  auto header = [](int32_t version, uint32_t type, uint32_t payload) {
    std::vector<uint8_t> bytes(kHeaderSize, 0);
    StoreWord(&bytes[0], static_cast<uint32_t>(version));
    StoreWord(&bytes[4], type);
    StoreWord(&bytes[8], payload);
    return bytes;
  };
  const std::vector<uint8_t> data = Bytes(kDataBytes, 7);
  // One byte more than a full fixed part and a full data block together, the smallest length that
  // is too large even for a transfer.
  const uint32_t beyond = static_cast<uint32_t>(kMaxPayload + kMaxFrameData + 1);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string logText;
  };
  // A length above 8192 is accepted only for a transfer type under a version that has it, so 20100
  // bytes fail under version 3. The two length word cases keep the header right and spoil the body
  // word, once below and once above the 20000 bytes sent.
  const Case cases[] = {
      {"a large payload on a message without data", header(4, kMsgWrite1Q, 9000),
       "payload length 9000 exceeds 8192"},
      {"a transfer type under version 3", header(3, kMsgDmaQ, kDataBytes + 100),
       "payload length " + std::to_string(kDataBytes + 100) + " exceeds 8192"},
      {"more data than a transfer may carry", header(4, kMsgDmaQ, beyond),
       "payload length " + std::to_string(beyond) + " exceeds 8192"},
      {"a data length word below the data",
       Packet(4, kMsgDmaQ, kDmaQBodyBytes,
              {{word::kHandle, 1},
               {word::kDmaEngine, 1},
               {word::kDmaBytes, kDataBytes},
               {word::kDmaDataLength, 100}},
              data),
       "data length word 100 disagrees with the 20000 data bytes"},
      {"a data length word above the data",
       Packet(4, kMsgACXferQ, kACXferQBodyBytes,
              {{word::kHandle, 1}, {word::kXferDataLength, kDataBytes + 1}}, data),
       "data length word 20001 disagrees with the 20000 data bytes"},
      {"a response sent as a request",
       Packet(4, kMsgDmaR, kDmaRBodyBytes, {{word::kReplyDataLength, kDataBytes}}, data),
       "message type 29 is not a request"},
  };
  std::vector<uint32_t> frame(1024);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient bad(server_->address());
    bad.Send(c.bytes);
    EXPECT_TRUE(bad.ClosedByServer());
    // The log grows over the whole loop, and a count of 1 works because each case leaves a
    // different text.
    EXPECT_EQ(CountLines(server_->Log(), c.logText), 1) << server_->Log();
    // The other client's connection is undisturbed.
    EXPECT_TRUE(card_->DmaReadFrame(1, 0, frame.data(), 4096, true));
    EXPECT_NE(card_->socket(), -1);
  }
}

TEST_F(KivodFrames, AVersion3ServerRefusesTheFrameMessages) {
  // Runs beside the fixture's version 4 server; card and raw client below both use the address of
  // this one.
  Kivod older(kFileOctet, {"--protocol-version", "3"});
  RemoteCard card(0, false, 0, older.host());
  ASSERT_TRUE(card.IsOpen());
  EXPECT_EQ(card.GetRemoteProtocolVersion(), 3);
  std::vector<uint32_t> frame(1024);
  EXPECT_FALSE(card.DmaReadFrame(1, 0, frame.data(), 4096, true));  // not sent
  uint32_t id = 0;
  EXPECT_TRUE(card.ReadRegister(50, &id));
  // A client that sends one anyway is refused as a server of that version would.
  RawClient raw(older.address());
  // The request is short and carries no data, so it passes the length limit and it is the message
  // type, 28, that gets it refused.
  raw.Send(Packet(4, kMsgDmaQ, kDmaQBodyBytes, {{word::kDmaBytes, 16}}));
  EXPECT_TRUE(raw.ClosedByServer());
  EXPECT_EQ(CountLines(older.Log(), "message type 28 is not a request this server answers"), 1)
      << older.Log();
}

}  // namespace
}  // namespace kivo::testing
