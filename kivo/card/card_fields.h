#pragma once
// Field access shared by the card's register families. A field is a (mask, shift) pair of one
// register; per-channel fields find their register in an 8-entry table by 0-based channel
// index, and an index above 7 is refused without an access.

#include <cstdint>
#include <optional>

#include "kivo/card/card.h"

struct RegisterField {
  uint32_t mask;
  uint32_t shift;
};

inline constexpr RegisterField kWholeRegister{0xFFFFFFFF, 0};

// A field of one fixed register.
struct CardField {
  uint32_t registerNumber;
  RegisterField field;
};

// The field (mask, shift) of register `reg`.
constexpr CardField FieldOf(uint32_t reg, uint32_t mask, uint32_t shift) {
  return {reg, {mask, shift}};
}

// Register `reg` whole.
constexpr CardField WholeOf(uint32_t reg) { return {reg, kWholeRegister}; }

// Bit `bit` alone (mask 1 << bit, shift bit), and that bit of register `reg`.
constexpr RegisterField BitField(uint32_t bit) { return {1u << bit, bit}; }
constexpr CardField BitOf(uint32_t reg, uint32_t bit) { return {reg, BitField(bit)}; }

// Entry `channel` of a channel table (register_tables.h); nothing for an index above 7.
std::optional<uint32_t> ChannelRegister(const uint32_t (&table)[9], uint32_t channel);

// The channel index the standard, geometry, rate and format operations act on: `channel` in
// per-channel-format mode (nothing when it is above 7), channel index 0 otherwise.
std::optional<uint32_t> FormatChannel(CKIVOCard& card, uint32_t channel);
// One masked write / read of `field` in the global control register of FormatChannel(channel);
// false without an access when there is no such channel. The read leaves `value` untouched on
// failure.
bool WriteFormatField(CKIVOCard& card, uint32_t channel, RegisterField field, uint32_t value);
bool ReadFormatField(CKIVOCard& card, uint32_t channel, RegisterField field, uint32_t& value);

// True when `value` fits in the field (setters refuse wider values instead of cutting them).
inline bool FieldHolds(RegisterField field, uint32_t value) {
  return value <= (field.mask >> field.shift);
}

// Runs `read` (a callable taking a uint32_t&) and, when it succeeds, stores the raw value it
// read into `value` as a T; `value` is untouched on failure.
template <typename T, typename Read>
bool ReadAs(T& value, Read read) {
  uint32_t raw = 0;
  if (!read(raw)) return false;
  value = static_cast<T>(raw);
  return true;
}

// One masked write / read. The read leaves `value` untouched on failure.
bool WriteField(CKIVOCard& card, uint32_t registerNumber, RegisterField field, uint32_t value);
bool ReadField(CKIVOCard& card, uint32_t registerNumber, RegisterField field, uint32_t& value);
// A masked write refused (false, no access) when the value does not fit the field.
bool WriteCheckedField(CKIVOCard& card, uint32_t registerNumber, RegisterField field,
                       uint32_t value);
// Flags are written as 1 or 0 and read as value != 0 (untouched on failure).
bool WriteFlag(CKIVOCard& card, uint32_t registerNumber, RegisterField field, bool flag);
bool ReadFlag(CKIVOCard& card, uint32_t registerNumber, RegisterField field, bool& flag);

// The same on a field of one fixed register.
bool WriteField(CKIVOCard& card, CardField field, uint32_t value);
bool WriteCheckedField(CKIVOCard& card, CardField field, uint32_t value);
bool ReadField(CKIVOCard& card, CardField field, uint32_t& value);
bool WriteFlag(CKIVOCard& card, CardField field, bool flag);
bool ReadFlag(CKIVOCard& card, CardField field, bool& flag);

// The same on the register of `channel` in `table`; false for an index above 7.
bool WriteChannelField(CKIVOCard& card, const uint32_t (&table)[9], uint32_t channel,
                       RegisterField field, uint32_t value);
bool ReadChannelField(CKIVOCard& card, const uint32_t (&table)[9], uint32_t channel,
                      RegisterField field, uint32_t& value);
bool WriteChannelFlag(CKIVOCard& card, const uint32_t (&table)[9], uint32_t channel,
                      RegisterField field, bool flag);
bool ReadChannelFlag(CKIVOCard& card, const uint32_t (&table)[9], uint32_t channel,
                     RegisterField field, bool& flag);
// The checked masked write on the register of `channel`: false, with no access, for an index
// above 7 or a value wider than the field.
bool WriteCheckedChannelField(CKIVOCard& card, const uint32_t (&table)[9], uint32_t channel,
                              RegisterField field, uint32_t value);

// A number whose bits lie apart in one register, one register bit per value bit, listed from
// the value's highest bit down; they are written in that order, one access each.
struct ScatteredBits {
  uint32_t count;
  uint32_t bits[4];
};
// Writes `value` (which must fit in count bits, else false without an access), stopping at the
// first failed write.
bool WriteScatteredBits(CKIVOCard& card, uint32_t registerNumber, const ScatteredBits& layout,
                        uint32_t value);
// Reads the bits back into a number; `value` is untouched unless every read succeeds.
bool ReadScatteredBits(CKIVOCard& card, uint32_t registerNumber, const ScatteredBits& layout,
                       uint32_t& value);
