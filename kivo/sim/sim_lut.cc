/*
 * Swaps LUT banks in and out of the three register windows as the host-access registers change.
 * LutAfterWrite must run once a select register has been stored, because AddressedBank reads the
 * registers back from the card. The bank on show is kept in SimLutState in the card image.
 */
#include "kivo/sim/sim_lut.h"

#include <optional>

#include "kivo/hardware/device_caps.h"

namespace kivo::sim {
namespace {

bool Bit(uint32_t word, uint32_t bit) { return (word >> bit) & 1; }

// The bank the host-access registers address; nothing when no LUT is addressed.
std::optional<uint32_t> AddressedBank(const SimCardView& card) {
  switch (DeviceLUTGeneration(card.header->deviceId)) {
    case 1: {
      const uint32_t control = LoadWord(*card.Register(68));
      // Bit 28 wins over bit 29; bits 28 and 20 together give bank 9.
      if (Bit(control, 28)) return 8 + Bit(control, 20);
      if (Bit(control, 29)) return 4 + (control >> 30);
      return LoadWord(*card.Register(0)) >> 30;
    }
    case 2: {
      const uint32_t access = LoadWord(*card.Register(376));
      // Example: 0x0404 enables LUT 2 with its bank bit set, giving 2 x 2 + 1 = bank 5.
      for (uint32_t lut = 0; lut < 8; ++lut)
        if (Bit(access, lut)) return 2 * lut + Bit(access, 8 + lut);
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

uint32_t* Window(const SimCardView& card, uint32_t component) {
  return card.Register(kLutWindowRegisterFirst + component * kSimLutWindowWords);
}

}  // namespace

bool IsLutSelectRegister(uint32_t registerNumber) {
  return registerNumber == 0 || registerNumber == 68 || registerNumber == 376;
}

void LutAfterWrite(const SimCardView& card) {
  SimLutState& state = LutState(card);
  const auto bank = AddressedBank(card);
  const uint32_t current = LoadWord(state.hostBank);
  // Both numbers index banks, so either one out of range leaves everything untouched.
  if (!bank || *bank == current || *bank >= kSimLutBanks || current >= kSimLutBanks) return;
  for (uint32_t component = 0; component < 3; ++component) {
    uint32_t* window = Window(card, component);
    for (uint32_t k = 0; k < kSimLutWindowWords; ++k) {
      // Save before load: until this store, the window holds the only current copy of the bank
      // being left.
      StoreWord(state.banks[current][component][k], LoadWord(window[k]));
      StoreWord(window[k], LoadWord(state.banks[*bank][component][k]));
    }
  }
  StoreWord(state.hostBank, *bank);
}

// Does not consult the select registers; another bank appears only at the next LutAfterWrite.
void ResetLutMemory(const SimCardView& card) {
  SimLutState& state = LutState(card);
  StoreWord(state.hostBank, 0);
  for (auto& bank : state.banks)
    for (auto& component : bank)
      for (uint32_t& word : component) StoreWord(word, 0);
  for (uint32_t n = 0; n < kLutWindowRegisterCount; ++n) StoreWord(card.regs->lutWindows[n], 0);
}

}  // namespace kivo::sim
