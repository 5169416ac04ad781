// The simulated driver's dispatch table: one row per control code it serves.

#include "hardware/driver_records.h"
#include "sim/sim_dma.h"
#include "sim/sim_driver.h"

namespace kivo::sim {
namespace {

struct IoctlRow {
  uint32_t code;
  IoctlHandler handler;
};

// A control code is served only if it has a row here; a new handler needs one too.
const IoctlRow kIoctlTable[] = {
    {IoctlCodeForKind(kRecordRegisterAccess), HandleRegisterAccess},
    {kDriverMessageIoctl, HandleDriverMessage},
    {IoctlCodeForKind(kRecordMemoryMap), HandleMemoryMap},
    {IoctlCodeForKind(kRecordInterruptEnable), HandleInterruptEnable},
    {IoctlCodeForKind(kRecordEvent), HandleEvent},
    {IoctlCodeForKind(kRecordDmaTransfer), HandleDmaTransfer},
    {IoctlCodeForKind(kRecordSegmentedDma), HandleSegmentedDma},
    {IoctlCodeForKind(kRecordP2PDma), HandleP2PDma},
};

}  // namespace

// Searches the table from the top, so the first row with the code wins. An unknown code yields
// nullptr, which the caller must check before calling the result.
IoctlHandler FindIoctlHandler(uint32_t code) {
  for (const IoctlRow& row : kIoctlTable)
    if (row.code == code) return row.handler;
  return nullptr;
}

}  // namespace kivo::sim
