// Single select fields by input crosspoint, clearing every select, and raw routing tables.

#include <set>
#include <vector>

#include "kivo/card/card.h"
#include "kivo/hardware/crosspoint_catalogue.h"
#include "kivo/hardware/crosspoint_presence.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/register_tables.h"

namespace {

// The input's select descriptor when the card's device can route it.
bool UsableSelectField(CKIVOCard& card, int32_t input, XptSelectDescriptor& field) {
  // Checked before the descriptor is looked up, so `field` is filled only on success and callers
  // must not use it after false.
  if (!DeviceCanRouteInput(static_cast<uint32_t>(card.GetDeviceID()), input)) return false;
  field = CrosspointSelectDescriptor(input);
  return true;
}

}  // namespace

bool CKIVOCard::ReadSourceOf(int32_t input, uint32_t& output) {
  // Cleared first, so an input the device cannot route leaves 0 in `output` along with the false
  // result.
  output = 0;
  XptSelectDescriptor field;
  if (!UsableSelectField(*this, input, field)) return false;
  return ReadRegister(field.registerNum, &output, field.mask, field.shift);
}

bool CKIVOCard::Connect(int32_t input, uint32_t output) {
  XptSelectDescriptor field;
  // The source limit belongs to the input, so it is tested per input; a source above it is refused
  // before any register is written.
  if (output > CrosspointMaxSource(input) || !UsableSelectField(*this, input, field)) return false;
  return WriteRegister(field.registerNum, output, field.mask, field.shift);
}

// Source 0 is the unrouted state, which IsInputFed reports as not fed.
bool CKIVOCard::UnrouteInput(int32_t input) { return Connect(input, 0); }

bool CKIVOCard::IsInputFed(int32_t input, bool& fed) {
  bool black = false;
  // On failure `fed` keeps the caller's value, whereas IsInputFedBy sets its own to false first.
  if (!IsInputFedBy(input, 0, black)) return false;
  fed = !black;
  return true;
}

bool CKIVOCard::IsInputFedBy(int32_t input, uint32_t output, bool& fed) {
  fed = false;
  uint32_t source = 0;
  if (!ReadSourceOf(input, source)) return false;
  fed = source == output;
  return true;
}

bool CKIVOCard::MayConnect(int32_t input, uint32_t output, bool& may) {
  const int32_t deviceID = GetDeviceID();
  // `may` is filled in either way; the return value tells only whether the device ID was
  // available, with -1 meaning it was not.
  may = output <= CrosspointMaxSource(input) &&
        DeviceCanRouteInput(static_cast<uint32_t>(deviceID), input);
  return deviceID != -1;
}

bool CKIVOCard::ClearAllSelects() {
  const uint32_t maxRegister = DeviceMaxRegisterNumber(static_cast<uint32_t>(GetDeviceID()));
  // The group list names register 400 twice; each register is cleared once.
  std::set<uint32_t> registers;
  for (uint32_t i = 0; i < RegisterTableEntries(kXptSelectGroupRegs); ++i) {
    // Registers above the device's highest number are left out, so the batch holds only ones
    // within its range.
    if (kXptSelectGroupRegs[i] <= maxRegister) registers.insert(kXptSelectGroupRegs[i]);
  }
  std::vector<RegisterInfo> writes;
  // The full mask with shift 0 zeroes the whole register, and with it each select field it holds.
  for (uint32_t reg : registers) writes.push_back({reg, 0, 0xFFFFFFFF, 0});
  // Having nothing to clear counts as failure, unlike an empty table in WriteRoutingTable.
  return !writes.empty() && WriteRegisters(writes);
}

bool CKIVOCard::WriteRoutingTable(const RoutingTable* table) {
  // The count comes from the caller's table, so it is bounded before the loop uses it to index
  // `entries`.
  if (!table || table->numEntries > kRoutingTableEntries) return false;
  std::vector<RegisterInfo> writes;
  for (uint32_t i = 0; i < table->numEntries; ++i) {
    const XptSelectDescriptor& entry = table->entries[i];
    // Entries go out in table order and repeats are kept, since two entries may set different
    // fields of one register through their masks.
    writes.push_back({entry.registerNum, entry.value, entry.mask, entry.shift});
  }
  return writes.empty() || WriteRegisters(writes);
}
