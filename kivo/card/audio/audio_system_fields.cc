// The fields of one audio system's control, source select, last-address and delay registers,
// the PCM flags and the system's bit of register 267, and the fixed fields of audio systems 1
// and 2. Every per-system access finds its register in the system's table and refuses an index
// above 7.

#include "kivo/card/card_fields.h"
#include "kivo/hardware/audio_layout.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/register_map.h"
#include "kivo/hardware/register_tables.h"

namespace {

// Turns calls on one audio system into reads and writes of bit fields, taking the system's
// register from a table indexed by system number. Macros produce the plain accessors; methods that
// combine bits, limit values or touch two registers are written out by hand. Pointer getters
// refuse null and then call the reference form. Nothing is cached, so every getter reads the card.
// The channel count depends on two bits read in a fixed order, and setting control bit 3 first
// clears bit 22 of the same system's source select register.
constexpr RegisterField kBufferSizeField{kAudioBufferSizeMask, kAudioBufferSizeShift};
constexpr RegisterField kDelayLowField{0x1FFF, 0};
// The upper of two 13-bit fields in the same delay register. Each holds 0 to 8191, and their masks
// do not overlap.
constexpr RegisterField kDelayHighField{0x1FFF0000, 16};
// Nine bits, so the limit is 511, against 8191 for audio system 2. A delay of 600 fits the second
// field but not this one.
constexpr RegisterField kAudio1DelayField{0x1FF, 0};
constexpr RegisterField kAudio2DelayField{0x1FFF, 0};
constexpr uint32_t kSourceSelectBit22 = 22;
// System n uses bit 4 + n, so systems 0-7 occupy bits 4-11.
constexpr uint32_t kFirstGlobalControl2AudioBit = 4;

// The register and bit of a PCM flag, or nothing for a system or pair above 7.
std::optional<CardField> PCMFlag(uint32_t system, uint32_t pair) {
  // Both limits must hold before the bit is computed. Pair 8 of system 0 would otherwise land on
  // bit 8, which belongs to pair 0 of system 1.
  if (system >= kAudioSystemCount || pair >= kAudioChannelPairs) return std::nullopt;
  const uint32_t reg = system < 4 ? kRegPCMControl4321 : kRegPCMControl8765;
  // Each register gives one byte to each of four systems, with one bit per pair. System 5, pair 2
  // is bit 8 * 1 + 2 = 10 of the second register.
  return CardField{reg, BitField(8 * (system % 4) + pair)};
}

// `of` the system's buffer size code, into `value` when the code reads.
bool FromBufferSizeCode(CKIVOCard& card, uint32_t system, uint32_t (*of)(uint32_t code),
                        uint32_t& value) {
  uint32_t code = 0;
  // A failed read returns before the conversion, so the caller's value stays as it was.
  if (!ReadChannelField(card, kAudioControlRegs, system, kBufferSizeField, code)) return false;
  value = of(code);
  return true;
}

}  // namespace

// A field of a system's register taken as a number: (value, system) and (&value, system).
#define KIVO_SYSTEM_FIELD(Name, table, field)                            \
  bool CKIVOCard::Set##Name(uint32_t value, uint32_t system) {           \
    return WriteCheckedChannelField(*this, table, system, field, value); \
  }                                                                      \
  bool CKIVOCard::Get##Name(uint32_t* value, uint32_t system) {          \
    return value && Get##Name(*value, system);                           \
  }                                                                      \
  bool CKIVOCard::Get##Name(uint32_t& value, uint32_t system) {          \
    return ReadChannelField(*this, table, system, field, value);         \
  }
// A one-bit field of a system's register taken as a flag: (system, flag) and (system, &flag).
#define KIVO_SYSTEM_FLAG(Name, table, bit)                              \
  bool CKIVOCard::Set##Name(uint32_t system, bool flag) {               \
    return WriteChannelFlag(*this, table, system, BitField(bit), flag); \
  }                                                                     \
  bool CKIVOCard::Get##Name(uint32_t system, bool& flag) {              \
    return ReadChannelFlag(*this, table, system, BitField(bit), flag);  \
  }
// A whole register of a system, written and read.
#define KIVO_SYSTEM_REGISTER(Name, table)                                  \
  bool CKIVOCard::Write##Name(uint32_t value, uint32_t system) {           \
    return WriteChannelField(*this, table, system, kWholeRegister, value); \
  }                                                                        \
  bool CKIVOCard::Read##Name(uint32_t& value, uint32_t system) {           \
    return ReadChannelField(*this, table, system, kWholeRegister, value);  \
  }
// A field of one fixed register taken as a number.
#define KIVO_FIXED_FIELD(Name, reg, field)              \
  bool CKIVOCard::Set##Name(uint32_t value) {           \
    return WriteCheckedField(*this, reg, field, value); \
  }                                                     \
  bool CKIVOCard::Get##Name(uint32_t& value) { return ReadField(*this, reg, field, value); }

// clang-format off
KIVO_SYSTEM_FIELD(AudioControlBit18,       kAudioControlRegs,      BitField(18))
KIVO_SYSTEM_FIELD(AudioBufferSize,         kAudioControlRegs,      kBufferSizeField)
KIVO_SYSTEM_FIELD(AudioControlBit19,       kAudioControlRegs,      BitField(19))
KIVO_SYSTEM_FIELD(AudioSourceSelectBit22,  kAudioSourceSelectRegs, BitField(kSourceSelectBit22))
KIVO_SYSTEM_REGISTER(AudioControl,         kAudioControlRegs)
KIVO_SYSTEM_REGISTER(AudioSourceSelect,    kAudioSourceSelectRegs)
KIVO_SYSTEM_REGISTER(AudioOutputLastAddress, kAudioOutputLastAddrRegs)
KIVO_SYSTEM_FLAG(AudioControlBit9,         kAudioControlRegs,      9)
KIVO_SYSTEM_FLAG(AudioControlBit11,        kAudioControlRegs,      11)
KIVO_SYSTEM_FLAG(AudioControlBit8,         kAudioControlRegs,      8)
KIVO_SYSTEM_FLAG(AudioControlBit0,         kAudioControlRegs,      0)
KIVO_SYSTEM_FLAG(AudioSourceSelectBit17,   kAudioSourceSelectRegs, 17)
KIVO_FIXED_FIELD(Audio1Delay,              kRegAud1Delay,          kAudio1DelayField)
KIVO_FIXED_FIELD(Audio1BufferSize,         RegAud1Control,         kBufferSizeField)
KIVO_FIXED_FIELD(Audio1ControlBit7,        RegAud1Control,         BitField(7))
KIVO_FIXED_FIELD(Audio1ControlBit1,        RegAud1Control,         BitField(1))
KIVO_FIXED_FIELD(Audio2Delay,              kRegAud2Delay,          kAudio2DelayField)
// clang-format on

#undef KIVO_FIXED_FIELD
#undef KIVO_SYSTEM_REGISTER
#undef KIVO_SYSTEM_FLAG
#undef KIVO_SYSTEM_FIELD

bool CKIVOCard::SetNumberAudioChannels(uint32_t count, uint32_t system) {
  if (!ChannelRegister(kAudioControlRegs, system)) return false;
  const RegisterField bit16 = BitField(kAudio8ChannelsBit), bit20 = BitField(kAudio16ChannelsBit);
  switch (count) {
    case 6:
    case 8:
      // Bit 20 has to be cleared as well, because the getter tests it first and would still report
      // 16 if it stayed set. If the second write fails, bit 20 has already been cleared.
      return WriteChannelField(*this, kAudioControlRegs, system, bit20, 0) &&
             WriteChannelField(*this, kAudioControlRegs, system, bit16, count == 8);
    case 16:
      // The other bit is left alone, since the getter ignores it while this one is set.
      return WriteChannelField(*this, kAudioControlRegs, system, bit20, 1);
    default:
      return false;
  }
}
bool CKIVOCard::GetNumberAudioChannels(uint32_t* count, uint32_t system) {
  // Null is refused before any register is read; dereferencing the pointer selects the reference
  // overload below.
  return count && GetNumberAudioChannels(*count, system);
}
bool CKIVOCard::GetNumberAudioChannels(uint32_t& count, uint32_t system) {
  bool sixteen = false, eight = false;
  // This bit outranks the 8-channel bit, which may hold either value while 16 channels are
  // selected.
  if (!ReadChannelFlag(*this, kAudioControlRegs, system, BitField(kAudio16ChannelsBit), sixteen))
    return false;
  if (sixteen) {
    count = 16;
    return true;
  }
  if (!ReadChannelFlag(*this, kAudioControlRegs, system, BitField(kAudio8ChannelsBit), eight))
    return false;
  // Six channels is the reading when both bits are clear.
  count = eight ? 8 : 6;
  return true;
}

bool CKIVOCard::SetAudioControlBit31(uint32_t value, uint32_t system) {
  // The bit can be set here but not cleared: 0 is refused without a write, like any other value
  // except 1.
  return value == 1 && WriteChannelField(*this, kAudioControlRegs, system, BitField(31), 1);
}
bool CKIVOCard::GetAudioControlBit31(uint32_t* value, uint32_t system) {
  return value && GetAudioControlBit31(*value, system);
}
bool CKIVOCard::GetAudioControlBit31(uint32_t& value, uint32_t system) {
  return ReadChannelField(*this, kAudioControlRegs, system, BitField(31), value);
}

bool CKIVOCard::SetAudioControlBit3(uint32_t value, uint32_t system) {
  // Checked before the first write, so a bad value or system number does not disturb the source
  // select register.
  if (value > 1 || !ChannelRegister(kAudioControlRegs, system)) return false;
  // Bit 3 is set only after bit 22 of the source select register has been cleared. Writing 0 to
  // bit 3 later does not bring bit 22 back; SetAudioSource sets it again when it chooses an
  // embedded source.
  if (value == 1 && !SetAudioSourceSelectBit22(0, system)) return false;
  return WriteChannelField(*this, kAudioControlRegs, system, BitField(3), value);
}
bool CKIVOCard::GetAudioControlBit3(uint32_t* value, uint32_t system) {
  return value && GetAudioControlBit3(*value, system);
}
bool CKIVOCard::GetAudioControlBit3(uint32_t& value, uint32_t system) {
  return ReadChannelField(*this, kAudioControlRegs, system, BitField(3), value);
}

bool CKIVOCard::GetAudioWrapAddress(uint32_t* address, uint32_t system) {
  return address && GetAudioWrapAddress(*address, system);
}
bool CKIVOCard::GetAudioWrapAddress(uint32_t& address, uint32_t system) {
  // The address is computed from the buffer size code, so it follows whatever SetAudioBufferSize
  // last stored for this system.
  return FromBufferSizeCode(*this, system, AudioWrapAddress, address);
}
bool CKIVOCard::GetAudioBufferBytes(uint32_t* bytes, uint32_t system) {
  return bytes && GetAudioBufferBytes(*bytes, system);
}
bool CKIVOCard::GetAudioBufferBytes(uint32_t& bytes, uint32_t system) {
  return FromBufferSizeCode(*this, system, AudioBufferBytes, bytes);
}

bool CKIVOCard::ReadAverageAudioLevelChan1_2(uint32_t& value) {
  return ReadField(*this, kRegAverageAudioLevelChan1_2, kWholeRegister, value);
}
bool CKIVOCard::ReadAudioInputLastAddress(uint32_t& value, uint32_t system) {
  return ReadChannelField(*this, kAudioInputLastAddrRegs, system, kWholeRegister, value);
}

bool CKIVOCard::SetGlobalControl2AudioBit(uint32_t system, bool flag) {
  // The limit keeps the write within bits 4-11; system 8 would reach bit 12.
  return system < kAudioSystemCount &&
         WriteFlag(*this, kRegGlobalControl2, BitField(kFirstGlobalControl2AudioBit + system),
                   flag);
}
bool CKIVOCard::GetGlobalControl2AudioBit(uint32_t system, bool& flag) {
  // Cleared up front, so an index above 7 leaves false in the caller's flag as well as returning
  // false.
  flag = false;
  return system < kAudioSystemCount &&
         ReadFlag(*this, kRegGlobalControl2, BitField(kFirstGlobalControl2AudioBit + system), flag);
}

// A delay field, present on devices with extended controls.
#define KIVO_DELAY_FIELD(Name, field)                                              \
  bool CKIVOCard::Set##Name(uint32_t system, uint32_t value) {                     \
    return DeviceSupportsExtendedControls(GetDeviceID()) &&                        \
           WriteCheckedChannelField(*this, kAudioDelayRegs, system, field, value); \
  }                                                                                \
  bool CKIVOCard::Get##Name(uint32_t system, uint32_t& value) {                    \
    return DeviceSupportsExtendedControls(GetDeviceID()) &&                        \
           ReadChannelField(*this, kAudioDelayRegs, system, field, value);         \
  }
// These methods take the system first and the value second, the reverse of the KIVO_SYSTEM_FIELD
// setters. Both arguments are uint32_t, so swapping them compiles without complaint.
KIVO_DELAY_FIELD(AudioDelayBits0To12, kDelayLowField)
KIVO_DELAY_FIELD(AudioDelayBits16To28, kDelayHighField)
#undef KIVO_DELAY_FIELD

bool CKIVOCard::SetPCMControl(uint32_t system, uint32_t pair, bool pcm) {
  const auto flag = PCMFlag(system, pair);
  // The order of the tests matters: an empty flag stops the chain before it is dereferenced, and a
  // device without extended controls is refused before the register is written.
  return flag && DeviceSupportsExtendedControls(GetDeviceID()) && WriteFlag(*this, *flag, pcm);
}
bool CKIVOCard::GetPCMControl(uint32_t system, uint32_t pair, bool& pcm) {
  const auto flag = PCMFlag(system, pair);
  // When the index or the device is refused, no read takes place and pcm keeps the caller's value,
  // unlike the flag in GetGlobalControl2AudioBit.
  return flag && DeviceSupportsExtendedControls(GetDeviceID()) && ReadFlag(*this, *flag, pcm);
}
