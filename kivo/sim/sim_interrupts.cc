// Interrupt enables, event subscriptions and interrupt counts of the simulated card, and the
// interrupt line of this process: a driver thread that signals each subscribed event at the
// verticals of its type while the type is enabled.

#include <pthread.h>
#include <sys/prctl.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "kivo/hardware/driver_records.h"
#include "kivo/hardware/driver_types.h"
#include "kivo/platform/events.h"
#include "kivo/sim/sim_driver.h"
#include "kivo/sim/sim_engine.h"

namespace kivo::sim {
namespace {

struct Subscription {
  SimHandle* handle;
  std::shared_ptr<SimMapping> mapping;
  uint32_t type;
  uint32_t event;
  uint64_t lastVertical;  // the vertical last signalled (or current at subscription)
};

// The subscriptions of this process and the thread that serves them. The thread runs while
// there is a subscription to serve and ends when the last one goes.
struct InterruptLine {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Subscription> subscriptions;
  bool threadRunning = false;
};

InterruptLine* g_line = new InterruptLine;
// A forked child has no line thread: it starts with an empty line of its own.
void ForgetLineAfterFork() { g_line = new InterruptLine; }
[[maybe_unused]] const int g_forkHook = pthread_atfork(nullptr, nullptr, ForgetLineAfterFork);

// How long the thread sleeps at most between looks at the card (rate changes, enables).
constexpr uint64_t kMaxSleepNs = 20'000'000;

// Signals the subscriptions whose type passed a vertical that its count counts (so a wait never
// ends on a vertical from before the type was enabled); answers when the next one is due.
uint64_t ServeLine(InterruptLine& line, uint64_t nowNs) {
  uint64_t next = nowNs + kMaxSleepNs;
  for (Subscription& s : line.subscriptions) {
    const SimCardView& card = s.mapping->view();
    VerticalNow v{};
    bool counted = false;  // the vertical counts: its type is enabled and was before it
    {
      EngineLock lock(*s.mapping);
      VerticalOfType(card, s.type, nowNs, v);
      counted = InterruptEnabled(card, s.type) &&
                v.vertical > EngineOf(card).enabledAtVertical[s.type];
    }
    if (v.vertical > s.lastVertical) {
      if (counted) platform::EventSignal(s.event);
      s.lastVertical = v.vertical;
    }
    next = std::min(next, v.nextTimeNs);
  }
  return next;
}

// How long before a vertical the line stops sleeping and watches the clock instead: a sleeping
// thread wakes some tens of microseconds late (more on a loaded machine), so the line sleeps to
// just before the vertical and signals at the vertical itself, as a card's interrupt arrives.
// Watching costs about 0.6% of a core for a 60 Hz channel.
constexpr uint64_t kWatchLeadNs = 100'000;

// The line sleeps to the absolute time just before the next vertical (steady_clock is
// CLOCK_MONOTONIC, the clock the verticals are computed from) with a timer slack of 1 ns (the
// kernel's default slack of 50 us would make every interrupt that much late), then watches the
// clock, with its lock released, until the vertical is due.
void RunLine(InterruptLine* line) {
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  std::unique_lock lock(line->mutex);
  while (!line->subscriptions.empty()) {
    const uint64_t next = ServeLine(*line, MonotonicNs());
    const uint64_t now = MonotonicNs();
    if (next <= now) continue;
    if (next - now > kWatchLeadNs) {
      line->changed.wait_until(lock, std::chrono::steady_clock::time_point(
                                         std::chrono::nanoseconds(next - kWatchLeadNs)));
      continue;
    }
    lock.unlock();
    while (MonotonicNs() < next) __builtin_ia32_pause();
    lock.lock();
  }
  line->threadRunning = false;
}

}  // namespace

void AddSubscription(SimHandle& handle, uint32_t type, uint32_t event) {
  VerticalNow now{};
  {
    EngineLock lock(*handle.mapping);
    if (!VerticalOfType(handle.card(), type, MonotonicNs(), now)) return;  // never raised
  }
  InterruptLine* line = g_line;
  std::lock_guard lock(line->mutex);
  line->subscriptions.push_back({&handle, handle.mapping, type, event, now.vertical});
  if (!line->threadRunning) {
    line->threadRunning = true;
    std::thread(RunLine, line).detach();
  }
  line->changed.notify_all();
}

void RemoveSubscription(SimHandle& handle, uint32_t type) {
  InterruptLine* line = g_line;
  std::lock_guard lock(line->mutex);
  std::erase_if(line->subscriptions,
                [&](const Subscription& s) { return s.handle == &handle && s.type == type; });
}

void RemoveSubscriptions(SimHandle& handle) {
  InterruptLine* line = g_line;
  std::lock_guard lock(line->mutex);
  std::erase_if(line->subscriptions, [&](const Subscription& s) { return s.handle == &handle; });
}

bool HandleInterruptEnable(SimHandle& handle, platform::IoctlBuffer& io) {
  if (io.size != sizeof(InterruptEnableRecord)) return false;
  const auto* record = static_cast<const InterruptEnableRecord*>(io.data);
  const uint32_t type = record->interruptType;
  const uint32_t direction = record->header.direction;
  if (type >= kNumInterruptTypes || (direction != kDirectionGet && direction != kDirectionSet))
    return false;
  {
    EngineLock lock(*handle.mapping);
    SetInterruptEnabledLocked(handle.card(), type, direction == kDirectionGet, MonotonicNs());
  }
  io.bytesReturned = sizeof(InterruptEnableRecord);
  return true;
}

bool HandleEvent(SimHandle& handle, platform::IoctlBuffer& io) {
  if (io.size != sizeof(EventRecord)) return false;
  auto* record = static_cast<EventRecord*>(io.data);
  const uint32_t direction = record->header.direction;

  if (direction == kDirectionGet && record->interruptType == eGetIntCount) {
    if (record->count >= kNumInterruptTypes) return false;
    EngineLock lock(*handle.mapping);
    record->count = InterruptCountLocked(handle.card(), record->count, MonotonicNs());
    io.bytesReturned = sizeof(EventRecord);
    return true;
  }

  const uint32_t type = record->interruptType;
  if (type >= kNumInterruptTypes || record->eventHandle == 0) return false;
  uint32_t& held = handle.subscriptions[type];
  if (direction == kDirectionGet) {
    if (held) RemoveSubscription(handle, type);
    held = record->eventHandle;
    AddSubscription(handle, type, held);
  } else if (direction == kDirectionSet) {
    if (held != record->eventHandle) return false;  // not subscribed with that event
    RemoveSubscription(handle, type);
    held = 0;
  } else {
    return false;
  }
  io.bytesReturned = sizeof(EventRecord);
  return true;
}

}  // namespace kivo::sim
