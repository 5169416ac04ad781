#pragma once
// Definitions of CKIVOCard field operations: the meanings of the rows of field_rows.h in the
// .cc that defines a family's operations. Include it, then the family's row list; `field` is a
// CardField (card_fields.h).
//
// Set##Name / Setter writes the value through `write` (WriteField, WriteCheckedField to refuse
//   a value wider than the field, or a family's own function of the same signature).
// Getter(Type*) answers false for null, else reads like Getter(Type&), which stores the field's
//   raw value only after a successful read.
// Flags are written as 1 or 0 and read as value != 0, stored only after a successful read.
// Indexed fields find their register as reg(index) and go through the (register, field) forms
//   of the same functions.
// Channel fields find their register in the channel table and refuse an index above 7 without
//   an access (WriteChannelField / ReadChannelField, or `write` of the same signature).
// KIVO_HANDWRITTEN and KIVO_NONVIRTUAL rows define nothing: the .cc defines those operations
// itself.

#include "kivo/card/card_fields.h"

#define KIVO_FIELD_SETTER(Setter, Type, field, write) \
  bool CKIVOCard::Setter(Type value) { return write(*this, field, value); }

#define KIVO_FIELD_GETTERS(Getter, Type, field)                                        \
  bool CKIVOCard::Getter(Type* value) { return value && Getter(*value); }              \
  bool CKIVOCard::Getter(Type& value) {                                                \
    return ReadAs(value, [&](uint32_t& raw) { return ReadField(*this, field, raw); }); \
  }

#define KIVO_FIELD_OPS(Name, Type, field, write)   \
  KIVO_FIELD_SETTER(Set##Name, Type, field, write) \
  KIVO_FIELD_GETTERS(Get##Name, Type, field)

#define KIVO_FLAG_SETTER(Setter, field) \
  bool CKIVOCard::Setter(bool flag) { return WriteFlag(*this, field, flag); }

#define KIVO_FLAG_GETTERS(Getter, field)                               \
  bool CKIVOCard::Getter(bool* flag) { return flag && Getter(*flag); } \
  bool CKIVOCard::Getter(bool& flag) { return ReadFlag(*this, field, flag); }

#define KIVO_FLAG_OPS(Name, field)   \
  KIVO_FLAG_SETTER(Set##Name, field) \
  KIVO_FLAG_GETTERS(Get##Name, field)

#define KIVO_INDEXED_FIELD_OPS(Name, Index, Type, reg, field, write)                               \
  bool CKIVOCard::Set##Name(Index index, Type value) {                                             \
    return write(*this, reg(index), field, value);                                                 \
  }                                                                                                \
  bool CKIVOCard::Get##Name(Index index, Type* value) {                                            \
    return value && Get##Name(index, *value);                                                      \
  }                                                                                                \
  bool CKIVOCard::Get##Name(Index index, Type& value) {                                            \
    return ReadAs(value, [&](uint32_t& raw) { return ReadField(*this, reg(index), field, raw); }); \
  }

#define KIVO_CHANNEL_FIELD_OPS(Name, Type, table, field, write)   \
  bool CKIVOCard::Set##Name(uint32_t channel, Type value) {       \
    return write(*this, table, channel, field, value);            \
  }                                                               \
  bool CKIVOCard::Get##Name(uint32_t channel, Type* value) {      \
    return value && Get##Name(channel, *value);                   \
  }                                                               \
  bool CKIVOCard::Get##Name(uint32_t channel, Type& value) {      \
    return ReadAs(value, [&](uint32_t& raw) {                     \
      return ReadChannelField(*this, table, channel, field, raw); \
    });                                                           \
  }

#define KIVO_REGISTER_OPS(Name, reg)                                 \
  KIVO_FIELD_SETTER(Write##Name, uint32_t, WholeOf(reg), WriteField) \
  KIVO_FIELD_GETTERS(Read##Name, uint32_t, WholeOf(reg))

#define KIVO_HANDWRITTEN(Return, Name, Parameters)

// ---- row kinds of audio, timecode (VPID, RP188) and the SDI interfaces ----
// Forwarded operations answer their call (a default argument stays in the declaration). Audio
// system fields find their register in the system's table (an index above 7 is refused without an
// access) and store a read value only after a successful read; fixed audio fields are one masked
// access of their register. Extended audio fields and SDI flags answer false without an access on a
// device without extended controls.

#define KIVO_OPERATION_FORWARD(Return, Name, Parameters, Call) \
  Return CKIVOCard::Name Parameters { return Call; }
#define KIVO_OPERATION_DEFAULT(value)

#define KIVO_AUDIO_SYSTEM_FIELD_OPS(Name, table, field, write)   \
  bool CKIVOCard::Set##Name(uint32_t value, uint32_t system) {   \
    return write(*this, table, system, field, value);            \
  }                                                              \
  bool CKIVOCard::Get##Name(uint32_t* value, uint32_t system) {  \
    return value && Get##Name(*value, system);                   \
  }                                                              \
  bool CKIVOCard::Get##Name(uint32_t& value, uint32_t system) {  \
    return ReadChannelField(*this, table, system, field, value); \
  }

#define KIVO_AUDIO_SYSTEM_FLAG_OPS(Name, table, field)          \
  bool CKIVOCard::Set##Name(uint32_t system, bool flag) {       \
    return WriteChannelFlag(*this, table, system, field, flag); \
  }                                                             \
  bool CKIVOCard::Get##Name(uint32_t system, bool& flag) {      \
    return ReadChannelFlag(*this, table, system, field, flag);  \
  }

#define KIVO_AUDIO_SYSTEM_REGISTER_READER(Reader, table)                  \
  bool CKIVOCard::Reader(uint32_t& value, uint32_t system) {              \
    return ReadChannelField(*this, table, system, kWholeRegister, value); \
  }

#define KIVO_AUDIO_SYSTEM_REGISTER_OPS(Name, table)                        \
  bool CKIVOCard::Write##Name(uint32_t value, uint32_t system) {           \
    return WriteChannelField(*this, table, system, kWholeRegister, value); \
  }                                                                        \
  KIVO_AUDIO_SYSTEM_REGISTER_READER(Read##Name, table)

#define KIVO_AUDIO_FIELD_GETTER(Getter, field) \
  bool CKIVOCard::Getter(uint32_t& value) { return ReadField(*this, field, value); }

#define KIVO_AUDIO_FLAG_GETTER(Getter, field) \
  bool CKIVOCard::Getter(bool& flag) { return ReadFlag(*this, field, flag); }

#define KIVO_AUDIO_FIELD_OPS(Name, field, write)       \
  KIVO_FIELD_SETTER(Set##Name, uint32_t, field, write) \
  KIVO_AUDIO_FIELD_GETTER(Get##Name, field)

#define KIVO_AUDIO_EXTENDED_FIELD_OPS(Name, table, field)                          \
  bool CKIVOCard::Set##Name(uint32_t system, uint32_t value) {                     \
    return DeviceSupportsExtendedControls(static_cast<uint32_t>(GetDeviceID())) && \
           WriteCheckedChannelField(*this, table, system, field, value);           \
  }                                                                                \
  bool CKIVOCard::Get##Name(uint32_t system, uint32_t& value) {                    \
    return DeviceSupportsExtendedControls(static_cast<uint32_t>(GetDeviceID())) && \
           ReadChannelField(*this, table, system, field, value);                   \
  }

#define KIVO_SDI_EXTENDED_FLAG_OPS(Name, table, field)                             \
  bool CKIVOCard::Set##Name(uint32_t index, bool flag) {                           \
    return DeviceSupportsExtendedControls(static_cast<uint32_t>(GetDeviceID())) && \
           WriteChannelFlag(*this, table, index, field, flag);                     \
  }                                                                                \
  bool CKIVOCard::Get##Name(uint32_t index, bool* flag) {                          \
    return flag && Get##Name(index, *flag);                                        \
  }                                                                                \
  bool CKIVOCard::Get##Name(uint32_t index, bool& flag) {                          \
    return DeviceSupportsExtendedControls(static_cast<uint32_t>(GetDeviceID())) && \
           ReadChannelFlag(*this, table, index, field, flag);                      \
  }

// ---- row kinds of format, csc, identity, interrupts, dma and flash ----
// Format fields go through WriteFormatField / ReadFormatField (card_fields.h). A format
// getter's row (with or without the channel) defines only the pointer form: false for null, else
// the reference form. CSC fields find their register in the CSC table (WriteCheckedChannelField,
// ReadChannelField; flags WriteChannelFlag, ReadChannelFlag).

#define KIVO_FORMAT_FIELD_OPS(Name, Type, field)                                               \
  bool CKIVOCard::Set##Name(Type value, uint32_t channel) {                                    \
    return WriteFormatField(*this, channel, field, value);                                     \
  }                                                                                            \
  bool CKIVOCard::Get##Name(Type* value, uint32_t channel) {                                   \
    return value && Get##Name(*value, channel);                                                \
  }                                                                                            \
  bool CKIVOCard::Get##Name(Type& value, uint32_t channel) {                                   \
    return ReadAs(value,                                                                       \
                  [&](uint32_t& raw) { return ReadFormatField(*this, channel, field, raw); }); \
  }

#define KIVO_FORMAT_CHANNEL_GETTER(Getter, Type) \
  bool CKIVOCard::Getter(Type* value, uint32_t channel) { return value && Getter(*value, channel); }

#define KIVO_FORMAT_GETTER(Getter, Type) \
  bool CKIVOCard::Getter(Type* value) { return value && Getter(*value); }

#define KIVO_CSC_FIELD_OPS(Name, Type, table, field)                                               \
  bool CKIVOCard::Set##Name(Type value, uint32_t csc) {                                            \
    return WriteCheckedChannelField(*this, table, csc, field, value);                              \
  }                                                                                                \
  bool CKIVOCard::Get##Name(Type* value, uint32_t csc) { return value && Get##Name(*value, csc); } \
  bool CKIVOCard::Get##Name(Type& value, uint32_t csc) {                                           \
    return ReadAs(value,                                                                           \
                  [&](uint32_t& raw) { return ReadChannelField(*this, table, csc, field, raw); }); \
  }

#define KIVO_CSC_FLAG_GETTERS(Getter, table, field)                                       \
  bool CKIVOCard::Getter(bool* flag, uint32_t csc) { return flag && Getter(*flag, csc); } \
  bool CKIVOCard::Getter(bool& flag, uint32_t csc) {                                      \
    return ReadChannelFlag(*this, table, csc, field, flag);                               \
  }

#define KIVO_CSC_FLAG_OPS(Name, table, field)                \
  bool CKIVOCard::Set##Name(bool flag, uint32_t csc) {       \
    return WriteChannelFlag(*this, table, csc, field, flag); \
  }                                                          \
  KIVO_CSC_FLAG_GETTERS(Get##Name, table, field)

#define KIVO_IDENTITY_FIELD_VALUE(Return, Getter, field, failed)                 \
  Return CKIVOCard::Getter() {                                                   \
    uint32_t value = 0;                                                          \
    return ReadField(*this, field, value) ? static_cast<Return>(value) : failed; \
  }

#define KIVO_NONVIRTUAL(Return, Name, Parameters)
