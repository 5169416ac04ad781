// Whole-word access of the channel registers of channels 1-4, the status registers, the line
// counter, the flash programming register and the driver-kept slot code.

#include "kivo/card/card.h"
#include "kivo/hardware/register_map.h"

namespace {

// Goes through the same ReadRegister call as the hardware registers below, although the driver
// keeps the value.
constexpr uint32_t kVirtualRegisterSlotCode = 10371;
constexpr uint32_t kVirtualRegister10372 = 10372;
// Bit 9 in place (1 << 9), so a masked word is either 0 or 0x200 and has to be compared with zero,
// not with 1.
constexpr uint32_t kFlashProgramBit9 = 0x200;

}  // namespace

// A read-only register: the pointer form and the reference form.
#define KIVO_READ_WHOLE(Name, reg)                                        \
  bool CKIVOCard::Name(uint32_t* value) { return value && Name(*value); } \
  bool CKIVOCard::Name(uint32_t& value) { return ReadRegister(reg, &value); }
// A register written and read whole.
#define KIVO_WHOLE_REGISTER(Name, reg)                                              \
  bool CKIVOCard::Write##Name(uint32_t value) { return WriteRegister(reg, value); } \
  KIVO_READ_WHOLE(Read##Name, reg)

// Each use defines two overloads: the pointer form returns false for null before any register
// access, then forwards to the reference form, which does the read. KIVO_WHOLE_REGISTER adds a
// writer, so Ch1Control yields WriteCh1Control and both forms of ReadCh1Control. The writer passes
// on the whole 32-bit word, so to change one field a caller must read the word first and carry its
// other bits over.
KIVO_READ_WHOLE(GetSlotCode, kVirtualRegisterSlotCode)
KIVO_READ_WHOLE(ReadLineCount, RegLineCount)

KIVO_WHOLE_REGISTER(GlobalControl, RegGlobalControl)
KIVO_WHOLE_REGISTER(Ch1Control, RegCh1Control)
KIVO_WHOLE_REGISTER(Ch1PCIAccessFrame, RegCh1PCIAccessFrame)
KIVO_WHOLE_REGISTER(Ch1OutputFrame, RegCh1OutputFrame)
KIVO_WHOLE_REGISTER(Ch1InputFrame, RegCh1InputFrame)
KIVO_WHOLE_REGISTER(Ch2Control, RegCh2Control)
KIVO_WHOLE_REGISTER(Ch2PCIAccessFrame, RegCh2PCIAccessFrame)
KIVO_WHOLE_REGISTER(Ch2OutputFrame, RegCh2OutputFrame)
KIVO_WHOLE_REGISTER(Ch2InputFrame, RegCh2InputFrame)
KIVO_WHOLE_REGISTER(Ch3Control, kRegCh3Control)
KIVO_WHOLE_REGISTER(Ch3PCIAccessFrame, kRegCh3PCIAccessFrame)
KIVO_WHOLE_REGISTER(Ch3OutputFrame, kRegCh3OutputFrame)
KIVO_WHOLE_REGISTER(Ch3InputFrame, kRegCh3InputFrame)
KIVO_WHOLE_REGISTER(Ch4Control, kRegCh4Control)
KIVO_WHOLE_REGISTER(Ch4PCIAccessFrame, kRegCh4PCIAccessFrame)
KIVO_WHOLE_REGISTER(Ch4OutputFrame, kRegCh4OutputFrame)
KIVO_WHOLE_REGISTER(Ch4InputFrame, kRegCh4InputFrame)

KIVO_READ_WHOLE(ReadFlashProgramReg, RegFlashProgramReg)

KIVO_READ_WHOLE(ReadStatusRegister, RegStatus)
KIVO_READ_WHOLE(ReadStatus2Register, kRegStatus2)
KIVO_READ_WHOLE(ReadInputStatusRegister, RegInputStatus)
KIVO_READ_WHOLE(ReadInputStatus2Register, kRegInputStatus2)
KIVO_READ_WHOLE(ReadInput56StatusRegister, kRegInput56Status)
KIVO_READ_WHOLE(ReadInput78StatusRegister, kRegInput78Status)
KIVO_READ_WHOLE(ReadSDIInput3GStatusRegister, kRegSDIInput3GStatus)
KIVO_READ_WHOLE(ReadSDIInput3GStatus2Register, kRegSDIInput3GStatus2)
KIVO_READ_WHOLE(ReadSDI5678Input3GStatusRegister, kRegSDI5678Input3GStatus)

#undef KIVO_WHOLE_REGISTER
#undef KIVO_READ_WHOLE

bool CKIVOCard::IsFlashProgramBit9Set() {
  uint32_t value = 0;
  // A failed read also answers false, so false does not prove the bit is clear. A word of 0x300
  // gives true, 0x100 gives false.
  return ReadFlashProgramReg(value) && (value & kFlashProgramBit9) != 0;
}

bool CKIVOCard::IsSlotCodeDB07OrDB08() {
  uint32_t code = 0;
  // The whole word is compared, so a code with further high bits set, such as 0x1DB07, does not
  // match. A failed read answers false too.
  return GetSlotCode(code) && (code == 0xDB07 || code == 0xDB08);
}

bool CKIVOCard::ReadVirtualRegister10372(uint32_t* value) {
  // The null test comes first, so ReadRegister is never handed a null pointer.
  return value && ReadRegister(kVirtualRegister10372, value);
}
