/*
 * Stores a route as a map from input to output and turns it into register writes.
 * ToRegisterWriteList looks up each input's select field, and ExportRoutingTable, on which
 * ExportRoutingTableTo and both shared-table accessors rest, copies that list into a fixed-size
 * table. Entries given as descriptors go the other way: the field is looked up as an input and
 * ends in AddConnection, which leaves an existing connection alone.
 */
#include "kivo/routing/signal_router.h"

#include <new>

#include "kivo/hardware/crosspoint_catalogue.h"

namespace {

constexpr uint32_t kConnectionCap = kRoutingTableEntries;

}  // namespace

RoutingTable* CKIVOSignalRouter::ExportRoutingTableTo(RoutingTable* table) const {
  return table && ExportRoutingTable(*table) ? table : nullptr;
}

const RoutingTable* CKIVOSignalRouter::SharedRoutingTable() const {
  static RoutingTable shared;
  // A failed export has already zeroed the table, so callers see no entries rather than those of
  // an earlier call.
  ExportRoutingTable(shared);
  return &shared;
}

const XptSelectDescriptor* CKIVOSignalRouter::SharedRoutingEntryAlias(uint32_t index) const {
  return SharedRoutingEntry(index);
}

uint32_t CKIVOSignalRouter::ConnectionCountAlias() const { return ConnectionCount(); }

bool CKIVOSignalRouter::AddDescriptorEntry(const XptSelectDescriptor& descriptor) {
  XptSelectDescriptor field = descriptor;
  field.value = 0;
  return AddConnection(CrosspointInputFromDescriptor(field), descriptor.value);
}

bool CKIVOSignalRouter::AddFieldsEntry(const XptSelectDescriptor&, uint32_t registerNum,
                                       uint32_t value, uint32_t mask, uint32_t shift) {
  // Tested before the add, so at 32 connections even an input already present is refused.
  if (ConnectionCount() >= kConnectionCap) return false;
  // The braces follow the descriptor's own order, mask and shift before value, unlike the
  // parameters.
  return AddDescriptorEntry({registerNum, mask, shift, value});
}

void CKIVOSignalRouter::ClearConnections() { connections_.clear(); }

const XptSelectDescriptor* CKIVOSignalRouter::SharedRoutingEntry(uint32_t index) const {
  static RoutingTable shared;
  static const XptSelectDescriptor kZeroEntry;
  // Rebuilt on each call, so a pointer answered earlier then shows this router's entries.
  ExportRoutingTable(shared);
  return index < shared.numEntries ? &shared.entries[index] : &kZeroEntry;
}

bool CKIVOSignalRouter::ExportRoutingTable(RoutingTable& table) const {
  table = RoutingTable{};
  std::vector<RegisterInfo> writes;
  if (!ToRegisterWriteList(writes)) return false;
  for (const RegisterInfo& write : writes) {
    // A list of 40 records fills entries 0 to 31 and still answers true.
    if (table.numEntries == kRoutingTableEntries) break;
    table.entries[table.numEntries++] = {write.registerNum, write.registerMask, write.registerShift,
                                         write.registerValue};
  }
  return true;
}

bool CKIVOSignalRouter::AddCappedConnectionByDescriptor(const XptSelectDescriptor& descriptor,
                                                        uint32_t output) {
  if (ConnectionCount() >= kConnectionCap) return false;
  return AddConnectionByDescriptor(descriptor, output);
}

bool CKIVOSignalRouter::AddConnection(int32_t input, uint32_t output) {
  connections_.emplace(input, output);
  return true;
}

bool CKIVOSignalRouter::AddConnectionByDescriptor(const XptSelectDescriptor& descriptor,
                                                  uint32_t output) {
  return AddConnection(CrosspointInputFromDescriptor(descriptor), output);
}

bool CKIVOSignalRouter::DropConnection(int32_t input, uint32_t output) {
  if (!IsConnectionPresent(input, output)) return false;
  connections_.erase(input);
  return true;
}

bool CKIVOSignalRouter::IsConnectionPresent(int32_t input, uint32_t output) const {
  const auto it = connections_.find(input);
  return it != connections_.end() && it->second == output;
}

bool CKIVOSignalRouter::IsInputRouted(int32_t input) const {
  return connections_.count(input) != 0;
}

void CKIVOSignalRouter::ClearConnectionsAlias() { ClearConnections(); }

uint32_t CKIVOSignalRouter::ConnectionCount() const {
  return static_cast<uint32_t>(connections_.size());
}

bool CKIVOSignalRouter::ToRegisterWriteList(std::vector<RegisterInfo>& writes) const {
  writes.clear();
  try {
    for (const auto& [input, output] : connections_) {
      const XptSelectDescriptor field = CrosspointSelectDescriptor(input);
      // Register 0 marks an input without a select field; a record for it would write to register
      // 0.
      if (field.registerNum == 0) continue;
      writes.push_back({field.registerNum, output, field.mask, field.shift});
    }
  } catch (const std::bad_alloc&) {
    // Drops the records gathered so far, so no caller applies half a route.
    writes.clear();
    return false;
  }
  return true;
}
