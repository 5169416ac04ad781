// The SDI bypass watchdog: control bits (register 310), time-out (311) and the kick that must
// precede every write of either (two fixed words into 313, then 312). The bit and time-out
// operations are the rows of sdi_watchdog_fields.inc, defined here.

#include "kivo/card/field_accessors.h"
#include "kivo/hardware/register_map.h"
#include "kivo/hardware/register_tables.h"

namespace {

// The words the watchdog takes as a kick; any other value is not a kick.
constexpr uint32_t kKick2Word = 0xA5A5A5A5;
constexpr uint32_t kKick1Word = 0x5A5A5A5A;

constexpr CardField WatchdogBit(uint32_t bit) {
  return {kRegSDIWatchdogControlStatus, BitField(bit)};
}

// Kicks, then writes `field`; nothing is written when the kick fails.
bool KickAndWrite(CKIVOCard& card, CardField field, uint32_t value) {
  return card.KickSDIWatchdog() && WriteField(card, field, value);
}

// Kicks, then writes 1 into `field` for the value 1 and 0 for any other.
bool KickAndWriteOne(CKIVOCard& card, CardField field, uint32_t value) {
  return KickAndWrite(card, field, value == 1 ? 1 : 0);
}

}  // namespace

// The rows, after the fields and writers they name.
#include "kivo/card/interfaces/sdi_watchdog_fields.inc"

bool CKIVOCard::KickSDIWatchdog() {
  return WriteRegister(kRegSDIWatchdogKick2, kKick2Word) &&
         WriteRegister(kRegSDIWatchdogKick1, kKick1Word);
}

bool CKIVOCard::GetSDIWatchdogState(SDIWatchdogState* state) {
  return state && GetSDIWatchdogState(*state);
}
bool CKIVOCard::GetSDIWatchdogState(SDIWatchdogState& state) {
  SDIWatchdogState read{};
  const bool ok = GetSDIWatchdogBit0(read.bit0) && GetSDIWatchdogBit1(read.bit1) &&
                  GetSDIWatchdogBit8(read.bit8) && GetSDIWatchdogBit9(read.bit9) &&
                  GetSDIWatchdogBit12(read.bit12) && GetSDIWatchdogBit4(read.bit4) &&
                  GetSDIWatchdogBit5(read.bit5) && GetSDIWatchdogTimeout(read.timeout);
  if (ok) state = read;
  return ok;
}

// Every part is written, each after its own kick; true only when all five writes succeeded.
bool CKIVOCard::SetSDIWatchdogState(const SDIWatchdogState& state) {
  const bool bit0 = SetSDIWatchdogBit0(state.bit0);
  const bool bit1 = SetSDIWatchdogBit1(state.bit1);
  const bool timeout = SetSDIWatchdogTimeout(state.timeout);
  const bool bit4 = SetSDIWatchdogBit4(state.bit4);
  const bool bit5 = SetSDIWatchdogBit5(state.bit5);
  return bit0 && bit1 && timeout && bit4 && bit5;
}
