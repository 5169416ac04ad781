#pragma once
// Auto-reset events named by small integer handles (0 is "no event"), so a handle fits the
// 32-bit event field of a driver record. Safe to use from several threads.

#include <cstdint>

namespace kivo::platform {

using EventHandle = uint32_t;
inline constexpr EventHandle kNoEvent = 0;

// Creates an unsignalled auto-reset event; kNoEvent when the table is full.
EventHandle EventCreate();
// Signals the event: one waiter (or the next wait) consumes it. False for an unknown handle.
bool EventSignal(EventHandle event);
// A signaller's check of its due times: a waiter calls it (without the event's lock) when a due
// time has come, before that time counts, so that the signaller confirms the time (does
// nothing), gives new ones from then on (EventSignalAt: the time that came stays a signal) or
// withdraws it (EventWithdraw: the time that came is no signal). The due times given are
// checked where they are used, with no thread of the signaller awake to watch them.
using DueCheck = void (*)(EventHandle event);

// Signals the event at CLOCK_MONOTONIC time `dueNs`, as EventSignal would then, and again
// every `periodNs` after it when that is not 0. A waiting thread sleeps to the due time itself,
// with a timer slack of 1 ns, so its wait ends as promptly as its own absolute-time sleep
// would, and no thread of the signaller has to be awake then; with a `check`, the waiter runs
// it once a time has come. Replaces the due times given before (one already come stays a
// signal). False for an unknown handle.
bool EventSignalAt(EventHandle event, uint64_t dueNs, uint64_t periodNs = 0,
                   DueCheck check = nullptr);
// Withdraws the due times not yet come (one already come stays a signal, unless this is its
// check).
void EventWithdraw(EventHandle event);
// Waits up to `timeoutMs` for the event; true when it was signalled (and resets it).
bool EventWait(EventHandle event, uint32_t timeoutMs);
// Releases the handle; waiters return false.
void EventClose(EventHandle event);

}  // namespace kivo::platform
