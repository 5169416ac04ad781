// RP188 timecode of the frame-buffer channels: the mode bit, the three timecode registers, and
// the source code in bits 24-31 of the DBB register that picks the SDI input (of the channel's
// group of four) feeding the channel's timecode.

#include <iterator>

#include "kivo/card/card_fields.h"
#include "kivo/card/interfaces/input_sources.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/register_map.h"
#include "kivo/hardware/register_tables.h"

namespace {

// Covers the top byte of the DBB register, so writing the source code through it is kept apart
// from bit 23 and the bits below.
constexpr RegisterField kSourceField{0xFF000000, kRP188SourceShift};
constexpr RegisterField kBit23Field = BitField(23);
// The field is a byte wide, but only codes below the group size, 0 to 3, name an input.
constexpr uint32_t kNumSourceCodes = kRP188SourceGroup;

// The channel's mode bit as a field.
CardField ModeBit(uint32_t channel) {
  // Indexes the table without a check, so callers must test the channel first, as SetRP188Mode and
  // GetRP188Mode do.
  return BitOf(kRP188ModeBits[channel].registerNumber, kRP188ModeBits[channel].bit);
}

// The three registers of a channel in record order, with the record's member for each.
struct RP188Register {
  // The reference type accepts only tables of exactly nine entries, and the member pointer lets
  // one loop serve all three words.
  const uint32_t (&table)[9];
  uint32_t RP188Data::*member;
};
constexpr RP188Register kRP188Registers[] = {
    {kRP188DBBRegs, &RP188Data::DBB},
    {kRP188Bits0_31Regs, &RP188Data::Low},
    {kRP188Bits32_63Regs, &RP188Data::High},
};

}  // namespace

bool CKIVOCard::SetRP188Mode(uint32_t channel, KIVORP188Mode mode) {
  // Refuses KIVO_RP188_INVALID, which is 2 and would not fit the single mode bit.
  if (channel >= std::size(kRP188ModeBits) || mode > KIVO_RP188_INPUT) return false;
  return WriteField(*this, ModeBit(channel), mode);
}
bool CKIVOCard::GetRP188Mode(uint32_t channel, KIVORP188Mode* mode) {
  return mode && GetRP188Mode(channel, *mode);
}
bool CKIVOCard::GetRP188Mode(uint32_t channel, KIVORP188Mode& mode) {
  // Set before anything can fail, so a false result always comes with the invalid mode.
  mode = KIVO_RP188_INVALID;
  uint32_t value = 0;
  if (channel >= std::size(kRP188ModeBits) || !ReadField(*this, ModeBit(channel), value))
    return false;
  mode = static_cast<KIVORP188Mode>(value);
  return true;
}

bool CKIVOCard::SetRP188Data(uint32_t channel, const RP188Data& data) {
  // Stops at the first failed write, leaving earlier registers changed. The DBB word is written
  // whole, so it also replaces the source code and bit 23; a source set earlier survives only if
  // data.DBB carries it.
  for (const RP188Register& r : kRP188Registers)
    if (!WriteChannelField(*this, r.table, channel, kWholeRegister, data.*r.member)) return false;
  return true;
}
bool CKIVOCard::GetRP188Data(uint32_t channel, RP188Data* data) {
  return data && GetRP188Data(channel, *data);
}
bool CKIVOCard::GetRP188Data(uint32_t channel, RP188Data& data) {
  // A failure part way leaves the members already read in `data`, so its contents count only when
  // the result is true.
  for (const RP188Register& r : kRP188Registers)
    if (!ReadChannelField(*this, r.table, channel, kWholeRegister, data.*r.member)) return false;
  return true;
}

bool CKIVOCard::SetRP188Source(uint32_t channel, KIVOInputSource inputSource) {
  if (channel >= RegisterTableEntries(kRP188DBBRegs) ||
      channel >= DeviceCountVideoOutputs(static_cast<uint32_t>(GetDeviceID())))
    return false;
  // Channels 1-4 take the sources 0-7 only; the further names 8-13 of their inputs are refused.
  if (channel < kRP188SourceGroup && inputSource > KIVO_INPUTSOURCE_SDI4) return false;
  const auto input = SDIInputOfSource(inputSource);
  // The register stores a position within a group of four, so the input must be in the channel's
  // own group. For channel 5, input 6 is in group 1 as well and is stored as code 2; input 2 is in
  // group 0 and is refused.
  if (!input || *input / kRP188SourceGroup != channel / kRP188SourceGroup) return false;
  return WriteChannelField(*this, kRP188DBBRegs, channel, kSourceField, *input % kRP188SourceGroup);
}
bool CKIVOCard::GetRP188Source(uint32_t channel, KIVOInputSource* inputSource) {
  return inputSource && GetRP188Source(channel, *inputSource);
}
bool CKIVOCard::GetRP188Source(uint32_t channel, KIVOInputSource& inputSource) {
  // One past the last real source marks failure until a valid code has been read.
  inputSource = static_cast<KIVOInputSource>(kNumInputSources);
  uint32_t code = 0;
  // Codes 4 to 255 fit the byte but name no input of the group, so they are reported as failure.
  if (!ReadChannelField(*this, kRP188DBBRegs, channel, kSourceField, code) ||
      code >= kNumSourceCodes)
    return false;
  // Undoes the split made by SetRP188Source: channel 6 with code 1 gives 6 / 4 * 4 + 1, input 5.
  inputSource = *SourceOfSDIInput(channel / kRP188SourceGroup * kRP188SourceGroup + code);
  return true;
}

bool CKIVOCard::SetRP188SourceField(uint32_t channel, uint32_t code) {
  const auto reg = ChannelRegister(kRP188DBBRegs, channel);
  // Takes the code itself, without the device and group checks of SetRP188Source.
  return reg && WriteCheckedField(*this, *reg, kSourceField, code);
}
bool CKIVOCard::GetRP188SourceField(uint32_t channel, uint32_t* code) {
  return code && GetRP188SourceField(channel, *code);
}
bool CKIVOCard::GetRP188SourceField(uint32_t channel, uint32_t& code) {
  // Returns the stored byte as it is, including codes that GetRP188Source refuses.
  return ReadChannelField(*this, kRP188DBBRegs, channel, kSourceField, code);
}

bool CKIVOCard::GetRP188DBBBit23(uint32_t channel, bool* flag) {
  return flag && GetRP188DBBBit23(channel, *flag);
}
bool CKIVOCard::GetRP188DBBBit23(uint32_t channel, bool& flag) {
  return ReadChannelFlag(*this, kRP188DBBRegs, channel, kBit23Field, flag);
}
bool CKIVOCard::ClearRP188DBBBit23(uint32_t channel) {
  // Bit 23 shares its register with the source code, so it is cleared as a one-bit field rather
  // than by writing the whole word.
  return WriteChannelFlag(*this, kRP188DBBRegs, channel, kBit23Field, false);
}
