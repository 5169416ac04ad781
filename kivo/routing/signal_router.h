#pragma once
// CKIVOSignalRouter: a route held in memory, as a set of connections (an input crosspoint fed by
// one output crosspoint; IDs of hardware/crosspoint_types.h). It holds no device: a program
// builds one (or CKIVOCard::CaptureRouting reads one from a card) and CKIVOCard::ApplyRouter
// writes it. Every iteration (register writes, routing table, texts) goes in increasing input
// ID. An input has at most one source; the set has no size limit except where an operation
// names the routing table's 32. Not thread-safe; SharedRoutingTable and SharedRoutingEntry also
// share process-wide tables between all routers.

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "kivo/hardware/crosspoint_types.h"
#include "kivo/hardware/driver_types.h"

class CKIVOSignalRouter {
 public:
  CKIVOSignalRouter() = default;
  virtual ~CKIVOSignalRouter() = default;

  // ExportRoutingTable into *table; answers `table` (null when the export failed or `table` is
  // null).
  virtual RoutingTable* ExportRoutingTableTo(RoutingTable* table) const;
  // ExportRoutingTable into one process-wide table, overwritten by every call on any router;
  // answers a pointer to it.
  virtual const RoutingTable* SharedRoutingTable() const;
  // SharedRoutingEntry(index) and ConnectionCount(), in slots of their own.
  virtual const XptSelectDescriptor* SharedRoutingEntryAlias(uint32_t index) const;
  virtual uint32_t ConnectionCountAlias() const;
  // Records the connection that a routing table entry describes: the input whose select field
  // the descriptor names (looked up with the value word cleared) fed by the value word as the
  // output. An entry naming no catalogue field records input -1, which is never applied.
  virtual bool AddDescriptorEntry(const XptSelectDescriptor& descriptor);
  // The same for an entry given as words; false when the router already holds 32 or more
  // connections. The first argument is accepted and ignored.
  virtual bool AddFieldsEntry(const XptSelectDescriptor& ignored, uint32_t registerNum,
                              uint32_t value, uint32_t mask, uint32_t shift);
  // Empties the set.
  virtual void ClearConnections();
  // ExportRoutingTable into a second process-wide table; a pointer to its entry `index` when
  // the index is below its count, else to a process-wide all-zero entry.
  virtual const XptSelectDescriptor* SharedRoutingEntry(uint32_t index) const;
  // Zeroes `table`, then fills it with the register write list's records in order, stopping
  // after 32 (so a larger route keeps its 32 lowest inputs). False when the list cannot be built.
  virtual bool ExportRoutingTable(RoutingTable& table) const;
  // AddConnection(CrosspointInputFromDescriptor(descriptor), output); false when the router
  // already holds 32 or more connections.
  virtual bool AddCappedConnectionByDescriptor(const XptSelectDescriptor& descriptor,
                                               uint32_t output);
  // Adds the connection when the input has none yet; an input already connected keeps its old
  // source (drop it first to change it). Always true.
  virtual bool AddConnection(int32_t input, uint32_t output);
  // AddConnection(CrosspointInputFromDescriptor(descriptor), output), without the 32 limit.
  virtual bool AddConnectionByDescriptor(const XptSelectDescriptor& descriptor, uint32_t output);
  // Removes the input's connection only when it is fed by exactly `output`; true when removed.
  virtual bool DropConnection(int32_t input, uint32_t output);
  // True when the input is fed by `output`.
  virtual bool IsConnectionPresent(int32_t input, uint32_t output) const;
  // True when the input has a connection.
  virtual bool IsInputRouted(int32_t input) const;
  // ClearConnections(), in a slot of its own.
  virtual void ClearConnectionsAlias();
  // Number of connections.
  virtual uint32_t ConnectionCount() const;
  // Empties `writes`, then appends one record per connection whose input has a select field
  // (inputs without one, -1 and 41-44 among them, are skipped): the field's register, mask and
  // shift with the output ID as value. False, with `writes` empty, when memory runs out.
  virtual bool ToRegisterWriteList(std::vector<RegisterInfo>& writes) const;
  // The summary text. Verbose: "<count> routing entries:" then one line per connection of
  // display names, "SDI Out 1 <== FB 1 YUV". Compact: only the lines, of short names
  // ("SDIOut1 <== FB1"; an empty text where a crosspoint has no short name). Answers `stream`.
  virtual std::ostream& WriteSummary(std::ostream& stream, bool verbose) const;
  // The route as program source into `text` (emptied first): with `comment` a first line
  // "//  <count> routing entry:" ("entries:" unless the count is 1); with `declaration`
  // "CKIVOCard  device;" (or "CKIVOSignalRouter  router;" in router form); then per connection
  // "device.Connect (<input identifier>, <output identifier>);" (or
  // "router.AddConnection (...);" in router form). Every line ends in "\n". Always true.
  virtual bool WriteAsSource(std::string& text, bool comment, bool declaration,
                             bool routerForm) const;

  // The connections, input -> output, in increasing input ID.
  const std::map<int32_t, uint32_t>& Connections() const { return connections_; }

 private:
  std::map<int32_t, uint32_t> connections_;
};
