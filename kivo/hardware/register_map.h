#pragma once
// The register map: the number and name of every register of the card.
//
//   0-511       the main register map; each has a constant named after it (RegGlobalControl = 0)
//   2048-2113   SDI receiver counters and the free-running clock; named, no constants
//   5120-5631   per-channel blocks of 64 registers (colour converters); unnamed
//   10000 and up  virtual registers whose values the driver keeps; unnamed

#include <cstdint>
#include <optional>
#include <string_view>

enum KIVORegisterNumber : uint32_t {
#define KIVO_REGISTER(number, name) name = number,
#define KIVO_REGISTER_NAME_ONLY(number, text)
#include "kivo/hardware/register_list.inc"
};

constexpr uint32_t kNumMainRegisters = 512;
constexpr uint32_t kFirstSDIReceiverRegister = 2048;
constexpr uint32_t kNumSDIReceiverRegisters = 66;  // 2048-2113
constexpr uint32_t kFirstChannelBlockRegister = 5120;
constexpr uint32_t kChannelBlockRegisters = 64;
constexpr uint32_t kFirstVirtualRegister = 10000;

// The name of a register of 0-511 or 2048-2113 ("RegGlobalControl", "SDI 1 RX Status"); an empty
// view for every other number. Views refer to constant storage that lives until exit.
std::string_view GetRegisterName(uint32_t registerNumber);

// The register that carries `name` (exact, case-sensitive match), or nothing. Where two registers
// share a name, the one with the named constant answers (kRegCh5Control is 384, not 346).
std::optional<uint32_t> FindRegisterByName(std::string_view name);
