// Register access records: one read or one masked write of a card register.

#include <cstring>

#include "kivo/hardware/design_load.h"
#include "kivo/hardware/driver_records.h"
#include "kivo/sim/sim_audio.h"
#include "kivo/sim/sim_cables.h"
#include "kivo/sim/sim_design.h"
#include "kivo/sim/sim_driver.h"
#include "kivo/sim/sim_engine.h"
#include "kivo/sim/sim_flash.h"
#include "kivo/sim/sim_lut.h"
#include "kivo/sim/sim_timecode.h"

namespace kivo::sim {
namespace {

// True when an injected fault makes accesses of `number` through `list` fail.
bool FaultArmed(const SimCardHeader& header, const uint32_t (&list)[kMaxRegisterFaults],
                uint32_t number) {
  // The count covers both lists, so nonzero only means that some fault is armed. With a single
  // write fault on register 50 it is 1, yet a read of 50 scans failRead, finds no match and goes
  // through.
  if (LoadWord(header.faultsArmed) == 0) return false;
  for (uint32_t i = 0; i < kMaxRegisterFaults; ++i)
    if (LoadWord(list[i]) == number) return true;
  return false;
}

}  // namespace

// Returns false for a refused access and sets bytesReturned only on success. Work tied to a
// register runs before the load on a read and after the store on a write, so both sides see
// current contents.
bool HandleRegisterAccess(SimHandle& handle, platform::IoctlBuffer& io) {
  // The size must match exactly before the buffer is treated as a record.
  if (io.size != sizeof(RegisterAccessRecord)) return false;
  auto* record = static_cast<RegisterAccessRecord*>(io.data);
  const SimCardView& card = handle.card();
  uint32_t* word = card.Register(record->registerNumber);
  if (!word) return false;
  // The field-ID bits of the status registers follow the verticals.
  if (record->registerNumber == kFieldIdRegister || record->registerNumber == kFieldIdRegister2)
    CatchUp(*handle.mapping);

  switch (record->header.direction) {
    case kDirectionGet:
      // An injected fault ends the read before any of the refresh steps below run.
      if (FaultArmed(*card.header, card.header->failRead, record->registerNumber)) return false;
      RefreshCabledInputs(*handle.mapping);
      if (IsFlashRegister(record->registerNumber)) FlashBeforeRead(handle, record->registerNumber);
      if (IsTimecodeRegister(record->registerNumber))
        TimecodeBeforeRead(*handle.mapping, record->registerNumber);
      if (IsAudioPositionRegister(record->registerNumber))
        AudioBeforeRead(handle, record->registerNumber);
      record->value = MaskedLoad(*word, record->mask, record->shift);
      break;
    case kDirectionSet:
      if (FaultArmed(*card.header, card.header->failWrite, record->registerNumber)) return false;
      // The check gets the whole word as the masked write would leave it, computed without
      // storing, so a refused write leaves the register unchanged.
      if (IsFlashSessionRegister(record->registerNumber) &&
          !FlashSessionAllowsWrite(handle, record->registerNumber,
                                   MaskedValue(LoadWord(*word), record->value, record->mask,
                                               record->shift)))
        return false;
      MaskedStore(*word, record->value, record->mask, record->shift);
      // The word is read back because a masked write may change only part of it, so record->value
      // alone may not be the resulting content.
      if (record->registerNumber == kVirtualRegisterLoadDesign)
        LoadSimDesign(card, LoadWord(*word));
      if (IsFlashRegister(record->registerNumber)) FlashAfterWrite(handle, record->registerNumber);
      if (IsLutSelectRegister(record->registerNumber)) LutAfterWrite(card);
      if (IsAudioControlRegister(record->registerNumber))
        AudioAfterWrite(handle, record->registerNumber);
      break;
    default:
      return false;
  }
  io.bytesReturned = sizeof(RegisterAccessRecord);
  return true;
}

}  // namespace kivo::sim
