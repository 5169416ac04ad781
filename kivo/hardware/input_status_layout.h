#pragma once
// Where the card reports the signals arriving on its inputs. A receiver reports a few small
// fields (a frame-rate code, a scan or standard code, flags); each field lies in one or more
// bit slices of a status register. A layout lists the slices; decoding and encoding walk it, so
// the card's detectors and the simulated card's receivers read and write one description.

#include <cstdint>
#include <optional>
#include <span>

// The fields a receiver reports. `code` is the scan code of the SDI receivers and the reference,
// and the standard code of the HDMI and analog receivers.
enum InputStatusField : uint32_t {
  kInputRate,         // frame-rate code (KIVOFrameRate)
  kInputCode,         // scan or standard code
  kInputProgressive,  // the receiver sees a progressive scan
  kInputLocked,       // a signal is present (HDMI and analog)
  kInputSDLocked,     // analog: a standard-definition signal is present (bit 16)
  kInputSD625,        // analog: that signal has 625 lines (bit 18)
  kInputSD50Hz,       // analog: that signal runs at 50 Hz (bit 15)
  kNumInputStatusFields,
};

// The decoded fields, indexed by InputStatusField.
struct InputStatusFields {
  uint32_t value[kNumInputStatusFields] = {};
  uint32_t& operator[](InputStatusField f) { return value[f]; }
  uint32_t operator[](InputStatusField f) const { return value[f]; }
};

// `width` bits of a field, from bit `fieldShift` of the field, kept at bit `registerShift`.
struct InputStatusSlice {
  InputStatusField field;
  uint32_t fieldShift, width, registerShift;
};

// The slices of one receiver in its status register.
struct InputStatusLayout {
  uint32_t registerNumber;
  std::span<const InputStatusSlice> slices;
};

// SDI input `input` (0-7): its format status register and slices. Nothing is defined above 7.
const InputStatusLayout* SDIInputStatusLayout(uint32_t input);
// The reference input (register 22, bits 16-23).
const InputStatusLayout& ReferenceStatusLayout();
// The HDMI receiver of HDMI generation 1, or of generations 2 and 3 (register 126).
const InputStatusLayout& HDMIStatusLayout(uint32_t hdmiGeneration);
// The analog receiver (register 81).
const InputStatusLayout& AnalogStatusLayout();

// The 3G status group of SDI input `input` (0-7): its register and the shift of its group. Bit 0
// of the group flags a 3G level B signal; bit 2 is the input's control bit; bits 4 and 5 flag
// the VPID words.
struct SDIInput3GGroup {
  uint32_t registerNumber, shift;
};
std::optional<SDIInput3GGroup> SDIInput3GStatusGroup(uint32_t input);
inline constexpr uint32_t k3GLevelBBit = 0;
inline constexpr uint32_t k3GSecondBit = 1;
inline constexpr uint32_t k3GInputControlBit = 2;
// Bits 4 and 5 of the group flag that the input carries a VPID word A / word B.
inline constexpr uint32_t k3GVPIDAPresentBit = 4;
inline constexpr uint32_t k3GVPIDBPresentBit = 5;

// Mask and shift of `field`'s lowest slice under `layout` (a field of one slice is read whole
// this way); mask 0 when the layout does not report the field.
struct InputStatusFieldBits {
  uint32_t mask, shift;
};
InputStatusFieldBits InputStatusFieldPosition(const InputStatusLayout& layout,
                                              InputStatusField field);

// The fields of `word` under `layout`.
InputStatusFields DecodeInputStatus(const InputStatusLayout& layout, uint32_t word);
// The bits that report `fields` under `layout`, and the mask of every bit the layout owns.
// Field bits beyond the slices are dropped.
struct InputStatusBits {
  uint32_t bits, mask;
};
InputStatusBits EncodeInputStatus(const InputStatusLayout& layout, const InputStatusFields& fields);
