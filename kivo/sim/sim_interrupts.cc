// Interrupt enables, event subscriptions and interrupt counts of the simulated card, and the
// interrupt line of this process: a driver thread that gives each subscribed event the times of
// the verticals of its type while the type is enabled, so that a waiter wakes at each one (and
// checks it against the card as it comes).

#include <pthread.h>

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
  uint64_t lastVertical;  // the vertical at the line's last look (or current at subscription)
  uint64_t dueNs;         // the first vertical time the event was given (EventSignalAt)
  uint64_t periodNs;      // and the period; 0 while the event has no due times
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

// How long the thread sleeps at most between looks at the card for a type that is disabled
// (it may be enabled in another process).
constexpr uint64_t kMaxSleepNs = 20'000'000;
// And for a type whose event has due times, which its waiters check.
constexpr uint64_t kCheckedSleepNs = 1'000'000'000;

// The line gives each event of an enabled type the times of its verticals (EventSignalAt with
// the period): a waiting thread sleeps to the vertical itself and wakes as promptly as an
// absolute-time sleep, with nobody watching the clock and no thread woken to pass the
// interrupt on. When a time comes, the waiter looks at the card before it counts (CheckDue): a
// rate changed gives new times after it, and a type disabled in another process withdraws
// them, that one included (this process withdraws them at once when it disables a type), so
// a running wait costs the line no wake at each vertical. While a type is disabled the line
// looks at the card this long before each vertical, to give the times once it is enabled in
// another process.
constexpr uint64_t kLookLeadNs = 500'000;
// Times given that drift this far from the card's verticals (a rate change, or the rounding of
// a period to whole nanoseconds adding up) are given again.
constexpr uint64_t kDueToleranceNs = 1'000;

uint64_t Distance(uint64_t a, uint64_t b) { return a > b ? a - b : b - a; }

// How far the due times the event has are from a vertical at `timeNs` with `periodNs`.
uint64_t DueDrift(const Subscription& s, uint64_t timeNs, uint64_t periodNs) {
  if (Distance(periodNs, s.periodNs) > kDueToleranceNs) return UINT64_MAX;
  if (timeNs <= s.dueNs) return s.dueNs - timeNs;
  const uint64_t n = (timeNs - s.dueNs + s.periodNs / 2) / s.periodNs;
  return Distance(timeNs, s.dueNs + n * s.periodNs);
}

void CheckDue(platform::EventHandle event);

// Serves one subscription at the line's look, or its waiter's check, at `nowNs`. While its type
// is enabled the event has the times of the verticals; a vertical that passed while it had
// none (the type was enabled in another process) is signalled now when its count counts it, so
// a wait never ends on a vertical from before the type was enabled. Answers when the line
// looks again.
uint64_t ServeSubscription(Subscription& s, uint64_t nowNs) {
  const SimCardView& card = s.mapping->view();
  VerticalNow v{};
  bool enabled = false;
  uint64_t enabledAt = 0;
  {
    EngineLock lock(*s.mapping);
    VerticalOfType(card, s.type, nowNs, v);
    enabled = InterruptEnabled(card, s.type);
    enabledAt = EngineOf(card).enabledAtVertical[s.type];
  }
  const uint64_t period = v.nextTimeNs - v.verticalTimeNs;
  if (!enabled) {
    if (s.periodNs != 0) platform::EventWithdraw(s.event);
    s.periodNs = 0;
  } else {
    if (s.periodNs == 0 && v.vertical > s.lastVertical && v.vertical > enabledAt)
      platform::EventSignal(s.event);
    if (s.periodNs == 0 || DueDrift(s, v.nextTimeNs, period) > kDueToleranceNs) {
      platform::EventSignalAt(s.event, v.nextTimeNs, period, CheckDue);
      s.dueNs = v.nextTimeNs;
      s.periodNs = period;
    }
  }
  s.lastVertical = v.vertical;
  if (s.periodNs != 0) return nowNs + kCheckedSleepNs;
  const uint64_t look = v.nextTimeNs - std::min(v.nextTimeNs, kLookLeadNs);
  return std::min(look > nowNs ? look : look + period, nowNs + kMaxSleepNs);
}

// The waiter's check of a due time of `event` (platform::DueCheck).
void CheckDue(platform::EventHandle event) {
  InterruptLine* line = g_line;
  std::lock_guard lock(line->mutex);
  for (Subscription& s : line->subscriptions) {
    if (s.event != event) continue;
    const bool hadTimes = s.periodNs != 0;
    ServeSubscription(s, MonotonicNs());
    // Its type was disabled: the line watches for it to be enabled again.
    if (hadTimes && s.periodNs == 0) line->changed.notify_all();
  }
}

uint64_t ServeLine(InterruptLine& line, uint64_t nowNs) {
  uint64_t next = nowNs + kCheckedSleepNs;
  for (Subscription& s : line.subscriptions) next = std::min(next, ServeSubscription(s, nowNs));
  return next;
}

// The line sleeps to the absolute time of its next look (steady_clock is CLOCK_MONOTONIC, the
// clock the verticals are computed from); waking a little late costs nothing but lead.
void RunLine(InterruptLine* line) {
  std::unique_lock lock(line->mutex);
  while (!line->subscriptions.empty()) {
    const uint64_t next = ServeLine(*line, MonotonicNs());
    if (next <= MonotonicNs()) continue;
    line->changed.wait_until(lock,
                             std::chrono::steady_clock::time_point(std::chrono::nanoseconds(next)));
  }
  line->threadRunning = false;
}

// `type` was enabled or disabled on the card of `mapping` in this process: a disabled type's
// events lose the due times given (a vertical still to come does not count), and the line
// looks again at once (an enabled type's next vertical is made due).
void TypeEnableChanged(const std::shared_ptr<SimMapping>& mapping, uint32_t type, bool enabled) {
  InterruptLine* line = g_line;
  std::lock_guard lock(line->mutex);
  for (Subscription& s : line->subscriptions) {
    if (enabled || s.mapping != mapping || s.type != type || s.periodNs == 0) continue;
    platform::EventWithdraw(s.event);
    s.periodNs = 0;
  }
  line->changed.notify_all();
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
  line->subscriptions.push_back({&handle, handle.mapping, type, event, now.vertical, 0, 0});
  if (!line->threadRunning) {
    line->threadRunning = true;
    std::thread(RunLine, line).detach();
  }
  line->changed.notify_all();
}

namespace {

// Removes the subscriptions `which` names; their events keep no due times.
template <typename Which>
void RemoveWhere(Which which) {
  InterruptLine* line = g_line;
  std::lock_guard lock(line->mutex);
  std::erase_if(line->subscriptions, [&](const Subscription& s) {
    if (!which(s)) return false;
    if (s.periodNs != 0) platform::EventWithdraw(s.event);
    return true;
  });
}

}  // namespace

void RemoveSubscription(SimHandle& handle, uint32_t type) {
  RemoveWhere([&](const Subscription& s) { return s.handle == &handle && s.type == type; });
}

void RemoveSubscriptions(SimHandle& handle) {
  RemoveWhere([&](const Subscription& s) { return s.handle == &handle; });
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
  TypeEnableChanged(handle.mapping, type, direction == kDirectionGet);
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
