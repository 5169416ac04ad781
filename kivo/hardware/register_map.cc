#include "kivo/hardware/register_map.h"

#include <array>
#include <string>

namespace {

struct MainRegisterRow {
  uint32_t number;
  const char* name;
  bool hasConstant;  // false for a name that repeats an earlier register's
};

constexpr MainRegisterRow kMainRegisters[] = {
#define KIVO_REGISTER(number, name) {number, #name, true},
#define KIVO_REGISTER_NAME_ONLY(number, text) {number, text, false},
#include "kivo/hardware/register_list.inc"
};

constexpr bool RowsFollowRegisterNumbers() {
  for (uint32_t i = 0; i < std::size(kMainRegisters); ++i) {
    if (kMainRegisters[i].number != i) return false;
  }
  return std::size(kMainRegisters) == kNumMainRegisters;
}
static_assert(RowsFollowRegisterNumbers(), "register_list.inc must list 0-511 in order");

// Each SDI receiver n = 1-8 owns eight registers from 2048 + 8 (n - 1); nullptr marks the two
// unused ones, which are named after their register number instead.
constexpr const char* kReceiverRegisterKinds[8] = {
    "RX Status",          "RX CRC Error Count",    "RX Frame Count Low",
    "RX Frame Count High", "RX Frame Ref Count Low", "RX Frame Ref Count High",
    nullptr,              nullptr,
};
constexpr uint32_t kNumReceivers = 8;

// Built before main, released at exit.
const std::array<std::string, kNumSDIReceiverRegisters> kSDIReceiverNames = [] {
  std::array<std::string, kNumSDIReceiverRegisters> names;
  for (uint32_t i = 0; i < kNumReceivers * 8; ++i) {
    const uint32_t number = kFirstSDIReceiverRegister + i;
    const char* kind = kReceiverRegisterKinds[i % 8];
    names[i] = kind ? "SDI " + std::to_string(i / 8 + 1) + " " + kind
                    : "Unused SDI Register " + std::to_string(number);
  }
  names[kNumReceivers * 8] = "Free Running Clock Low";
  names[kNumReceivers * 8 + 1] = "Free Running Clock High";
  return names;
}();

}  // namespace

std::string_view GetRegisterName(uint32_t registerNumber) {
  if (registerNumber < kNumMainRegisters) return kMainRegisters[registerNumber].name;
  const uint32_t receiverIndex = registerNumber - kFirstSDIReceiverRegister;
  if (registerNumber >= kFirstSDIReceiverRegister && receiverIndex < kNumSDIReceiverRegisters) {
    return kSDIReceiverNames[receiverIndex];
  }
  return {};
}

std::optional<uint32_t> FindRegisterByName(std::string_view name) {
  for (const MainRegisterRow& row : kMainRegisters) {
    if (row.hasConstant && name == row.name) return row.number;
  }
  for (uint32_t i = 0; i < kNumSDIReceiverRegisters; ++i) {
    if (name == kSDIReceiverNames[i]) return kFirstSDIReceiverRegister + i;
  }
  return std::nullopt;
}
