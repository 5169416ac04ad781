// The audio family's field operations: one definition per row of audio_fields.inc (each audio
// system's control, source select and last-address fields, the SDI outputs' fixed-output audio
// system forms, the fixed fields of audio system 1, the channel mapping registers and the
// stereo compressor, the delay fields), and by hand the channel count, the PCM flags, the
// system's bit of register 267 and audio system 2's delay. Every per-system access finds its
// register in the system's table and refuses an index above 7.

#include "kivo/card/field_accessors.h"
#include "kivo/hardware/audio_layout.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/register_map.h"
#include "kivo/hardware/register_tables.h"

namespace {

constexpr RegisterField kBufferSizeField{kAudioBufferSizeMask, kAudioBufferSizeShift};
constexpr RegisterField kDelayLowField{0x1FFF, 0};
constexpr RegisterField kDelayHighField{0x1FFF0000, 16};
constexpr RegisterField kAudio2DelayField{0x1FFF, 0};
constexpr uint32_t kFirstGlobalControl2AudioBit = 4;

// A field of audio system 1's control register.
constexpr CardField Audio1Control(RegisterField field) { return {RegAud1Control, field}; }

// The register and bit of a PCM flag, or nothing for a system or pair above 7.
std::optional<CardField> PCMFlag(uint32_t system, uint32_t pair) {
  if (system >= kAudioSystemCount || pair >= kAudioChannelPairs) return std::nullopt;
  const uint32_t reg = system < 4 ? kRegPCMControl4321 : kRegPCMControl8765;
  return CardField{reg, BitField(8 * (system % 4) + pair)};
}

// `of` the system's buffer size code, into `value` when the code reads.
bool FromBufferSizeCode(CKIVOCard& card, uint32_t system, uint32_t (*of)(uint32_t code),
                        uint32_t& value) {
  uint32_t code = 0;
  if (!ReadChannelField(card, kAudioControlRegs, system, kBufferSizeField, code)) return false;
  value = of(code);
  return true;
}

}  // namespace

// The rows, after the fields they name.
#include "kivo/card/audio/audio_fields.inc"

bool CKIVOCard::SetAudio2Delay(uint32_t value) {
  return WriteCheckedField(*this, kRegAud2Delay, kAudio2DelayField, value);
}
bool CKIVOCard::GetAudio2Delay(uint32_t& value) {
  return ReadField(*this, kRegAud2Delay, kAudio2DelayField, value);
}

bool CKIVOCard::SetNumberAudioChannels(uint32_t count, uint32_t system) {
  if (!ChannelRegister(kAudioControlRegs, system)) return false;
  const RegisterField bit16 = BitField(kAudio8ChannelsBit), bit20 = BitField(kAudio16ChannelsBit);
  switch (count) {
    case 6:
    case 8:
      return WriteChannelField(*this, kAudioControlRegs, system, bit20, 0) &&
             WriteChannelField(*this, kAudioControlRegs, system, bit16, count == 8);
    case 16:
      return WriteChannelField(*this, kAudioControlRegs, system, bit20, 1);
    default:
      return false;
  }
}
bool CKIVOCard::GetNumberAudioChannels(uint32_t* count, uint32_t system) {
  return count && GetNumberAudioChannels(*count, system);
}
bool CKIVOCard::GetNumberAudioChannels(uint32_t& count, uint32_t system) {
  bool sixteen = false, eight = false;
  if (!ReadChannelFlag(*this, kAudioControlRegs, system, BitField(kAudio16ChannelsBit), sixteen))
    return false;
  if (sixteen) {
    count = 16;
    return true;
  }
  if (!ReadChannelFlag(*this, kAudioControlRegs, system, BitField(kAudio8ChannelsBit), eight))
    return false;
  count = eight ? 8 : 6;
  return true;
}

bool CKIVOCard::SetAudioControlBit31(uint32_t value, uint32_t system) {
  return value == 1 && WriteChannelField(*this, kAudioControlRegs, system, BitField(31), 1);
}
bool CKIVOCard::GetAudioControlBit31(uint32_t* value, uint32_t system) {
  return value && GetAudioControlBit31(*value, system);
}
bool CKIVOCard::GetAudioControlBit31(uint32_t& value, uint32_t system) {
  return ReadChannelField(*this, kAudioControlRegs, system, BitField(31), value);
}

bool CKIVOCard::SetAudioControlBit3(uint32_t value, uint32_t system) {
  if (value > 1 || !ChannelRegister(kAudioControlRegs, system)) return false;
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
  return FromBufferSizeCode(*this, system, AudioWrapAddress, address);
}
bool CKIVOCard::GetAudioBufferBytes(uint32_t* bytes, uint32_t system) {
  return bytes && GetAudioBufferBytes(*bytes, system);
}
bool CKIVOCard::GetAudioBufferBytes(uint32_t& bytes, uint32_t system) {
  return FromBufferSizeCode(*this, system, AudioBufferBytes, bytes);
}

bool CKIVOCard::SetGlobalControl2AudioBit(uint32_t system, bool flag) {
  return system < kAudioSystemCount &&
         WriteFlag(*this, kRegGlobalControl2, BitField(kFirstGlobalControl2AudioBit + system),
                   flag);
}
bool CKIVOCard::GetGlobalControl2AudioBit(uint32_t system, bool& flag) {
  flag = false;
  return system < kAudioSystemCount &&
         ReadFlag(*this, kRegGlobalControl2, BitField(kFirstGlobalControl2AudioBit + system), flag);
}

bool CKIVOCard::SetPCMControl(uint32_t system, uint32_t pair, bool pcm) {
  const auto flag = PCMFlag(system, pair);
  return flag && DeviceSupportsExtendedControls(GetDeviceID()) && WriteFlag(*this, *flag, pcm);
}
bool CKIVOCard::GetPCMControl(uint32_t system, uint32_t pair, bool& pcm) {
  const auto flag = PCMFlag(system, pair);
  return flag && DeviceSupportsExtendedControls(GetDeviceID()) && ReadFlag(*this, *flag, pcm);
}
