#pragma once
// The pieces the binding files share: kivo.Error, the Python enums of the video vocabulary,
// argument conversion (channels, registers, names), and the Card object every group of card
// operations is added to. Each binding file adds one group with its Add* function.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "kivo/signals/test_pattern.h"

namespace kivo::python {

namespace py = pybind11;

// Raised as kivo.Error, carrying the library's own message.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Raised as kivo.ArgumentError: a kivo.Error that is also a TypeError, for an argument of the
// wrong type.
struct ArgumentError : Error {
  using Error::Error;
};

// Arguments the casters below take from any Python object, raising kivo.ArgumentError (not
// pybind11's bare TypeError) for one of the wrong type and kivo.Error for one out of range.
// Channel: 1-8 in Python, its index 0-7 here.
struct Channel {
  uint32_t index;
  int number() const { return static_cast<int>(index) + 1; }
};
// Int: any int that fits 32 bits signed (callers check their own range).
struct Int {
  int value;
  operator int() const { return value; }
};
// Word: an int 0 to 2^32-1.
struct Word {
  uint32_t value;
  operator uint32_t() const { return value; }
};
// Text: a str.
struct Text {
  std::string value;
  operator const std::string&() const { return value; }
};

// Throws Error("cannot <what>") unless `ok`.
void Require(bool ok, const std::string& what);

// The Python enums of the vocabulary (enum.IntEnum classes built from the library's name
// tables), one row each in vocabulary.cc.
enum class Vocabulary { kVideoFormat, kFrameBufferFormat, kStandard, kFrameRate, kMode };
// The enum member of `value`; a value outside the enum gives the plain int.
py::object ToEnum(Vocabulary kind, uint32_t value);
// A member, an int or a name (exact, then letter case ignored) as the number; Error for an
// unknown name or a value outside the enum, TypeError for anything else.
uint32_t FromEnum(Vocabulary kind, py::handle value);

// Channel 1-8 as its index 0-7; Error otherwise.
uint32_t ChannelIndex(py::handle channel);
// A register number (int, 0 to 2^32-1) or name; Error for an unknown name or a bad number.
uint32_t RegisterNumber(py::handle reg);
// A 32-bit unsigned value; Error naming `what` when it does not fit.
uint32_t U32(py::handle value, const char* what);
// The conversions of Int, Word and Text arguments.
int IntArgument(py::handle value);
uint32_t WordArgument(py::handle value);
std::string TextArgument(py::handle value);

// Runs `access` (a register access of `card`) with the GIL released when the card is served
// by kivod, where it waits for the network; a local register access takes less time than
// releasing and taking the GIL.
template <typename Access>
bool RegisterAccess(CKIVOCard& card, Access access) {
  if (!card.IsRemote()) return access();
  py::gil_scoped_release release;
  return access();
}

// kivo.Card: the device class chain (CKIVOTestPattern) of one board, local or on a host. It is
// opened by open() or on entering a with block and closed by close() or on leaving it; every
// operation on a closed card raises Error. An operation that releases the GIL, and a playout
// or capture ring, holds the device open for its whole run (Hold), so that close() from
// another thread or before the ring ends closes the device only when they are done with it.
class Card {
 public:
  Card(int board, std::string host);
  Card& Open();
  void Close();
  bool IsOpen() const { return card_ != nullptr; }
  // The open card; Error when closed.
  CKIVOTestPattern& Get();
  std::shared_ptr<CKIVOTestPattern> Hold();
  // Runs `call` (on the open card) with the GIL released and the card held; answers what it
  // answers. Error when closed.
  template <typename Call>
  auto WithoutGil(Call call) {
    const std::shared_ptr<CKIVOTestPattern> held = Hold();
    py::gil_scoped_release release;
    return call(*held);
  }
  int board() const { return board_; }
  const std::string& host() const { return host_; }

 private:
  int board_;
  std::string host_;
  std::shared_ptr<CKIVOTestPattern> card_;
};

void AddVocabulary(py::module_& m);
void AddCard(py::module_& m, py::class_<Card>& card);
void AddChannels(py::class_<Card>& card);
void AddSignals(py::class_<Card>& card);
void AddFrames(py::module_& m, py::class_<Card>& card);
void AddCirculate(py::module_& m, py::class_<Card>& card);
void AddRouting(py::module_& m, py::class_<Card>& card);
void AddSim(py::module_& sim);

}  // namespace kivo::python

namespace pybind11::detail {

// One caster per argument type above: load() converts or raises, so an argument of the wrong
// type never falls through to pybind11's "incompatible function arguments".
#define KIVO_ARGUMENT_CASTER(Type, typeName, convert, back)                        \
  template <>                                                                      \
  struct type_caster<kivo::python::Type> {                                         \
    PYBIND11_TYPE_CASTER(kivo::python::Type, const_name(typeName));                \
    bool load(handle src, bool) {                                                  \
      value = {convert(src)};                                                      \
      return true;                                                                 \
    }                                                                              \
    static handle cast(const kivo::python::Type& v, return_value_policy, handle) { \
      return pybind11::cast(back).release();                                       \
    }                                                                              \
  }
KIVO_ARGUMENT_CASTER(Channel, "int", kivo::python::ChannelIndex, v.number());
KIVO_ARGUMENT_CASTER(Int, "int", kivo::python::IntArgument, v.value);
KIVO_ARGUMENT_CASTER(Word, "int", kivo::python::WordArgument, v.value);
KIVO_ARGUMENT_CASTER(Text, "str", kivo::python::TextArgument, v.value);
#undef KIVO_ARGUMENT_CASTER

}  // namespace pybind11::detail
