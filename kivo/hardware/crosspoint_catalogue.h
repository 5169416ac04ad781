#pragma once
// The crosspoint catalogue: names and select fields of every input and output crosspoint of the
// card family (rows in crosspoint_inputs.inc and crosspoint_outputs.inc). Free functions over
// constant tables; none touches hardware and all accept any value: an undefined ID answers
// empty names, the all-zero descriptor and false.

#include <cstdint>
#include <string_view>

#include "kivo/hardware/crosspoint_types.h"

// The identifier ("KIVO_XptFrameBuffer1Input") or, with `display`, the display name ("FB 1").
// Input -1 is "KIVO_INPUT_CROSSPOINT_INVALID" / "???"; 0 and undefined IDs give "".
std::string_view CrosspointInputName(int32_t input, bool display);
// The same for outputs ("KIVO_XptBlack" / "Black"); unassigned IDs and IDs above 255 give "".
std::string_view CrosspointOutputName(uint32_t output, bool display);
// The short name of the compact routing text ("FB1"), or "" when the crosspoint has none.
std::string_view CrosspointInputShortName(int32_t input);
std::string_view CrosspointOutputShortName(uint32_t output);

// True for the IDs the catalogue names: inputs 1-133, and the assigned outputs.
bool CrosspointInputDefined(int32_t input);
bool CrosspointOutputDefined(uint32_t output);

// The input's select descriptor (value word 0): the field that holds its source. The all-zero
// descriptor for inputs without one (41-44 among them) and for undefined IDs. Input 127's is
// the whole of register 21, which no routing operation uses (see CrosspointIsRoutable).
XptSelectDescriptor CrosspointSelectDescriptor(int32_t input);

// The input whose catalogue descriptor equals `descriptor` in all four words (so a non-zero
// value word never matches), or -1. A field shared by two inputs answers 101 (not 102) and 130
// (not 129); the 3-bit standard fields of SDI outputs 1-4 (registers 129, 130, 169, 170, mask 7,
// shift 0) answer 41-44; input 127's descriptor is not recognised.
int32_t CrosspointInputFromDescriptor(const XptSelectDescriptor& descriptor);

// True when the input has a select field that routing reads and writes: a byte field, or input
// 131's single bit. False for inputs without a field, for 127 (the status register) and for
// undefined IDs.
bool CrosspointIsRoutable(int32_t input);
// The largest output ID the input's routable field can hold: 255 for a byte, 1 for a bit; 0 when
// the input is not routable.
uint32_t CrosspointMaxSource(int32_t input);

// The input / output that one of its names denotes (identifier, identifier without "KIVO_Xpt",
// display name or short name; letter case ignored), or -1 when no crosspoint of that kind has
// the name. Numbers are not names: callers parse them themselves.
int32_t FindInputCrosspoint(std::string_view name);
int64_t FindOutputCrosspoint(std::string_view name);
