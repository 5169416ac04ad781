#pragma once
// The LUT memory of a simulated card. Every LUT has two banks of 1024 ten-bit entries per colour
// component; the host reaches one bank at a time through the three register windows 512-2047
// (word k of a window holds entry 2k in bits 6-15 and entry 2k + 1 in bits 22-31). Which bank
// the windows show follows the host-access registers of the device's LUT layout:
//   layout 1: bit 28 of register 68 selects banks 8-9 (bank 8 + bit 20 of register 68); else
//             bit 29 of register 68 selects banks 4-7 (4 + bits 30-31 of register 68); else
//             banks 0-3 (bits 30-31 of register 0);
//   layout 2: register 376: the lowest LUT whose host-access enable (bits 0-7) is set, bank
//             2 x LUT + its host-access bank bit (bits 8-15); with none enabled, the windows keep
//             showing the bank last addressed.
// When the addressed bank changes, the windows' words are stored into the bank left and the
// words of the bank entered are loaded into the windows.

#include <cstdint>

#include "kivo/sim/sim_image.h"

namespace kivo::sim {

struct SimHandle;

inline constexpr uint32_t kSimLutBanks = 16;
inline constexpr uint32_t kSimLutWindowWords = 512;

struct SimLutState {
  uint32_t hostBank;  // the bank the windows show
  uint32_t banks[kSimLutBanks][3][kSimLutWindowWords];
};
static_assert(sizeof(SimLutState) <= kLutStateSize);

inline SimLutState& LutState(const SimCardView& card) {
  return *card.StateAt<SimLutState>(kLutStateOffset);
}

// True for the registers whose writes can change the bank the windows show.
bool IsLutSelectRegister(uint32_t registerNumber);
// Brings the windows to the bank the host-access registers now address.
void LutAfterWrite(const SimCardView& card);
// Empties every bank and the windows; the windows show bank 0.
void ResetLutMemory(const SimCardView& card);

}  // namespace kivo::sim
