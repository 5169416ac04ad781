// The channel family's field operations: one definition per row of channel_fields.inc (the
// channel control fields, the whole channel, status and control registers, the global- and
// DMA-control fields), and the tests built on them.

#include "kivo/card/field_accessors.h"
#include "kivo/hardware/register_map.h"
#include "kivo/hardware/register_tables.h"

namespace {

constexpr uint32_t kVirtualRegisterSlotCode = 10371;
constexpr uint32_t kVirtualRegister10372 = 10372;
constexpr uint32_t kFlashProgramBit9 = 0x200;

}  // namespace

bool CKIVOCard::IsFlashProgramBit9Set() {
  uint32_t value = 0;
  return ReadFlashProgramReg(value) && (value & kFlashProgramBit9) != 0;
}

bool CKIVOCard::IsSlotCodeDB07OrDB08() {
  uint32_t code = 0;
  return GetSlotCode(code) && (code == 0xDB07 || code == 0xDB08);
}

bool CKIVOCard::ReadVirtualRegister10372(uint32_t* value) {
  return value && ReadRegister(kVirtualRegister10372, value);
}

// The rows, after the fields they name.
#include "kivo/card/channel/channel_fields.inc"
