#pragma once
// The row vocabulary of the register families' field lists (card/<family>/*_fields.inc). Each
// row names an accessor (or a run of overloads) and the field it reaches; a list holds its
// family's operations in slot order. card.h includes each list inside CKIVOCard with the
// meanings below (declarations); the family's .cc includes the same list after
// field_accessors.h, which gives the rows their definitions. This header is for card.h only: it
// defines the row macros, and card.h undefines them after the class.
//
// KIVO_FIELD_OPS(Name, Type, field, write): bool Set##Name(Type), Get##Name(Type*),
//   Get##Name(Type&).
// KIVO_FIELD_GETTERS(Getter, Type, field): bool Getter(Type*), Getter(Type&).
// KIVO_FIELD_SETTER(Setter, Type, field, write): bool Setter(Type).
// KIVO_FLAG_OPS(Name, field), KIVO_FLAG_GETTERS(Getter, field), KIVO_FLAG_SETTER(Setter, field):
//   the same with a bool.
// KIVO_INDEXED_FIELD_OPS(Name, Index, Type, reg, field, write): bool Set##Name(Index, Type),
//   Get##Name(Index, Type*), Get##Name(Index, Type&) on `field` of register reg(index).
// KIVO_CHANNEL_FIELD_OPS(Name, Type, table, field, write): bool Set##Name(channel, Type),
//   Get##Name(channel, Type*), Get##Name(channel, Type&) on `field` of the channel's register
//   in `table` (a channel table of register_tables.h).
// KIVO_REGISTER_OPS(Name, reg): bool Write##Name(uint32_t), Read##Name(uint32_t*),
//   Read##Name(uint32_t&): register `reg` written and read whole.
// KIVO_HANDWRITTEN(Return, Name, (Parameters)): an operation the family's .cc writes by hand;
//   the row keeps its slot among the generated ones and defines nothing.

#define KIVO_FIELD_SETTER(Setter, Type, field, write) virtual bool Setter(Type value);
#define KIVO_FIELD_GETTERS(Getter, Type, field) \
  virtual bool Getter(Type* value);             \
  virtual bool Getter(Type& value);
#define KIVO_FIELD_OPS(Name, Type, field, write)   \
  KIVO_FIELD_SETTER(Set##Name, Type, field, write) \
  KIVO_FIELD_GETTERS(Get##Name, Type, field)
#define KIVO_FLAG_SETTER(Setter, field) virtual bool Setter(bool flag);
#define KIVO_FLAG_GETTERS(Getter, field) \
  virtual bool Getter(bool* flag);       \
  virtual bool Getter(bool& flag);
#define KIVO_FLAG_OPS(Name, field)   \
  KIVO_FLAG_SETTER(Set##Name, field) \
  KIVO_FLAG_GETTERS(Get##Name, field)
#define KIVO_INDEXED_FIELD_OPS(Name, Index, Type, reg, field, write) \
  virtual bool Set##Name(Index index, Type value);                   \
  virtual bool Get##Name(Index index, Type* value);                  \
  virtual bool Get##Name(Index index, Type& value);
#define KIVO_CHANNEL_FIELD_OPS(Name, Type, table, field, write) \
  virtual bool Set##Name(uint32_t channel, Type value);         \
  virtual bool Get##Name(uint32_t channel, Type* value);        \
  virtual bool Get##Name(uint32_t channel, Type& value);
#define KIVO_REGISTER_OPS(Name, reg)        \
  virtual bool Write##Name(uint32_t value); \
  virtual bool Read##Name(uint32_t* value); \
  virtual bool Read##Name(uint32_t& value);
#define KIVO_HANDWRITTEN(Return, Name, Parameters) virtual Return Name Parameters;

// ---- row kinds of audio, timecode (VPID, RP188) and the SDI interfaces ----
// KIVO_OPERATION_FORWARD(Return, Name, (Parameters), Call): Return Name(Parameters) that
//   answers Call, a call written with the parameters' names: a fixed-index form of an indexed
//   operation, such as SetSDIOut1AudioSystem calling SetSDIOutputAudioSystem(0, system), or of
//   a helper of the defining .cc. A parameter's default argument is written
//   KIVO_OPERATION_DEFAULT(value) after its name: the declaration gets it, the definition not.
// KIVO_AUDIO_SYSTEM_FIELD_OPS(Name, table, field, write): bool Set##Name(uint32_t value,
//   uint32_t system), Get##Name(uint32_t*, system), Get##Name(uint32_t&, system) on `field` of
//   the audio system's register in `table`.
// KIVO_AUDIO_SYSTEM_FLAG_OPS(Name, table, field): bool Set##Name(uint32_t system, bool flag),
//   Get##Name(system, bool&).
// KIVO_AUDIO_SYSTEM_REGISTER_OPS(Name, table): bool Write##Name(uint32_t value, uint32_t
//   system), Read##Name(uint32_t&, system): the system's register whole.
//   KIVO_AUDIO_SYSTEM_REGISTER_READER(Reader, table) is the reader alone.
// KIVO_AUDIO_FIELD_OPS(Name, field, write): bool Set##Name(uint32_t), Get##Name(uint32_t&);
//   KIVO_AUDIO_FIELD_GETTER(Getter, field) and KIVO_AUDIO_FLAG_GETTER(Getter, field) are the
//   getters alone (uint32_t& and bool&).
// KIVO_AUDIO_EXTENDED_FIELD_OPS(Name, table, field): bool Set##Name(uint32_t system, uint32_t
//   value), Get##Name(system, uint32_t&) on `field` of the system's register in `table`, on
//   devices with extended controls only; the setter refuses a value wider than the field.
// KIVO_SDI_EXTENDED_FLAG_OPS(Name, table, field): bool Set##Name(uint32_t index, bool flag),
//   Get##Name(index, bool*), Get##Name(index, bool&) on `field` of the register of `index` in
//   `table`, on devices with extended controls only.

#define KIVO_OPERATION_FORWARD(Return, Name, Parameters, Call) virtual Return Name Parameters;
#define KIVO_OPERATION_DEFAULT(value) = value
#define KIVO_AUDIO_SYSTEM_FIELD_OPS(Name, table, field, write) \
  virtual bool Set##Name(uint32_t value, uint32_t system);     \
  virtual bool Get##Name(uint32_t* value, uint32_t system);    \
  virtual bool Get##Name(uint32_t& value, uint32_t system);
#define KIVO_AUDIO_SYSTEM_FLAG_OPS(Name, table, field) \
  virtual bool Set##Name(uint32_t system, bool flag);  \
  virtual bool Get##Name(uint32_t system, bool& flag);
#define KIVO_AUDIO_SYSTEM_REGISTER_READER(Reader, table) \
  virtual bool Reader(uint32_t& value, uint32_t system);
#define KIVO_AUDIO_SYSTEM_REGISTER_OPS(Name, table)          \
  virtual bool Write##Name(uint32_t value, uint32_t system); \
  KIVO_AUDIO_SYSTEM_REGISTER_READER(Read##Name, table)
#define KIVO_AUDIO_FIELD_GETTER(Getter, field) virtual bool Getter(uint32_t& value);
#define KIVO_AUDIO_FLAG_GETTER(Getter, field) virtual bool Getter(bool& flag);
#define KIVO_AUDIO_FIELD_OPS(Name, field, write)       \
  KIVO_FIELD_SETTER(Set##Name, uint32_t, field, write) \
  KIVO_AUDIO_FIELD_GETTER(Get##Name, field)
#define KIVO_AUDIO_EXTENDED_FIELD_OPS(Name, table, field)  \
  virtual bool Set##Name(uint32_t system, uint32_t value); \
  virtual bool Get##Name(uint32_t system, uint32_t& value);
#define KIVO_SDI_EXTENDED_FLAG_OPS(Name, table, field) \
  virtual bool Set##Name(uint32_t index, bool flag);   \
  virtual bool Get##Name(uint32_t index, bool* flag);  \
  virtual bool Get##Name(uint32_t index, bool& flag);

// ---- row kinds of format, csc, identity, interrupts, dma and flash ----
// KIVO_FORMAT_FIELD_OPS(Name, Type, field): bool Set##Name(Type, uint32_t channel = 0),
//   Get##Name(Type*, uint32_t channel = 0), Get##Name(Type&, uint32_t channel = 0) on `field`
//   of the global control register of the channel the format operations act on.
// KIVO_FORMAT_CHANNEL_GETTER(Getter, Type): bool Getter(Type*, uint32_t channel = 0), defined
//   by the row, and Getter(Type&, uint32_t channel = 0), which the family's .cc writes by hand.
//   KIVO_FORMAT_GETTER(Getter, Type) is the same without the channel.
// KIVO_CSC_FIELD_OPS(Name, Type, table, field): bool Set##Name(Type, uint32_t csc),
//   Get##Name(Type*, uint32_t csc), Get##Name(Type&, uint32_t csc) on `field` of the CSC's
//   register in `table` (value before index; the setter refuses a value wider than the field).
// KIVO_CSC_FLAG_OPS(Name, table, field), KIVO_CSC_FLAG_GETTERS(Getter, table, field): the same
//   with a bool.
// KIVO_IDENTITY_FIELD_VALUE(Return, Getter, field, failed): Return Getter() answering the
//   field's value, or `failed` when the read fails.
// KIVO_NONVIRTUAL(Return, Name, (Parameters)): an operation without a slot, written by hand in
//   the family's .cc (the row places its declaration among the family's operations).

#define KIVO_FORMAT_FIELD_OPS(Name, Type, field)             \
  virtual bool Set##Name(Type value, uint32_t channel = 0);  \
  virtual bool Get##Name(Type* value, uint32_t channel = 0); \
  virtual bool Get##Name(Type& value, uint32_t channel = 0);
#define KIVO_FORMAT_CHANNEL_GETTER(Getter, Type)          \
  virtual bool Getter(Type* value, uint32_t channel = 0); \
  virtual bool Getter(Type& value, uint32_t channel = 0);
#define KIVO_FORMAT_GETTER(Getter, Type) \
  virtual bool Getter(Type* value);      \
  virtual bool Getter(Type& value);
#define KIVO_CSC_FIELD_OPS(Name, Type, table, field) \
  virtual bool Set##Name(Type value, uint32_t csc);  \
  virtual bool Get##Name(Type* value, uint32_t csc); \
  virtual bool Get##Name(Type& value, uint32_t csc);
#define KIVO_CSC_FLAG_GETTERS(Getter, table, field) \
  virtual bool Getter(bool* flag, uint32_t csc);    \
  virtual bool Getter(bool& flag, uint32_t csc);
#define KIVO_CSC_FLAG_OPS(Name, table, field)      \
  virtual bool Set##Name(bool flag, uint32_t csc); \
  KIVO_CSC_FLAG_GETTERS(Get##Name, table, field)
#define KIVO_IDENTITY_FIELD_VALUE(Return, Getter, field, failed) virtual Return Getter();
#define KIVO_NONVIRTUAL(Return, Name, Parameters) Return Name Parameters;
