/*
 * Turns reads and writes of register fields into masked register accesses on a CKIVOCard. The
 * register-number forms of WriteField and ReadField are the only places that touch the card's
 * registers directly; the flag, checked, channel, format and scattered-bit helpers all end in
 * them. Channel helpers first look up a register through ChannelRegister, and format helpers first
 * settle the channel through FormatChannel. A refused channel or value shows up as false, just
 * like a failed access, so callers cannot tell the two apart.
 */
#include "kivo/card/card_fields.h"

#include "kivo/hardware/register_tables.h"

// The array has nine elements, but index 8 is already refused, so the last element is never handed
// out as a channel's register.
std::optional<uint32_t> ChannelRegister(const uint32_t (&table)[9], uint32_t channel) {
  if (channel >= RegisterTableEntries(table)) return std::nullopt;
  return table[channel];
}

std::optional<uint32_t> FormatChannel(CKIVOCard& card, uint32_t channel) {
  // The mode is asked on each call and before the range test, so outside per-channel mode even
  // index 200 becomes 0. In that mode 5 stays 5 and 8 gives nothing.
  if (!card.IsMultiFormatActive()) return 0u;
  if (channel >= RegisterTableEntries(kGlobalControlRegs)) return std::nullopt;
  return channel;
}

// The value is given right-aligned, not in register position: a field with mask 0x300000 and shift
// 20 takes 0 to 3. Width is not checked here; WriteCheckedField does that.
bool WriteField(CKIVOCard& card, uint32_t registerNumber, RegisterField field, uint32_t value) {
  return card.WriteRegister(registerNumber, value, field.mask, field.shift);
}

bool ReadField(CKIVOCard& card, uint32_t registerNumber, RegisterField field, uint32_t& value) {
  return card.ReadRegister(registerNumber, &value, field.mask, field.shift);
}

bool WriteCheckedField(CKIVOCard& card, uint32_t registerNumber, RegisterField field,
                       uint32_t value) {
  return FieldHolds(field, value) && WriteField(card, registerNumber, field, value);
}

bool WriteFlag(CKIVOCard& card, uint32_t registerNumber, RegisterField field, bool flag) {
  return WriteField(card, registerNumber, field, flag ? 1 : 0);
}

bool ReadFlag(CKIVOCard& card, uint32_t registerNumber, RegisterField field, bool& flag) {
  uint32_t value = 0;
  // Reading into a local keeps the caller's flag unchanged when the access fails.
  if (!ReadField(card, registerNumber, field, value)) return false;
  flag = value != 0;
  return true;
}

bool WriteField(CKIVOCard& card, CardField field, uint32_t value) {
  return WriteField(card, field.registerNumber, field.field, value);
}

bool WriteCheckedField(CKIVOCard& card, CardField field, uint32_t value) {
  return WriteCheckedField(card, field.registerNumber, field.field, value);
}

bool ReadField(CKIVOCard& card, CardField field, uint32_t& value) {
  return ReadField(card, field.registerNumber, field.field, value);
}

bool WriteFlag(CKIVOCard& card, CardField field, bool flag) {
  return WriteFlag(card, field.registerNumber, field.field, flag);
}

bool ReadFlag(CKIVOCard& card, CardField field, bool& flag) {
  return ReadFlag(card, field.registerNumber, field.field, flag);
}

namespace {

// `access` on the register of `channel` in `table`; false without an access for an index above 7.
template <typename Access>
bool OnChannel(const uint32_t (&table)[9], uint32_t channel, Access access) {
  const auto reg = ChannelRegister(table, channel);
  // This tests whether a register was found, not its number, so register 0 would still be
  // accessed.
  return reg && access(*reg);
}

}  // namespace

bool WriteChannelField(CKIVOCard& card, const uint32_t (&table)[9], uint32_t channel,
                       RegisterField field, uint32_t value) {
  return OnChannel(table, channel,
                   [&](uint32_t reg) { return WriteField(card, reg, field, value); });
}

bool ReadChannelField(CKIVOCard& card, const uint32_t (&table)[9], uint32_t channel,
                      RegisterField field, uint32_t& value) {
  return OnChannel(table, channel,
                   [&](uint32_t reg) { return ReadField(card, reg, field, value); });
}

bool WriteChannelFlag(CKIVOCard& card, const uint32_t (&table)[9], uint32_t channel,
                      RegisterField field, bool flag) {
  return OnChannel(table, channel, [&](uint32_t reg) { return WriteFlag(card, reg, field, flag); });
}

bool ReadChannelFlag(CKIVOCard& card, const uint32_t (&table)[9], uint32_t channel,
                     RegisterField field, bool& flag) {
  return OnChannel(table, channel, [&](uint32_t reg) { return ReadFlag(card, reg, field, flag); });
}

bool WriteCheckedChannelField(CKIVOCard& card, const uint32_t (&table)[9], uint32_t channel,
                              RegisterField field, uint32_t value) {
  return FieldHolds(field, value) && WriteChannelField(card, table, channel, field, value);
}

bool WriteFormatField(CKIVOCard& card, uint32_t channel, RegisterField field, uint32_t value) {
  const auto index = FormatChannel(card, channel);
  // Index 0 passes this test, because the optional is checked for presence and not for a nonzero
  // value.
  return index && WriteChannelField(card, kGlobalControlRegs, *index, field, value);
}

bool ReadFormatField(CKIVOCard& card, uint32_t channel, RegisterField field, uint32_t& value) {
  const auto index = FormatChannel(card, channel);
  return index && ReadChannelField(card, kGlobalControlRegs, *index, field, value);
}

bool WriteScatteredBits(CKIVOCard& card, uint32_t registerNumber, const ScatteredBits& layout,
                        uint32_t value) {
  // The count test comes first because shifting a 32-bit value by 32 is undefined. With count 3,
  // value 7 passes and 8 is refused, since 8 >> 3 is 1.
  if (layout.count < 32 && (value >> layout.count) != 0) return false;
  for (uint32_t i = 0; i < layout.count; ++i) {
    // Takes the highest value bit first: with count 3, value 6 puts 1, 1 and 0 into bits[0],
    // bits[1] and bits[2].
    const uint32_t bit = (value >> (layout.count - 1 - i)) & 1;
    // Each bit is a separate access, so a failure midway leaves the bits before it already
    // changed.
    if (!WriteField(card, registerNumber, BitField(layout.bits[i]), bit)) return false;
  }
  return true;
}

bool ReadScatteredBits(CKIVOCard& card, uint32_t registerNumber, const ScatteredBits& layout,
                       uint32_t& value) {
  uint32_t result = 0;
  for (uint32_t i = 0; i < layout.count; ++i) {
    uint32_t bit = 0;
    if (!ReadField(card, registerNumber, BitField(layout.bits[i]), bit)) return false;
    // Rebuilds the number in the writer's order: bits read as 1, 1, 0 make the result 1, then 3,
    // then 6.
    result = (result << 1) | bit;
  }
  value = result;
  return true;
}
