#pragma once
// The FPGA design of a simulated card. Writing a design number to virtual register 10050 loads
// that design: the load takes kDesignLoadMilliseconds, resets the registers the device's designs
// implement (0 up to one below DeviceMaxRegisterNumber) to 0 except the ones the hardware drives
// itself (design_load.h), brings the device ID and what the receivers report back, and records
// the design in SimCardHeader::loadedDesign. The driver's bitfile information
// (record kind 17) reports the loaded design as its bitfile type code.

#include <cstdint>

#include "kivo/platform/driver_port.h"
#include "kivo/sim/sim_image.h"

namespace kivo::sim {

struct SimHandle;

inline constexpr uint32_t kDesignLoadMilliseconds = 20;

// Kept at kConverterStateOffset.
struct SimDesignState {
  uint32_t loads;      // designs loaded since the card was created or reset
  uint32_t installed;  // non-zero: power-up loaded the installed bitfile (sim_boot.h)
};
static_assert(sizeof(SimDesignState) <= kConverterStateSize);

// Loads `design` (the value just written to register 10050).
void LoadSimDesign(const SimCardView& card, uint32_t design);
// The number of design loads so far.
uint32_t SimDesignLoads(const SimCardView& card);
// Forgets the loaded design and the load count.
void ResetSimDesign(const SimCardView& card);
// Loads the installed bitfile's design, as power-up does: `design` is its type code.
void BootSimDesign(const SimCardView& card, uint32_t design);

// Bitfile information records: the loaded design's number as type code, the device's design
// name, structure size 1028, the main FPGA; after power-up also the installed bitfile's
// length, date, time and part.
bool HandleBitfileInfo(SimHandle& handle, platform::IoctlBuffer& io);

}  // namespace kivo::sim
