// Frame DMA against the simulated card: both directions, a second process reading back what
// the first wrote, the frame size following the card's registers, and requests past a bound
// (frame, offset, size, field, segments, engine) failing with nothing outside the target moved.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "kivo/card/card.h"
#include "kivo/hardware/device_table.h"
#include "kivo/sim/sim_store.h"
#include "tests/support/sim_card.h"

namespace {

using kivo::testing::SimCard;

constexpr uint64_t k8MB = 0x800000;
// 1920 x 1080 at two bytes per pixel is 4,147,200 bytes, which fits one 8 MB frame.
constexpr uint32_t kFrame1080 = 1920 * 1080 * 2;

// Host memory filled with a pattern that differs at every 32-bit word.
std::vector<uint32_t> Pattern(size_t bytes, uint32_t seed) {
  // The byte count is cut to whole words, so callers pass multiples of 4.
  std::vector<uint32_t> words(bytes / 4);
  // The unsigned sum wraps, and since 40503 is odd no value repeats within a buffer of this size.
  // A block that lands a few words off therefore fails the comparison, and the seed moves the
  // start so that separate buffers differ.
  for (size_t i = 0; i < words.size(); ++i) words[i] = seed * 2654435761u + uint32_t(i) * 40503u;
  return words;
}

class DmaTransfer : public kivo::testing::SimCardTest {
 protected:
  // The mapping looks at the card's memory without going through CKIVOCard, so an address error
  // shared by its reads and writes cannot cancel out. The final check matters because the tests
  // compute addresses as frame x 8 MB.
  void SetUp() override {
    sim_ = std::make_unique<SimCard>(DEVICE_ID_PELLIN_TEMPEST);
    memory_ = kivo::sim::MapCard(sim_->path());
    ASSERT_NE(memory_, nullptr);
    card_ = std::make_unique<CKIVOCard>();
    ASSERT_TRUE(card_->IsOpen());
    ASSERT_EQ(card_->GetFrameBufferByteSize(), k8MB);
  }
  // The card's frame memory as the simulated hardware holds it.
  uint8_t* At(uint64_t cardAddress) const { return memory_->frameMemory() + cardAddress; }

  std::unique_ptr<SimCard> sim_;
  std::shared_ptr<kivo::sim::SimMapping> memory_;
  std::unique_ptr<CKIVOCard> card_;
};

TEST_F(DmaTransfer, FrameGoesToTheCardAndComesBack) {
  auto out = Pattern(kFrame1080, 1);
  ASSERT_TRUE(card_->DmaWriteFrame(1, 3, out.data(), kFrame1080, true));
  EXPECT_EQ(std::memcmp(At(3 * k8MB), out.data(), kFrame1080), 0);
  std::vector<uint32_t> in(out.size());
  // Another engine reads the frame back, which shows that the engine number does not enter into
  // the address.
  ASSERT_TRUE(card_->DmaReadFrame(2, 3, in.data(), kFrame1080, true));
  EXPECT_EQ(in, out);

  // At an offset, on another data engine: only the bytes asked for move.
  auto part = Pattern(4096, 2);
  ASSERT_TRUE(card_->DmaWrite(7, 3, part.data(), 100, 4096, false));
  EXPECT_EQ(std::memcmp(At(3 * k8MB + 100), part.data(), 4096), 0);
  // The bytes just before offset 100 and just after 4196 must still be those of the first write,
  // so the small transfer was not widened at either end.
  EXPECT_EQ(std::memcmp(At(3 * k8MB), out.data(), 100), 0);
  EXPECT_EQ(std::memcmp(At(3 * k8MB + 4196), reinterpret_cast<uint8_t*>(out.data()) + 4196, 64), 0);
  std::vector<uint32_t> back(1024);
  ASSERT_TRUE(card_->DmaRead(4, 3, back.data(), 100, 4096, true));
  EXPECT_EQ(back, part);
}

TEST_F(DmaTransfer, LastFrameOfMemoryIsReachable) {
  // 111 units are numbered 0 to 110. The write below ends exactly on the last byte of frame 110,
  // the furthest an ordinary frame transfer may reach.
  const uint32_t last = DeviceCountFrameUnits(DEVICE_ID_PELLIN_TEMPEST) - 1;  // 110
  auto out = Pattern(64, 3);
  ASSERT_TRUE(card_->DmaWrite(1, last, out.data(), k8MB - 64, 64, true));
  EXPECT_EQ(std::memcmp(At(last * k8MB + k8MB - 64), out.data(), 64), 0);
}

TEST_F(DmaTransfer, SecondProcessReadsWhatTheFirstWrote) {
  auto out = Pattern(kFrame1080, 4);
  ASSERT_TRUE(card_->DmaWriteFrame(1, 7, out.data(), kFrame1080, true));
  // The child inherits the expected pattern in its own copy of memory, so the bytes it reads have
  // to arrive through the simulated card.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CKIVOCard other;
    std::vector<uint32_t> in(out.size());
    const bool read = other.DmaReadFrame(1, 7, in.data(), kFrame1080, true);
    // The result goes back as an exit code, because a failed expectation in the child would not
    // reach the parent's report. _exit also skips the fixture's clean-up, which belongs to the
    // parent.
    _exit(!read ? 1 : in != out ? 2 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the read failed, 2: other bytes came back";
}

TEST_F(DmaTransfer, FramesFollowTheSlotSizeTheCardIsSetTo) {
  ASSERT_TRUE(card_->OverrideFrameBufferSize(KIVO_FBSIZE_16MB));
  ASSERT_EQ(card_->GetFrameBufferByteSize(), 2 * k8MB);
  auto out = Pattern(256, 5);
  ASSERT_TRUE(card_->DmaWriteFrame(1, 2, out.data(), 256, true));
  // With 16 MB slots frame 2 starts at 32 MB, which is 4 x 8 MB. An address still based on the old
  // size would be 16 MB.
  EXPECT_EQ(std::memcmp(At(4 * k8MB), out.data(), 256), 0);
  // The driver decodes the size from the card itself: another opener addresses the same frame.
  CKIVOCard other;
  std::vector<uint32_t> in(out.size());
  ASSERT_TRUE(other.DmaTransfer(3, true, 2, in.data(), 0, 256, true));
  EXPECT_EQ(in, out);
}

TEST_F(DmaTransfer, FieldsStayInsideTheirHalfOfTheFrame) {
  // Half of the 8 MB slot, 4 MB, is both where the second field begins and the most one field may
  // hold. In frame 4 the second field starts at 0x2400000.
  const uint32_t half = k8MB / 2;
  auto second = Pattern(half, 6);
  ASSERT_TRUE(card_->DmaWriteField(1, 4, true, second.data(), half, true));
  EXPECT_EQ(std::memcmp(At(4 * k8MB + half), second.data(), half), 0);
  std::vector<uint32_t> in(second.size());
  ASSERT_TRUE(card_->DmaReadField(1, 4, true, in.data(), half, true));
  EXPECT_EQ(in, second);
  auto first = Pattern(64, 7);
  ASSERT_TRUE(card_->DmaWriteField(1, 4, false, first.data(), 64, true));
  EXPECT_EQ(std::memcmp(At(4 * k8MB), first.data(), 64), 0);
}

TEST_F(DmaTransfer, SegmentsLandAtTheirPitchAndLeaveTheGaps) {
  // Four rows of 16 bytes, 32 bytes apart in host memory and 1024 bytes apart on the card.
  auto rows = Pattern(4 * 32, 8);
  const auto* host = reinterpret_cast<const uint8_t*>(rows.data());
  // The marked 4096 bytes cover the whole layout: the last row starts at 64 + 3 x 1024 = 3136 and
  // ends at 3152.
  std::memset(At(5 * k8MB), 0xEE, 4096);
  ASSERT_TRUE(card_->DmaWriteSegments(1, 5, rows.data(), 64, 16, 4, 32, 1024, true));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(std::memcmp(At(5 * k8MB + 64 + i * 1024), host + i * 32, 16), 0) << i;
    // The byte right after each row must keep its mark, so the transfer moves 16 bytes per segment
    // and not the full pitch.
    EXPECT_EQ(*At(5 * k8MB + 64 + i * 1024 + 16), 0xEE) << i;
  }
  EXPECT_EQ(*At(5 * k8MB + 63), 0xEE);
  // Reads back with a host pitch of 20 instead of 32, so the pitch has to come from this call. The
  // 4 bytes between rows must stay 0x11.
  std::vector<uint8_t> in(4 * 20, 0x11);
  ASSERT_TRUE(card_->DmaReadSegments(2, 5, reinterpret_cast<uint32_t*>(in.data()), 64, 16, 4, 20,
                                     1024, true));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(std::memcmp(&in[i * 20], host + i * 32, 16), 0) << i;
    EXPECT_EQ(in[i * 20 + 16], 0x11) << i;
  }
}

// One request past a bound: it answers false and the guarded card ranges keep their bytes.
struct BadRequest {
  const char* what;
  std::function<bool(CKIVOCard&, uint32_t*)> call;
  std::vector<uint64_t> guarded;  // card addresses of 4 KB ranges that must not change
};

TEST_F(DmaTransfer, RequestsPastABoundFailAndMoveNothing) {
  const uint32_t frames = DeviceCountFrameUnits(DEVICE_ID_PELLIN_TEMPEST);  // 111 of 8 MB
  const uint64_t memory = uint64_t{frames} * k8MB;
  // The simulated memory goes on past the last frame, from 888 MB to 1 GB. A write to frame 111
  // would therefore land without a crash, and the guarded ranges are what reveal it.
  const uint64_t top = 0x40000000 - 4096;  // the simulated memory reaches the memory top, 1 GB
  const std::vector<BadRequest> requests = {
      // 512 x 8 MB is 2^32: a 32-bit product would land on frame 0.
      {"frame 512",
       [](CKIVOCard& c, uint32_t* b) { return c.DmaWriteFrame(1, 512, b, 4096, true); },
       {0}},
      {"frame 512 sent raw",
       [](CKIVOCard& c, uint32_t* b) { return c.DmaTransfer(1, false, 512, b, 0, 4096, true); },
       {0}},
      {"first frame past memory",
       [frames](CKIVOCard& c, uint32_t* b) { return c.DmaWriteFrame(1, frames, b, 4096, true); },
       {memory, top}},
      {"first frame past memory sent raw",
       [frames](CKIVOCard& c, uint32_t* b) {
         return c.DmaTransfer(1, false, frames, b, 0, 4096, true);
       },
       {memory, top}},
      {"offset + bytes past the frame",
       [](CKIVOCard& c, uint32_t* b) { return c.DmaWrite(1, 2, b, k8MB - 4, 8, true); },
       {3 * k8MB, 2 * k8MB + k8MB - 4096}},
      {"offset + bytes past the frame sent raw",
       [](CKIVOCard& c, uint32_t* b) { return c.DmaTransfer(1, false, 2, b, k8MB - 4, 8, true); },
       {3 * k8MB, 2 * k8MB + k8MB - 4096}},
      {"offset + bytes wrapping 32 bits",
       [](CKIVOCard& c, uint32_t* b) {
         // 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, which would look like a small request inside
         // frame 0.
         return c.DmaTransfer(1, false, 0, b, 0xFFFFFFF0u, 0x20, true);
       },
       {0}},
      {"more than a frame",
       [](CKIVOCard& c, uint32_t* b) { return c.DmaTransfer(1, false, 1, b, 0, k8MB + 4, true); },
       {k8MB, 2 * k8MB}},
      {"second field larger than half a frame",
       [](CKIVOCard& c, uint32_t* b) { return c.DmaWriteField(1, 1, true, b, k8MB / 2 + 4, true); },
       {k8MB + k8MB / 2, 2 * k8MB}},
      {"first field larger than half a frame",
       [](CKIVOCard& c, uint32_t* b) {
         // 4 MB + 4 would fit the frame but spill 4 bytes into the second field, so the bound is
         // the field and not the frame.
         return c.DmaWriteField(1, 1, false, b, k8MB / 2 + 4, true);
       },
       {k8MB, k8MB + k8MB / 2}},
      {"last segment past the frame",
       [](CKIVOCard& c, uint32_t* b) {
         // The fourth segment starts at 3 x 2796202 = 8388606, 2 bytes before the end of the
         // frame, and its 16 bytes run 14 past it.
         return c.DmaWriteSegments(1, 1, b, 0, 16, 4, 16, k8MB / 3, true);
       },
       {k8MB, 2 * k8MB}},
      {"segment pitch wrapping 32 bits",
       [](CKIVOCard& c, uint32_t* b) {
         // The last segment starts at 0x10000 x 0x10000 = 2^32, which is 0 in 32 bits and would
         // seem to lie inside the frame.
         return c.DmaWriteSegments(1, 1, b, 0, 16, 0x10001, 16, 0x10000, true);
       },
       {k8MB, 2 * k8MB}},
      {"no segments",
       [](CKIVOCard& c, uint32_t* b) {
         return c.DmaWriteSegments(1, 1, b, 0, 16, 0, 16, 16, true);
       },
       {k8MB}},
      {"engine 5 moves no data",
       [](CKIVOCard& c, uint32_t* b) { return c.DmaWriteFrame(5, 1, b, 4096, true); },
       {k8MB}},
      {"engine 0 only locks",
       [](CKIVOCard& c, uint32_t* b) { return c.DmaWriteFrame(0, 1, b, 4096, true); },
       {k8MB}},
  };
  // Larger than the longest request in the list (8 MB + 4), so a request that was wrongly accepted
  // would still read inside the host buffer and show up as a failed expectation.
  auto source = Pattern(k8MB + 4096, 9);
  for (const BadRequest& request : requests) {
    // The marks are renewed for each request because several of them guard the same ranges, and
    // one failure should not be reported again by the next.
    for (uint64_t at : request.guarded) std::memset(At(at), 0x5A, 4096);
    EXPECT_FALSE(request.call(*card_, source.data())) << request.what;
    for (uint64_t at : request.guarded) {
      std::vector<uint8_t> expected(4096, 0x5A);
      EXPECT_EQ(std::memcmp(At(at), expected.data(), 4096), 0) << request.what << " at " << at;
    }
  }
}

// The buffer holds 4096 bytes while the field request asks for 4 MB + 4, so the refusal has to
// come before the first byte is moved.
TEST_F(DmaTransfer, ReadsPastABoundLeaveTheHostBuffer) {
  std::vector<uint32_t> in(1024, 0xA5A5A5A5);
  EXPECT_FALSE(card_->DmaReadFrame(1, 512, in.data(), 4096, true));
  EXPECT_FALSE(card_->DmaTransfer(1, true, 0, in.data(), 0xFFFFFFF0u, 0x20, true));
  EXPECT_FALSE(card_->DmaReadField(1, 0, true, in.data(), k8MB / 2 + 4, true));
  EXPECT_EQ(in, std::vector<uint32_t>(1024, 0xA5A5A5A5));
}

}  // namespace
