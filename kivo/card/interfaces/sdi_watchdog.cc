// The SDI bypass watchdog: control bits (register 310), time-out (311) and the kick that must
// precede every write of either (two fixed words into 313, then 312).

#include "kivo/card/card_fields.h"
#include "kivo/hardware/register_map.h"

namespace {

// The words the watchdog takes as a kick; any other value is not a kick.
constexpr uint32_t kKick2Word = 0xA5A5A5A5;
constexpr uint32_t kKick1Word = 0x5A5A5A5A;

constexpr CardField WatchdogBit(uint32_t bit) {
  return {kRegSDIWatchdogControlStatus, BitField(bit)};
}

// Reads watchdog bit `bit` as 0 or 1 into `value` (untouched on failure).
bool ReadWatchdogBit(CKIVOCard& card, uint32_t bit, uint32_t& value) {
  bool flag = false;
  if (!ReadFlag(card, WatchdogBit(bit), flag)) return false;
  value = flag ? 1 : 0;
  return true;
}

// Kicks, then writes `field`; nothing is written when the kick fails.
bool KickAndWrite(CKIVOCard& card, CardField field, uint32_t value) {
  return card.KickSDIWatchdog() && WriteField(card, field, value);
}

}  // namespace

bool CKIVOCard::KickSDIWatchdog() {
  return WriteRegister(kRegSDIWatchdogKick2, kKick2Word) &&
         WriteRegister(kRegSDIWatchdogKick1, kKick1Word);
}

// A watchdog bit read as 0 or 1.
#define KIVO_WATCHDOG_GET(bit)                              \
  bool CKIVOCard::GetSDIWatchdogBit##bit(uint32_t* value) { \
    return value && GetSDIWatchdogBit##bit(*value);         \
  }                                                         \
  bool CKIVOCard::GetSDIWatchdogBit##bit(uint32_t& value) { \
    return ReadWatchdogBit(*this, bit, value);              \
  }
// A watchdog bit set from a number: 1 only for the value 1.
#define KIVO_WATCHDOG_SET(bit)                                        \
  bool CKIVOCard::SetSDIWatchdogBit##bit(uint32_t value) {            \
    return KickAndWrite(*this, WatchdogBit(bit), value == 1 ? 1 : 0); \
  }
// A watchdog bit read and set as a flag.
#define KIVO_WATCHDOG_FLAG(bit)                                 \
  bool CKIVOCard::GetSDIWatchdogBit##bit(bool* flag) {          \
    return flag && GetSDIWatchdogBit##bit(*flag);               \
  }                                                             \
  bool CKIVOCard::GetSDIWatchdogBit##bit(bool& flag) {          \
    return ReadFlag(*this, WatchdogBit(bit), flag);             \
  }                                                             \
  bool CKIVOCard::SetSDIWatchdogBit##bit(bool flag) {           \
    return KickAndWrite(*this, WatchdogBit(bit), flag ? 1 : 0); \
  }
KIVO_WATCHDOG_GET(12)
KIVO_WATCHDOG_GET(8)
KIVO_WATCHDOG_GET(9)
KIVO_WATCHDOG_GET(0)
KIVO_WATCHDOG_SET(0)
KIVO_WATCHDOG_GET(1)
KIVO_WATCHDOG_SET(1)
KIVO_WATCHDOG_FLAG(4)
KIVO_WATCHDOG_FLAG(5)
#undef KIVO_WATCHDOG_FLAG
#undef KIVO_WATCHDOG_SET
#undef KIVO_WATCHDOG_GET

bool CKIVOCard::GetSDIWatchdogTimeout(uint32_t* value) {
  return value && GetSDIWatchdogTimeout(*value);
}
bool CKIVOCard::GetSDIWatchdogTimeout(uint32_t& value) {
  return ReadRegister(kRegSDIWatchdogTimeout, &value);
}
bool CKIVOCard::SetSDIWatchdogTimeout(uint32_t value) {
  return KickAndWrite(*this, {kRegSDIWatchdogTimeout, kWholeRegister}, value);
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
