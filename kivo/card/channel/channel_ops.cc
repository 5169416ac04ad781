// The channel operations that are more than one field: direction (with the design switch), the
// value split over bits 17 and 25-26, the access frame and flipping, extended control, global
// bits 20-21 and channel enable. The plain fields are rows of channel_fields.inc.

#include "kivo/card/card.h"
#include "kivo/card/card_fields.h"
#include "kivo/hardware/register_map.h"
#include "kivo/hardware/register_tables.h"

namespace {

constexpr RegisterField kModeField = BitField(0);
// The bit has inverted sense: 1 switches the channel off, 0 switches it on.
constexpr RegisterField kDisableBit = BitField(7);
// Carries the upper two bits of a three-bit value whose lowest bit sits in register bit 17.
constexpr RegisterField kBits25And26{0x6000000, 25};
constexpr RegisterField kGlobalBits20And21{0x300000, 20};

constexpr uint32_t kVirtualRegisterKeepDesign = 10270;
constexpr uint32_t kVerticalWaitMilliseconds = 50;

// The output vertical interrupt of a channel: "eOutput1" for channel 1, "eOutput2".. after.
InterruptType OutputVerticalInterrupt(uint32_t channel) {
  // The type for channel index 0 stands apart from the others, which run consecutively: index 1
  // gives eOutput2 and index 7 gives eOutput8. The caller must keep the index within 0-7.
  return channel == 0 ? eOutput1 : static_cast<InterruptType>(eOutput2 + channel - 1);
}

}  // namespace

// The answer reports the mode write alone. The result of SwitchDesignForFormat is dropped, as it
// is false also when no design change is called for.
bool CKIVOCard::SetMode(uint32_t channel, KIVOMode mode, bool skipDesignSwitch) {
  uint32_t keepDesign = 0;
  ReadRegister(kVirtualRegisterKeepDesign, &keepDesign);
  const bool written = WriteChannelField(*this, kChannelControlRegs, channel, kModeField, mode);
  if (keepDesign != 1 && !skipDesignSwitch) SwitchDesignForFormat(KIVO_FORMAT_UNKNOWN);
  return written;
}
bool CKIVOCard::GetMode(uint32_t channel, KIVOMode* mode) {
  // The null test runs before the dereference, and the short circuit then skips the read; the
  // other pointer getters here follow the same pattern.
  return mode && GetMode(channel, *mode);
}
bool CKIVOCard::GetMode(uint32_t channel, KIVOMode& mode) {
  uint32_t value = 0;
  if (!ReadChannelField(*this, kChannelControlRegs, channel, kModeField, value)) return false;
  mode = static_cast<KIVOMode>(value);
  return true;
}

// Splits the value over two fields of one register: 5 (binary 101) writes 1 to bit 17 and 2 to
// bits 25-26. Only the low three bits count, so 13 is written like 5. The second write is skipped
// when the first fails, and bit 17 stays changed when only the second fails.
bool CKIVOCard::SetChannelControlBits17And25(uint32_t channel, uint32_t value) {
  return WriteChannelField(*this, kChannelControlRegs, channel, BitField(17), value & 1) &&
         WriteChannelField(*this, kChannelControlRegs, channel, kBits25And26, (value >> 1) & 3);
}
bool CKIVOCard::GetChannelControlBits17And25(uint32_t channel, uint32_t* value) {
  return value && GetChannelControlBits17And25(channel, *value);
}
bool CKIVOCard::GetChannelControlBits17And25(uint32_t channel, uint32_t& value) {
  // Unlike GetMode, this getter presets its output, so a failure leaves 5 there. Since 5 is also a
  // value the fields can hold, only the return value tells the two cases apart.
  value = 5;
  uint32_t low = 0, high = 0;
  if (!ReadChannelField(*this, kChannelControlRegs, channel, BitField(17), low) ||
      !ReadChannelField(*this, kChannelControlRegs, channel, kBits25And26, high))
    return false;
  // Reverses the split of the setter: low 1 and high 2 give 1 + 2 * 2 = 5.
  value = low + 2 * high;
  return true;
}

// ---- Frame numbers ------------------------------------------------------------------------------

bool CKIVOCard::SetPCIAccessFrame(uint32_t channel, uint32_t frame, bool waitForVertical) {
  const bool written =
      WriteChannelField(*this, kChannelPCIAccessFrameRegs, channel, kWholeRegister, frame);
  // The range test keeps OutputVerticalInterrupt from computing a type past eOutput8, as index 8
  // would. The wait's outcome does not enter the answer, which is that of the register write.
  if (waitForVertical && channel < RegisterTableEntries(kChannelPCIAccessFrameRegs))
    WaitForInterrupt(OutputVerticalInterrupt(channel), kVerticalWaitMilliseconds);
  return written;
}
bool CKIVOCard::GetPCIAccessFrame(uint32_t channel, uint32_t* frame) {
  return frame && GetPCIAccessFrame(channel, *frame);
}
bool CKIVOCard::GetPCIAccessFrame(uint32_t channel, uint32_t& frame) {
  return ReadChannelField(*this, kChannelPCIAccessFrameRegs, channel, kWholeRegister, frame);
}

// Swaps the two frame numbers: with access frame 3 and output frame 4, the output moves to 3 and
// access to 4. Both must be read before either is written, or one number would be lost. The chain
// stops at the first failure, so if the last write fails both registers name the same frame. That
// last step also waits for the channel's output vertical interrupt.
bool CKIVOCard::FlipFrameBuffers(uint32_t channel) {
  uint32_t accessFrame = 0, outputFrame = 0;
  return GetPCIAccessFrame(channel, accessFrame) && GetOutputFrame(channel, outputFrame) &&
         SetOutputFrame(channel, accessFrame) && SetPCIAccessFrame(channel, outputFrame, true);
}

// ---- Extended control, global bits 20-21, channel enable ---------------------------------------

bool CKIVOCard::SetControlExtendedBit2(uint32_t selector, bool flag) {
  // Only selector 1 picks the second register; every other value, 2 included, falls to the first,
  // so no selector is refused.
  return WriteFlag(*this, selector == 1 ? kRegCh2ControlExtended : kRegCh1ControlExtended,
                   BitField(2), flag);
}
bool CKIVOCard::GetControlExtendedBit2(uint32_t selector, bool* flag) {
  return flag && GetControlExtendedBit2(selector, *flag);
}
bool CKIVOCard::GetControlExtendedBit2(uint32_t selector, bool& flag) {
  return ReadFlag(*this, selector == 1 ? kRegCh2ControlExtended : kRegCh1ControlExtended,
                  BitField(2), flag);
}

bool CKIVOCard::SetGlobalControlBits20And21(uint32_t value, uint32_t channel) {
  // Outside per-channel mode the argument is ignored, so even index 9 acts on channel index 0. In
  // that mode the index goes through unchanged and WriteChannelField refuses 9.
  const uint32_t index = IsMultiFormatActive() ? channel : 0;
  return WriteChannelField(*this, kGlobalControlRegs, index, kGlobalBits20And21, value);
}
bool CKIVOCard::GetGlobalControlBits20And21(uint32_t* value, uint32_t channel) {
  return value && GetGlobalControlBits20And21(*value, channel);
}
bool CKIVOCard::GetGlobalControlBits20And21(uint32_t& value, uint32_t channel) {
  const uint32_t index = IsMultiFormatActive() ? channel : 0;
  return ReadChannelField(*this, kGlobalControlRegs, index, kGlobalBits20And21, value);
}

bool CKIVOCard::DisableChannel(uint32_t channel) {
  return WriteChannelField(*this, kChannelControlRegs, channel, kDisableBit, 1);
}
bool CKIVOCard::EnableChannel(uint32_t channel) {
  return WriteChannelField(*this, kChannelControlRegs, channel, kDisableBit, 0);
}
bool CKIVOCard::IsChannelEnabled(uint32_t channel, bool* enabled) {
  return enabled && IsChannelEnabled(channel, *enabled);
}
bool CKIVOCard::IsChannelEnabled(uint32_t channel, bool& enabled) {
  uint32_t disabled = 0;
  if (!ReadChannelField(*this, kChannelControlRegs, channel, kDisableBit, disabled)) return false;
  // Undoes the inverted sense of the bit, and only after a successful read, so a failure leaves
  // the caller's value alone.
  enabled = disabled == 0;
  return true;
}
