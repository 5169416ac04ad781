#pragma once
// Host access to one bank of one LUT: while a LUTHostAccess lives, the three register windows
// (512, 1024, 1536) address that bank. ReadLUT reads a bank back through them.

#include <array>
#include <cstdint>

#include "kivo/card/card.h"
#include "kivo/card/csc/csc_widgets.h"

class LUTHostAccess {
 public:
  // Addresses bank `bank` (0 or 1) of `lut`: the host-access enable (layout 2) and the host
  // bank. ok() is false, with nothing left enabled, for a LUT the device lacks, a bank above 1
  // or a refused access.
  LUTHostAccess(CKIVOCard& card, uint32_t lut, uint32_t bank);
  // Clears the host-access enable (layout 2).
  ~LUTHostAccess();
  LUTHostAccess(const LUTHostAccess&) = delete;
  LUTHostAccess& operator=(const LUTHostAccess&) = delete;

  bool ok() const { return ok_; }

 private:
  CKIVOCard& card_;
  uint32_t lut_;
  bool enabled_ = false;
  bool ok_ = false;
};

// The 1024 entries of each colour component (red/Y, green/Cb, blue/Cr windows in that order).
using LUTContents = std::array<std::array<uint16_t, kLUTEntries>, 3>;

// The three windows, when the register window is mapped up to its last register (2047).
bool LUTWindows(CKIVOCard& card, volatile uint32_t* (&windows)[3]);

// Reads bank `bank` of `lut` into `contents`; false as LUTHostAccess, or when the register window
// cannot be mapped.
bool ReadLUT(CKIVOCard& card, uint32_t lut, uint32_t bank, LUTContents& contents);
