// Channel fields: direction, frame numbers, flipping, enable bits and the other one-bit fields
// of the channel control registers, with the few global-control and DMA-control fields that
// sit beside them.

#include "kivo/card/card.h"
#include "kivo/card/card_fields.h"
#include "kivo/hardware/register_map.h"
#include "kivo/hardware/register_tables.h"

namespace {

constexpr RegisterField kModeField{0x1, 0};
constexpr RegisterField kBit10{0x400, 10};
constexpr RegisterField kBit11{0x800, 11};
constexpr RegisterField kBit12{0x1000, 12};
constexpr RegisterField kBit16{0x10000, 16};
constexpr RegisterField kBit17{0x20000, 17};
constexpr RegisterField kBit18{0x40000, 18};
constexpr RegisterField kBits25And26{0x6000000, 25};
constexpr RegisterField kBit31{0x80000000, 31};
constexpr RegisterField kDisableBit{0x80, 7};
constexpr RegisterField kCh1Bit5{0x20, 5};
constexpr RegisterField kCh1Bit14{0x4000, 14};
constexpr RegisterField kCh1Bit15{0x8000, 15};
constexpr RegisterField kGlobalBit23{0x800000, 23};
constexpr RegisterField kGlobalBit27{0x8000000, 27};
constexpr RegisterField kGlobalBits16To19{0xF0000, 16};
constexpr RegisterField kGlobalBits20And21{0x300000, 20};
constexpr RegisterField kExtendedBit2{0x4, 2};
constexpr RegisterField kDmaBit4{0x10, 4};
constexpr RegisterField kDmaBit5{0x20, 5};
constexpr RegisterField kDmaBits8To15{0xFF00, 8};

constexpr uint32_t kVirtualRegisterKeepDesign = 10270;
constexpr uint32_t kVerticalWaitMilliseconds = 50;

// The output vertical interrupt of a channel: "eOutput1" for channel 1, "eOutput2".. after.
InterruptType OutputVerticalInterrupt(uint32_t channel) {
  return channel == 0 ? eOutput1 : static_cast<InterruptType>(eOutput2 + channel - 1);
}

}  // namespace

bool CKIVOCard::SetMode(uint32_t channel, KIVOMode mode, bool skipDesignSwitch) {
  uint32_t keepDesign = 0;
  ReadRegister(kVirtualRegisterKeepDesign, &keepDesign);
  const bool written = WriteChannelField(*this, kChannelControlRegs, channel, kModeField, mode);
  if (keepDesign != 1 && !skipDesignSwitch) SwitchDesignForFormat(KIVO_FORMAT_UNKNOWN);
  return written;
}
bool CKIVOCard::GetMode(uint32_t channel, KIVOMode* mode) {
  return mode && GetMode(channel, *mode);
}
bool CKIVOCard::GetMode(uint32_t channel, KIVOMode& mode) {
  uint32_t value = 0;
  if (!ReadChannelField(*this, kChannelControlRegs, channel, kModeField, value)) return false;
  mode = static_cast<KIVOMode>(value);
  return true;
}

// The plain one-bit fields of the channel control register.
#define KIVO_CHANNEL_CONTROL_FIELD(Name, field)                                  \
  bool CKIVOCard::Set##Name(uint32_t channel, uint32_t value) {                  \
    return WriteChannelField(*this, kChannelControlRegs, channel, field, value); \
  }                                                                              \
  bool CKIVOCard::Get##Name(uint32_t channel, uint32_t* value) {                 \
    return value && Get##Name(channel, *value);                                  \
  }                                                                              \
  bool CKIVOCard::Get##Name(uint32_t channel, uint32_t& value) {                 \
    return ReadChannelField(*this, kChannelControlRegs, channel, field, value);  \
  }
KIVO_CHANNEL_CONTROL_FIELD(ChannelControlBit12, kBit12)
KIVO_CHANNEL_CONTROL_FIELD(ChannelControlBit11, kBit11)
KIVO_CHANNEL_CONTROL_FIELD(ChannelControlBit18, kBit18)
KIVO_CHANNEL_CONTROL_FIELD(ChannelControlBit10, kBit10)
KIVO_CHANNEL_CONTROL_FIELD(ChannelControlBit31, kBit31)
KIVO_CHANNEL_CONTROL_FIELD(ChannelControlBit16, kBit16)
#undef KIVO_CHANNEL_CONTROL_FIELD

bool CKIVOCard::SetChannelControlBits17And25(uint32_t channel, uint32_t value) {
  return WriteChannelField(*this, kChannelControlRegs, channel, kBit17, value & 1) &&
         WriteChannelField(*this, kChannelControlRegs, channel, kBits25And26, (value >> 1) & 3);
}
bool CKIVOCard::GetChannelControlBits17And25(uint32_t channel, uint32_t* value) {
  return value && GetChannelControlBits17And25(channel, *value);
}
bool CKIVOCard::GetChannelControlBits17And25(uint32_t channel, uint32_t& value) {
  value = 5;
  uint32_t low = 0, high = 0;
  if (!ReadChannelField(*this, kChannelControlRegs, channel, kBit17, low) ||
      !ReadChannelField(*this, kChannelControlRegs, channel, kBits25And26, high))
    return false;
  value = low + 2 * high;
  return true;
}

// Fields of one fixed register: a number (0 or 1, or wider) or a flag.
#define KIVO_REGISTER_FIELD(Name, Type, reg, field, write, read)                    \
  bool CKIVOCard::Set##Name(Type value) { return write(*this, reg, field, value); } \
  bool CKIVOCard::Get##Name(Type* value) { return value && Get##Name(*value); }     \
  bool CKIVOCard::Get##Name(Type& value) { return read(*this, reg, field, value); }
KIVO_REGISTER_FIELD(Channel1ControlBit5, uint32_t, RegCh1Control, kCh1Bit5, WriteField, ReadField)
KIVO_REGISTER_FIELD(GlobalControlBit27, bool, RegGlobalControl, kGlobalBit27, WriteFlag, ReadFlag)
KIVO_REGISTER_FIELD(GlobalControlBit23, bool, RegGlobalControl, kGlobalBit23, WriteFlag, ReadFlag)
KIVO_REGISTER_FIELD(GlobalControlBits16To19, uint32_t, RegGlobalControl, kGlobalBits16To19,
                    WriteField, ReadField)
KIVO_REGISTER_FIELD(DMAControlBit4, uint32_t, RegDMAControl, kDmaBit4, WriteField, ReadField)
KIVO_REGISTER_FIELD(Channel2Disable, bool, RegCh2Control, kDisableBit, WriteFlag, ReadFlag)
KIVO_REGISTER_FIELD(Channel3Disable, bool, kRegCh3Control, kDisableBit, WriteFlag, ReadFlag)
KIVO_REGISTER_FIELD(Channel4Disable, bool, kRegCh4Control, kDisableBit, WriteFlag, ReadFlag)
KIVO_REGISTER_FIELD(Channel1ControlBit15, uint32_t, RegCh1Control, kCh1Bit15, WriteField, ReadField)
KIVO_REGISTER_FIELD(Channel1ControlBit14, bool, RegCh1Control, kCh1Bit14, WriteFlag, ReadFlag)
#undef KIVO_REGISTER_FIELD

bool CKIVOCard::GetDMAControlBit5(uint32_t* value) { return value && GetDMAControlBit5(*value); }
bool CKIVOCard::GetDMAControlBit5(uint32_t& value) {
  return ReadField(*this, RegDMAControl, kDmaBit5, value);
}
bool CKIVOCard::GetDMAControlBits8To15(uint32_t* value) {
  return value && GetDMAControlBits8To15(*value);
}
bool CKIVOCard::GetDMAControlBits8To15(uint32_t& value) {
  return ReadField(*this, RegDMAControl, kDmaBits8To15, value);
}

// ---- Frame numbers ------------------------------------------------------------------------------

bool CKIVOCard::SetPCIAccessFrame(uint32_t channel, uint32_t frame, bool waitForVertical) {
  const bool written =
      WriteChannelField(*this, kChannelPCIAccessFrameRegs, channel, kWholeRegister, frame);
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

bool CKIVOCard::SetOutputFrame(uint32_t channel, uint32_t frame) {
  return WriteChannelField(*this, kChannelOutputFrameRegs, channel, kWholeRegister, frame);
}
bool CKIVOCard::GetOutputFrame(uint32_t channel, uint32_t* frame) {
  return frame && GetOutputFrame(channel, *frame);
}
bool CKIVOCard::GetOutputFrame(uint32_t channel, uint32_t& frame) {
  return ReadChannelField(*this, kChannelOutputFrameRegs, channel, kWholeRegister, frame);
}

bool CKIVOCard::SetInputFrame(uint32_t channel, uint32_t frame) {
  return WriteChannelField(*this, kChannelInputFrameRegs, channel, kWholeRegister, frame);
}
bool CKIVOCard::GetInputFrame(uint32_t channel, uint32_t* frame) {
  return frame && GetInputFrame(channel, *frame);
}
bool CKIVOCard::GetInputFrame(uint32_t channel, uint32_t& frame) {
  return ReadChannelField(*this, kChannelInputFrameRegs, channel, kWholeRegister, frame);
}

bool CKIVOCard::FlipFrameBuffers(uint32_t channel) {
  uint32_t accessFrame = 0, outputFrame = 0;
  return GetPCIAccessFrame(channel, accessFrame) && GetOutputFrame(channel, outputFrame) &&
         SetOutputFrame(channel, accessFrame) && SetPCIAccessFrame(channel, outputFrame, true);
}

// ---- Extended control, global bits 20-21, channel enable ---------------------------------------

bool CKIVOCard::SetControlExtendedBit2(uint32_t selector, bool flag) {
  return WriteFlag(*this, selector == 1 ? kRegCh2ControlExtended : kRegCh1ControlExtended,
                   kExtendedBit2, flag);
}
bool CKIVOCard::GetControlExtendedBit2(uint32_t selector, bool* flag) {
  return flag && GetControlExtendedBit2(selector, *flag);
}
bool CKIVOCard::GetControlExtendedBit2(uint32_t selector, bool& flag) {
  return ReadFlag(*this, selector == 1 ? kRegCh2ControlExtended : kRegCh1ControlExtended,
                  kExtendedBit2, flag);
}

bool CKIVOCard::SetGlobalControlBits20And21(uint32_t value, uint32_t channel) {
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
  enabled = disabled == 0;
  return true;
}
