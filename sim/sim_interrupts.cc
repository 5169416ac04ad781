// Interrupt enables, event subscriptions and interrupt counts of the simulated card.

#include "hardware/driver_records.h"
#include "hardware/driver_types.h"
#include "sim/sim_driver.h"

namespace kivo::sim {

// Switches one interrupt type on or off in the card's shared header. The direction carries the
// meaning: Get sets the enable bit, Set clears it, and any other value is refused.
bool HandleInterruptEnable(SimHandle& handle, platform::IoctlBuffer& io) {
  if (io.size != sizeof(InterruptEnableRecord)) return false;
  const auto* record = static_cast<const InterruptEnableRecord*>(io.data);
  const uint32_t type = record->interruptType;
  if (type >= kNumInterruptTypes) return false;
  // One bit per type, 32 to a word: type 33 would be bit 1 of word 1.
  uint32_t& word = handle.card().header->interruptEnable[type / 32];
  const uint32_t bit = 1u << (type % 32);
  switch (record->header.direction) {
    case kDirectionGet:
      MaskedStore(word, bit, bit, 0);
      break;
    case kDirectionSet:
      MaskedStore(word, 0, bit, 0);
      break;
    default:
      return false;
  }
  io.bytesReturned = sizeof(InterruptEnableRecord);
  return true;
}

bool HandleEvent(SimHandle& handle, platform::IoctlBuffer& io) {
  if (io.size != sizeof(EventRecord)) return false;
  auto* record = static_cast<EventRecord*>(io.data);
  const uint32_t direction = record->header.direction;

  // In this query the count field works both ways: it arrives as the interrupt type to look up and
  // leaves holding that type's count.
  if (direction == kDirectionGet && record->interruptType == eGetIntCount) {
    if (record->count >= kNumInterruptTypes) return false;
    record->count = LoadWord(handle.card().header->interruptCount[record->count]);
    io.bytesReturned = sizeof(EventRecord);
    return true;
  }

  const uint32_t type = record->interruptType;
  // Zero marks an empty subscription slot, so it cannot serve as an event handle.
  if (type >= kNumInterruptTypes || record->eventHandle == 0) return false;
  uint32_t& held = handle.subscriptions[type];
  if (direction == kDirectionGet) {
    // Each handle keeps one event per type; subscribing again replaces the earlier one.
    held = record->eventHandle;
  } else if (direction == kDirectionSet) {
    if (held != record->eventHandle) return false;  // not subscribed with that event
    held = 0;
  } else {
    return false;
  }
  io.bytesReturned = sizeof(EventRecord);
  return true;
}

}  // namespace kivo::sim
