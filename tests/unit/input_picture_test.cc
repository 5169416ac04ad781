// The pictures of simulated inputs: frames written in every packed frame-buffer format carry
// their frame number in the block row and a box that moves; a capture channel routed from an
// input records its frames one after another, and black once the signal is gone, while the
// receivers report the change at once.

#include "kivo/video/input_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "kivo/card/card.h"
#include "kivo/hardware/autocirculate_records.h"
#include "kivo/sim/sim_cables.h"
#include "kivo/sim/sim_dma.h"
#include "kivo/sim/sim_engine.h"
#include "kivo/sim/sim_inputs.h"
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
  // The next captured frame (waiting verticals, bounded).
  std::vector<uint8_t> Next() {
    std::vector<uint8_t> into(card_->GetFrameBufferByteSize());
    for (int tries = 0; tries < 60; ++tries) {
      AutoCirculateTransferDescription d = DescribeVideoTransfer(
          kAcInputChannels[1], into.data(), static_cast<uint32_t>(into.size()), 0);
      AutoCirculateTransferStatus status{};
      if (card_->TransferAutoCirculate(&d, &status)) {
        into.resize(status.bytes);
        return into;
      }
      card_->WaitForInputVerticalInterrupt(1);
    }
    ADD_FAILURE() << "nothing captured";
    return {};
  }
  std::unique_ptr<CKIVOCard> card_;
  std::shared_ptr<kivo::sim::SimMapping> mapping_;
  PictureRaster raster_;
};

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
    std::memset(mapping_->frameMemory() + (ring.firstFrame + index) * frameBytes, 0xEE,
                raster_.FrameBytes());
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
}

}  // namespace
