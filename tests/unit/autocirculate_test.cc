// Auto-circulation through the card operations, the backend records and the simulated card's
// engine: the records byte for byte, every command and its refusals, rings that play out and
// capture, status messages, and free frame ranges.

#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "kivo/card/card.h"
#include "kivo/platform/driver_port.h"
#include "kivo/sim/sim_driver.h"
#include "kivo/sim/sim_store.h"
#include "tests/support/sim_dir.h"

namespace {

using namespace kivo;

// Passes every exchange on to the simulated driver and keeps a copy of what was sent.
class RecordingPort : public platform::DriverPort {
 public:
  // One exchange as a test sees it: the control code, the request bytes as they stood before the
  // driver ran, and whether the driver accepted them.
  struct Sent {
    uint32_t code;
    std::vector<uint8_t> bytes;
    bool answered;
  };
  std::vector<platform::DeviceInfo> Enumerate() override { return sim().Enumerate(); }
  platform::DeviceHandle Open(const std::string& path, bool shared) override {
    return sim().Open(path, shared);
  }
  void Close(platform::DeviceHandle handle) override { sim().Close(handle); }
  bool Ioctl(platform::DeviceHandle handle, uint32_t code, platform::IoctlBuffer& io) override {
    const auto* data = static_cast<const uint8_t*>(io.data);
    // The bytes are copied before the call is passed on, because the driver gets the same buffer
    // and may write its answer into it. Copied afterwards, the log could hold answers instead of
    // requests.
    Sent sent{code, std::vector<uint8_t>(data, data + io.size), false};
    sent.answered = sim().Ioctl(handle, code, io);
    // Register access goes through the same port but stays out of the log, so an operation that
    // also touches registers does not shift the positions the tests index.
    if (code != IoctlCodeForKind(kRecordRegisterAccess)) log.push_back(sent);
    return sent.answered;
  }
  std::vector<Sent> log;

 private:
  // The port keeps no device state of its own. Handles pass through unchanged and belong to the
  // shared simulated driver.
  static sim::SimDriver& sim() { return sim::TheSimDriver(); }
};

// Reads four bytes in host order, with memcpy because an offset into a byte vector carries no
// alignment promise. There is no bounds check, so the record's size has to be asserted first.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

class AutoCirculate : public kivo::testing::SimCardTest {
 protected:
  // The port goes in before the card is built, because the card opens its device during
  // construction. A failed ASSERT here keeps the test body from running with an unusable card.
  void SetUp() override {
    platform::SetDriverPort(&port_);
    card_ = std::make_unique<CKIVOCard>();
    ASSERT_TRUE(card_->IsOpen());
    ASSERT_TRUE(card_->SetVideoFormat(KIVO_FORMAT_720p_5994));  // one frame per vertical
    ASSERT_TRUE(card_->EnableOutputInterrupt(0));
    // WaitVerticals depends on this subscription and on the interrupt enabled just before it.
    ASSERT_TRUE(card_->SubscribeOutputVerticalEvent(0));
    // Opening and configuring the card may already have logged exchanges. Clearing them makes
    // index 0 the first request of the test body.
    port_.log.clear();
  }
  // Undoes SetUp in reverse: the card goes while its port is still installed, and the global
  // pointer is reset before port_ is destroyed with the fixture, so it cannot dangle.
  void TearDown() override {
    card_.reset();
    platform::SetDriverPort(nullptr);
  }
  // A failed query is reported but does not end the test. The record starts zeroed, so the caller
  // never reads uninitialised fields.
  AutoCirculateStatusRecord Status(uint32_t acChannel) {
    AutoCirculateStatusRecord status{};
    EXPECT_TRUE(card_->AutoCirculateGetStatus(acChannel, status));
    return status;
  }
  // The results of the waits are ignored, so a wait that fails still uses up one of the n turns.
  void WaitVerticals(int n) {
    for (int i = 0; i < n; ++i) card_->WaitForOutputVerticalInterrupt(0);
  }
  // One transfer of `buffer` for the channel word.
  bool Transfer(uint32_t acChannel, std::vector<uint8_t>& buffer, uint32_t dataSize = 0,
                AutoCirculateTransferStatus* status = nullptr) {
    // The description carries the buffer's address, so on an input channel the captured bytes land
    // in the caller's vector. The whole vector is offered as buffer space, while dataSize is
    // passed on separately.
    AutoCirculateTransferDescription d = DescribeVideoTransfer(
        acChannel, buffer.data(), static_cast<uint32_t>(buffer.size()), dataSize);
    // Used when the caller wants no status, because a transfer with a null status pointer is
    // refused.
    AutoCirculateTransferStatus local{};
    return card_->TransferAutoCirculate(&d, status ? status : &local);
  }

  // Declared before card_ and therefore destroyed after it, which keeps the port alive for as long
  // as the card can use it.
  RecordingPort port_;
  std::unique_ptr<CKIVOCard> card_;
};

// Each of the ten calls must cause exactly one logged exchange, so the position in the log
// identifies the call. Adding or moving a call means changing the table and the indices further
// down.
TEST_F(AutoCirculate, RequestRecordsByteForByte) {
  const uint32_t out1 = kAcOutputChannels[0];
  ASSERT_TRUE(card_->AutoCirculateInitEx(out1, 2, -1, 1, 3, 1, 2, 3, 4, 5, 6, 7, 8));
  // The ring has to be idle again before the next init, since an init on a busy channel is
  // refused.
  ASSERT_TRUE(card_->AutoCirculateAbort(out1));
  // With 3 as the fourth argument instead of 1, the init goes out as the 88-byte record of kind 18
  // rather than the 56-byte record of kind 6.
  ASSERT_TRUE(card_->AutoCirculateInitEx(out1, 2, 5, 3, 0, 9, 0, 0, 0, 0, 0, 0, 7));
  ASSERT_TRUE(card_->AutoCirculateStart(out1, 0, 0));
  // A nonzero time turns the start into command 10, where the call above with two zeros sent
  // command 1. From here on results are ignored: the test is about what was sent, whether or not
  // the engine accepts it.
  card_->AutoCirculateStart(out1, 5, 0);
  card_->AutoCirculateCommand3(out1, 1);
  card_->AutoCirculateCommand7(out1, 2);
  AutoCirculateFrameStamp stamp{};
  card_->AutoCirculateGetFrameStamp(out1, 3, stamp);
  // The initialiser sets the first byte and leaves the other 35 zero, so finding 0xAB at byte 168
  // of a record shows where this block begins.
  uint8_t extra[36] = {0xAB};
  card_->AutoCirculateGetFrameStampEx(out1, 4, stamp, extra);
  card_->AutoCirculateCommand14(out1, extra);

  struct Expect {
    uint32_t code, size, kind, direction, command;
  };
  // One row per call above, in call order. In every row the code is 0x221800 plus four times the
  // kind: kind 6 gives 0x221818 and kind 18 gives 0x221848.
  const Expect expected[] = {
      {0x221818, 56, 6, 2, 0},    {0x221818, 56, 6, 2, 9},  {0x221848, 88, 18, 2, 0},
      {0x221818, 56, 6, 2, 1},    {0x221818, 56, 6, 2, 10}, {0x221818, 56, 6, 2, 3},
      {0x221818, 56, 6, 2, 7},    {0x221820, 168, 8, 1, 5}, {0x22183C, 208, 15, 1, 13},
      {0x221840, 208, 16, 2, 14},
  };
  // Fatal on purpose: the loop and the checks after it index the log by position and would read
  // past its end if an exchange were missing.
  ASSERT_EQ(port_.log.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const auto& sent = port_.log[i].bytes;
    SCOPED_TRACE(i);
    EXPECT_EQ(port_.log[i].code, expected[i].code);
    // Also fatal, so that the word reads below stay inside the record.
    ASSERT_EQ(sent.size(), expected[i].size);
    // All kinds share this layout at the front: the same first word, then kind, direction, command
    // and channel at bytes 16, 20, 24 and 28.
    EXPECT_EQ(Word(sent, 0), 0x844B39E5u);
    EXPECT_EQ(Word(sent, 16), expected[i].kind);
    EXPECT_EQ(Word(sent, 20), expected[i].direction);
    EXPECT_EQ(Word(sent, 24), expected[i].command);
    EXPECT_EQ(Word(sent, 28), out1);
  }
  const auto& init = port_.log[0].bytes;  // lastFrame -1 asks for 10
  EXPECT_EQ(Word(init, 32), 2u);
  EXPECT_EQ(Word(init, 36), 10u);
  EXPECT_EQ(Word(init, 40), 3u);
  // The eight trailing arguments travel as single bytes in argument order, here at 44 to 51.
  EXPECT_EQ(std::vector<uint8_t>(init.begin() + 44, init.begin() + 52),
            (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  // In the larger record byte 44 holds the fourth argument, and the eight option bytes sit at 72
  // to 79. The first is 9 and the last is 7, which pins both ends.
  const auto& multi = port_.log[2].bytes;
  EXPECT_EQ(Word(multi, 44), 3u);
  EXPECT_EQ(multi[72], 9);
  EXPECT_EQ(multi[79], 7);
  EXPECT_EQ(Word(port_.log[4].bytes, 32), 0u);  // start at a time: word 8 then word 12
  EXPECT_EQ(Word(port_.log[4].bytes, 36), 5u);
  // Command 3 carries its argument as a single byte at 44, while command 7 and the frame stamp
  // request below use the word at 32.
  EXPECT_EQ(port_.log[5].bytes[44], 1);
  EXPECT_EQ(Word(port_.log[6].bytes, 32), 2u);
  EXPECT_EQ(Word(port_.log[7].bytes, 32), 3u);
  EXPECT_EQ(Word(port_.log[7].bytes, 40 + 16), 3u);  // the stamp's frame word
  EXPECT_EQ(port_.log[8].bytes[168], 0xAB);
  EXPECT_EQ(port_.log[9].bytes[168], 0xAB);
}

TEST_F(AutoCirculate, RefusalsSendNothing) {
  std::vector<uint8_t> buffer(64);
  AutoCirculateTransferDescription d{};
  AutoCirculateTransferStatus status{};
  d.videoBufferSize = 50;
  d.videoDataSize = 100;  // more data than buffer
  EXPECT_FALSE(card_->TransferAutoCirculate(&d, &status));
  d.videoDataSize = 0;
  d.audioBufferSize = 6;
  EXPECT_FALSE(card_->TransferAutoCirculate(&d, &status));
  d.audioBufferSize = 8;
  d.audioBuffer = 2;
  EXPECT_FALSE(card_->TransferAutoCirculateWithRouting(&d, &status, nullptr));
  EXPECT_FALSE(card_->TransferAutoCirculate(&d, nullptr));
  AutoCirculateRequest request{};
  request.command = 20;
  EXPECT_FALSE(card_->AutoCirculate(request));
  request.command = 16;
  EXPECT_FALSE(card_->AutoCirculate(request));
  // Command 15 is accepted locally without a record reaching the driver.
  EXPECT_TRUE(card_->AutoCirculateCommand15(0, 1));
  EXPECT_TRUE(card_->AutoCirculateCommand15Channel(0, 1));
  EXPECT_FALSE(card_->AutoCirculateInitOutput(0, 4, 8, 0, 256));  // count is one byte
  EXPECT_TRUE(port_.log.empty());
}

TEST_F(AutoCirculate, EngineRefusesWhatTheCardCannotDo) {
  const uint32_t out1 = kAcOutputChannels[0], in2 = kAcInputChannels[1];
  const auto frames = static_cast<int32_t>(card_->GetNumFrameBuffers());
  const uint8_t z = 0;
  // Frames are numbered from 0, so a last frame equal to the frame count is one too high.
  EXPECT_FALSE(card_->AutoCirculateInitEx(out1, 0, frames, 1, 0, z, z, z, z, z, z, z, z));
  // The first frame lies after the last.
  EXPECT_FALSE(card_->AutoCirculateInitEx(out1, 5, 4, 1, 0, z, z, z, z, z, z, z, z));
  EXPECT_FALSE(card_->AutoCirculateInitEx(4, 0, 3, 1, 0, z, z, z, z, z, z, z, z));  // no channel
  EXPECT_FALSE(card_->AutoCirculateStart(out1));                                    // idle
  EXPECT_TRUE(card_->AutoCirculateAbort(out1));  // abort and stop of an idle ring succeed
  EXPECT_TRUE(card_->AutoCirculateStop(out1));
  ASSERT_TRUE(card_->AutoCirculateInitEx(out1, 0, 3, 1, 0, z, z, z, z, z, z, z, z));
  // Frames 4 to 7 do not overlap the ring at 0 to 3, so it is the channel's own state that causes
  // the refusal. The status check that follows shows that the existing ring survives it.
  EXPECT_FALSE(card_->AutoCirculateInitEx(out1, 4, 7, 1, 0, z, z, z, z, z, z, z, z));  // busy
  EXPECT_EQ(Status(out1).state, kAcInitialised);

  std::vector<uint8_t> big(card_->GetFrameBufferByteSize() + 4);
  EXPECT_FALSE(Transfer(out1, big));  // larger than a frame
  std::vector<uint8_t> frame(4096, 1);
  EXPECT_FALSE(Transfer(in2, frame));  // no ring on that channel
  // Frames 0 to 3 make a ring of four, which accepts three waiting frames.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Transfer(out1, frame)) << i;
  EXPECT_FALSE(Transfer(out1, frame));  // three frames wait, one is kept for the air: full
  EXPECT_FALSE(card_->AutoCirculateCommand7(in2, 1));
  EXPECT_TRUE(card_->AutoCirculateCommand6(out1));  // flush empties the ring
  EXPECT_EQ(Status(out1).bufferLevel, 0u);
  // Asking for 9 still succeeds, although the level ends at 3, the same limit the transfers met.
  EXPECT_TRUE(card_->AutoCirculateCommand7(out1, 9));  // preroll stops at a full ring
  EXPECT_EQ(Status(out1).bufferLevel, 3u);
  EXPECT_FALSE(card_->AutoCirculateCommand3(out1, 0));  // not paused
}

TEST_F(AutoCirculate, OutputPlaysTransferredFramesThenRepeatsAndCountsDrops) {
  const uint32_t out1 = kAcOutputChannels[0];
  const uint8_t z = 0;
  ASSERT_TRUE(card_->AutoCirculateInitEx(out1, 10, 13, 1, 0, z, z, z, z, z, z, z, z));
  std::vector<uint8_t> frame(4096);
  for (uint8_t i = 0; i < 2; ++i) {
    std::fill(frame.begin(), frame.end(), i);
    AutoCirculateTransferStatus status{};
    ASSERT_TRUE(Transfer(out1, frame, 0, &status));
    EXPECT_EQ(status.frame, 10u + i);
    EXPECT_EQ(status.bufferLevel, i + 1u);
    EXPECT_EQ(status.frameTimeLow | status.frameTimeHigh | status.frameVertical,
              0u);  // none on air
  }
  ASSERT_TRUE(card_->AutoCirculateStart(out1));
  EXPECT_EQ(Status(out1).state, kAcStarting);
  WaitVerticals(5);
  const AutoCirculateStatusRecord status = Status(out1);
  EXPECT_EQ(status.state, kAcRunning);
  EXPECT_EQ(status.framesProcessed, 2u);
  EXPECT_EQ(status.activeFrame, 11u);  // the last frame stays on air
  EXPECT_GE(status.framesDropped, 2u);
  uint32_t onAir = 0;
  ASSERT_TRUE(card_->ReadRegister(3, &onAir));  // the channel's output frame follows the ring
  EXPECT_EQ(onAir, 11u);

  AutoCirculateFrameStamp first{}, second{};
  ASSERT_TRUE(card_->AutoCirculateGetFrameStamp(out1, 10, first));
  ASSERT_TRUE(card_->AutoCirculateGetFrameStamp(out1, 11, second));
  EXPECT_EQ(second.frameVertical, first.frameVertical + 1);  // consecutive verticals
  const uint64_t t1 = uint64_t{first.frameTimeHigh} << 32 | first.frameTimeLow;
  const uint64_t t2 = uint64_t{second.frameTimeHigh} << 32 | second.frameTimeLow;
  EXPECT_NEAR(double(t2 - t1), 1e9 * 1001 / 60000, 1000);
  EXPECT_FALSE(card_->AutoCirculateGetFrameStamp(out1, 14, first));  // outside the ring
  // A transfer answers the ring's counts after it and the stamp of the frame on air.
  AutoCirculateTransferStatus more{};
  ASSERT_TRUE(Transfer(out1, frame, 0, &more));
  EXPECT_EQ(more.frame, 12u);
  EXPECT_EQ(more.bufferLevel, 1u);
  EXPECT_EQ(more.framesProcessed, 2u);
  EXPECT_GE(more.framesDropped, status.framesDropped);
  EXPECT_EQ(more.frameVertical, second.frameVertical);
  EXPECT_EQ(uint64_t{more.frameTimeHigh} << 32 | more.frameTimeLow, t2);

  ASSERT_TRUE(card_->AutoCirculateCommand3(out1, 1));
  EXPECT_EQ(Status(out1).state, kAcPaused);
  ASSERT_TRUE(card_->AutoCirculateCommand3(out1, 0));
  EXPECT_TRUE(card_->AutoCirculateStop(out1));  // ends idle: true
  EXPECT_EQ(Status(out1).state, kAcIdle);
}

TEST_F(AutoCirculate, InputCapturesWhatItsCrosspointRoutes) {
  ASSERT_TRUE(card_->SetMode(1, KIVOModeCapture, true));
  ASSERT_TRUE(card_->WriteRegister(140, 8, 0xFF, 0));  // frame buffer 2 takes FB 1 YUV
  // The output ring is set up first: six frames from the lowest free range, 0 to 5. Swapping the
  // two inits would swap the ranges and break the check on firstFrame.
  ASSERT_TRUE(card_->AutoCirculateInitOutput(0, 6, 8, 0, 1));
  ASSERT_TRUE(card_->AutoCirculateInitInput(1, 6, 8, 0, 1));
  AutoCirculateStatusRecord ring = Status(kAcInputChannels[1]);
  EXPECT_EQ(ring.firstFrame, 6u);  // the next free range after the output's 0-5
  const uint32_t out1 = kAcOutputChannels[0], in2 = kAcInputChannels[1];
  const size_t bytes = 720 * 2 * 720;  // any size up to a frame
  std::vector<uint8_t> frame(bytes);
  // Five is the most a six-frame ring accepts, as one frame is kept back. Values start at 1 so
  // that a captured frame cannot be mistaken for zeroed memory.
  for (uint8_t i = 1; i <= 5; ++i) {
    std::fill(frame.begin(), frame.end(), i);
    ASSERT_TRUE(Transfer(out1, frame, bytes));
  }
  EXPECT_FALSE(Transfer(in2, frame));  // nothing captured yet
  ASSERT_TRUE(card_->AutoCirculateStart(out1));
  ASSERT_TRUE(card_->AutoCirculateStart(in2));
  std::vector<uint8_t> seen;
  std::vector<uint8_t> into(card_->GetFrameBufferByteSize());
  // Successful reads and waits both use up a try, so a ring that delivers nothing ends the loop
  // after 40 rather than hanging the test.
  for (int tries = 0; tries < 40 && seen.size() < 5; ++tries) {
    AutoCirculateTransferStatus status{};
    // A refused transfer is normal here: it means no captured frame is waiting yet, so the loop
    // sleeps for one vertical and asks again.
    if (Transfer(in2, into, 0, &status)) {
      ASSERT_GE(status.bytes, bytes);
      // All bytes must equal the first one, which rules out a capture mixed from two output
      // frames. The cast matches the signed type that std::count returns.
      EXPECT_EQ(std::count(into.begin(), into.begin() + bytes, into[0]), long(bytes));
      seen.push_back(into[0]);
    } else {
      WaitVerticals(1);
    }
  }
  EXPECT_EQ(seen, (std::vector<uint8_t>{1, 2, 3, 4, 5}));  // each played frame once, in order

  // The status message: from the driver message while the input circulates.
  AutoCirculateStatusMessage message{};
  ASSERT_TRUE(card_->AutoCirculateGetChannelStatus(1, message));
  EXPECT_EQ(message.header.type, kMessageStatus);
  EXPECT_EQ(message.channel, in2);
  EXPECT_EQ(message.state, kAcRunning);
  EXPECT_EQ(message.firstFrame, 6u);
  EXPECT_EQ(message.eight, 8u);
  EXPECT_TRUE(card_->AutoCirculateStopChannel(1, true));
  EXPECT_TRUE(card_->AutoCirculateStopChannel(0, false));
}

// An idle channel still gets a complete message, with magic, size and channel word filled in and
// state 0.
TEST_F(AutoCirculate, StatusMessagesOfIdleAndFlaggedChannels) {
  AutoCirculateStatusMessage message{};
  ASSERT_TRUE(card_->AutoCirculateGetChannelStatus(2, message));
  EXPECT_EQ(message.header.magic, kMessageMagic);
  EXPECT_EQ(message.header.size, 120u);
  EXPECT_EQ(message.channel, kAcOutputChannels[2]);
  EXPECT_EQ(message.state, 0u);
  // Init flags 2 and 4 come back as status bytes 70 and 72: option word 4, in the message the
  // driver answers and in the one built from the status request alike.
  const uint8_t z = 0;
  ASSERT_TRUE(card_->AutoCirculateInitEx(kAcOutputChannels[2], 0, 1, 1, 0, z, z, 1, z, 1, z, z, z));
  ASSERT_TRUE(card_->AutoCirculateGetChannelStatus(2, message));
  EXPECT_EQ(message.optionWord, 4u);
  AutoCirculateStatusRecord status = Status(kAcOutputChannels[2]);
  EXPECT_EQ(StatusOptionWord(status), 4u);
  EXPECT_EQ(card_->AutoCirculateGetChannelStatus(8, message), false);
}

TEST_F(AutoCirculate, FreeFrameRanges) {
  // Both start at -1, a value no found range can contain, so the first checks prove that the call
  // wrote them.
  int32_t first = -1, last = -1;
  ASSERT_TRUE(card_->FindFreeFrameRange(3, first, last));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 2);
  const uint8_t z = 0;
  ASSERT_TRUE(card_->AutoCirculateInitEx(0, 0, 4, 1, 0, z, z, z, z, z, z, z, z));
  // Frames 0 to 4 are now taken, so the search moves on to 5.
  ASSERT_TRUE(card_->FindFreeFrameRange(2, first, last));
  EXPECT_EQ(first, 5);
  EXPECT_EQ(last, 6);
  // This leaves a gap of just two frames, 5 and 6. A request for three has to skip it and lands at
  // 10.
  ASSERT_TRUE(card_->AutoCirculateInitEx(2, 7, 9, 1, 0, z, z, z, z, z, z, z, z));
  ASSERT_TRUE(card_->FindFreeFrameRange(3, first, last));
  EXPECT_EQ(first, 10);
  EXPECT_EQ(last, 12);
  EXPECT_FALSE(card_->FindFreeFrameRange(256, first, last));  // low byte 0
  // The failed call still writes its outputs: first held 10 before it and is 0 now.
  EXPECT_EQ(first, 0);
  // Rings up to the last frame but two leave no room for three.
  const auto count = static_cast<int32_t>(card_->GetNumFrameBuffers());
  // Ending at count - 3 leaves the last two frames free, so there are two gaps of two. The lower
  // one is chosen, and neither can hold three.
  ASSERT_TRUE(card_->AutoCirculateInitEx(6, 10, count - 3, 1, 0, z, z, z, z, z, z, z, z));
  EXPECT_TRUE(card_->FindFreeFrameRange(2, first, last));  // the gap between the rings
  EXPECT_EQ(first, 5);
  EXPECT_FALSE(card_->FindFreeFrameRange(3, first, last));
}

// Status queries make the engine catch up with the time that has passed. When two processes do so
// at once, a vertical counted by both would show up as an extra drop.
TEST_F(AutoCirculate, TwoProcessesNeverAdvanceARingTwice) {
  const uint32_t out1 = kAcOutputChannels[0];
  const uint8_t z = 0;
  ASSERT_TRUE(card_->AutoCirculateInitEx(out1, 0, 3, 1, 0, z, z, z, z, z, z, z, z));
  ASSERT_TRUE(card_->AutoCirculateStart(out1));
  WaitVerticals(2);
  // Both processes catch the engine up as fast as they can for a while.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child opens a card of its own instead of using the one inherited through fork.
    CKIVOCard other;
    AutoCirculateStatusRecord s{};
    for (int i = 0; i < 400; ++i) other.AutoCirculateGetStatus(out1, s);
    // Ends the child without running the fixture's teardown or returning into the test runner,
    // both of which belong to the parent.
    _exit(0);
  }
  for (int i = 0; i < 400; ++i) Status(out1);
  int exitStatus = 0;
  // Once the child is gone, the final status is read without a second process advancing the ring.
  waitpid(child, &exitStatus, 0);
  // With nothing transferred every frame vertical since the start is one dropped frame.
  const AutoCirculateStatusRecord s = Status(out1);
  const uint64_t now = uint64_t{s.timeHigh} << 32 | s.timeLow;
  const uint64_t start = uint64_t{s.startTimeHigh} << 32 | s.startTimeLow;
  // The first vertical falls at the start time itself, hence the + 1: 20 frame periods after the
  // start make 21 verticals. Between verticals the quotient has a fraction, as 10.5 periods give
  // 11.5 against 11 drops, which the tolerance of 1.0 absorbs.
  const double verticals = double(now - start) / (1e9 * 1001 / 60000) + 1;
  EXPECT_NEAR(double(s.framesDropped), verticals, 1.0);
  EXPECT_EQ(s.framesProcessed, 0u);
}

// On a memory file system (where users' cards live) a new ring's frames get their pages when
// the ring is set up, not at the ring's first verticals, where whichever program catches up
// would pay for them.
TEST(AutoCirculateMemory, ARingsFramesAreAllocatedWhenItIsSetUp) {
  struct statfs fs {};
  if (statfs("/dev/shm", &fs) != 0 || fs.f_type != TMPFS_MAGIC)
    GTEST_SKIP() << "/dev/shm is not a memory file system here";
  kivo::testing::SimDir dir("/dev/shm");
  CKIVOCard card;
  ASSERT_TRUE(card.IsOpen());
  ASSERT_TRUE(card.SetVideoFormat(KIVO_FORMAT_1080p_5994_A));
  const uint64_t ringBytes = 6ull * card.GetFrameBufferByteSize();
  auto allocated = [&] {
    uint64_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      struct stat st {};
      if (stat(entry.path().c_str(), &st) == 0) bytes += uint64_t(st.st_blocks) * 512;
    }
    return bytes;
  };
  const uint64_t before = allocated();
  ASSERT_TRUE(card.AutoCirculateInitOutput(0, 6, 8, 0, 1));
  EXPECT_GE(allocated() - before, ringBytes);
  card.AutoCirculateStop(kAcOutputChannels[0]);
}

}  // namespace
