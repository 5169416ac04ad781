#pragma once
// Power-up of a simulated card: what a card is once it has powered up and its driver has
// loaded. Its FPGA design is loaded (the design of the installed bitfile), the configuration
// flash holds an installed bitfile of the device's design, and every channel runs the
// device's default format (1080i 59.94 where the device can, else 525i 59.94) in 8-bit YCbCr,
// in display mode, with the output timing neutral. A blank card (sim create --blank, sim reset
// --blank, KIVO_SIM_BLANK=1 for cards made by enumeration) has every register at 0, no design
// and an erased flash instead.

#include <cstdint>
#include <vector>

#include "kivo/sim/sim_image.h"

namespace kivo::sim {

enum class PowerOn { kBooted, kBlank };

// What enumeration creates a card as: blank when KIVO_SIM_BLANK is set to a non-empty value
// other than "0", booted otherwise.
PowerOn PowerOnOfNewCards();

// The installed bitfile of a booted card of `deviceId`, as the bytes of the file (its header
// names the device's design, the part, the date and the time below).
std::vector<uint8_t> InstalledBitfile(uint32_t deviceId);
inline constexpr const char* kInstalledPart = "7k325tffg900";
inline constexpr const char* kInstalledDate = "2026/11/30";
inline constexpr const char* kInstalledTime = "12:00:00";

// The frame-buffer channels power-up programs: one per video output or input connector of the
// device (at least one, at most eight).
uint32_t PoweredChannels(uint32_t deviceId);

// Programs the registers of a card just reset to 0 as power-up leaves them, and loads the
// device's design.
void BootRegisters(const SimCardView& card);

}  // namespace kivo::sim
