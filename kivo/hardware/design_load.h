#pragma once
// Loading an FPGA design: the driver loads the design whose number is written to virtual
// register 10050. The load resets the card's registers except the ones the hardware drives
// itself; software that wants its settings back saves and restores the others around the load.

#include <cstdint>

namespace kivo {

inline constexpr uint32_t kVirtualRegisterLoadDesign = 10050;

// True for a register a design load leaves as it was: flash programming (17), DMA control (48),
// serial number and flash access (51-63), and the status block (70-125). The device ID
// (register 50) comes up as the loaded design reports it.
bool IsKeptAcrossDesignLoad(uint32_t reg);

}  // namespace kivo
