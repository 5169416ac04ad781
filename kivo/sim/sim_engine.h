#pragma once
// The simulated card's timing engine: vertical interrupts of every frame-buffer channel and the
// auto-circulation engine that moves rings of frames through the channels. Its state lives in
// the card image (the engine region of the control area), so every process that opens the card
// computes the same verticals and sees the same rings.
//
// Rules of the engine:
// - Verticals come from CLOCK_MONOTONIC, which every process shares. Channel c has vertical k at
//   epoch + (k - epochVertical) / rate, where rate is the channel's programmed frame rate, twice
//   it for interlaced formats (one vertical per field). A fresh card has epoch 0, vertical 0, so
//   every process agrees without talking to the others. When a channel's rate changes, the
//   epoch moves to the last vertical under the old rate; counts never go backwards.
// - The auxiliary vertical (interrupt type 16) has a clock of its own at channel 1's frame
//   rate: one vertical per frame, whatever the scan.
// - The field of channel c at vertical k is k & 1 for interlaced formats and 0 otherwise; the
//   field-ID bits of registers 21 and 265 follow it while one of the channel's vertical
//   interrupts is enabled (otherwise the bits hold what was written).
// - Interrupts are counted only while enabled: the count of a type is the count kept when it
//   was last disabled plus the verticals since it was enabled.
// - Nobody runs the engine in the background: whoever calls into the driver about verticals or
//   auto-circulation first brings the engine up to "now" (CatchUp). Catching up takes the
//   engine lock: a thread mutex in the process plus an open-file-description lock on the card
//   image, so two threads or two processes never advance the same vertical twice. Each
//   circulator remembers the last vertical it processed and replays the ones it missed in time
//   order, outputs before inputs at the same instant, so a capture taken late still copies the
//   frame that was on air at its vertical.
// - Auto-circulation advances once per frame (at field 0). An output ring puts the next frame
//   the program has transferred on air; when none is ready it repeats the frame on air and
//   counts a dropped frame. An input ring captures into the next free frame whatever its
//   crosspoint routes to it (another frame-buffer channel's output frame); when the program
//   has not taken the captured frames out and the ring is full, the frame is dropped.
// - A ring belongs to the open that set it up (sim_owner.h). Closing that open, or the end of
//   its process, aborts the ring, so a program killed while it circulates leaves the channel
//   free: rings of ended processes are found when a ring is set up on the channel and, at most
//   every kOwnerCheckNs, whenever the engine catches up. Any open may stop or abort any ring.
// - The ring keeps one frame out of use by the program: the one on air (output) or the one the
//   program read last (input). Transfers fill (output) or drain (input) the ring one frame at a
//   time and fail when it is full (output) or empty (input).
// - A transfer holds the engine lock only to choose its frame and to commit it: the frame's
//   bytes are copied without the lock, so one program's frame copy never holds up another's
//   transfer or the verticals. The frame being copied is outside what the engine touches (an
//   output frame counts once committed; a captured frame is not reused until taken out), and a
//   ring set up again, or another transfer committed meanwhile, makes the commit fail.
// - Capturing follows the same rule: under the lock, catching up only decides which ring frame
//   each capture vertical fills and claims it (a ticket in captureClaims); the frame's picture
//   (an input's rendered picture, or the copy of another channel's frame on air) is written
//   after the lock is released, by the catch-up that claimed it (CaptureWork), which then
//   clears the ticket. A transfer takes a claimed frame out only once its ticket is clear,
//   waiting for it briefly without the lock; a claim older than kCaptureClaimNs (its process
//   died while writing) is claimed and written again by the transfer. Writing pictures under
//   the lock made every other program wait at its vertical for the frames of every capture
//   (and for their first-touch page faults when a capture started), so running playouts
//   dropped frames whenever a capture started.
// - A capture writing an input's picture into a ring frame that holds an earlier frame of the
//   same picture writes only what changes between frames (the box's band, the counter line,
//   the block row): the rest of the frame would be copied over itself, as much work as the
//   transfer that takes the frame out. Whether the frame still holds it is known from the card
//   image alone (sim_frame_marks.h), without the engine lock, as writers of frame memory run
//   without it: every write into frame memory (DMA to the card, host streams and segments
//   included; copies between frames and cards, which a capture of another channel's output
//   is; audio recorded into card memory; a capture's own picture) counts once in each 2 MB
//   granule it touches before its first byte and once after its last, two atomic additions
//   per granule and no lock. A capture that counted nothing but its own two counts in the
//   frame's granules marks the frame with the picture and the sum of the counts it left; the
//   next capture there, seeing that sum unchanged after its own first count, knows that no
//   write began or ended since, so the frame holds that picture whole. Any other count in
//   between (a write racing with it, a writer that died after its first count) leaves the
//   frame unmarked, and a capture that wrote only the changes while another write was counted
//   writes the frame whole again. Counts only grow, so no mark can match a later state by
//   chance; a card reset moves every count on. A program that maps frame memory directly
//   writes uncounted: no mark is trusted on that card again until its image is made anew.

#include <cstdint>
#include <memory>
#include <vector>

#include "kivo/sim/sim_driver.h"
#include "kivo/sim/sim_frame_marks.h"
#include "kivo/sim/sim_image.h"
#include "kivo/sim/sim_owner.h"
#include "kivo/sim/sim_pictures.h"

namespace kivo::sim {

inline constexpr uint32_t kSimChannels = 8;
inline constexpr uint32_t kSimAcChannels = 18;
inline constexpr uint32_t kMaxRingFrames = 256;
// How often catching up looks for rings whose owner has gone.
inline constexpr uint64_t kOwnerCheckNs = 50'000'000;
// How long after its vertical a captured frame may stay claimed by the catch-up writing it
// before a transfer writes it again itself, and how long a transfer waits for a claim to clear.
inline constexpr uint64_t kCaptureClaimNs = 200'000'000;
inline constexpr uint64_t kCaptureClaimWaitNs = 20'000'000;
// The status registers that carry the channels' field-ID bits.
inline constexpr uint32_t kFieldIdRegister = 21;
inline constexpr uint32_t kFieldIdRegister2 = 265;

// The verticals of one frame-buffer channel.
struct SimChannelClock {
  uint64_t epochNs;  // monotonic time of vertical `epochVertical`
  uint64_t epochVertical;
  uint64_t verticalsPerSecondNum;  // verticals per second = num / den
  uint64_t verticalsPerSecondDen;  // 0 until the clock was first set
};

// When and what one ring frame last held.
struct SimFrameStampEntry {
  uint64_t timeNs;    // vertical it went on air or was captured at; 0 never
  uint32_t vertical;  // its number (low 32 bits)
  uint32_t bytes;     // bytes transferred into it or captured
};

struct SimCirculator {
  uint32_t state;  // AutoCirculateState
  uint32_t firstFrame;
  uint32_t lastFrame;
  uint32_t activeFrame;
  uint32_t readIndex;    // ring index of the frame on air (output) / last transferred (input)
  uint32_t bufferLevel;  // frames between readIndex and the producer
  uint32_t framesProcessed;
  uint32_t framesDropped;
  uint32_t audioSystem;
  uint32_t paused;
  uint32_t generation;  // counts set-ups and committed transfers (a transfer copies unlocked)
  uint32_t reserved;
  uint8_t flags[8];
  uint64_t startVertical;  // first vertical the ring may run at
  uint64_t lastVertical;   // last vertical processed
  uint64_t startTimeNs;
  SimOwner owner;  // the open that set the ring up
  SimFrameStampEntry stamps[kMaxRingFrames];
};

struct SimEngineState {
  SimChannelClock clocks[kSimChannels];
  uint64_t enabledAtVertical[41];  // the vertical at which each type was last enabled
  SimCirculator circulators[kSimAcChannels];
  SimChannelClock auxClock;  // the auxiliary vertical's, at channel 1's frame rate
  uint64_t ownersCheckedNs;  // when catching up last looked for rings of gone owners
  // By input channel and ring index: the ticket of the catch-up still writing the frame it
  // captured there (after the lock), 0 once the frame holds its picture.
  uint32_t captureClaims[kSimChannels][kMaxRingFrames];
  uint32_t lastClaim;  // the ticket last handed out
};
// The engine keeps to its region but the last quarter, where the frame marks are.
inline constexpr size_t kEngineStateBytes = kEngineStateSize - kFrameMarksBytes;
static_assert(sizeof(SimEngineState) <= kEngineStateBytes);

// Monotonic nanoseconds.
uint64_t MonotonicNs();

// Holds the engine lock of a card for its lifetime.
class EngineLock {
 public:
  explicit EngineLock(const SimMapping& mapping);
  ~EngineLock();
  EngineLock(const EngineLock&) = delete;
  EngineLock& operator=(const EngineLock&) = delete;

 private:
  struct Access;
  Access* access_;
  int fd_;
};

// The engine state of a card.
SimEngineState& EngineOf(const SimCardView& card);

// The channel's current vertical number and the time of the next one, bringing its clock up to
// the programmed rate (call with the engine lock held). `interlaced` reports the scan.
struct VerticalNow {
  uint64_t vertical;
  uint64_t verticalTimeNs;  // time of `vertical`
  uint64_t nextTimeNs;      // time of vertical + 1
  bool interlaced;
};
VerticalNow ChannelVertical(const SimCardView& card, uint32_t channel, uint64_t nowNs);
// The vertical now of an interrupt type that the card raises at verticals: a channel's output
// or input vertical, or the auxiliary vertical (type 16, once per frame of channel 1's format).
// False for every other type (lock held).
bool VerticalOfType(const SimCardView& card, uint32_t type, uint64_t nowNs, VerticalNow& now);
// The time of vertical `k` on the channel's current clock.
uint64_t VerticalTime(const SimChannelClock& clock, uint64_t k);

// One captured frame whose picture is written after the engine lock is released: ring index
// `index` of input channel `channel`, claimed with `ticket`.
struct CaptureJob {
  uint32_t channel;
  uint32_t index;
  uint32_t ticket;
  uint64_t to;      // card address of the frame
  uint64_t bytes;   // kFrameBuffer: bytes copied
  uint64_t timeNs;  // its vertical
  CaptureSource source;
  uint64_t from;                // kFrameBuffer: card address of the frame on air there
  video::PictureRaster raster;  // kInput: the channel's raster
};
// The frames a catch-up claimed, in the order it captured them.
using CaptureWork = std::vector<CaptureJob>;

// Brings the field-ID bits, interrupt state and every circulator up to now (takes the lock,
// then writes the frames captured meanwhile).
void CatchUp(const SimMapping& mapping);
// The same with the lock already held: the frames captured are left in `work` for
// WriteCaptures once the lock is released.
void CatchUpLocked(const SimMapping& mapping, uint64_t nowNs, CaptureWork& work);
// Writes the pictures of the frames in `work` and clears their claims (lock not held).
void WriteCaptures(const SimMapping& mapping, CaptureWork& work);

// Replays every circulator's verticals up to now (lock held); input rings claim their frames
// into `work`. First aborts, at most every kOwnerCheckNs, the rings whose owner has gone.
void AdvanceCirculators(const SimMapping& mapping, uint64_t nowNs, CaptureWork& work);
// Aborts the rings set up through `handle` (it is being closed; takes the lock).
void ReleaseRingsOf(SimHandle& handle);

// The interrupt count of a type now (lock held).
uint32_t InterruptCountLocked(const SimCardView& card, uint32_t type, uint64_t nowNs);
// Enables or disables counting and signalling of a type (lock held).
void SetInterruptEnabledLocked(const SimCardView& card, uint32_t type, bool enable, uint64_t nowNs);
bool InterruptEnabled(const SimCardView& card, uint32_t type);

// Clears the engine region and forgets what frames hold (card reset).
void ResetEngine(const SimCardView& card);

// Event delivery in this process: the events subscribed through `handle` are signalled at the
// verticals of their types (while enabled). A thread of the driver gives the events the times
// of the verticals, which a waiter checks against the card as each comes; it looks at the card
// itself before each vertical only while a type is disabled, and once a second otherwise.
void AddSubscription(SimHandle& handle, uint32_t type, uint32_t event);
void RemoveSubscription(SimHandle& handle, uint32_t type);
void RemoveSubscriptions(SimHandle& handle);

// Auto-circulation record handlers (one per record family of the request).
bool HandleAutoCirculateControl(SimHandle& handle, platform::IoctlBuffer& io);
bool HandleAutoCirculateInitMulti(SimHandle& handle, platform::IoctlBuffer& io);
bool HandleAutoCirculateStatus(SimHandle& handle, platform::IoctlBuffer& io);
bool HandleAutoCirculateFrameStamp(SimHandle& handle, platform::IoctlBuffer& io);
bool HandleAutoCirculateTransfer(SimHandle& handle, platform::IoctlBuffer& io);
bool HandleAutoCirculateTask(SimHandle& handle, platform::IoctlBuffer& io);
// The 'stat' driver message: the status of the channel word at offset 32.
bool ServeStatusMessage(SimHandle& handle, platform::IoctlBuffer& io);

}  // namespace kivo::sim
