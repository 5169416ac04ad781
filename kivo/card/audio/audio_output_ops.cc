// Where audio goes out: the audio system each SDI output carries (three scattered bits of the
// output's control register per data stream; the fixed-output forms are rows of
// audio_fields.inc) and the fields of the output source map (register 190). Values that do not fit
// their bits are refused rather than cut.

#include "kivo/card/card_fields.h"
#include "kivo/hardware/audio_layout.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/register_map.h"
#include "kivo/hardware/register_tables.h"

namespace {

// System bits 2, 1 and 0 of the first and the second data stream.
constexpr ScatteredBits DataStreamBits(uint32_t stream) {
  const auto& bits = kSDIOutputAudioSystemBits[stream];
  return {3, {bits[0], bits[1], bits[2]}};
}
constexpr ScatteredBits kDataStream1Bits = DataStreamBits(0);
constexpr ScatteredBits kDataStream2Bits = DataStreamBits(1);
// Output 4 (SDI output 5) is reachable on devices that have this widget whatever their count.
constexpr uint32_t kOutput4Widget = 60;

constexpr RegisterField kMapBits16To21{0x3F0000, 16};
constexpr RegisterField kMapBits24To31{0xFF000000, 24};

// The register of an SDI output the device has, or nothing.
std::optional<uint32_t> OutputControlRegister(uint32_t deviceID, uint32_t output) {
  const bool present = output < DeviceCountVideoOutputs(deviceID) ||
                       (output == 4 && DeviceHasWidget(deviceID, kOutput4Widget));
  if (!present) return std::nullopt;
  return ChannelRegister(kSDIOutControlRegs, output);
}

bool SetOutputSystem(CKIVOCard& card, const ScatteredBits& bits, uint32_t output, uint32_t system) {
  const uint32_t id = card.GetDeviceID();
  const auto reg = OutputControlRegister(id, output);
  return reg && system < DeviceCountAudioSystems(id) &&
         WriteScatteredBits(card, *reg, bits, system);
}

bool GetOutputSystem(CKIVOCard& card, const ScatteredBits& bits, uint32_t output,
                     uint32_t& system) {
  system = kNoAudioSystem;
  const auto reg = OutputControlRegister(card.GetDeviceID(), output);
  return reg && ReadScatteredBits(card, *reg, bits, system);
}

// A system number read from the map: 1-7 as they are, anything else 0.
uint32_t MappedSystem(uint32_t value) { return value >= 1 && value <= 7 ? value : 0; }

bool ReadMap(CKIVOCard& card, RegisterField field, uint32_t& value) {
  return ReadField(card, kRegAudioOutputSourceMap, field, value);
}

// Two readings of bits 24-31 of the map: a value and the system number it names.
struct MapReading {
  uint32_t (*value)(uint32_t bits);
  uint32_t (*system)(uint32_t bits);
};
constexpr MapReading kLowAndSystem{[](uint32_t b) { return b & 7; },
                                   [](uint32_t b) { return b >> 4; }};
constexpr MapReading kSelectorAndPair{[](uint32_t b) -> uint32_t { return (b & 3) != 0; },
                                      [](uint32_t b) { return (b >> 2) & 3; }};

// Reads bits 24-31 as `reading`; with `mapped` the system number is 0 unless it is 1-7.
bool ReadMapBits24To31(CKIVOCard& card, const MapReading& reading, bool mapped, uint32_t& value,
                       uint32_t& system) {
  uint32_t bits = 0;
  if (!ReadMap(card, kMapBits24To31, bits)) return false;
  value = reading.value(bits);
  system = mapped ? MappedSystem(reading.system(bits)) : reading.system(bits);
  return true;
}

// The pointer form of a getter with two outputs: false for a null pointer; otherwise both are
// preset and `read` fills them.
template <typename Read>
bool PresetThenRead(uint32_t* first, uint32_t* second, uint32_t firstPreset, uint32_t secondPreset,
                    Read read) {
  if (!first || !second) return false;
  *first = firstPreset;
  *second = secondPreset;
  return read(*first, *second);
}

}  // namespace

bool CKIVOCard::SetSDIOutputAudioSystem(uint32_t output, uint32_t system) {
  return SetOutputSystem(*this, kDataStream1Bits, output, system);
}
bool CKIVOCard::GetSDIOutputAudioSystem(uint32_t output, uint32_t& system) {
  return GetOutputSystem(*this, kDataStream1Bits, output, system);
}
bool CKIVOCard::SetSDIOutputDS2AudioSystem(uint32_t output, uint32_t system) {
  return SetOutputSystem(*this, kDataStream2Bits, output, system);
}
bool CKIVOCard::GetSDIOutputDS2AudioSystem(uint32_t output, uint32_t& system) {
  return GetOutputSystem(*this, kDataStream2Bits, output, system);
}

bool CKIVOCard::SetAudioOutputSourceMapBits16To21(uint32_t low, uint32_t system) {
  if (low > 0xF || system > 3) return false;
  return WriteField(*this, kRegAudioOutputSourceMap, kMapBits16To21, low | (system << 4));
}
bool CKIVOCard::GetAudioOutputSourceMapBits16To21(uint32_t* low, uint32_t* system) {
  if (low) *low = 0;
  if (system) *system = kNoAudioSystem;
  uint32_t l = 0, s = 0;
  if (!GetAudioOutputSourceMapBits16To21(l, s)) return false;
  if (low) *low = l;
  if (system) *system = s;
  return true;
}
bool CKIVOCard::GetAudioOutputSourceMapBits16To21(uint32_t& low, uint32_t& system) {
  uint32_t value = 0;
  if (!ReadMap(*this, kMapBits16To21, value)) return false;
  low = value & 0xF;
  system = MappedSystem(value >> 4);
  return true;
}

bool CKIVOCard::SetAudioOutputSourceMapBits24To31(uint32_t low, uint32_t system) {
  if (low > 7 || system > 0xF) return false;
  return WriteField(*this, kRegAudioOutputSourceMap, kMapBits24To31, low | (system << 4));
}
bool CKIVOCard::GetAudioOutputSourceMapBits24To31(uint32_t* low, uint32_t* system) {
  return PresetThenRead(
      low, system, kNoAudioSystem, kNoAudioSystem,
      [this](uint32_t& l, uint32_t& s) { return GetAudioOutputSourceMapBits24To31(l, s); });
}
bool CKIVOCard::GetAudioOutputSourceMapBits24To31(uint32_t& low, uint32_t& system) {
  return ReadMapBits24To31(*this, kLowAndSystem, true, low, system);
}
bool CKIVOCard::GetAudioOutputSourceMapBits24To31Raw(uint32_t& low, uint32_t& high) {
  return ReadMapBits24To31(*this, kLowAndSystem, false, low, high);
}

bool CKIVOCard::SetAudioOutputSourceMapPair(uint32_t selector, uint32_t pair) {
  if (selector > 1 || pair > 3) return false;
  const uint32_t code = (pair << 2) | (selector ? 3 : 1);
  return WriteField(*this, kRegAudioOutputSourceMap, kMapBits24To31, (code - 1) | (code << 4));
}
bool CKIVOCard::GetAudioOutputSourceMapPair(uint32_t* selector, uint32_t* pair) {
  return PresetThenRead(selector, pair, 2, kNoAudioSystem, [this](uint32_t& s, uint32_t& p) {
    return GetAudioOutputSourceMapPair(s, p);
  });
}
bool CKIVOCard::GetAudioOutputSourceMapPair(uint32_t& selector, uint32_t& pair) {
  return ReadMapBits24To31(*this, kSelectorAndPair, true, selector, pair);
}
bool CKIVOCard::GetAudioOutputSourceMapPairRaw(uint32_t& selector, uint32_t& pair) {
  return ReadMapBits24To31(*this, kSelectorAndPair, false, selector, pair);
}
