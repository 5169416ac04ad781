// The interrupt operations of a fixed channel or interrupt type: each forwards to the
// channel or type operation (interrupt_ops.cc) with its channel, type or time-out.

#include "kivo/card/card.h"
#include "kivo/hardware/register_map.h"

// Gives callers an entry for one particular card interrupt, so that they need not know its channel
// index or type number. Two routes run through the code: the numbered video inputs and outputs
// mostly pass a zero-based channel, so output 1 is 0 and output 8 is 7, while audio, UART, DMA and
// similar sources pass an InterruptType. Subscriptions to video channels are the exception and
// pass a type, which has to denote the same interrupt as the channel used elsewhere. Nothing is
// stored here, and results come back as the callee gave them, apart from the null test in the
// count getters.
bool CKIVOCard::EnableOutput1Interrupt() { return EnableOutputInterrupt(0); }
bool CKIVOCard::EnableOutput2Interrupt() { return EnableOutputInterrupt(1); }
bool CKIVOCard::EnableOutput3Interrupt() { return EnableOutputInterrupt(2); }
bool CKIVOCard::EnableOutput4Interrupt() { return EnableOutputInterrupt(3); }
bool CKIVOCard::EnableOutput5Interrupt() { return EnableOutputInterrupt(4); }
bool CKIVOCard::EnableOutput6Interrupt() { return EnableOutputInterrupt(5); }
bool CKIVOCard::EnableOutput7Interrupt() { return EnableOutputInterrupt(6); }
bool CKIVOCard::EnableOutput8Interrupt() { return EnableOutputInterrupt(7); }
// Inputs share the zero-based numbering of the outputs but use their own operation. Input 1 and
// output 1 both pass 0, so the function called is what tells them apart, not the number.
bool CKIVOCard::EnableInput1Interrupt() { return EnableInputInterrupt(0); }
bool CKIVOCard::EnableInput2Interrupt() { return EnableInputInterrupt(1); }
bool CKIVOCard::EnableInput3Interrupt() { return EnableInputInterrupt(2); }
bool CKIVOCard::EnableInput4Interrupt() { return EnableInputInterrupt(3); }
bool CKIVOCard::EnableInput5Interrupt() { return EnableInputInterrupt(4); }
bool CKIVOCard::EnableInput6Interrupt() { return EnableInputInterrupt(5); }
bool CKIVOCard::EnableInput7Interrupt() { return EnableInputInterrupt(6); }
bool CKIVOCard::EnableInput8Interrupt() { return EnableInputInterrupt(7); }
// Audio has no channel index, so its type is given by number. The cast does not check that 4 still
// belongs to audio: if InterruptType were renumbered, this would compile unchanged and act on
// another source. The number has to stay in step with the disable, subscribe, count and wait forms
// for audio.
bool CKIVOCard::EnableAudioInterrupt() { return EnableInterrupt(static_cast<InterruptType>(4)); }
// The wrap interrupts are types of their own, 5 for audio in and 6 for audio out.
// EnableAudioInterrupt passes 4 alone, so a caller who wants a wrap interrupt as well has to ask
// for it separately.
bool CKIVOCard::EnableAudioInWrapInterrupt() {
  return EnableInterrupt(static_cast<InterruptType>(5));
}
bool CKIVOCard::EnableAudioOutWrapInterrupt() {
  return EnableInterrupt(static_cast<InterruptType>(6));
}
// Transmit and receive are separate types, 14 and 15, so using both directions of the port takes
// two calls.
bool CKIVOCard::EnableUart1TxInterrupt() { return EnableInterrupt(static_cast<InterruptType>(14)); }
// Goes through the first form instead of repeating the 14, so both names act on one type and the
// number is kept in one place. Calling both in turn makes the same request twice.
bool CKIVOCard::EnableUart1TxInterruptSecondSlot() { return EnableUart1TxInterrupt(); }
bool CKIVOCard::EnableUart1RxInterrupt() { return EnableInterrupt(static_cast<InterruptType>(15)); }
bool CKIVOCard::EnableUart1RxInterruptSecondSlot() { return EnableUart1RxInterrupt(); }
// Type 28 lies between the UART 2 receive type, 27, and the type of input 5, 29. A slip of one in
// either direction would act on an unrelated source and still compile.
bool CKIVOCard::EnableHDMIRxV2HotplugDetectInterrupt() {
  return EnableInterrupt(static_cast<InterruptType>(28));
}
// The auxiliary vertical interrupt goes by type 16 and not through the input channel operation,
// where indexes 0 to 7 already stand for inputs 1 to 8.
bool CKIVOCard::EnableAuxVerticalInterrupt() {
  return EnableInterrupt(static_cast<InterruptType>(16));
}
// Index for index the same as the enable group, which is what makes a pair act on one channel:
// EnableOutput3Interrupt and DisableOutput3Interrupt both pass 2. If one side changed alone, the
// interrupt switched on would not be the one switched off.
bool CKIVOCard::DisableOutput1Interrupt() { return DisableOutputInterrupt(0); }
bool CKIVOCard::DisableOutput2Interrupt() { return DisableOutputInterrupt(1); }
bool CKIVOCard::DisableOutput3Interrupt() { return DisableOutputInterrupt(2); }
bool CKIVOCard::DisableOutput4Interrupt() { return DisableOutputInterrupt(3); }
bool CKIVOCard::DisableOutput5Interrupt() { return DisableOutputInterrupt(4); }
bool CKIVOCard::DisableOutput6Interrupt() { return DisableOutputInterrupt(5); }
bool CKIVOCard::DisableOutput7Interrupt() { return DisableOutputInterrupt(6); }
bool CKIVOCard::DisableOutput8Interrupt() { return DisableOutputInterrupt(7); }
bool CKIVOCard::DisableInput1Interrupt() { return DisableInputInterrupt(0); }
bool CKIVOCard::DisableInput2Interrupt() { return DisableInputInterrupt(1); }
bool CKIVOCard::DisableInput3Interrupt() { return DisableInputInterrupt(2); }
bool CKIVOCard::DisableInput4Interrupt() { return DisableInputInterrupt(3); }
bool CKIVOCard::DisableInput5Interrupt() { return DisableInputInterrupt(4); }
bool CKIVOCard::DisableInput6Interrupt() { return DisableInputInterrupt(5); }
bool CKIVOCard::DisableInput7Interrupt() { return DisableInputInterrupt(6); }
bool CKIVOCard::DisableInput8Interrupt() { return DisableInputInterrupt(7); }
// Asks for type 4 alone to be disabled. Code that also enabled the two wrap interrupts has to make
// their disable calls too, three in total.
bool CKIVOCard::DisableAudioInterrupt() { return DisableInterrupt(static_cast<InterruptType>(4)); }
bool CKIVOCard::DisableAudioInWrapInterrupt() {
  return DisableInterrupt(static_cast<InterruptType>(5));
}
bool CKIVOCard::DisableAudioOutWrapInterrupt() {
  return DisableInterrupt(static_cast<InterruptType>(6));
}
bool CKIVOCard::DisableUart1TxInterrupt() {
  return DisableInterrupt(static_cast<InterruptType>(14));
}
// Not a separate switch: it requests the disabling of the same type 14 that other code may have
// enabled under the first-slot name.
bool CKIVOCard::DisableUart1TxInterruptSecondSlot() { return DisableUart1TxInterrupt(); }
bool CKIVOCard::DisableUart1RxInterrupt() {
  return DisableInterrupt(static_cast<InterruptType>(15));
}
bool CKIVOCard::DisableUart1RxInterruptSecondSlot() { return DisableUart1RxInterrupt(); }
bool CKIVOCard::DisableHDMIRxV2HotplugDetectInterrupt() {
  return DisableInterrupt(static_cast<InterruptType>(28));
}
bool CKIVOCard::DisableAuxVerticalInterrupt() {
  return DisableInterrupt(static_cast<InterruptType>(16));
}
// Hands back the register value undecoded. The reference is turned into an address for
// ReadRegister, so no null test is needed as in the count getters. Nothing here gives value a
// default, so a caller should look at it after a true result, or initialise it first.
bool CKIVOCard::ReadVideoInterruptControl(uint32_t& value) {
  return ReadRegister(RegVidIntControl, &value);
}
// Subscriptions pass a type where the enable form passes a channel. Outputs 2 to 8 form an
// unbroken run in which the type is the output number plus 32: output 2 gives 34 and output 8
// gives 40. The two scales must not be mixed, since EnableOutput2Interrupt passes 1 for this same
// output.
bool CKIVOCard::SubscribeOutput2Interrupt() {
  return SubscribeEvent(static_cast<InterruptType>(34));
}
bool CKIVOCard::SubscribeOutput3Interrupt() {
  return SubscribeEvent(static_cast<InterruptType>(35));
}
bool CKIVOCard::SubscribeOutput4Interrupt() {
  return SubscribeEvent(static_cast<InterruptType>(36));
}
bool CKIVOCard::SubscribeOutput5Interrupt() {
  return SubscribeEvent(static_cast<InterruptType>(37));
}
bool CKIVOCard::SubscribeOutput6Interrupt() {
  return SubscribeEvent(static_cast<InterruptType>(38));
}
bool CKIVOCard::SubscribeOutput7Interrupt() {
  return SubscribeEvent(static_cast<InterruptType>(39));
}
bool CKIVOCard::SubscribeOutput8Interrupt() {
  return SubscribeEvent(static_cast<InterruptType>(40));
}
// Input types follow no single formula: inputs 1 and 2 use 2 and 3, inputs 3 and 4 use 24 and 25,
// and inputs 5 to 8 use 29 to 32. Adding the channel index to 2 would work for the first two, but
// for input 3 it would give 4, which is audio.
bool CKIVOCard::SubscribeInput1Interrupt() { return SubscribeEvent(static_cast<InterruptType>(2)); }
bool CKIVOCard::SubscribeInput2Interrupt() { return SubscribeEvent(static_cast<InterruptType>(3)); }
bool CKIVOCard::SubscribeInput3Interrupt() {
  return SubscribeEvent(static_cast<InterruptType>(24));
}
bool CKIVOCard::SubscribeInput4Interrupt() {
  return SubscribeEvent(static_cast<InterruptType>(25));
}
// The step from 25 to 29 skips 26 and 27, used for UART 2, and 28, used for HDMI hotplug detect.
bool CKIVOCard::SubscribeInput5Interrupt() {
  return SubscribeEvent(static_cast<InterruptType>(29));
}
bool CKIVOCard::SubscribeInput6Interrupt() {
  return SubscribeEvent(static_cast<InterruptType>(30));
}
bool CKIVOCard::SubscribeInput7Interrupt() {
  return SubscribeEvent(static_cast<InterruptType>(31));
}
bool CKIVOCard::SubscribeInput8Interrupt() {
  return SubscribeEvent(static_cast<InterruptType>(32));
}
// Uses the same type 4 as EnableAudioInterrupt but makes no enable request itself; subscribing and
// enabling are separate calls in this interface.
bool CKIVOCard::SubscribeAudioInterrupt() { return SubscribeEvent(static_cast<InterruptType>(4)); }
bool CKIVOCard::SubscribeAudioInWrapInterrupt() {
  return SubscribeEvent(static_cast<InterruptType>(5));
}
bool CKIVOCard::SubscribeAudioOutWrapInterrupt() {
  return SubscribeEvent(static_cast<InterruptType>(6));
}
bool CKIVOCard::SubscribeUart1TxInterrupt() {
  return SubscribeEvent(static_cast<InterruptType>(14));
}
bool CKIVOCard::SubscribeUart1RxInterrupt() {
  return SubscribeEvent(static_cast<InterruptType>(15));
}
// UART 2 does not follow on from UART 1: its pair is 26 and 27, against 14 and 15. Transmit comes
// first in both pairs, so receive is the transmit type plus one.
bool CKIVOCard::SubscribeUart2TxInterrupt() {
  return SubscribeEvent(static_cast<InterruptType>(26));
}
bool CKIVOCard::SubscribeUart2RxInterrupt() {
  return SubscribeEvent(static_cast<InterruptType>(27));
}
bool CKIVOCard::SubscribeHDMIRxV2HotplugDetectInterrupt() {
  return SubscribeEvent(static_cast<InterruptType>(28));
}
bool CKIVOCard::SubscribeAuxVerticalInterrupt() {
  return SubscribeEvent(static_cast<InterruptType>(16));
}
// DMA engines 1 to 4 take types 7 to 10, the engine number plus 6. These are types and not
// zero-based indexes, so engine 1 is 7, directly after the audio-out wrap type, 6.
bool CKIVOCard::SubscribeDMA1Interrupt() { return SubscribeEvent(static_cast<InterruptType>(7)); }
bool CKIVOCard::SubscribeDMA2Interrupt() { return SubscribeEvent(static_cast<InterruptType>(8)); }
bool CKIVOCard::SubscribeDMA3Interrupt() { return SubscribeEvent(static_cast<InterruptType>(9)); }
bool CKIVOCard::SubscribeDMA4Interrupt() { return SubscribeEvent(static_cast<InterruptType>(10)); }
// Uses the enumerator by name, as the matching unsubscribe and wait forms do, so these three
// follow InterruptType if its values change, unlike the forms that cast a number.
bool CKIVOCard::SubscribeChangeEvent() { return SubscribeEvent(eChangeEvent); }
// An unsubscribe has to carry exactly the type its subscribe form used. Output 7, for example, is
// 39 in both. With a mismatch the call would name some other subscription and leave the intended
// one untouched.
bool CKIVOCard::UnsubscribeOutput2Interrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(34));
}
bool CKIVOCard::UnsubscribeOutput3Interrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(35));
}
bool CKIVOCard::UnsubscribeOutput4Interrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(36));
}
bool CKIVOCard::UnsubscribeOutput5Interrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(37));
}
bool CKIVOCard::UnsubscribeOutput6Interrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(38));
}
bool CKIVOCard::UnsubscribeOutput7Interrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(39));
}
bool CKIVOCard::UnsubscribeOutput8Interrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(40));
}
// Repeats the broken sequence of the input subscriptions, 2, 3, 24, 25, then 29 to 32. The numbers
// are written out in both groups, so an edit to one has to be made in the other as well.
bool CKIVOCard::UnsubscribeInput1Interrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(2));
}
bool CKIVOCard::UnsubscribeInput2Interrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(3));
}
bool CKIVOCard::UnsubscribeInput3Interrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(24));
}
bool CKIVOCard::UnsubscribeInput4Interrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(25));
}
bool CKIVOCard::UnsubscribeInput5Interrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(29));
}
bool CKIVOCard::UnsubscribeInput6Interrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(30));
}
bool CKIVOCard::UnsubscribeInput7Interrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(31));
}
bool CKIVOCard::UnsubscribeInput8Interrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(32));
}
bool CKIVOCard::UnsubscribeAudioInterrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(4));
}
bool CKIVOCard::UnsubscribeAudioInWrapInterrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(5));
}
bool CKIVOCard::UnsubscribeAudioOutWrapInterrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(6));
}
bool CKIVOCard::UnsubscribeUart1TxInterrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(14));
}
bool CKIVOCard::UnsubscribeUart1RxInterrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(15));
}
bool CKIVOCard::UnsubscribeUart2TxInterrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(26));
}
bool CKIVOCard::UnsubscribeUart2RxInterrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(27));
}
bool CKIVOCard::UnsubscribeHDMIRxV2HotplugDetectInterrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(28));
}
bool CKIVOCard::UnsubscribeAuxVerticalInterrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(16));
}
// Engine number plus 6 again, so engine 4 ends at type 10, matching SubscribeDMA4Interrupt.
bool CKIVOCard::UnsubscribeDMA1Interrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(7));
}
bool CKIVOCard::UnsubscribeDMA2Interrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(8));
}
bool CKIVOCard::UnsubscribeDMA3Interrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(9));
}
bool CKIVOCard::UnsubscribeDMA4Interrupt() {
  return UnsubscribeEvent(static_cast<InterruptType>(10));
}
bool CKIVOCard::UnsubscribeChangeEvent() { return UnsubscribeEvent(eChangeEvent); }
// The null test has to come first: && stops at a null pointer, so *count is never evaluated and
// the result is false. A false result can therefore mean either a null argument or a failed query,
// and the caller cannot tell which. The other count getters below keep the same order.
bool CKIVOCard::GetOutput2InterruptCount(uint32_t* count) {
  return count && GetOutputVerticalInterruptCount(*count, 1);
}
bool CKIVOCard::GetOutput3InterruptCount(uint32_t* count) {
  return count && GetOutputVerticalInterruptCount(*count, 2);
}
bool CKIVOCard::GetOutput4InterruptCount(uint32_t* count) {
  return count && GetOutputVerticalInterruptCount(*count, 3);
}
bool CKIVOCard::GetOutput5InterruptCount(uint32_t* count) {
  return count && GetOutputVerticalInterruptCount(*count, 4);
}
bool CKIVOCard::GetOutput6InterruptCount(uint32_t* count) {
  return count && GetOutputVerticalInterruptCount(*count, 5);
}
bool CKIVOCard::GetOutput7InterruptCount(uint32_t* count) {
  return count && GetOutputVerticalInterruptCount(*count, 6);
}
bool CKIVOCard::GetOutput8InterruptCount(uint32_t* count) {
  return count && GetOutputVerticalInterruptCount(*count, 7);
}
// Starts at index 0, whereas the output getters above start at 1 because their first one is for
// output 2. In both groups the index is the channel number minus one.
bool CKIVOCard::GetInput1InterruptCount(uint32_t* count) {
  return count && GetInputVerticalInterruptCount(*count, 0);
}
bool CKIVOCard::GetInput2InterruptCount(uint32_t* count) {
  return count && GetInputVerticalInterruptCount(*count, 1);
}
bool CKIVOCard::GetInput3InterruptCount(uint32_t* count) {
  return count && GetInputVerticalInterruptCount(*count, 2);
}
bool CKIVOCard::GetInput4InterruptCount(uint32_t* count) {
  return count && GetInputVerticalInterruptCount(*count, 3);
}
bool CKIVOCard::GetInput5InterruptCount(uint32_t* count) {
  return count && GetInputVerticalInterruptCount(*count, 4);
}
bool CKIVOCard::GetInput6InterruptCount(uint32_t* count) {
  return count && GetInputVerticalInterruptCount(*count, 5);
}
bool CKIVOCard::GetInput7InterruptCount(uint32_t* count) {
  return count && GetInputVerticalInterruptCount(*count, 6);
}
bool CKIVOCard::GetInput8InterruptCount(uint32_t* count) {
  return count && GetInputVerticalInterruptCount(*count, 7);
}
// Argument order differs from the channel getters: here the type comes first and the count second,
// while those take the count first and the channel second.
bool CKIVOCard::GetAudioInterruptCount(uint32_t* count) {
  return count && getInterruptCount(static_cast<InterruptType>(4), *count);
}
bool CKIVOCard::GetAudioInWrapInterruptCount(uint32_t* count) {
  return count && getInterruptCount(static_cast<InterruptType>(5), *count);
}
bool CKIVOCard::GetAudioOutWrapInterruptCount(uint32_t* count) {
  return count && getInterruptCount(static_cast<InterruptType>(6), *count);
}
bool CKIVOCard::GetAuxVerticalInterruptCount(uint32_t* count) {
  return count && getInterruptCount(static_cast<InterruptType>(16), *count);
}
// Queries the event count, a different operation from the interrupt count with the same channel
// index. The event counts also have setters further down, so a value read here may have been
// changed by a caller through SetOutput2EventCount.
bool CKIVOCard::GetOutput2EventCount(uint32_t* count) {
  return count && GetOutputVerticalEventCount(*count, 1);
}
bool CKIVOCard::GetOutput3EventCount(uint32_t* count) {
  return count && GetOutputVerticalEventCount(*count, 2);
}
bool CKIVOCard::GetOutput4EventCount(uint32_t* count) {
  return count && GetOutputVerticalEventCount(*count, 3);
}
bool CKIVOCard::GetOutput5EventCount(uint32_t* count) {
  return count && GetOutputVerticalEventCount(*count, 4);
}
bool CKIVOCard::GetOutput6EventCount(uint32_t* count) {
  return count && GetOutputVerticalEventCount(*count, 5);
}
bool CKIVOCard::GetOutput7EventCount(uint32_t* count) {
  return count && GetOutputVerticalEventCount(*count, 6);
}
bool CKIVOCard::GetOutput8EventCount(uint32_t* count) {
  return count && GetOutputVerticalEventCount(*count, 7);
}
bool CKIVOCard::GetInput1EventCount(uint32_t* count) {
  return count && GetInputVerticalEventCount(*count, 0);
}
bool CKIVOCard::GetInput2EventCount(uint32_t* count) {
  return count && GetInputVerticalEventCount(*count, 1);
}
bool CKIVOCard::GetInput3EventCount(uint32_t* count) {
  return count && GetInputVerticalEventCount(*count, 2);
}
bool CKIVOCard::GetInput4EventCount(uint32_t* count) {
  return count && GetInputVerticalEventCount(*count, 3);
}
bool CKIVOCard::GetInput5EventCount(uint32_t* count) {
  return count && GetInputVerticalEventCount(*count, 4);
}
bool CKIVOCard::GetInput6EventCount(uint32_t* count) {
  return count && GetInputVerticalEventCount(*count, 5);
}
bool CKIVOCard::GetInput7EventCount(uint32_t* count) {
  return count && GetInputVerticalEventCount(*count, 6);
}
bool CKIVOCard::GetInput8EventCount(uint32_t* count) {
  return count && GetInputVerticalEventCount(*count, 7);
}
// Back to the order of type first, count second, with the type numbers of the audio interrupt
// getters, 4, 5 and 6.
bool CKIVOCard::GetAudioEventCount(uint32_t* count) {
  return count && GetEventCount(static_cast<InterruptType>(4), *count);
}
bool CKIVOCard::GetAudioInWrapEventCount(uint32_t* count) {
  return count && GetEventCount(static_cast<InterruptType>(5), *count);
}
bool CKIVOCard::GetAudioOutWrapEventCount(uint32_t* count) {
  return count && GetEventCount(static_cast<InterruptType>(6), *count);
}
bool CKIVOCard::GetAuxVerticalEventCount(uint32_t* count) {
  return count && GetEventCount(static_cast<InterruptType>(16), *count);
}
// The value goes first and the channel second. Both are plain integers, so a swap could compile
// unnoticed: SetOutput2EventCount(0) calls with (0, 1), and the reverse would ask for a count of 1
// on channel 0, which is output 1. The value is passed on without a range check, zero included.
bool CKIVOCard::SetOutput2EventCount(uint32_t value) {
  return SetOutputVerticalEventCount(value, 1);
}
bool CKIVOCard::SetOutput3EventCount(uint32_t value) {
  return SetOutputVerticalEventCount(value, 2);
}
bool CKIVOCard::SetOutput4EventCount(uint32_t value) {
  return SetOutputVerticalEventCount(value, 3);
}
bool CKIVOCard::SetOutput5EventCount(uint32_t value) {
  return SetOutputVerticalEventCount(value, 4);
}
bool CKIVOCard::SetOutput6EventCount(uint32_t value) {
  return SetOutputVerticalEventCount(value, 5);
}
bool CKIVOCard::SetOutput7EventCount(uint32_t value) {
  return SetOutputVerticalEventCount(value, 6);
}
bool CKIVOCard::SetOutput8EventCount(uint32_t value) {
  return SetOutputVerticalEventCount(value, 7);
}
bool CKIVOCard::SetInput1EventCount(uint32_t value) { return SetInputVerticalEventCount(value, 0); }
bool CKIVOCard::SetInput2EventCount(uint32_t value) { return SetInputVerticalEventCount(value, 1); }
bool CKIVOCard::SetInput3EventCount(uint32_t value) { return SetInputVerticalEventCount(value, 2); }
bool CKIVOCard::SetInput4EventCount(uint32_t value) { return SetInputVerticalEventCount(value, 3); }
bool CKIVOCard::SetInput5EventCount(uint32_t value) { return SetInputVerticalEventCount(value, 4); }
bool CKIVOCard::SetInput6EventCount(uint32_t value) { return SetInputVerticalEventCount(value, 5); }
bool CKIVOCard::SetInput7EventCount(uint32_t value) { return SetInputVerticalEventCount(value, 6); }
bool CKIVOCard::SetInput8EventCount(uint32_t value) { return SetInputVerticalEventCount(value, 7); }
// Here the type leads and the value follows, the reverse of the channel setters. Copying a line
// from one group to the other means reordering its arguments.
bool CKIVOCard::SetAudioEventCount(uint32_t value) {
  return SetEventCount(static_cast<InterruptType>(4), value);
}
bool CKIVOCard::SetAudioInWrapEventCount(uint32_t value) {
  return SetEventCount(static_cast<InterruptType>(5), value);
}
bool CKIVOCard::SetAudioOutWrapEventCount(uint32_t value) {
  return SetEventCount(static_cast<InterruptType>(6), value);
}
bool CKIVOCard::SetAuxVerticalEventCount(uint32_t value) {
  return SetEventCount(static_cast<InterruptType>(16), value);
}
// Passes the channel alone, so no time-out is chosen here, in contrast to the audio and DMA waits,
// which give one explicitly.
bool CKIVOCard::WaitForOutput1VerticalInterrupt() { return WaitForOutputVerticalInterrupt(0); }
// Waits on the same channel 0 as the first-slot form by calling it, so the two names do not stand
// for separate interrupts.
bool CKIVOCard::WaitForOutput1VerticalInterruptSecondSlot() {
  return WaitForOutput1VerticalInterrupt();
}
bool CKIVOCard::WaitForOutput2VerticalInterrupt() { return WaitForOutputVerticalInterrupt(1); }
bool CKIVOCard::WaitForOutput3VerticalInterrupt() { return WaitForOutputVerticalInterrupt(2); }
bool CKIVOCard::WaitForOutput4VerticalInterrupt() { return WaitForOutputVerticalInterrupt(3); }
bool CKIVOCard::WaitForOutput5VerticalInterrupt() { return WaitForOutputVerticalInterrupt(4); }
bool CKIVOCard::WaitForOutput6VerticalInterrupt() { return WaitForOutputVerticalInterrupt(5); }
bool CKIVOCard::WaitForOutput7VerticalInterrupt() { return WaitForOutputVerticalInterrupt(6); }
bool CKIVOCard::WaitForOutput8VerticalInterrupt() { return WaitForOutputVerticalInterrupt(7); }
// The field ID comes first and the channel second. WaitForOutput1FieldID(1) becomes (1, 0);
// swapped, it would wait for field 0 on output 2. The ID is passed on unchecked.
bool CKIVOCard::WaitForOutput1FieldID(uint32_t fieldID) { return WaitForOutputFieldID(fieldID, 0); }
bool CKIVOCard::WaitForOutput1FieldIDSecondSlot(uint32_t fieldID) {
  return WaitForOutput1FieldID(fieldID);
}
bool CKIVOCard::WaitForOutput2FieldID(uint32_t fieldID) { return WaitForOutputFieldID(fieldID, 1); }
bool CKIVOCard::WaitForOutput3FieldID(uint32_t fieldID) { return WaitForOutputFieldID(fieldID, 2); }
bool CKIVOCard::WaitForOutput4FieldID(uint32_t fieldID) { return WaitForOutputFieldID(fieldID, 3); }
bool CKIVOCard::WaitForOutput5FieldID(uint32_t fieldID) { return WaitForOutputFieldID(fieldID, 4); }
bool CKIVOCard::WaitForOutput6FieldID(uint32_t fieldID) { return WaitForOutputFieldID(fieldID, 5); }
bool CKIVOCard::WaitForOutput7FieldID(uint32_t fieldID) { return WaitForOutputFieldID(fieldID, 6); }
bool CKIVOCard::WaitForOutput8FieldID(uint32_t fieldID) { return WaitForOutputFieldID(fieldID, 7); }
// Keeps the argument order of the output field waits, with the input operation called instead.
bool CKIVOCard::WaitForInput1FieldID(uint32_t fieldID) { return WaitForInputFieldID(fieldID, 0); }
bool CKIVOCard::WaitForInput2FieldID(uint32_t fieldID) { return WaitForInputFieldID(fieldID, 1); }
bool CKIVOCard::WaitForInput3FieldID(uint32_t fieldID) { return WaitForInputFieldID(fieldID, 2); }
bool CKIVOCard::WaitForInput4FieldID(uint32_t fieldID) { return WaitForInputFieldID(fieldID, 3); }
bool CKIVOCard::WaitForInput5FieldID(uint32_t fieldID) { return WaitForInputFieldID(fieldID, 4); }
bool CKIVOCard::WaitForInput6FieldID(uint32_t fieldID) { return WaitForInputFieldID(fieldID, 5); }
bool CKIVOCard::WaitForInput7FieldID(uint32_t fieldID) { return WaitForInputFieldID(fieldID, 6); }
bool CKIVOCard::WaitForInput8FieldID(uint32_t fieldID) { return WaitForInputFieldID(fieldID, 7); }
bool CKIVOCard::WaitForInput1VerticalInterrupt() { return WaitForInputVerticalInterrupt(0); }
bool CKIVOCard::WaitForInput2VerticalInterrupt() { return WaitForInputVerticalInterrupt(1); }
bool CKIVOCard::WaitForInput3VerticalInterrupt() { return WaitForInputVerticalInterrupt(2); }
bool CKIVOCard::WaitForInput4VerticalInterrupt() { return WaitForInputVerticalInterrupt(3); }
bool CKIVOCard::WaitForInput5VerticalInterrupt() { return WaitForInputVerticalInterrupt(4); }
bool CKIVOCard::WaitForInput6VerticalInterrupt() { return WaitForInputVerticalInterrupt(5); }
bool CKIVOCard::WaitForInput7VerticalInterrupt() { return WaitForInputVerticalInterrupt(6); }
bool CKIVOCard::WaitForInput8VerticalInterrupt() { return WaitForInputVerticalInterrupt(7); }
// The time-out is fixed at 80, so a caller cannot lengthen the wait through this form. One who
// needs another limit has to use WaitForInterrupt with type 4.
bool CKIVOCard::WaitForAudioInterrupt() {
  return WaitForInterrupt(static_cast<InterruptType>(4), 80);
}
// Allows 3000 where the plain audio wait allows 80, so a thread calling this can be held far
// longer before a time-out is reported. The audio-out form uses the same limit.
bool CKIVOCard::WaitForAudioInWrapInterrupt() {
  return WaitForInterrupt(static_cast<InterruptType>(5), 3000);
}
bool CKIVOCard::WaitForAudioOutWrapInterrupt() {
  return WaitForInterrupt(static_cast<InterruptType>(6), 3000);
}
// The UART waits leave the time-out to the caller and pass it on unchanged, with no default or
// upper limit applied here. The type numbers are those of the subscribe forms: 14 and 15 for UART
// 1, 26 and 27 for UART 2.
bool CKIVOCard::WaitForUart1TxInterrupt(uint32_t timeout) {
  return WaitForInterrupt(static_cast<InterruptType>(14), timeout);
}
bool CKIVOCard::WaitForUart2TxInterrupt(uint32_t timeout) {
  return WaitForInterrupt(static_cast<InterruptType>(26), timeout);
}
bool CKIVOCard::WaitForUart1RxInterrupt(uint32_t timeout) {
  return WaitForInterrupt(static_cast<InterruptType>(15), timeout);
}
bool CKIVOCard::WaitForUart2RxInterrupt(uint32_t timeout) {
  return WaitForInterrupt(static_cast<InterruptType>(27), timeout);
}
bool CKIVOCard::WaitForHDMIRxV2HotplugDetectInterrupt(uint32_t timeout) {
  return WaitForInterrupt(static_cast<InterruptType>(28), timeout);
}
// Names the enumerator, while the other auxiliary vertical forms cast 16. The two have to denote
// the same type, or a caller would subscribe to one interrupt and wait for another. The time-out
// is fixed at 50.
bool CKIVOCard::WaitForAuxVerticalInterrupt() {
  return WaitForInterrupt(eAuxVerticalInterrupt, 50);
}
// All four DMA waits share a fixed time-out of 100, and their types match the DMA subscriptions, 7
// to 10.
bool CKIVOCard::WaitForDMA1Interrupt() {
  return WaitForInterrupt(static_cast<InterruptType>(7), 100);
}
bool CKIVOCard::WaitForDMA2Interrupt() {
  return WaitForInterrupt(static_cast<InterruptType>(8), 100);
}
bool CKIVOCard::WaitForDMA3Interrupt() {
  return WaitForInterrupt(static_cast<InterruptType>(9), 100);
}
bool CKIVOCard::WaitForDMA4Interrupt() {
  return WaitForInterrupt(static_cast<InterruptType>(10), 100);
}
// Starts an unbroken run of types, 17 to 23, in the order of the functions down to the power
// button. These types appear here in waits alone, so there is no paired enable or subscribe form
// to check the numbers against.
bool CKIVOCard::WaitForPushButtonChangeInterrupt(uint32_t timeout) {
  return WaitForInterrupt(static_cast<InterruptType>(17), timeout);
}
bool CKIVOCard::WaitForLowPowerInterrupt(uint32_t timeout) {
  return WaitForInterrupt(static_cast<InterruptType>(18), timeout);
}
bool CKIVOCard::WaitForDisplayFIFOInterrupt(uint32_t timeout) {
  return WaitForInterrupt(static_cast<InterruptType>(19), timeout);
}
bool CKIVOCard::WaitForSATAChangeInterrupt(uint32_t timeout) {
  return WaitForInterrupt(static_cast<InterruptType>(20), timeout);
}
bool CKIVOCard::WaitForTemp1HighInterrupt(uint32_t timeout) {
  return WaitForInterrupt(static_cast<InterruptType>(21), timeout);
}
bool CKIVOCard::WaitForTemp2HighInterrupt(uint32_t timeout) {
  return WaitForInterrupt(static_cast<InterruptType>(22), timeout);
}
// Last of the run at 23; the next number, 24, already belongs to input 3.
bool CKIVOCard::WaitForPowerButtonChangeInterrupt(uint32_t timeout) {
  return WaitForInterrupt(static_cast<InterruptType>(23), timeout);
}
// Waits on the same enumerator that SubscribeChangeEvent passes, with the time-out fixed at 100 as
// in the DMA waits.
bool CKIVOCard::WaitForChangeEvent() { return WaitForInterrupt(eChangeEvent, 100); }
