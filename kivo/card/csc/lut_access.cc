/*
 * Points the host windows at one LUT bank for the life of an object and copies that bank out
 * through them. The constructor checks LUT and bank before it touches the card, and the destructor
 * drops the enable on every return path. ReadLUT therefore builds the access first and reads the
 * windows only while it lives.
 */
#include "kivo/card/csc/lut_access.h"

LUTHostAccess::LUTHostAccess(CKIVOCard& card, uint32_t lut, uint32_t bank)
    : card_(card), lut_(lut) {
  const uint32_t id = card.GetDeviceID();
  if (!DeviceHasLUT(id, lut) || bank >= kLUTBanksPerLUT) return;
  if (DeviceLUTGeneration(id) == 2) {
    if (!card.SetLUTHostAccessEnable(true, lut)) return;
    // Set before the bank is selected, so that the destructor clears the enable even when the
    // selection is refused.
    enabled_ = true;
  }
  // Banks are numbered across LUTs: bank 1 of LUT 3 is 7.
  ok_ = card.SetLUTHostAccessBank(2 * lut + bank);
}

LUTHostAccess::~LUTHostAccess() {
  if (enabled_) card_.SetLUTHostAccessEnable(false, lut_);
}

bool LUTWindows(CKIVOCard& card, volatile uint32_t* (&windows)[3]) {
  constexpr uint32_t kWindows[] = {512, 1024, 1536};
  uintptr_t last = 0;
  // The last window starts at 1536 and holds 512 words, so it ends exactly at register 2047.
  if (!card.GetRegisterAddress(2047, last) || last == 0) return false;
  for (int c = 0; c < 3; ++c) {
    uintptr_t address = 0;
    if (!card.GetRegisterAddress(kWindows[c], address) || address == 0) return false;
    windows[c] = reinterpret_cast<volatile uint32_t*>(address);
  }
  return true;
}

bool ReadLUT(CKIVOCard& card, uint32_t lut, uint32_t bank, LUTContents& contents) {
  LUTHostAccess access(card, lut, bank);
  if (!access.ok()) return false;
  volatile uint32_t* windows[3];
  if (!LUTWindows(card, windows)) return false;
  for (int c = 0; c < 3; ++c) {
    const volatile uint32_t* window = windows[c];
    for (uint32_t k = 0; k < kLUTEntries / 2; ++k) {
      const uint32_t word = window[k];
      // For example, 0xFFC00040 holds 1 in the even entry and 1023 in the odd one.
      contents[c][2 * k] = (word >> 6) & 0x3FF;
      contents[c][2 * k + 1] = (word >> 22) & 0x3FF;
    }
  }
  return true;
}
