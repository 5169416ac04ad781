// Interrupts by frame-buffer channel and by type: enables, subscriptions, counts, event counts,
// vertical waits and field waits, and the fixed-channel and fixed-type forms of
// interrupt_ops.inc.

#include <optional>

#include "kivo/card/field_accessors.h"
#include "kivo/hardware/register_map.h"

namespace {

// The vertical interrupt types of channels 1-8.
constexpr InterruptType kOutputVerticalTypes[8] = {eOutput1, eOutput2, eOutput3, eOutput4,
                                                   eOutput5, eOutput6, eOutput7, eOutput8};
// Indexed by the zero-based channel, so index 2 is eInput3. Both tables must keep eight entries in
// channel order, because VerticalType checks the channel against a literal 8 and then indexes
// directly.
constexpr InterruptType kInputVerticalTypes[8] = {eInput1, eInput2, eInput3, eInput4,
                                                  eInput5, eInput6, eInput7, eInput8};

// Where each channel shows which field it is on (1 = field 1): register and bit.
struct FieldIdBit {
  uint32_t reg, bit;
};
// Registers and bits follow no formula across the channels, so the place is looked up: output
// index 3 is bit 1 of RegStatus, while index 4 is bit 9 of kRegStatus2.
constexpr FieldIdBit kOutputFieldIdBits[8] = {{RegStatus, 23},  {RegStatus, 5},   {RegStatus, 3},
                                              {RegStatus, 1},   {kRegStatus2, 9}, {kRegStatus2, 7},
                                              {kRegStatus2, 5}, {kRegStatus2, 3}};
constexpr FieldIdBit kInputFieldIdBits[8] = {
    {RegStatus, 21},   {RegStatus, 19},   {kRegStatus2, 21}, {kRegStatus2, 19},
    {kRegStatus2, 17}, {kRegStatus2, 15}, {kRegStatus2, 13}, {kRegStatus2, 11}};

// Passed to each single vertical wait. A field wait can make two of them, so it may take twice
// this value, 100 ms.
constexpr uint32_t kWaitVerticalMs = 50;

std::optional<InterruptType> VerticalType(bool input, uint32_t channel) {
  // The tables end at index 7, so a larger channel yields no type instead of an access past the
  // array.
  if (channel >= 8) return std::nullopt;
  return input ? kInputVerticalTypes[channel] : kOutputVerticalTypes[channel];
}

// Guards the per-type members as well as the calls: _interruptEventHandles and _eventCounts are
// indexed by the type directly, so each method here that indexes them tests this first.
bool IsInterruptType(InterruptType type) { return type < kNumInterruptTypes; }

// `op` on the channel's input or output vertical type; false without a call above channel 7.
template <typename Op>
bool OnVertical(bool input, uint32_t channel, Op op) {
  const auto type = VerticalType(input, channel);
  // The optional is tested before it is dereferenced, so `op` runs only with a real type.
  // Otherwise the result is whatever `op` returns.
  return type && op(*type);
}

}  // namespace

// The rows: the fixed forms are defined by theirs.
#include "kivo/card/interrupts/interrupt_ops.inc"

bool CKIVOCard::EnableInterrupt(InterruptType type) {
  return IsInterruptType(type) && ConfigureInterrupt(true, type);
}
bool CKIVOCard::EnableOutputInterrupt(uint32_t channel) {
  // The per-channel forms only translate the channel and then go through the by-type method, so
  // the type check and the configuring call stay in one place.
  return OnVertical(false, channel, [&](InterruptType type) { return EnableInterrupt(type); });
}
bool CKIVOCard::EnableInputInterrupt(uint32_t channel) {
  return OnVertical(true, channel, [&](InterruptType type) { return EnableInterrupt(type); });
}
bool CKIVOCard::DisableInterrupt(InterruptType type) {
  return IsInterruptType(type) && ConfigureInterrupt(false, type);
}
bool CKIVOCard::DisableOutputInterrupt(uint32_t channel) {
  return OnVertical(false, channel, [&](InterruptType type) { return DisableInterrupt(type); });
}
bool CKIVOCard::DisableInputInterrupt(uint32_t channel) {
  return OnVertical(true, channel, [&](InterruptType type) { return DisableInterrupt(type); });
}

bool CKIVOCard::ReadVideoInterruptControls(uint32_t& control, uint32_t& control2) {
  // Both reads are made before the results are combined, so control2 is still attempted when the
  // first read fails. The result is true only when both succeeded.
  const bool first = ReadRegister(RegVidIntControl, &control);
  const bool second = ReadRegister(kRegVidIntControl2, &control2);
  return first && second;
}

bool CKIVOCard::SubscribeEvent(InterruptType type) {
  // The range check must stay on the left of &&: it keeps the handle array from being indexed with
  // a type outside it.
  return IsInterruptType(type) && ConfigureSubscription(true, type, _interruptEventHandles[type]);
}
bool CKIVOCard::SubscribeOutputVerticalEvent(uint32_t channel) {
  return OnVertical(false, channel, [&](InterruptType type) { return SubscribeEvent(type); });
}
bool CKIVOCard::SubscribeInputVerticalEvent(uint32_t channel) {
  return OnVertical(true, channel, [&](InterruptType type) { return SubscribeEvent(type); });
}
bool CKIVOCard::UnsubscribeEvent(InterruptType type) {
  // Uses the same handle slot as SubscribeEvent, so a subscription and its removal always refer to
  // the same member for a given type.
  return IsInterruptType(type) && ConfigureSubscription(false, type, _interruptEventHandles[type]);
}
bool CKIVOCard::UnsubscribeOutputVerticalEvent(uint32_t channel) {
  return OnVertical(false, channel, [&](InterruptType type) { return UnsubscribeEvent(type); });
}
bool CKIVOCard::UnsubscribeInputVerticalEvent(uint32_t channel) {
  return OnVertical(true, channel, [&](InterruptType type) { return UnsubscribeEvent(type); });
}

bool CKIVOCard::GetOutputVerticalInterruptCount(uint32_t& count, uint32_t channel) {
  // A channel above 7 returns false before getInterruptCount is called, and `count` then keeps the
  // caller's value.
  return OnVertical(false, channel,
                    [&](InterruptType type) { return getInterruptCount(type, count); });
}
bool CKIVOCard::GetInputVerticalInterruptCount(uint32_t& count, uint32_t channel) {
  return OnVertical(true, channel,
                    [&](InterruptType type) { return getInterruptCount(type, count); });
}

// Answers from the card object's own _eventCounts rather than from a driver or register call. On a
// type out of range `count` is left untouched.
bool CKIVOCard::GetEventCount(InterruptType type, uint32_t& count) {
  if (!IsInterruptType(type)) return false;
  count = _eventCounts[type];
  return true;
}
bool CKIVOCard::GetOutputVerticalEventCount(uint32_t& count, uint32_t channel) {
  return OnVertical(false, channel, [&](InterruptType type) { return GetEventCount(type, count); });
}
bool CKIVOCard::GetInputVerticalEventCount(uint32_t& count, uint32_t channel) {
  return OnVertical(true, channel, [&](InterruptType type) { return GetEventCount(type, count); });
}
// Overwrites the same slot GetEventCount reads, so passing 0 restarts the count for that type.
bool CKIVOCard::SetEventCount(InterruptType type, uint32_t value) {
  if (!IsInterruptType(type)) return false;
  _eventCounts[type] = value;
  return true;
}
bool CKIVOCard::SetOutputVerticalEventCount(uint32_t value, uint32_t channel) {
  return OnVertical(false, channel, [&](InterruptType type) { return SetEventCount(type, value); });
}
bool CKIVOCard::SetInputVerticalEventCount(uint32_t value, uint32_t channel) {
  return OnVertical(true, channel, [&](InterruptType type) { return SetEventCount(type, value); });
}

bool CKIVOCard::WaitForOutputVerticalInterrupt(uint32_t channel) {
  // The result is that of WaitForInterrupt; a channel above 7 returns false at once, without
  // waiting.
  return OnVertical(false, channel,
                    [&](InterruptType type) { return WaitForInterrupt(type, kWaitVerticalMs); });
}
bool CKIVOCard::WaitForInputVerticalInterrupt(uint32_t channel) {
  return OnVertical(true, channel,
                    [&](InterruptType type) { return WaitForInterrupt(type, kWaitVerticalMs); });
}

namespace {

// One vertical wait, then a second one when the channel is not on `fieldID` after it.
bool WaitForField(CKIVOCard& card, bool input, uint32_t fieldID, uint32_t channel) {
  // OnVertical would refuse such a channel during the wait, but the channel also indexes the field
  // tables below, so it has to be checked here first.
  if (channel >= 8) return false;
  auto wait = [&] {
    return input ? card.WaitForInputVerticalInterrupt(channel)
                 : card.WaitForOutputVerticalInterrupt(channel);
  };
  // The result is kept rather than acted on: the field is examined even after a failed wait, and a
  // match then returns that failure.
  const bool waited = wait();
  const FieldIdBit place = (input ? kInputFieldIdBits : kOutputFieldIdBits)[channel];
  uint32_t word = 0;
  card.ReadRegister(place.reg, &word);
  // For input channel 2 the place is bit 21 of kRegStatus2: a word of 0x200000 gives 1, so fieldID
  // 1 returns now and fieldID 0 waits again. A fieldID above 1 can never match and leads to the
  // second wait.
  if (((word >> place.bit) & 1) == fieldID) return waited;
  // Only the second wait's result counts here, and the field bit is not read again, so this relies
  // on fields alternating from one vertical to the next.
  return wait();
}

}  // namespace

bool CKIVOCard::WaitForOutputFieldID(uint32_t fieldID, uint32_t channel) {
  return WaitForField(*this, false, fieldID, channel);
}
bool CKIVOCard::WaitForInputFieldID(uint32_t fieldID, uint32_t channel) {
  return WaitForField(*this, true, fieldID, channel);
}
