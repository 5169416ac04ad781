// What an audio system records: the source kind (bits 0-15 of its source select register) and,
// for audio embedded in SDI, the input (bits 16 and 23), with bit 22 set once an embedded
// source is chosen. Every request is checked in full before the first write, so a refused one
// leaves the card as it was.

#include <optional>

#include "kivo/card/card_fields.h"
#include "kivo/card/interfaces/input_sources.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/register_tables.h"

namespace {

constexpr RegisterField kKindField{0xFFFF, 0};
constexpr RegisterField kInputBit0Field = BitField(16);
constexpr RegisterField kInputBit1Field = BitField(23);

// Field code of each KIVOAudioSource.
constexpr uint32_t kKindCodes[] = {1, 0, 9, 10};
constexpr uint32_t kKindCount = 4;

bool HasSystem(CKIVOCard& card, uint32_t system) {
  return system < DeviceCountAudioSystems(card.GetDeviceID());
}

// Devices with more than two video inputs carry input bit 1 in bit 23; the others use it only
// for inputs 4-7.
bool WritesInputBit1(uint32_t deviceID, uint32_t input) {
  return DeviceCountVideoInputs(deviceID) > 2 || input > 3;
}

// True when the embedded input can be stored so that it reads back on this device: inputs 2
// and 3 need bit 23, which devices with two inputs or fewer do not write for them.
bool EmbeddedInputSelectable(uint32_t deviceID, uint32_t input) {
  return input <= 7 && (WritesInputBit1(deviceID, input) || (input & 2) == 0);
}

std::optional<KIVOAudioSource> KindOfCode(uint32_t code) {
  for (uint32_t kind = 0; kind < kKindCount; ++kind)
    if (kKindCodes[kind] == code) return kind;
  return std::nullopt;
}

}  // namespace

bool CKIVOCard::SetEmbeddedAudioInput(uint32_t input, uint32_t system) {
  const uint32_t id = GetDeviceID();
  const auto reg = ChannelRegister(kAudioSourceSelectRegs, system);
  if (!reg || !EmbeddedInputSelectable(id, input)) return false;
  if (!WriteField(*this, *reg, kInputBit0Field, input & 1)) return false;
  return !WritesInputBit1(id, input) || WriteField(*this, *reg, kInputBit1Field, (input >> 1) & 1);
}
bool CKIVOCard::GetEmbeddedAudioInput(uint32_t* input, uint32_t system) {
  return input && GetEmbeddedAudioInput(*input, system);
}
bool CKIVOCard::GetEmbeddedAudioInput(uint32_t& input, uint32_t system) {
  const auto reg = ChannelRegister(kAudioSourceSelectRegs, system);
  uint32_t bit0 = 0, bit1 = 0;
  if (!reg || !ReadField(*this, *reg, kInputBit0Field, bit0)) return false;
  if (DeviceCountVideoInputs(GetDeviceID()) <= 2) {
    input = bit0;
    return true;
  }
  if (!ReadField(*this, *reg, kInputBit1Field, bit1)) return false;
  input = bit0 + 2 * bit1 + (system < 4 ? 0 : 4);
  return true;
}

bool CKIVOCard::SetAudioSourceKind(uint32_t system, KIVOAudioSource kind) {
  if (!HasSystem(*this, system) || kind >= kKindCount) return false;
  return WriteChannelField(*this, kAudioSourceSelectRegs, system, kKindField, kKindCodes[kind]);
}
bool CKIVOCard::GetAudioSourceKind(uint32_t system, KIVOAudioSource& kind) {
  kind = KIVOAudioSourceNone;
  uint32_t code = 0;
  if (!HasSystem(*this, system) ||
      !ReadChannelField(*this, kAudioSourceSelectRegs, system, kKindField, code))
    return false;
  const auto known = KindOfCode(code);
  if (!known) return false;
  kind = *known;
  return true;
}

bool CKIVOCard::SetAudioSource(uint32_t system, KIVOAudioSource kind, uint32_t embeddedInput) {
  const bool embedded = kind == KIVOAudioSourceEmbedded;
  if (embedded && !EmbeddedInputSelectable(GetDeviceID(), embeddedInput)) return false;
  if (!SetAudioSourceKind(system, kind)) return false;
  return !embedded ||
         (SetEmbeddedAudioInput(embeddedInput, system) && SetAudioSourceSelectBit22(1, system));
}
bool CKIVOCard::GetAudioSource(uint32_t system, KIVOAudioSource& kind, uint32_t& embeddedInput) {
  embeddedInput = kNoEmbeddedAudioInput;
  if (!GetAudioSourceKind(system, kind)) return false;
  return kind != KIVOAudioSourceEmbedded || GetEmbeddedAudioInput(embeddedInput, system);
}

bool CKIVOCard::SetAudioSystemInputSource(uint32_t system, uint32_t inputSource) {
  if (inputSource >= kNumInputSources) return false;
  if (inputSource == KIVO_INPUTSOURCE_HDMI) return SetAudioSourceKind(system, KIVOAudioSourceHDMI);
  if (inputSource == KIVO_INPUTSOURCE_ANALOG)
    return SetAudioSourceKind(system, KIVOAudioSourceAnalog);
  const auto input = SDIInputOfSource(static_cast<KIVOInputSource>(inputSource));
  return input && SetAudioSource(system, KIVOAudioSourceEmbedded, *input);
}
