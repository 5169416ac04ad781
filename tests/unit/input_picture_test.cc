// The pictures of simulated inputs: frames written in every packed frame-buffer format carry
// their frame number in the block row and a box that moves; a capture channel routed from an
// input records its frames one after another, and black once the signal is gone, while the
// receivers report the change at once.

#include "kivo/video/input_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kivo/card/card.h"
#include "kivo/hardware/autocirculate_records.h"
#include "kivo/sim/sim_cables.h"
#include "kivo/sim/sim_dma.h"
#include "kivo/sim/sim_engine.h"
#include "kivo/sim/sim_frame_marks.h"
#include "kivo/sim/sim_inputs.h"
#include "kivo/sim/sim_pictures.h"
#include "kivo/sim/sim_store.h"
#include "kivo/video/line_formats.h"
#include "tests/support/sim_dir.h"

namespace {

using namespace kivo;
using namespace kivo::video;

std::vector<uint8_t> Render(const InputPicture& picture, uint64_t frame) {
  std::vector<uint8_t> out(picture.raster().FrameBytes());
  picture.Render(frame, "01:02:03:04", out.data());
  return out;
}

TEST(InputPicture, EveryPackedFormatCarriesItsFrameNumberAndAMovingBox) {
  uint32_t count = 0;
  const FrameBufferFormatInfo* formats = FrameBufferFormats(count);
  int tested = 0;
  for (uint32_t n = 0; n < count; ++n) {
    const PictureRaster raster =
        PictureRaster::Of(KIVO_STANDARD_1080, KIVO_FG_1920x1080, formats[n].format, true);
    if (raster.lines == 0) continue;
    ++tested;
    SCOPED_TRACE(n);
    const InputPicture picture({.label = "SDI3  1080i 59.94"}, raster);
    ASSERT_TRUE(picture.valid());
    for (uint32_t frame : {0u, 1u, 0x5A5A5A5Au, 0xFFFFFFFFu})
      EXPECT_EQ(ReadBlockRow(raster, Render(picture, frame).data()), frame);
    // Frames differ where the box and the counter are, nowhere in the bars.
    const auto a = Render(picture, 100), b = Render(picture, 101);
    const size_t line = raster.pitchBytes;
    EXPECT_EQ(std::memcmp(a.data(), b.data(), line * raster.lines / 2), 0);
    EXPECT_NE(a, b);
    // Interlaced: the fields of one frame show the box a step apart.
    bool fieldsDiffer = false;
    for (size_t y = raster.lines / 2; y + 1 < raster.lines && !fieldsDiffer; y += 2)
      fieldsDiffer = std::memcmp(&a[y * line], &a[(y + 1) * line], line) != 0 &&
                     std::memcmp(&a[y * line], &b[y * line], line) != 0;
    EXPECT_TRUE(fieldsDiffer);
  }
  EXPECT_GE(tested, 15);
}

TEST(InputPicture, PatternsAndPicturesKeepTheBlockRow) {
  const PictureRaster raster =
      PictureRaster::Of(KIVO_STANDARD_720, KIVO_FG_1280x720, KIVO_FBF_8BIT_YCBCR, false);
  auto image = std::make_shared<RgbImage>(RgbImage{3, 2, std::vector<uint8_t>(18, 200)});
  const PictureSource sources[] = {
      {.kind = PictureSource::Kind::kPattern, .pattern = 12},
      {.kind = PictureSource::Kind::kPattern, .pattern = 1},
      {.kind = PictureSource::Kind::kImage, .image = image},
  };
  for (const PictureSource& source : sources) {
    const InputPicture picture(source, raster);
    ASSERT_TRUE(picture.valid());
    EXPECT_EQ(ReadBlockRow(raster, Render(picture, 4242).data()), 4242u);
  }
  // The user's grey fills the middle of the raster; the letterbox is black.
  const auto frame = Render(InputPicture(sources[2], raster), 1);
  DecodedLine line;
  ASSERT_TRUE(UnpackFrameLine(raster.format, &frame[size_t{100} * raster.pitchBytes], 1280, line));
  EXPECT_EQ(line.samples[2 * 640 + 1] >> 2, RgbToYCbCr10(200, 200, 200, false).y >> 2);
  EXPECT_EQ(line.samples[2 * 10 + 1], 64);
  // What cannot be painted makes no picture.
  EXPECT_FALSE(InputPicture({.kind = PictureSource::Kind::kImage}, raster).valid());
  EXPECT_FALSE(
      InputPicture({.kind = PictureSource::Kind::kPattern, .pattern = 13}, raster).valid());
  EXPECT_EQ(
      PictureRaster::Of(KIVO_STANDARD_1080, KIVO_FG_1920x1080, KIVO_FBF_10BIT_ARGB, true).lines,
      0u);
}

// A frame written over an earlier one of the same picture, only what changes, is byte for byte
// the frame written whole: progressive and interlaced, packed formats of every kind, the test
// signal, a pattern and a picture, counters of any length and boxes anywhere on their travel.
TEST(InputPicture, ChangesOverAnEarlierFrameAreTheWholeFrame) {
  auto image = std::make_shared<RgbImage>(RgbImage{4, 3, std::vector<uint8_t>(36, 90)});
  const PictureSource sources[] = {
      {.label = "SDI3  1080i 59.94"},
      {.kind = PictureSource::Kind::kPattern, .pattern = 1, .label = "SDI1"},
      {.kind = PictureSource::Kind::kImage, .image = image, .label = "HDMI1"},
  };
  const PictureRaster rasters[] = {
      PictureRaster::Of(KIVO_STANDARD_1080, KIVO_FG_1920x1080, KIVO_FBF_10BIT_YCBCR, true),
      PictureRaster::Of(KIVO_STANDARD_720, KIVO_FG_1280x720, KIVO_FBF_8BIT_YCBCR_YUY2, false),
      PictureRaster::Of(KIVO_STANDARD_525, KIVO_FG_720x486, KIVO_FBF_ARGB, true),
      PictureRaster::Of(KIVO_STANDARD_1080, KIVO_FG_1920x1080, KIVO_FBF_10BIT_RGB, false),
  };
  const std::pair<uint64_t, uint64_t> frames[] = {{7, 8}, {123456789, 3}, {0, 0xFFFFFFFFull}};
  for (const PictureRaster& raster : rasters) {
    ASSERT_GT(raster.lines, 0u);
    for (const PictureSource& source : sources) {
      const InputPicture picture(source, raster);
      ASSERT_TRUE(picture.valid());
      for (const auto& [before, now] : frames) {
        SCOPED_TRACE(::testing::Message() << raster.format << " " << source.label << " " << now);
        std::vector<uint8_t> over(raster.FrameBytes());
        picture.Render(before, "23:59:59;29", over.data());
        picture.RenderChanges(now, "00:00:00:00", over.data());
        std::vector<uint8_t> whole(raster.FrameBytes());
        picture.Render(now, "00:00:00:00", whole.data());
        ASSERT_TRUE(over == whole);
      }
    }
  }
}

// A card in 720p 59.94 whose channel 2 records SDI In 3.
class InputCapture : public kivo::testing::SimCardTest {
 protected:
  void SetUp() override {
    card_ = std::make_unique<CKIVOCard>();
    ASSERT_TRUE(card_->IsOpen());
    mapping_ = kivo::sim::MapCard(kivo::sim::ListCards().at(0));
    ASSERT_TRUE(mapping_);
    ASSERT_TRUE(card_->SetVideoFormat(KIVO_FORMAT_720p_5994));
    ASSERT_TRUE(card_->SetFrameBufferFormat(1, KIVO_FBF_8BIT_YCBCR_YUY2));
    ASSERT_TRUE(card_->SetMode(1, KIVOModeCapture, true));
    ASSERT_TRUE(card_->WriteRegister(140, KIVO_XptSDIIn3, 0xFF, 0));  // FB 2 <== SDI In 3
    ASSERT_TRUE(card_->EnableInputInterrupt(1));
    ASSERT_TRUE(card_->SubscribeInputVerticalEvent(1));
    raster_ =
        PictureRaster::Of(KIVO_STANDARD_720, KIVO_FG_1280x720, KIVO_FBF_8BIT_YCBCR_YUY2, false);
    ASSERT_TRUE(SetSignal(KIVO_FORMAT_720p_5994));
    ASSERT_TRUE(card_->AutoCirculateInitInput(1, 16, 8, 0, 1));
    ASSERT_TRUE(card_->AutoCirculateStart(kAcInputChannels[1]));
  }
  void TearDown() override { card_->AutoCirculateAbort(kAcInputChannels[1]); }
  bool SetSignal(KIVOVideoFormat format) {
    return kivo::sim::SetSimInputSignal(mapping_->view(), 2, format, nullptr);
  }
  // The next captured frame (waiting verticals, bounded), and the time it was captured at.
  std::vector<uint8_t> Next(uint64_t* capturedAt = nullptr) {
    std::vector<uint8_t> into(card_->GetFrameBufferByteSize());
    for (int tries = 0; tries < 60; ++tries) {
      AutoCirculateTransferDescription d = DescribeVideoTransfer(
          kAcInputChannels[1], into.data(), static_cast<uint32_t>(into.size()), 0);
      AutoCirculateTransferStatus status{};
      if (card_->TransferAutoCirculate(&d, &status)) {
        into.resize(status.bytes);
        if (capturedAt) *capturedAt = uint64_t{status.frameTimeHigh} << 32 | status.frameTimeLow;
        return into;
      }
      card_->WaitForInputVerticalInterrupt(1);
    }
    ADD_FAILURE() << "nothing captured";
    return {};
  }
  // Takes `count` frames captured from `since` on (those captured before are skipped), each
  // to equal the input's frame at its time written whole into a frame of its own.
  void ExpectWholeFramesFrom(uint64_t since, int count) {
    std::vector<uint8_t> whole(raster_.FrameBytes());
    for (int taken = 0, tries = 0; taken < count; ++tries) {
      ASSERT_LT(tries, 200) << "too few frames captured";
      uint64_t at = 0;
      const auto frame = Next(&at);
      if (at < since) continue;
      kivo::sim::RenderInputFrame(*mapping_, 2, raster_, at, whole.data());
      ASSERT_TRUE(frame == whole) << "frame " << taken << " captured at " << at;
      ++taken;
    }
  }
  // The first and last frame of the ring.
  std::pair<uint32_t, uint32_t> RingFrames() {
    AutoCirculateStatusRecord status{};
    EXPECT_TRUE(card_->AutoCirculateGetStatus(kAcInputChannels[1], status));
    return {status.firstFrame, status.lastFrame};
  }
  std::unique_ptr<CKIVOCard> card_;
  std::shared_ptr<kivo::sim::SimMapping> mapping_;
  PictureRaster raster_;
};

// A ring frame that holds an earlier frame of the picture gets only what changes: a line the
// card did not see written (as through a mapping it was not told of) survives lap after lap,
// while every frame matches the whole picture elsewhere. Once a program maps frame memory, the
// card trusts no frame to hold its picture: such writes are painted over at the next lap.
TEST_F(InputCapture, RingFramesGetOnlyTheChangesUntilFrameMemoryIsMapped) {
  constexpr int kLap = 17;  // the ring's 16 frames, each captured again at least once
  ExpectWholeFramesFrom(0, 2 * kLap);
  const auto [first, last] = RingFrames();
  const uint64_t frameBytes = card_->GetFrameBufferByteSize();
  const size_t pitch = raster_.pitchBytes;
  auto stripe = [&](uint8_t* memory) {
    for (uint64_t f = first; f <= last; ++f)
      std::memset(memory + f * frameBytes + 10 * pitch, 0x11, pitch);
  };
  stripe(mapping_->frameMemory());
  uint64_t since = kivo::sim::MonotonicNs();
  std::vector<uint8_t> whole(raster_.FrameBytes());
  for (int taken = 0, tries = 0; taken < kLap; ++tries) {
    ASSERT_LT(tries, 200);
    uint64_t at = 0;
    auto frame = Next(&at);
    if (at < since) continue;
    ++taken;
    ASSERT_EQ(frame[10 * pitch], 0x11) << taken;
    kivo::sim::RenderInputFrame(*mapping_, 2, raster_, at, whole.data());
    std::memcpy(&frame[10 * pitch], &whole[10 * pitch], pitch);
    ASSERT_TRUE(frame == whole) << taken;
  }
  uintptr_t base = 0;
  ASSERT_TRUE(card_->GetBaseAddress(base));
  stripe(reinterpret_cast<uint8_t*>(base));
  ExpectWholeFramesFrom(kivo::sim::MonotonicNs(), kLap);
}

// Every other write into a ring frame (DMA whole or in segments, the capture of another
// channel's output) and any change of the picture (its choice, the signal's format) makes the
// next lap write the frames whole again.
TEST_F(InputCapture, AnyOtherWriteOrPictureChangeIsPaintedOverWhole) {
  constexpr int kLap = 17;
  const auto [first, last] = RingFrames();
  const uint32_t bytes = static_cast<uint32_t>(raster_.FrameBytes());
  const uint32_t pitch = raster_.pitchBytes;
  std::vector<uint32_t> garbage(bytes / 4, 0x5A5A1234);
  // Channel 1 shows a frame of garbage outside the ring.
  ASSERT_TRUE(card_->DmaWriteFrame(1, last + 1, garbage.data(), bytes, true));
  ASSERT_TRUE(card_->SetOutputFrame(0, last + 1));
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"DMA",
       [&] {
         for (uint32_t f = first; f <= last; ++f)
           ASSERT_TRUE(card_->DmaWriteFrame(1, f, garbage.data(), bytes, true));
       }},
      {"segments",
       [&] {
         for (uint32_t f = first; f <= last; ++f)
           ASSERT_TRUE(card_->DmaWriteSegments(1, f, garbage.data(), pitch, pitch,
                                               raster_.lines / 2, pitch, 2 * pitch, true));
       }},
      {"channel 1's output",
       [&] {
         ASSERT_TRUE(card_->WriteRegister(140, KIVO_XptFrameBuffer1YUV, 0xFF, 0));
         std::vector<uint8_t> copied;
         for (int i = 0; i < kLap + 16; ++i) copied = Next();
         EXPECT_EQ(std::memcmp(copied.data(), garbage.data(), bytes), 0);
         ASSERT_TRUE(card_->WriteRegister(140, KIVO_XptSDIIn3, 0xFF, 0));
       }},
      {"DMA racing the captures",
       [&] {
         std::atomic<bool> done{false};
         // Writing the frame to be captured next, over and over.
         std::thread writer([&] {
           AutoCirculateStatusRecord ring{};
           while (!done && card_->AutoCirculateGetStatus(kAcInputChannels[1], ring)) {
             const uint32_t next = ring.activeFrame == last ? first : ring.activeFrame + 1;
             card_->DmaWriteFrame(1, next, garbage.data(), bytes, true);
           }
         });
         for (int i = 0; i < kLap + 16; ++i) Next();
         done = true;
         writer.join();
       }},
      {"pattern",
       [&] {
         std::string error;
         ASSERT_TRUE(kivo::sim::SetSimInputPicture(*mapping_, 2, kivo::sim::kSimPattern, 3, nullptr,
                                                   &error))
             << error;
       }},
      {"format", [&] { ASSERT_TRUE(SetSignal(KIVO_FORMAT_720p_50)); }},
  };
  ExpectWholeFramesFrom(0, kLap);
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    change();
    ExpectWholeFramesFrom(kivo::sim::MonotonicNs(), kLap);
  }
}

TEST_F(InputCapture, FramesFollowEachOtherThenGoBlackWhenTheSignalGoes) {
  std::vector<uint32_t> numbers;
  for (int i = 0; i < 8; ++i) {
    const auto frame = Next();
    ASSERT_EQ(frame.size(), raster_.FrameBytes());
    const auto number = ReadBlockRow(raster_, frame.data());
    ASSERT_TRUE(number);
    numbers.push_back(*number);
  }
  // One after another; a frame the ring had to drop (a slow machine) is counted as dropped.
  uint32_t skipped = 0;
  for (size_t i = 1; i < numbers.size(); ++i) {
    ASSERT_GT(numbers[i], numbers[i - 1]) << i;
    skipped += numbers[i] - numbers[i - 1] - 1;
  }
  AutoCirculateStatusRecord status{};
  ASSERT_TRUE(card_->AutoCirculateGetStatus(kAcInputChannels[1], status));
  EXPECT_LE(skipped, status.framesDropped);

  // Removed: the receiver says so at once, and the frames captured from then on are black.
  ASSERT_TRUE(SetSignal(KIVO_FORMAT_UNKNOWN));
  EXPECT_EQ(card_->GetInputVideoFormat(KIVO_INPUTSOURCE_SDI3), KIVO_FORMAT_UNKNOWN);
  std::vector<uint8_t> black(raster_.FrameBytes());
  RenderBlackFrame(raster_, black.data());
  int blackFrames = 0;
  for (int i = 0; i < 12 && blackFrames < 3; ++i) {
    const auto frame = Next();
    if (frame == black)
      ++blackFrames;
    else
      EXPECT_EQ(blackFrames, 0) << "a picture after black";
  }
  EXPECT_EQ(blackFrames, 3);

  // A new format is reported at once too, and its pictures come back.
  ASSERT_TRUE(SetSignal(KIVO_FORMAT_720p_50));
  EXPECT_EQ(card_->GetInputVideoFormat(KIVO_INPUTSOURCE_SDI3), KIVO_FORMAT_720p_50);
  bool picture = false;
  for (int i = 0; i < 12 && !picture; ++i) picture = Next() != black;
  EXPECT_TRUE(picture);
}

// A loopback cable from SDI output 2 into SDI input 3 of the same card: the input takes the
// output's format (a change at the far end shows at once) and the timecode channel 2 sends.
TEST_F(InputCapture, ACableCarriesTheOutputsFormatAndTimecode) {
  ASSERT_TRUE(card_->WriteRegister(138, KIVO_XptFrameBuffer2YUV, 0xFF0000, 16));  // SDI Out 2
  std::string error;
  ASSERT_TRUE(kivo::sim::ConnectSimCable(*mapping_, 1, *mapping_, 2, &error)) << error;
  EXPECT_EQ(card_->GetInputVideoFormat(KIVO_INPUTSOURCE_SDI3), KIVO_FORMAT_720p_5994);
  ASSERT_TRUE(card_->SetVideoFormat(KIVO_FORMAT_1080i_5000));
  EXPECT_EQ(card_->GetInputVideoFormat(KIVO_INPUTSOURCE_SDI3), KIVO_FORMAT_1080i_5000);

  ASSERT_TRUE(card_->SetRP188Data(1, RP188Data{0, 0x12345678, 0x0A0B0C0D}));
  ASSERT_TRUE(card_->SetRP188Mode(0, KIVO_RP188_INPUT));
  ASSERT_TRUE(card_->SetRP188Source(0, KIVO_INPUTSOURCE_SDI3));
  RP188Data received;
  ASSERT_TRUE(card_->GetRP188Data(0, received));
  EXPECT_EQ(received.Low, 0x12345678u);
  EXPECT_EQ(received.High, 0x0A0B0C0Du);

  // Refused: a second cable into the input, a connector to itself; unplugged, no signal.
  EXPECT_FALSE(kivo::sim::ConnectSimCable(*mapping_, 3, *mapping_, 2, &error));
  EXPECT_FALSE(kivo::sim::ConnectSimCable(*mapping_, 4, *mapping_, 4, &error));
  ASSERT_TRUE(kivo::sim::RemoveSimCable(*mapping_, 2, &error));
  EXPECT_EQ(card_->GetInputVideoFormat(KIVO_INPUTSOURCE_SDI3), KIVO_FORMAT_UNKNOWN);
  EXPECT_FALSE(kivo::sim::RemoveSimCable(*mapping_, 2, &error));
}

// Captured pictures are written after the engine lock is released, by the catch-up that
// claimed the frame. A transfer takes a claimed frame only once it is written; a claim its
// writer never cleared (its process died) runs out, and the transfer writes the frame itself.
TEST_F(InputCapture, AFrameWhoseWriterDiedIsWrittenByTheTransfer) {
  namespace sim = kivo::sim;
  const uint32_t in2 = kAcInputChannels[1];
  AutoCirculateStatusRecord status{};
  for (int tries = 0; tries < 60 && status.bufferLevel == 0; ++tries) {
    card_->WaitForInputVerticalInterrupt(1);
    ASSERT_TRUE(card_->AutoCirculateGetStatus(in2, status));
  }
  ASSERT_GT(status.bufferLevel, 0u);
  uint64_t capturedAt = 0;
  {
    // As a writer that died leaves it: the oldest captured frame claimed and half written.
    sim::EngineLock lock(*mapping_);
    sim::SimEngineState& engine = sim::EngineOf(mapping_->view());
    const sim::SimCirculator& ring = engine.circulators[in2];
    const uint32_t index = (ring.readIndex + 1) % (ring.lastFrame - ring.firstFrame + 1);
    capturedAt = ring.stamps[index].timeNs;
    engine.captureClaims[1][index] = 0xDEAD;
    const uint64_t frameBytes = sim::FrameBytes(mapping_->view());
    const uint64_t address = (ring.firstFrame + index) * frameBytes;
    sim::CountFrameWrite(mapping_->view(), address, raster_.FrameBytes());  // its write began
    std::memset(mapping_->frameMemory() + address, 0xEE, raster_.FrameBytes());
  }
  std::vector<uint8_t> into(card_->GetFrameBufferByteSize());
  AutoCirculateTransferDescription d =
      DescribeVideoTransfer(in2, into.data(), static_cast<uint32_t>(into.size()), 0);
  AutoCirculateTransferStatus transferred{};
  const bool early = card_->TransferAutoCirculate(&d, &transferred);
  if (sim::MonotonicNs() - capturedAt < sim::kCaptureClaimNs - sim::kCaptureClaimWaitNs) {
    EXPECT_FALSE(early) << "a frame taken while its claim holds";
  }
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
      std::chrono::nanoseconds(capturedAt + sim::kCaptureClaimNs)));
  ASSERT_TRUE(early || card_->TransferAutoCirculate(&d, &transferred));
  ASSERT_EQ(transferred.bytes, raster_.FrameBytes());
  EXPECT_EQ(uint64_t{transferred.frameTimeHigh} << 32 | transferred.frameTimeLow, capturedAt);
  EXPECT_EQ(ReadBlockRow(raster_, into.data()),
            sim::InputFrameAt(KIVO_FORMAT_720p_5994, capturedAt));
  std::vector<uint8_t> whole(raster_.FrameBytes());
  sim::RenderInputFrame(*mapping_, 2, raster_, capturedAt, whole.data());
  into.resize(whole.size());
  EXPECT_TRUE(into == whole);
}

}  // namespace
