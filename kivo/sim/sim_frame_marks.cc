// Write counts and picture marks of the simulated card's frame memory (rules in sim_engine.h).

#include "kivo/sim/sim_frame_marks.h"

#include <algorithm>
#include <atomic>

namespace kivo::sim {
namespace {

SimFrameMarks& MarksOf(const SimCardView& card) {
  return *card.StateAt<SimFrameMarks>(kFrameMarksOffset);
}

uint32_t GranuleOf(uint64_t address) {
  return static_cast<uint32_t>(
      std::min<uint64_t>(address / kWriteGranuleBytes, kWriteGranules - 1));
}

// Granules [first, last] of a range of at least one byte.
struct Granules {
  uint32_t first, last;
  uint64_t Count() const { return uint64_t{last} - first + 1; }
};
Granules GranulesOf(uint64_t address, uint64_t bytes) {
  return {GranuleOf(address), GranuleOf(address + (bytes - 1))};
}

SimPictureMark& SlotOf(const SimCardView& card, uint64_t address) {
  return MarksOf(card).marks[GranuleOf(address) % kPictureMarkSlots];
}

template <typename T>
T Relaxed(const T& word) {
  return std::atomic_ref<T>(const_cast<T&>(word)).load(std::memory_order_relaxed);
}
template <typename T>
void SetRelaxed(T& word, T value) {
  std::atomic_ref<T>(word).store(value, std::memory_order_relaxed);
}

bool Mapped(const SimCardView& card) { return LoadWord(MarksOf(card).mapped) != 0; }

// The mark in `slot` as one whole (a sequence lock: the words are read between two reads of an
// even sequence that agree); nothing while a capture writes it.
std::optional<SimPictureMark> ReadMark(const SimPictureMark& slot) {
  const uint32_t sequence = LoadWord(slot.sequence);
  if (sequence & 1) return std::nullopt;
  SimPictureMark mark{};
  mark.bytes = Relaxed(slot.bytes);
  mark.address = Relaxed(slot.address);
  mark.writes = Relaxed(slot.writes);
  for (size_t i = 0; i < mark.picture.words.size(); ++i)
    mark.picture.words[i] = Relaxed(slot.picture.words[i]);
  std::atomic_thread_fence(std::memory_order_acquire);
  if (Relaxed(slot.sequence) != sequence) return std::nullopt;
  return mark;
}

// Writes `mark` into `slot` unless another capture is writing it (that one's mark stands).
void WriteMark(SimPictureMark& slot, const SimPictureMark& mark) {
  std::atomic_ref<uint32_t> sequence(slot.sequence);
  uint32_t even = sequence.load(std::memory_order_relaxed);
  if ((even & 1) || !sequence.compare_exchange_strong(even, even + 1, std::memory_order_acquire))
    return;
  std::atomic_thread_fence(std::memory_order_release);
  SetRelaxed(slot.bytes, mark.bytes);
  SetRelaxed(slot.address, mark.address);
  SetRelaxed(slot.writes, mark.writes);
  for (size_t i = 0; i < mark.picture.words.size(); ++i)
    SetRelaxed(slot.picture.words[i], mark.picture.words[i]);
  sequence.store(even + 2, std::memory_order_release);
}

}  // namespace

uint64_t CountFrameWrite(const SimCardView& card, uint64_t address, uint64_t bytes) {
  if (bytes == 0) return 0;
  const Granules g = GranulesOf(address, bytes);
  uint64_t before = 0;
  for (uint32_t i = g.first; i <= g.last; ++i)
    before += std::atomic_ref<uint64_t>(MarksOf(card).writes[i]).fetch_add(1);
  return before;
}

FrameWrite::FrameWrite(const SimCardView& card, uint64_t address, uint64_t bytes)
    : card_(card), address_(address), bytes_(bytes) {
  CountFrameWrite(card_, address_, bytes_);
}

FrameWrite::~FrameWrite() { CountFrameWrite(card_, address_, bytes_); }

PictureWrite::PictureWrite(const SimCardView& card, uint64_t address, uint64_t bytes)
    : card_(card), address_(address), bytes_(bytes) {
  before_ = CountFrameWrite(card_, address_, bytes_);
  if (bytes_ == 0 || Mapped(card_)) return;
  const std::optional<SimPictureMark> mark = ReadMark(SlotOf(card_, address_));
  if (mark && mark->bytes == bytes_ && mark->address == address_ && mark->writes == before_)
    held_ = mark->picture;
}

bool PictureWrite::Finish(const std::optional<SimPictureId>& written) {
  if (bytes_ == 0) return true;
  const uint64_t counts = GranulesOf(address_, bytes_).Count();
  // Alone when the counts moved only by this write's own first count.
  const bool alone = CountFrameWrite(card_, address_, bytes_) == before_ + counts;
  if (alone && written && bytes_ <= UINT32_MAX && !Mapped(card_)) {
    SimPictureMark mark{};
    mark.bytes = static_cast<uint32_t>(bytes_);
    mark.address = address_;
    mark.writes = before_ + 2 * counts;
    mark.picture = *written;
    WriteMark(SlotOf(card_, address_), mark);
  }
  return alone;
}

void MarkFrameMemoryMapped(const SimCardView& card) { StoreWord(MarksOf(card).mapped, 1); }

void ResetFrameMarks(const SimCardView& card) {
  for (uint64_t& count : MarksOf(card).writes) std::atomic_ref<uint64_t>(count).fetch_add(1);
}

}  // namespace kivo::sim
