#include "kivo/platform/events.h"

#include <sys/prctl.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace kivo::platform {
namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC

struct Event {
  std::mutex mutex;
  std::condition_variable cv;
  bool signalled = false;
  bool closed = false;
  uint64_t dueNs = 0;     // when it becomes signalled next (EventSignalAt); 0 none
  uint64_t periodNs = 0;  // and how often after that; 0 once
  DueCheck check = nullptr;
  uint64_t checkedDueNs = 0;  // the due time its check last confirmed or replaced
  bool checking = false;      // a waiter runs the check: a withdrawal takes no signal

  // Turns a due time that has come into the signal and moves on to the next one, if any
  // (lock held).
  void TakeDue(uint64_t nowNs) {
    if (dueNs == 0 || dueNs > nowNs) return;
    signalled = true;
    dueNs = periodNs ? dueNs + ((nowNs - dueNs) / periodNs + 1) * periodNs : 0;
  }
};

uint64_t NowNs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
          .count());
}

// Sets the calling thread's timer slack to 1 ns while it lives: a thread sleeping to a due time
// wakes that much late at most, not the default 50 us.
class FineTimerSlack {
 public:
  FineTimerSlack() : old_(prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL)) {
    if (old_ > 1) prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  }
  ~FineTimerSlack() {
    if (old_ > 1) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(old_), 0UL, 0UL, 0UL);
  }
  FineTimerSlack(const FineTimerSlack&) = delete;
  FineTimerSlack& operator=(const FineTimerSlack&) = delete;

 private:
  const int old_;
};

struct EventTable {
  std::mutex mutex;
  std::map<EventHandle, std::shared_ptr<Event>> events;
  EventHandle next = 1;
};

EventTable& Table() {
  static EventTable table;
  return table;
}

std::shared_ptr<Event> Find(EventHandle handle) {
  auto& table = Table();
  std::lock_guard lock(table.mutex);
  auto it = table.events.find(handle);
  return it == table.events.end() ? nullptr : it->second;
}

}  // namespace

EventHandle EventCreate() {
  auto& table = Table();
  std::lock_guard lock(table.mutex);
  if (table.next == 0) return kNoEvent;  // wrapped around: out of handles
  EventHandle handle = table.next++;
  table.events.emplace(handle, std::make_shared<Event>());
  return handle;
}

bool EventSignal(EventHandle handle) {
  auto event = Find(handle);
  if (!event) return false;
  {
    std::lock_guard lock(event->mutex);
    event->signalled = true;
  }
  event->cv.notify_one();
  return true;
}

bool EventSignalAt(EventHandle handle, uint64_t dueNs, uint64_t periodNs, DueCheck check) {
  auto event = Find(handle);
  if (!event) return false;
  {
    std::lock_guard lock(event->mutex);
    event->TakeDue(NowNs());
    event->dueNs = dueNs;
    event->periodNs = periodNs;
    event->check = check;
  }
  event->cv.notify_all();  // a waiter sleeps to the new time
  return true;
}

void EventWithdraw(EventHandle handle) {
  auto event = Find(handle);
  if (!event) return;
  std::lock_guard lock(event->mutex);
  if (!event->checking) event->TakeDue(NowNs());
  event->dueNs = event->periodNs = 0;
}

bool EventWait(EventHandle handle, uint32_t timeoutMs) {
  auto event = Find(handle);
  if (!event) return false;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock lock(event->mutex);
  for (;;) {
    if (event->closed) return false;
    if (event->check && event->dueNs && event->dueNs <= NowNs() &&
        event->checkedDueNs != event->dueNs) {
      // The time came: its signaller checks it before it counts (once; a time it replaces is
      // checked again when it comes).
      const DueCheck check = event->check;
      event->checkedDueNs = event->dueNs;
      event->checking = true;
      lock.unlock();
      check(handle);
      lock.lock();
      event->checking = false;
      continue;
    }
    event->TakeDue(NowNs());
    if (event->signalled) {
      event->signalled = false;
      return true;
    }
    if (Clock::now() >= deadline) return false;
    if (event->dueNs == 0) {
      event->cv.wait_until(lock, deadline);
      continue;
    }
    const Clock::time_point due{std::chrono::nanoseconds(event->dueNs)};
    FineTimerSlack slack;
    event->cv.wait_until(lock, std::min(due, deadline));
  }
}

void EventClose(EventHandle handle) {
  std::shared_ptr<Event> event;
  {
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    auto it = table.events.find(handle);
    if (it == table.events.end()) return;
    event = it->second;
    table.events.erase(it);
  }
  {
    std::lock_guard lock(event->mutex);
    event->closed = true;
  }
  event->cv.notify_all();
}

}  // namespace kivo::platform
