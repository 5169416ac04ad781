#pragma once
// Accessor definitions shared by the register families: one macro defines the setter and the
// two getter forms of a field of one fixed register, so a family lists its fields as rows
// instead of writing each accessor out. The getter taking a pointer answers false for null and
// otherwise reads like the reference form.
//
//   KIVO_CARD_FIELD(Name, Type, reg, field, write, read)
//     bool Set<Name>(Type), bool Get<Name>(Type*), bool Get<Name>(Type&)
//   KIVO_CARD_FIELD_GETTERS(Getter, Type, reg, field, read)
//     bool <Getter>(Type*), bool <Getter>(Type&)   (a read-only field)
//
// `field` is a RegisterField; `write` and `read` are helpers of card_fields.h (WriteField or
// WriteCheckedField with ReadField for numbers, WriteFlag with ReadFlag for flags).

#include "card/card_fields.h"

#define KIVO_CARD_FIELD_GETTERS(Getter, Type, reg, field, read)           \
  bool CKIVOCard::Getter(Type* value) { return value && Getter(*value); } \
  bool CKIVOCard::Getter(Type& value) { return read(*this, reg, field, value); }

#define KIVO_CARD_FIELD(Name, Type, reg, field, write, read)                        \
  bool CKIVOCard::Set##Name(Type value) { return write(*this, reg, field, value); } \
  KIVO_CARD_FIELD_GETTERS(Get##Name, Type, reg, field, read)
