#pragma once
// What the simulated card knows about the bytes of its frame memory, kept in the card image so
// that every process sees the same (rules in sim_engine.h):
// - Write counts: frame memory is counted in granules of kWriteGranuleBytes (the smallest frame,
//   so frames never share one); every write into frame memory counts once in each granule it
//   touches before its first byte and once after its last (FrameWrite). Counts only grow.
// - Picture marks: a capture that wrote an input's picture whole into a frame, with nothing
//   else counted in the frame's granules while it wrote, marks the frame with the picture's
//   identity and the sum of the counts it left. While the sum is still that, the frame holds
//   that picture (and one frame number's strips), so the next capture of the same picture
//   there writes only what changes between frames (InputPicture::RenderChanges).
// - A program that maps frame memory directly writes without being counted: from then on no
//   mark is trusted on the card, until the card image is made again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "kivo/sim/sim_image.h"

namespace kivo::sim {

inline constexpr uint64_t kWriteGranuleBytes = 2 << 20;
// Granules counted one by one; everything above the last shares its count.
inline constexpr uint32_t kWriteGranules = 1024;
// Frames marked at once: a frame's mark is kept in the slot of its first granule (modulo).
inline constexpr uint32_t kPictureMarkSlots = 512;

// An input's picture as every process makes it alike (input, picture choice, the format it
// carries, the raster it is written in), packed into words.
struct SimPictureId {
  std::array<uint32_t, 4> words;
  auto operator<=>(const SimPictureId&) const = default;
};

struct SimPictureMark {
  uint32_t sequence;  // odd while a capture writes the mark
  uint32_t bytes;     // bytes of the picture from `address`; 0: no mark
  uint64_t address;   // card address of the frame
  uint64_t writes;    // the sum of its granules' counts when the capture had written it
  SimPictureId picture;
};

struct SimFrameMarks {
  uint64_t writes[kWriteGranules];
  uint32_t mapped;  // non-zero once a program mapped frame memory directly
  uint32_t reserved;
  SimPictureMark marks[kPictureMarkSlots];
};
// The frame marks keep to the last quarter of the engine region (the engine to the rest).
inline constexpr size_t kFrameMarksBytes = kEngineStateSize / 4;
inline constexpr size_t kFrameMarksOffset =
    kEngineStateOffset + kEngineStateSize - kFrameMarksBytes;
static_assert(sizeof(SimFrameMarks) <= kFrameMarksBytes);

// Counts one write of [address, address + bytes) of `card`'s frame memory in each granule it
// touches; answers the sum of those granules' counts before it.
uint64_t CountFrameWrite(const SimCardView& card, uint64_t address, uint64_t bytes);

// A write into frame memory other than a capture's picture: counted when made, before the
// first byte moves, and again when destroyed, after the last one (whether the write succeeded
// or not). 0 bytes counts nothing.
class FrameWrite {
 public:
  FrameWrite(const SimCardView& card, uint64_t address, uint64_t bytes);
  ~FrameWrite();
  FrameWrite(const FrameWrite&) = delete;
  FrameWrite& operator=(const FrameWrite&) = delete;

 private:
  const SimCardView& card_;
  uint64_t address_, bytes_;
};

// A capture writing an input's frame into the frame of `bytes` bytes at `address`: counted when
// made, and again, with the frame marked, by Finish.
class PictureWrite {
 public:
  PictureWrite(const SimCardView& card, uint64_t address, uint64_t bytes);
  PictureWrite(const PictureWrite&) = delete;
  PictureWrite& operator=(const PictureWrite&) = delete;

  // The picture a frame of which the frame holds whole, nothing else having been written there
  // since; nothing when that is not certain.
  const std::optional<SimPictureId>& held() const { return held_; }
  // Counts the end of the write and marks the frame as holding `written` (nothing: what was
  // written is no input's picture, and the frame is left unmarked). False when another write
  // was counted in the frame's granules since this one was made: the frame may hold some of it,
  // and is left unmarked.
  bool Finish(const std::optional<SimPictureId>& written);

 private:
  const SimCardView& card_;
  uint64_t address_, bytes_;
  uint64_t before_;  // the granules' counts before this write
  std::optional<SimPictureId> held_;
};

// Frame memory is being mapped into a program: no mark is trusted on the card from now on.
void MarkFrameMemoryMapped(const SimCardView& card);

// Card reset: every frame's mark is forgotten (the counts move on, so that a capture writing
// meanwhile leaves none). A direct mapping made before still counts as made.
void ResetFrameMarks(const SimCardView& card);

}  // namespace kivo::sim
