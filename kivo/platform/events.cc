#include "kivo/platform/events.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace kivo::platform {
namespace {

struct Event {
  std::mutex mutex;
  std::condition_variable cv;
  bool signalled = false;
  bool closed = false;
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

bool EventWait(EventHandle handle, uint32_t timeoutMs) {
  auto event = Find(handle);
  if (!event) return false;
  std::unique_lock lock(event->mutex);
  bool woke = event->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return event->signalled || event->closed; });
  if (!woke || event->closed) return false;
  event->signalled = false;
  return true;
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
