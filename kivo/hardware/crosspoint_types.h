#pragma once
// The vocabulary of the card's crosspoint matrix. Every destination (an input crosspoint: the
// video input of a processing block) chooses one source (an output crosspoint: the video output
// of a block) by holding the source's 8-bit ID in its select field.

#include <cstdint>

// Input crosspoint IDs (destinations): 1-133; 0 is no input and -1 the invalid input. Values
// are plain signed integers wherever they are passed, so any value may reach a lookup.
enum KIVOInputCrosspointID : int32_t {
  KIVO_INPUT_CROSSPOINT_INVALID = -1,
  KIVO_INPUT_CROSSPOINT_NONE = 0,
#define KIVO_XPT_INPUT(id, suffix, display, shortName, field) KIVO_Xpt##suffix = id,
#include "kivo/hardware/crosspoint_inputs.inc"
};

// Output crosspoint IDs (sources): 0-255, exactly the value a select field holds; 0 is black.
// IDs without an enumerator are unassigned.
enum KIVOOutputCrosspointID : uint32_t {
#define KIVO_XPT_OUTPUT(id, suffix, display, shortName) KIVO_Xpt##suffix = id,
#include "kivo/hardware/crosspoint_outputs.inc"
};

inline constexpr int32_t kFirstInputCrosspoint = 1;
inline constexpr int32_t kLastInputCrosspoint = 133;
inline constexpr uint32_t kLastOutputCrosspoint = 255;  // the widest value of a byte field

// A register field as four words: register number, mask, shift, value. As a select
// descriptor of the catalogue it names an input's select field (value 0; register 0 means the
// input has none); as a routing table entry its value is the output ID to write there.
struct XptSelectDescriptor {
  uint32_t registerNum = 0;
  uint32_t mask = 0;
  uint32_t shift = 0;
  uint32_t value = 0;
  friend bool operator==(const XptSelectDescriptor&, const XptSelectDescriptor&) = default;
};
static_assert(sizeof(XptSelectDescriptor) == 16);

// A route as at most 32 register writes, in a fixed 516-byte record: the count, then the
// entries; entries beyond the count are zero.
inline constexpr uint32_t kRoutingTableEntries = 32;
struct RoutingTable {
  uint32_t numEntries = 0;
  XptSelectDescriptor entries[kRoutingTableEntries] = {};
};
static_assert(sizeof(RoutingTable) == 516);
