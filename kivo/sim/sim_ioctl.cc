// The simulated driver's dispatch table: one row per control code it serves.

#include "kivo/hardware/driver_records.h"
#include "kivo/sim/sim_design.h"
#include "kivo/sim/sim_dma.h"
#include "kivo/sim/sim_driver.h"
#include "kivo/sim/sim_engine.h"

namespace kivo::sim {
namespace {

struct IoctlRow {
  uint32_t code;
  IoctlHandler handler;
};

// Rows are matched by code alone, so several record kinds can lead to one handler: the plain,
// routing and Ex transfers all reach HandleAutoCirculateTransfer. The two task kinds part ways:
// kRecordAutoCirculateTask is served with the frame stamps, and only kRecordAutoCirculateTaskSet
// reaches HandleAutoCirculateTask. The message row uses its code as it stands instead of deriving
// it from a record kind.
const IoctlRow kIoctlTable[] = {
    {IoctlCodeForKind(kRecordRegisterAccess), HandleRegisterAccess},
    {kDriverMessageIoctl, HandleDriverMessage},
    {IoctlCodeForKind(kRecordMemoryMap), HandleMemoryMap},
    {IoctlCodeForKind(kRecordInterruptEnable), HandleInterruptEnable},
    {IoctlCodeForKind(kRecordEvent), HandleEvent},
    {IoctlCodeForKind(kRecordBitfileInfo), HandleBitfileInfo},
    {IoctlCodeForKind(kRecordDmaTransfer), HandleDmaTransfer},
    {IoctlCodeForKind(kRecordSegmentedDma), HandleSegmentedDma},
    {IoctlCodeForKind(kRecordP2PDma), HandleP2PDma},
    {IoctlCodeForKind(kRecordAutoCirculateControl), HandleAutoCirculateControl},
    {IoctlCodeForKind(kRecordAutoCirculateInitMulti), HandleAutoCirculateInitMulti},
    {IoctlCodeForKind(kRecordAutoCirculateStatus), HandleAutoCirculateStatus},
    {IoctlCodeForKind(kRecordAutoCirculateFrameStamp), HandleAutoCirculateFrameStamp},
    {IoctlCodeForKind(kRecordAutoCirculateTask), HandleAutoCirculateFrameStamp},
    {IoctlCodeForKind(kRecordAutoCirculateTransfer), HandleAutoCirculateTransfer},
    {IoctlCodeForKind(kRecordAutoCirculateTransferRouting), HandleAutoCirculateTransfer},
    {IoctlCodeForKind(kRecordAutoCirculateTransferEx), HandleAutoCirculateTransfer},
    {IoctlCodeForKind(kRecordAutoCirculateTaskSet), HandleAutoCirculateTask},
};

}  // namespace

// Scans the table from the top and takes the first match, so a second row with the same code would
// never be reached. An unknown code gives nullptr, which the caller must test before calling.
IoctlHandler FindIoctlHandler(uint32_t code) {
  for (const IoctlRow& row : kIoctlTable)
    if (row.code == code) return row.handler;
  return nullptr;
}

}  // namespace kivo::sim
