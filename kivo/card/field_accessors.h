#pragma once
// Definitions of CKIVOCard field operations, one line per field. Include only in the .cc that
// defines the operations; `field` is a CardField (card_fields.h).
//
// KIVO_FIELD_OPS(Name, Type, field, write): Set##Name(Type) writes the value through `write`
//   (WriteField, or WriteCheckedField to refuse a value wider than the field).
// KIVO_FIELD_GETTERS(Getter, Type, field): Getter(Type*) answers false for null, else reads like
//   Getter(Type&), which stores the field's raw value only after a successful read.
// KIVO_FLAG_OPS(Name, field): Set##Name(bool) writes 1 or 0; Get##Name(bool*) and
//   Get##Name(bool&) read value != 0, storing only after a successful read.
// KIVO_FLAG_GETTERS(Getter, field): the two getters of a read-only flag.

#include "kivo/card/card_fields.h"

#define KIVO_FIELD_GETTERS(Getter, Type, field)                           \
  bool CKIVOCard::Getter(Type* value) { return value && Getter(*value); } \
  bool CKIVOCard::Getter(Type& value) {                                   \
    uint32_t raw = 0;                                                     \
    if (!ReadField(*this, field, raw)) return false;                      \
    value = static_cast<Type>(raw);                                       \
    return true;                                                          \
  }

#define KIVO_FIELD_OPS(Name, Type, field, write)                               \
  bool CKIVOCard::Set##Name(Type value) { return write(*this, field, value); } \
  KIVO_FIELD_GETTERS(Get##Name, Type, field)

#define KIVO_FLAG_GETTERS(Getter, field)                               \
  bool CKIVOCard::Getter(bool* flag) { return flag && Getter(*flag); } \
  bool CKIVOCard::Getter(bool& flag) { return ReadFlag(*this, field, flag); }

#define KIVO_FLAG_OPS(Name, field)                                               \
  bool CKIVOCard::Set##Name(bool flag) { return WriteFlag(*this, field, flag); } \
  KIVO_FLAG_GETTERS(Get##Name, field)
