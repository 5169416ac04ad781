// The auto-circulation engine of the simulated card: ring set-up and control commands, status,
// frame stamps, transfers between host buffers and ring frames, and the per-vertical advance
// of every ring (rules in sim_engine.h).

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "kivo/hardware/autocirculate_records.h"
#include "kivo/hardware/device_table.h"
#include "kivo/hardware/driver_messages.h"
#include "kivo/hardware/register_tables.h"
#include "kivo/sim/sim_dma.h"
#include "kivo/sim/sim_engine.h"
#include "kivo/sim/sim_frame_marks.h"
#include "kivo/sim/sim_pictures.h"
#include "kivo/video/format_descriptor.h"

namespace kivo::sim {
namespace {

// ---- Frame memory ---------------------------------------------------------------------------

// Size and count of frames under the card's current geometry and frame-buffer format.
struct FrameLayout {
  uint64_t frameBytes;
  uint32_t frameCount;
};

FrameLayout LayoutOf(const SimCardView& card) {
  const uint32_t geometry = (LoadWord(card.regs->main[0]) & 0x78) >> 3;
  const uint32_t reg1 = LoadWord(card.regs->main[1]);
  const uint32_t format = ((reg1 >> 6) & 1) << 4 | ((reg1 >> 1) & 0xF);
  const uint32_t id = card.header->deviceId;
  // The frame size DMA addresses frames by (a quad raster's frames are four times as large).
  const uint64_t bytes = FrameBytes(card);
  uint32_t count = DeviceCountFrames(id, geometry, format);
  // Never a frame past the end of the memory the image holds.
  if (bytes)
    count = static_cast<uint32_t>(std::min<uint64_t>(count, card.header->frameMemorySize / bytes));
  return {bytes, count};
}

// The card address of `bytes` at the start of `frame`, or nothing when they leave the frame or
// frame memory.
std::optional<uint64_t> FrameAddress(const SimCardView& card, const FrameLayout& layout,
                                     uint32_t frame, uint64_t bytes) {
  if (frame >= layout.frameCount || bytes > layout.frameBytes) return std::nullopt;
  const uint64_t start = uint64_t{frame} * layout.frameBytes;
  if (start + bytes > card.header->frameMemorySize) return std::nullopt;
  return start;
}

// Bytes of one picture on `channel`: the raster of its standard and frame-buffer format, four
// times over in a quad mode (the whole frame when they name none).
uint64_t PictureBytes(const SimCardView& card, uint32_t channel, const FrameLayout& layout) {
  const bool multi = LoadWord(card.regs->main[267]) & (1u << 16);
  const uint32_t global = LoadWord(card.regs->main[kGlobalControlRegs[multi ? channel : 0]]);
  const uint32_t control = LoadWord(card.regs->main[kChannelControlRegs[channel]]);
  const auto standard = static_cast<KIVOStandard>((global >> 7) & 7);
  const auto format =
      static_cast<KIVOFrameBufferFormat>(((control >> 6) & 1) << 4 | ((control >> 1) & 0xF));
  const KIVOFormatDescriptor d = GetFormatDescriptor(standard, format, false, false, false);
  // Channels 1-4 in a quad mode (four squares or two-sample interleave) carry one picture of
  // four quadrants.
  const bool quad = channel < 4 && (LoadWord(card.regs->main[267]) & 0x100008);
  const uint64_t bytes = uint64_t(d.numLines) * uint64_t(d.linePitch) * 4 * (quad ? 4 : 1);
  return bytes && bytes <= layout.frameBytes ? bytes : layout.frameBytes;
}

// ---- Rings ----------------------------------------------------------------------------------

uint32_t RingLength(const SimCirculator& c) { return c.lastFrame - c.firstFrame + 1; }

// A ring's state as only Init and the engine leave it: a known state, at most kMaxRingFrames
// frames, its indexes inside the ring. The image may hold anything else (it is a file).
bool RingIntact(const SimCirculator& c) {
  const bool known = c.state <= kAcStopping;
  return c.state == kAcIdle ||
         (known && c.firstFrame <= c.lastFrame && RingLength(c) <= kMaxRingFrames &&
          c.readIndex < RingLength(c) && c.bufferLevel < RingLength(c));
}

bool IsRunningState(uint32_t state) {
  return state == kAcStarting || state == kAcRunning || state == kAcPaused || state == kAcStopping;
}

void PlayNext(const SimCardView& card, SimCirculator& c, uint32_t channel, uint64_t time,
              uint64_t vertical) {
  if (c.bufferLevel == 0) {
    ++c.framesDropped;  // the program is late: the frame on air repeats
    return;
  }
  c.readIndex = (c.readIndex + 1) % RingLength(c);
  --c.bufferLevel;
  ++c.framesProcessed;
  c.activeFrame = c.firstFrame + c.readIndex;
  c.stamps[c.readIndex].timeNs = time;
  c.stamps[c.readIndex].vertical = static_cast<uint32_t>(vertical);
  StoreWord(card.regs->main[kChannelOutputFrameRegs[channel]], c.activeFrame);
}

// Decides what ring frame `index` of input channel `channel` records at `time` and claims it,
// leaving the writing of its picture to `work` (after the lock): another channel's output
// copies the frame on air there; an input connector renders its picture in the channel's raster
// and frame-buffer format. Any other source leaves the frame as memory holds it, unclaimed.
// Answers the bytes of the frame's picture.
uint64_t ClaimCapture(const SimMapping& mapping, const SimCirculator& c, uint32_t channel,
                      uint32_t index, uint64_t time, CaptureWork& work) {
  const SimCardView& card = mapping.view();
  SimEngineState& engine = EngineOf(card);
  const FrameLayout layout = LayoutOf(card);
  const uint64_t bytes = PictureBytes(card, channel, layout);
  const std::optional<uint64_t> to = FrameAddress(card, layout, c.firstFrame + index, bytes);
  CaptureJob job{};
  job.channel = channel;
  job.index = index;
  job.to = to.value_or(0);
  job.bytes = bytes;
  job.timeNs = time;
  job.source = RoutedCaptureSource(card, channel);
  bool write = false;
  if (job.source.kind == CaptureSource::kFrameBuffer) {
    const uint32_t onAir = LoadWord(card.regs->main[kChannelOutputFrameRegs[job.source.index]]);
    const std::optional<uint64_t> from = FrameAddress(card, layout, onAir, bytes);
    write = from && to && *from != *to;
    job.from = from.value_or(0);
  } else if (job.source.kind == CaptureSource::kInput && to) {
    job.raster = ChannelRaster(card, channel);
    write = job.raster.lines && job.raster.FrameBytes() <= bytes && mapping.frameMemory() &&
            *to + job.raster.FrameBytes() <= mapping.frameMemorySize();
  }
  uint32_t& claim = engine.captureClaims[channel][index];
  if (!write) {
    StoreWord(claim, 0);
    return bytes;
  }
  job.ticket = ++engine.lastClaim ? engine.lastClaim : ++engine.lastClaim;
  StoreWord(claim, job.ticket);
  work.push_back(job);
  return bytes;
}

void CaptureNext(const SimMapping& mapping, SimCirculator& c, uint32_t channel, uint64_t time,
                 uint64_t vertical, CaptureWork& work) {
  const SimCardView& card = mapping.view();
  const uint32_t length = RingLength(c);
  if (c.bufferLevel >= length - 1) {
    ++c.framesDropped;  // the program has not taken the captured frames out
    return;
  }
  const uint32_t index = (c.readIndex + 1 + c.bufferLevel) % length;
  const uint32_t frame = c.firstFrame + index;
  const uint64_t bytes = ClaimCapture(mapping, c, channel, index, time, work);
  c.stamps[index] = {time, static_cast<uint32_t>(vertical), static_cast<uint32_t>(bytes)};
  ++c.bufferLevel;
  ++c.framesProcessed;
  c.activeFrame = frame;
  StoreWord(card.regs->main[kChannelInputFrameRegs[channel]], frame);
}

// One frame vertical of one ring.
void Step(const SimMapping& mapping, uint32_t acChannel, uint64_t time, uint64_t vertical,
          CaptureWork& work) {
  const SimCardView& card = mapping.view();
  SimCirculator& c = EngineOf(card).circulators[acChannel];
  AcChannelPlace place{};
  AcChannelPlaceOf(acChannel, place);
  switch (c.state) {
    case kAcStopping:
      c.state = kAcIdle;
      return;
    case kAcPaused:
      return;
    case kAcStarting:
      c.state = kAcRunning;
      c.startTimeNs = time;
      break;
    case kAcRunning:
      break;
    default:
      return;
  }
  if (place.input)
    CaptureNext(mapping, c, place.channel, time, vertical, work);
  else
    PlayNext(card, c, place.channel, time, vertical);
}

// A ring that fell this many frames behind replays only the last ones; the rest count as
// dropped.
constexpr uint64_t kMaxReplayedFrames = 2 * kMaxRingFrames;

struct FrameVertical {
  uint64_t time;
  uint64_t vertical;
  uint32_t acChannel;
  bool input;
};

// The first vertical at or after `k` that starts a frame.
uint64_t FrameVerticalFrom(uint64_t k, bool interlaced) { return interlaced ? (k + 1) & ~1ull : k; }

// Aborts ring `c` when its owner has gone; true when the ring is (now) idle.
bool ReleaseIfOwnerGone(SimCirculator& c) {
  if (c.state != kAcIdle && OwnerGone(c.owner)) c.state = kAcIdle;
  return c.state == kAcIdle;
}

}  // namespace

void AdvanceCirculators(const SimMapping& mapping, uint64_t nowNs, CaptureWork& work) {
  const SimCardView& card = mapping.view();
  SimEngineState& engine = EngineOf(card);
  // A ring the image holds damaged is aborted, as a card aborts a ring it cannot run.
  for (SimCirculator& c : engine.circulators)
    if (!RingIntact(c)) c.state = kAcIdle;
  if (nowNs - engine.ownersCheckedNs >= kOwnerCheckNs) {
    engine.ownersCheckedNs = nowNs;
    for (SimCirculator& c : engine.circulators) ReleaseIfOwnerGone(c);
  }
  // Kept from call to call: the engine catches up at every call into it, mostly with no
  // vertical or one to replay, and would otherwise allocate each time.
  thread_local std::vector<FrameVertical> due;
  due.clear();
  for (uint32_t ac = 0; ac < kSimAcChannels; ++ac) {
    SimCirculator& c = engine.circulators[ac];
    AcChannelPlace place{};
    if (!IsRunningState(c.state) || !AcChannelPlaceOf(ac, place)) continue;
    const VerticalNow now = ChannelVertical(card, place.channel, nowNs);
    uint64_t from =
        FrameVerticalFrom(std::max(c.lastVertical + 1, c.startVertical), now.interlaced);
    if (from > now.vertical) continue;
    const uint64_t step = now.interlaced ? 2 : 1;
    const uint64_t frames = (now.vertical - from) / step + 1;
    if (frames > kMaxReplayedFrames) {
      if (c.state == kAcRunning)
        c.framesDropped += static_cast<uint32_t>(frames - kMaxReplayedFrames);
      from += (frames - kMaxReplayedFrames) * step;
    }
    const SimChannelClock& clock = engine.clocks[place.channel];
    for (uint64_t i = 0, n = std::min(frames, kMaxReplayedFrames); i < n; ++i)
      due.push_back({VerticalTime(clock, from + i * step), from + i * step, ac, place.input});
    c.lastVertical = now.vertical;
  }
  // In time order; at the same instant the outputs go first, so an input captures the frame
  // that went on air at its vertical. (A sort of one would still allocate its buffer.)
  if (due.size() > 1)
    std::stable_sort(due.begin(), due.end(), [](const FrameVertical& a, const FrameVertical& b) {
      return a.time != b.time ? a.time < b.time : (!a.input && b.input);
    });
  for (const FrameVertical& v : due) Step(mapping, v.acChannel, v.time, v.vertical, work);
}

namespace {

// Writes an input's frame of a capture job, only what changes when the ring frame holds an
// earlier frame of the same picture; whole again when another write into the frame was counted
// meanwhile (what it wrote may be outside the changes).
void WriteInputFrame(const SimMapping& mapping, const CaptureJob& job) {
  uint8_t* dest = mapping.frameMemory() + job.to;
  for (bool whole = false;; whole = true) {
    PictureWrite write(mapping.view(), job.to, job.raster.FrameBytes());
    const std::optional<SimPictureId> held = whole ? std::nullopt : write.held();
    const auto written =
        RenderInputFrame(mapping, job.source.index, job.raster, job.timeNs, dest, held);
    if (write.Finish(written) || !held) return;
  }
}

}  // namespace

void WriteCaptures(const SimMapping& mapping, CaptureWork& work) {
  for (const CaptureJob& job : work) {
    if (job.source.kind == CaptureSource::kFrameBuffer)
      CopyBetweenCards(mapping, job.from, mapping, job.to, job.bytes);
    else
      WriteInputFrame(mapping, job);
    // Unless the frame has been claimed again since (its claim ran out).
    uint32_t ticket = job.ticket;
    std::atomic_ref<uint32_t>(EngineOf(mapping.view()).captureClaims[job.channel][job.index])
        .compare_exchange_strong(ticket, 0, std::memory_order_acq_rel);
  }
  work.clear();
}

namespace {

// ---- Commands -------------------------------------------------------------------------------

// Sets up the ring of `acChannel` for `owner`; refused while another live owner's ring runs.
bool Init(const SimCardView& card, const SimOwner& owner, uint32_t acChannel, uint32_t first,
          uint32_t last, uint32_t audioSystem, const uint8_t (&flags)[8]) {
  SimCirculator& c = EngineOf(card).circulators[acChannel];
  if (!ReleaseIfOwnerGone(c)) return false;
  if (first > last || last >= LayoutOf(card).frameCount || last - first >= kMaxRingFrames)
    return false;
  const uint32_t generation = c.generation + 1;  // a plan made before this set-up is void
  std::memset(static_cast<void*>(&c), 0, sizeof c);
  c.generation = generation;
  c.state = kAcInitialised;
  c.firstFrame = first;
  c.lastFrame = last;
  c.activeFrame = first;
  c.readIndex = last - first;  // the first frame produced goes into ring index 0
  c.audioSystem = audioSystem;
  c.owner = owner;
  std::memcpy(c.flags, flags, sizeof c.flags);
  return true;
}

// Where a ring's frames lie in the image file: its first frame to its last whole, or nothing
// when the ring holds none.
struct FileRange {
  uint64_t offset;
  uint64_t bytes;
};
std::optional<FileRange> RingFrames(const SimCardView& card, uint32_t acChannel) {
  const SimCirculator& c = EngineOf(card).circulators[acChannel];
  const FrameLayout layout = LayoutOf(card);
  const auto start = FrameAddress(card, layout, c.firstFrame, layout.frameBytes);
  if (c.state != kAcInitialised || !start || layout.frameBytes == 0) return std::nullopt;
  const uint64_t bytes =
      std::min<uint64_t>(uint64_t{c.lastFrame - c.firstFrame + 1} * layout.frameBytes,
                         card.header->frameMemorySize - *start);
  return FileRange{card.header->frameMemoryOffset + *start, bytes};
}

// Gives a new ring's frames their memory now, in the program that sets the ring up and outside
// the engine lock. The image is sparse until written, and the first write of each page of a
// frame allocates it: left to the ring's first verticals, that cost falls on whichever program
// catches up (a running playout among them), where a card's memory is simply there. Only on a
// memory file system (tmpfs, where users' cards live under $XDG_RUNTIME_DIR): there allocating
// is giving the pages, while on a disk file system it only reserves blocks that the first write
// must still convert, which made start-up slower, not faster. Best effort: a failed allocation
// leaves the frames to be allocated as written.
void BackRingFrames(const SimMapping& mapping, std::optional<FileRange> range) {
  struct statfs fs {};
  if (!range || fstatfs(mapping.fd(), &fs) != 0 || fs.f_type != TMPFS_MAGIC) return;
  (void)fallocate(mapping.fd(), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(range->offset),
                  static_cast<off_t>(range->bytes));
}

// Starts at the first frame vertical at or after `atNs` (now when 0).
bool Start(const SimCardView& card, uint32_t acChannel, uint32_t channel, uint64_t nowNs,
           uint64_t atNs) {
  SimCirculator& c = EngineOf(card).circulators[acChannel];
  if (c.state == kAcStarting || c.state == kAcRunning) return true;
  if (c.state != kAcInitialised) return false;
  const VerticalNow now = ChannelVertical(card, channel, nowNs);
  uint64_t k = now.vertical + 1;
  const SimChannelClock& clock = EngineOf(card).clocks[channel];
  while (atNs > VerticalTime(clock, k) && k - now.vertical < (1u << 24)) ++k;
  c.startVertical = FrameVerticalFrom(k, now.interlaced);
  c.lastVertical = c.startVertical - 1;
  c.state = kAcStarting;
  return true;
}

bool Control(const SimCardView& card, const SimOwner& by, const AutoCirculateControlRecord& r,
             uint64_t nowNs) {
  AcChannelPlace place{};
  if (!AcChannelPlaceOf(r.channel, place)) return false;
  SimCirculator& c = EngineOf(card).circulators[r.channel];
  switch (r.command) {
    case kAcInit:
      return Init(card, by, r.channel, r.value1, r.value2, r.value3, r.flags);
    case kAcStart:
      return Start(card, r.channel, place.channel, nowNs, 0);
    case kAcStartAt:
      return Start(card, r.channel, place.channel, nowNs, uint64_t{r.value2} << 32 | r.value1);
    case kAcStop:
      // A ring that never started stops at once; a running one at the next field 0.
      if (c.state == kAcInitialised) c.state = kAcIdle;
      if (IsRunningState(c.state)) c.state = kAcStopping;
      return true;
    case kAcAbort:
      c.state = kAcIdle;
      return true;
    case kAcPause:
      if (r.flags[0] && (c.state == kAcRunning || c.state == kAcStarting))
        c.state = kAcPaused;
      else if (!r.flags[0] && c.state == kAcPaused)
        c.state = kAcRunning;
      else if (c.state != (r.flags[0] ? kAcPaused : kAcRunning))
        return false;
      return true;
    case kAcFlush:
      if (c.state == kAcIdle) return false;
      if (place.input) c.readIndex = (c.readIndex + c.bufferLevel) % RingLength(c);
      c.bufferLevel = 0;
      return true;
    case kAcPreroll:
      // The frames already in the ring count as transferred.
      if (c.state == kAcIdle || place.input) return false;
      c.bufferLevel = std::min(c.bufferLevel + r.value1, RingLength(c) - 1);
      return true;
    default:
      return false;
  }
}

void FillStatus(const SimCardView& card, uint32_t acChannel, uint64_t nowNs,
                AutoCirculateStatusRecord& s) {
  const SimCirculator& c = EngineOf(card).circulators[acChannel];
  std::memset(&s, 0, sizeof s);
  s.channel = acChannel;
  s.state = c.state;
  AcChannelPlace place{};
  if (c.state == kAcIdle || !AcChannelPlaceOf(acChannel, place)) return;
  s.firstFrame = c.firstFrame;
  s.lastFrame = c.lastFrame;
  s.activeFrame = c.activeFrame;
  s.framesProcessed = c.framesProcessed;
  s.framesDropped = c.framesDropped;
  s.bufferLevel = c.bufferLevel;
  s.audioSystem = c.audioSystem;
  s.verticalLow = static_cast<uint32_t>(ChannelVertical(card, place.channel, nowNs).vertical);
  s.timeLow = static_cast<uint32_t>(nowNs);
  s.timeHigh = static_cast<uint32_t>(nowNs >> 32);
  s.startTimeLow = static_cast<uint32_t>(c.startTimeNs);
  s.startTimeHigh = static_cast<uint32_t>(c.startTimeNs >> 32);
  std::memcpy(s.flags, c.flags + 1, sizeof s.flags);
}

bool FillStamp(const SimCardView& card, uint32_t acChannel, uint32_t frame, uint64_t nowNs,
               AutoCirculateFrameStamp& stamp) {
  AcChannelPlace place{};
  if (!AcChannelPlaceOf(acChannel, place)) return false;
  const SimCirculator& c = EngineOf(card).circulators[acChannel];
  if (c.state == kAcIdle || frame < c.firstFrame || frame > c.lastFrame) return false;
  const SimFrameStampEntry& entry = c.stamps[frame - c.firstFrame];
  const VerticalNow now = ChannelVertical(card, place.channel, nowNs);
  stamp.channel = acChannel;
  stamp.frame = frame;
  stamp.frameTimeLow = static_cast<uint32_t>(entry.timeNs);
  stamp.frameTimeHigh = static_cast<uint32_t>(entry.timeNs >> 32);
  stamp.frameVertical = static_cast<uint32_t>(entry.vertical);
  stamp.currentTimeLow = static_cast<uint32_t>(nowNs);
  stamp.currentTimeHigh = static_cast<uint32_t>(nowNs >> 32);
  stamp.currentVertical = static_cast<uint32_t>(now.vertical);
  stamp.activeFrame = c.activeFrame;
  stamp.fieldId = now.interlaced ? static_cast<uint32_t>(now.vertical & 1) : 0;
  return true;
}

// Applies the routing table a transfer carries: a count and up to 32 register writes.
bool ApplyRoutingTable(const SimCardView& card, const uint8_t (&table)[516]) {
  uint32_t words[129];
  std::memcpy(words, table, sizeof words);
  if (words[0] > 32) return false;
  for (uint32_t i = 0; i < words[0]; ++i) {
    const uint32_t* entry = &words[1 + 4 * i];  // register, mask, shift, value
    uint32_t* reg = card.Register(entry[0]);
    if (!reg) return false;
    MaskedStore(*reg, entry[3], entry[1], entry[2]);
  }
  return true;
}

// Where one transfer goes in its ring: chosen under the engine lock, then the frame is copied
// without it (other programs' transfers and the verticals go on meanwhile), then committed
// under the lock again. The ring's generation tells whether it changed in between.
struct TransferPlan {
  uint32_t acChannel;
  bool input;
  uint32_t channel;  // the frame-buffer channel 0-7
  uint32_t index;    // ring index of the frame
  uint32_t claim;    // input: the claim on the frame's picture when planned (0: written)
  uint64_t address;  // its card address
  uint64_t bytes;
  uint32_t generation;
};

bool PlanTransfer(const SimMapping& mapping, AutoCirculateTransferRequest& r, uint32_t size,
                  uintptr_t hostAddress, uint64_t nowNs, CaptureWork& work, TransferPlan& plan) {
  const SimCardView& card = mapping.view();
  const AutoCirculateTransferDescription& d = r.description;
  AcChannelPlace place{};
  if (!AcChannelPlaceOf(d.channel, place)) return false;
  SimCirculator& c = EngineOf(card).circulators[d.channel];
  if (c.state == kAcIdle) return false;
  // The buffer's address must be the one the description names.
  const uint64_t named = uint64_t{d.videoBufferHigh} << 32 | d.videoBufferLow;
  if (!hostAddress || named != hostAddress || d.videoBufferSize == 0) return false;
  if (size >= kTransferRoutingRecordBytes && !ApplyRoutingTable(card, r.routingTable)) return false;

  const uint32_t length = RingLength(c);
  plan.acChannel = d.channel;
  plan.input = place.input;
  plan.channel = place.channel;
  plan.generation = c.generation;
  if (place.input) {
    if (c.bufferLevel == 0) return false;  // nothing captured yet
    plan.index = (c.readIndex + 1) % length;
    plan.bytes = c.stamps[plan.index].bytes;
    // A claim this old will not be written by its catch-up (its process has gone): the frame
    // is claimed and written again here.
    const SimFrameStampEntry& stamp = c.stamps[plan.index];
    plan.claim = LoadWord(EngineOf(card).captureClaims[place.channel][plan.index]);
    if (plan.claim && nowNs - stamp.timeNs >= kCaptureClaimNs) {
      ClaimCapture(mapping, c, place.channel, plan.index, stamp.timeNs, work);
      plan.claim = LoadWord(EngineOf(card).captureClaims[place.channel][plan.index]);
    }
  } else {
    if (c.bufferLevel >= length - 1) return false;  // the ring is full
    plan.bytes = d.videoDataSize ? d.videoDataSize : d.videoBufferSize;
    plan.index = (c.readIndex + 1 + c.bufferLevel) % length;
  }
  const std::optional<uint64_t> at =
      FrameAddress(card, LayoutOf(card), c.firstFrame + plan.index, plan.bytes);
  if (plan.bytes > d.videoBufferSize || !at) return false;
  plan.address = *at;
  return true;
}

// Waits, without the lock, until the captured frame of an input plan holds its picture (its
// catch-up has written it); false when that takes longer than kCaptureClaimWaitNs.
bool AwaitCapture(const SimMapping& mapping, const TransferPlan& plan) {
  if (!plan.input || !plan.claim) return true;
  const uint32_t& claim = EngineOf(mapping.view()).captureClaims[plan.channel][plan.index];
  const uint64_t until = MonotonicNs() + kCaptureClaimWaitNs;
  while (LoadWord(claim) != 0) {
    if (MonotonicNs() >= until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

// Takes a captured frame out of the ring (input) or adds the transferred one (output), unless
// the ring was set up again or another transfer was committed since the plan.
bool CommitTransfer(const SimMapping& mapping, const TransferPlan& plan,
                    AutoCirculateTransferStatus& status) {
  SimCirculator& c = EngineOf(mapping.view()).circulators[plan.acChannel];
  if (c.state == kAcIdle || c.generation != plan.generation) return false;
  ++c.generation;
  if (plan.input) {
    c.readIndex = plan.index;
    --c.bufferLevel;
  } else {
    c.stamps[plan.index].bytes = static_cast<uint32_t>(plan.bytes);
    ++c.bufferLevel;
  }
  // An input answers when the frame taken was captured; an output when the frame now on air
  // went on air, so a program that paces itself by its transfers needs no status call.
  const SimFrameStampEntry& entry = c.stamps[plan.input ? plan.index : c.readIndex];
  status.channel = plan.acChannel;
  status.state = c.state;
  status.frame = c.firstFrame + plan.index;
  status.bytes = static_cast<uint32_t>(plan.bytes);
  status.bufferLevel = c.bufferLevel;
  status.framesProcessed = c.framesProcessed;
  status.framesDropped = c.framesDropped;
  status.frameTimeLow = static_cast<uint32_t>(entry.timeNs);
  status.frameTimeHigh = static_cast<uint32_t>(entry.timeNs >> 32);
  status.frameVertical = static_cast<uint32_t>(entry.vertical);
  return true;
}

// Runs `serve` with the engine caught up to now and locked; then, with the lock released,
// writes the frames captured meanwhile (serve may add its own to the work).
template <typename Serve>
bool Locked(SimHandle& handle, Serve serve) {
  CaptureWork work;
  bool served = false;
  {
    EngineLock lock(*handle.mapping);
    const uint64_t now = MonotonicNs();
    CatchUpLocked(*handle.mapping, now, work);
    served = serve(handle.card(), *handle.mapping, now, work);
  }
  WriteCaptures(*handle.mapping, work);
  return served;
}

template <typename Record>
Record* RecordOf(platform::IoctlBuffer& io, uint32_t kind, uint32_t size = sizeof(Record)) {
  if (io.size != size) return nullptr;
  auto* record = static_cast<Record*>(io.data);
  return record->header.kind == kind ? record : nullptr;
}

}  // namespace

bool HandleAutoCirculateControl(SimHandle& handle, platform::IoctlBuffer& io) {
  auto* r = RecordOf<AutoCirculateControlRecord>(io, kRecordAutoCirculateControl);
  std::optional<FileRange> frames;
  if (!r ||
      !Locked(handle, [&](const SimCardView& card, const SimMapping&, uint64_t now, CaptureWork&) {
        if (!Control(card, OwnerOf(handle), *r, now)) return false;
        if (r->command == kAcInit) frames = RingFrames(card, r->channel);
        return true;
      }))
    return false;
  BackRingFrames(*handle.mapping, frames);
  io.bytesReturned = io.size;
  return true;
}

bool HandleAutoCirculateInitMulti(SimHandle& handle, platform::IoctlBuffer& io) {
  auto* r = RecordOf<AutoCirculateInitMultiRecord>(io, kRecordAutoCirculateInitMulti);
  AcChannelPlace place{};
  if (!r || r->command != kAcInit || !AcChannelPlaceOf(r->channel, place)) return false;
  std::optional<FileRange> frames;
  if (!Locked(handle, [&](const SimCardView& card, const SimMapping&, uint64_t, CaptureWork&) {
        if (!Init(card, OwnerOf(handle), r->channel, r->value1, r->value2, r->value3, r->flags))
          return false;
        frames = RingFrames(card, r->channel);
        return true;
      }))
    return false;
  BackRingFrames(*handle.mapping, frames);
  io.bytesReturned = io.size;
  return true;
}

bool HandleAutoCirculateStatus(SimHandle& handle, platform::IoctlBuffer& io) {
  auto* r = RecordOf<AutoCirculateStatusRequest>(io, kRecordAutoCirculateStatus);
  if (!r || r->channel >= kSimAcChannels) return false;
  Locked(handle, [&](const SimCardView& card, const SimMapping&, uint64_t now, CaptureWork&) {
    FillStatus(card, r->channel, now, r->status);
    return true;
  });
  io.bytesReturned = io.size;
  return true;
}

bool HandleAutoCirculateFrameStamp(SimHandle& handle, platform::IoctlBuffer& io) {
  auto* plain = RecordOf<AutoCirculateStampRequest>(io, kRecordAutoCirculateFrameStamp);
  auto* extended = RecordOf<AutoCirculateStampExRequest>(io, kRecordAutoCirculateTask);
  AutoCirculateFrameStamp* stamp = plain ? &plain->stamp : extended ? &extended->stamp : nullptr;
  if (!stamp) return false;
  const uint32_t channel = plain ? plain->channel : extended->channel;
  const uint32_t frame = plain ? plain->frame : extended->frame;
  if (!Locked(handle, [&](const SimCardView& card, const SimMapping&, uint64_t now, CaptureWork&) {
        return FillStamp(card, channel, frame, now, *stamp);
      }))
    return false;
  io.bytesReturned = io.size;
  return true;
}

bool HandleAutoCirculateTransfer(SimHandle& handle, platform::IoctlBuffer& io) {
  if (io.size != kTransferRecordBytes && io.size != kTransferRoutingRecordBytes &&
      io.size != kTransferRoutingExRecordBytes)
    return false;
  if (!io.output || io.outputSize != sizeof(AutoCirculateTransferStatus)) return false;
  // The record is copied into a full-size one so that every size reads the same layout.
  AutoCirculateTransferRequest request{};
  std::memcpy(&request, io.data, io.size);
  TransferPlan plan{};
  if (!Locked(handle,
              [&](const SimCardView&, const SimMapping& mapping, uint64_t now, CaptureWork& work) {
                return PlanTransfer(mapping, request, io.size, io.hostAddress, now, work, plan);
              }) ||
      !AwaitCapture(*handle.mapping, plan))
    return false;
  if (!CopyCardMemory(*handle.mapping, plan.address, reinterpret_cast<void*>(io.hostAddress),
                      plan.bytes, plan.input ? DmaDirection::kToHost : DmaDirection::kToCard))
    return false;
  AutoCirculateTransferStatus status{};
  {
    EngineLock lock(*handle.mapping);
    if (!CommitTransfer(*handle.mapping, plan, status)) return false;
  }
  std::memcpy(io.output, &status, sizeof status);
  io.bytesReturned = sizeof status;
  return true;
}

void ReleaseRingsOf(SimHandle& handle) {
  EngineLock lock(*handle.mapping);
  for (SimCirculator& c : EngineOf(handle.card()).circulators)
    if (c.state != kAcIdle && IsOwner(c.owner, handle)) c.state = kAcIdle;
}

bool HandleAutoCirculateTask(SimHandle&, platform::IoctlBuffer&) {
  // The simulated card keeps no task list: a task request is refused.
  return false;
}

bool ServeStatusMessage(SimHandle& handle, platform::IoctlBuffer& io) {
  if (io.size != sizeof(AutoCirculateStatusMessage)) return false;
  auto* m = static_cast<AutoCirculateStatusMessage*>(io.data);
  if (m->trailer.magic != kMessageTrailerMagic || m->channel >= kSimAcChannels) return false;
  AutoCirculateStatusRecord s{};
  Locked(handle, [&](const SimCardView& card, const SimMapping&, uint64_t now, CaptureWork&) {
    FillStatus(card, m->channel, now, s);
    return true;
  });
  FillStatusMessage(*m, s);
  io.bytesReturned = io.size;
  return true;
}

}  // namespace kivo::sim
