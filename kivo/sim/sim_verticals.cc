// Verticals of the simulated card: channel clocks from the programmed frame rate, the field-ID
// bits, interrupt counts, and the engine lock that serialises catching up across threads and
// processes.

#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "kivo/hardware/register_tables.h"
#include "kivo/sim/sim_engine.h"

namespace kivo::sim {

using u128 = unsigned __int128;

struct EngineAccessEntry {
  std::mutex mutex;
  int fd = -1;
};

namespace {

// Frames per second of each register frame-rate code, as num / den. Code 0 (no rate
// programmed) paces like 29.97.
struct RateRow {
  uint32_t num, den;
};
constexpr RateRow kFrameRates[] = {
    {30000, 1001}, {60, 1}, {60000, 1001}, {30, 1},       {30000, 1001}, {25, 1},        {24, 1},
    {24000, 1001}, {50, 1}, {48, 1},       {48000, 1001}, {120, 1},      {120000, 1001}, {15, 1},
    {15000, 1001}, {19, 1}, {19000, 1001}, {18, 1},       {18000, 1001},
};

// Fields of a channel's global control register that set its timing.
constexpr uint32_t kMultiFormatRegister = 267;
constexpr uint32_t kMultiFormatBit = 1u << 16;

// Standards whose frames are two fields: 1080 (unless SMPTE 372), 525, 625.
bool IsInterlacedStandard(uint32_t standard, bool smpte372) {
  return !smpte372 && (standard == 0 || standard == 2 || standard == 3);
}

struct ChannelTiming {
  uint64_t num, den;  // verticals per second
  bool interlaced;
};

// The channel's verticals: one per field, or one per frame with `perFrame`.
ChannelTiming TimingOf(const SimCardView& card, uint32_t channel, bool perFrame = false) {
  const bool multi = LoadWord(card.regs->main[kMultiFormatRegister]) & kMultiFormatBit;
  const uint32_t word = LoadWord(card.regs->main[kGlobalControlRegs[multi ? channel : 0]]);
  uint32_t rate = ((word >> 22) & 1) << 3 | (word & 7);
  if (rate >= std::size(kFrameRates)) rate = 0;
  const bool interlaced = IsInterlacedStandard((word >> 7) & 7, (word >> 15) & 1);
  return {uint64_t{kFrameRates[rate].num} * (interlaced && !perFrame ? 2 : 1),
          kFrameRates[rate].den, interlaced && !perFrame};
}

uint64_t VerticalAt(const SimChannelClock& clock, uint64_t nowNs) {
  if (nowNs < clock.epochNs) return clock.epochVertical;
  const u128 elapsed = nowNs - clock.epochNs;
  return clock.epochVertical +
         static_cast<uint64_t>(elapsed * clock.verticalsPerSecondNum /
                               (u128{clock.verticalsPerSecondDen} * 1000000000u));
}

// Interrupt types of the channel verticals: output then input, channels 1-8.
constexpr uint32_t kOutputVerticalTypes[8] = {0, 34, 35, 36, 37, 38, 39, 40};
constexpr uint32_t kInputVerticalTypes[8] = {2, 3, 24, 25, 29, 30, 31, 32};
// The auxiliary vertical: once per frame of channel 1's format.
constexpr uint32_t kAuxVerticalType = 16;

// Brings a clock up to `timing`: when the rate changed, the last vertical under the old rate
// becomes the new epoch. Answers the vertical at `nowNs` and its neighbours. A clock that is
// unset, or one no engine leaves (the image may hold anything), starts afresh; an epoch lies
// in the past but for the moments between another process reading the clock and this one
// taking the lock.
VerticalNow AdvanceClock(SimChannelClock& clock, const ChannelTiming& timing, uint64_t nowNs) {
  if (clock.verticalsPerSecondDen == 0 || clock.verticalsPerSecondNum == 0 ||
      clock.epochNs > nowNs + 1'000'000'000) {
    clock = {0, 0, timing.num, timing.den};
  } else if (clock.verticalsPerSecondNum != timing.num ||
             clock.verticalsPerSecondDen != timing.den) {
    const uint64_t k = VerticalAt(clock, nowNs);
    clock = {VerticalTime(clock, k), k, timing.num, timing.den};
  }
  const uint64_t k = VerticalAt(clock, nowNs);
  return {k, VerticalTime(clock, k), VerticalTime(clock, k + 1), timing.interlaced};
}

// Where each channel shows its field: register and bit, output and input.
struct FieldBit {
  uint32_t reg, bit;
};
constexpr FieldBit kOutputFieldBits[8] = {{21, 23}, {21, 5},  {21, 3},  {21, 1},
                                          {265, 9}, {265, 7}, {265, 5}, {265, 3}};
constexpr FieldBit kInputFieldBits[8] = {{21, 21},  {21, 19},  {265, 21}, {265, 19},
                                         {265, 17}, {265, 15}, {265, 13}, {265, 11}};

void UpdateFieldBits(const SimCardView& card, uint64_t nowNs) {
  for (uint32_t channel = 0; channel < kSimChannels; ++channel) {
    if (!InterruptEnabled(card, kOutputVerticalTypes[channel]) &&
        !InterruptEnabled(card, kInputVerticalTypes[channel]))
      continue;
    const VerticalNow v = ChannelVertical(card, channel, nowNs);
    const uint32_t field = v.interlaced ? static_cast<uint32_t>(v.vertical & 1) : 0;
    for (const FieldBit& place : {kOutputFieldBits[channel], kInputFieldBits[channel]}) {
      uint32_t& word = card.regs->main[place.reg];
      if (((LoadWord(word) >> place.bit) & 1) != field)
        MaskedStore(word, field, 1u << place.bit, place.bit);
    }
  }
}

// Per-process access to a card's engine: a thread mutex and a read-write descriptor carrying
// the cross-process lock. A forked child gets fresh ones (it must not share its parent's open
// file description, whose lock would count as its own).
struct AccessTable {
  std::mutex mutex;
  std::map<std::string, EngineAccessEntry*> byPath;
};
AccessTable* g_access = new AccessTable;

void ForgetAccessAfterFork() { g_access = new AccessTable; }  // the parent's stay with it
[[maybe_unused]] const int g_forkHook = pthread_atfork(nullptr, nullptr, ForgetAccessAfterFork);

// The byte the cross-process lock covers (the engine state's first), to lock with `type`
// F_WRLCK or unlock with F_UNLCK.
struct flock EngineStateRegion(short type) {
  struct flock region {};
  region.l_type = type;
  region.l_whence = SEEK_SET;
  region.l_start = kEngineStateOffset;
  region.l_len = 1;
  return region;
}

}  // namespace

struct EngineLock::Access : EngineAccessEntry {};

uint64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

SimEngineState& EngineOf(const SimCardView& card) {
  return *card.StateAt<SimEngineState>(kEngineStateOffset);
}

EngineLock::EngineLock(const SimMapping& mapping) {
  EngineAccessEntry* entry;
  {
    AccessTable* table = g_access;
    std::lock_guard lock(table->mutex);
    auto& slot = table->byPath[mapping.path()];
    if (!slot) slot = new Access;
    entry = slot;
  }
  access_ = static_cast<Access*>(entry);
  access_->mutex.lock();
  if (access_->fd < 0) access_->fd = open(mapping.path().c_str(), O_RDWR | O_CLOEXEC);
  fd_ = access_->fd;
  if (fd_ >= 0) {
    struct flock region = EngineStateRegion(F_WRLCK);
    while (fcntl(fd_, F_OFD_SETLKW, &region) != 0 && errno == EINTR) {
    }
  }
}

EngineLock::~EngineLock() {
  if (fd_ >= 0) {
    struct flock region = EngineStateRegion(F_UNLCK);
    fcntl(fd_, F_OFD_SETLK, &region);
  }
  access_->mutex.unlock();
}

bool VerticalOfType(const SimCardView& card, uint32_t type, uint64_t nowNs, VerticalNow& now) {
  if (type == kAuxVerticalType) {
    now = AdvanceClock(EngineOf(card).auxClock, TimingOf(card, 0, true), nowNs);
    return true;
  }
  for (uint32_t c = 0; c < kSimChannels; ++c) {
    if (kOutputVerticalTypes[c] == type || kInputVerticalTypes[c] == type) {
      now = ChannelVertical(card, c, nowNs);
      return true;
    }
  }
  return false;
}

uint64_t VerticalTime(const SimChannelClock& clock, uint64_t k) {
  const u128 span = (u128{k - clock.epochVertical} * clock.verticalsPerSecondDen * 1000000000u +
                     clock.verticalsPerSecondNum - 1) /
                    clock.verticalsPerSecondNum;
  return clock.epochNs + static_cast<uint64_t>(span);
}

VerticalNow ChannelVertical(const SimCardView& card, uint32_t channel, uint64_t nowNs) {
  return AdvanceClock(EngineOf(card).clocks[channel], TimingOf(card, channel), nowNs);
}

bool InterruptEnabled(const SimCardView& card, uint32_t type) {
  return type < 41 && (LoadWord(card.header->interruptEnable[type / 32]) >> (type % 32)) & 1;
}

uint32_t InterruptCountLocked(const SimCardView& card, uint32_t type, uint64_t nowNs) {
  uint32_t count = LoadWord(card.header->interruptCount[type]);
  VerticalNow now{};
  if (InterruptEnabled(card, type) && VerticalOfType(card, type, nowNs, now))
    count += static_cast<uint32_t>(now.vertical - EngineOf(card).enabledAtVertical[type]);
  return count;
}

void SetInterruptEnabledLocked(const SimCardView& card, uint32_t type, bool enable,
                               uint64_t nowNs) {
  if (InterruptEnabled(card, type) == enable) return;
  VerticalNow now{};
  if (VerticalOfType(card, type, nowNs, now)) {
    if (enable)
      EngineOf(card).enabledAtVertical[type] = now.vertical;
    else
      StoreWord(card.header->interruptCount[type], InterruptCountLocked(card, type, nowNs));
  }
  const uint32_t bit = 1u << (type % 32);
  MaskedStore(card.header->interruptEnable[type / 32], enable ? bit : 0, bit, 0);
}

void CatchUpLocked(const SimMapping& mapping, uint64_t nowNs, CaptureWork& work) {
  UpdateFieldBits(mapping.view(), nowNs);
  AdvanceCirculators(mapping, nowNs, work);
}

void CatchUp(const SimMapping& mapping) {
  CaptureWork work;
  {
    EngineLock lock(mapping);
    CatchUpLocked(mapping, MonotonicNs(), work);
  }
  WriteCaptures(mapping, work);
}

void ResetEngine(const SimCardView& card) {
  std::memset(static_cast<void*>(&EngineOf(card)), 0, sizeof(SimEngineState));
  ResetFrameMarks(card);
}

}  // namespace kivo::sim
