// CKIVOSignalRouter on its own: the connection set, the 32-entry routing table, descriptor
// entries, the register write list and the exact text forms.

#include "kivo/routing/signal_router.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "kivo/hardware/crosspoint_catalogue.h"

namespace {

// Adding to an input that already has a source returns true but changes nothing: 33 stays on 4 and
// the count stays 1. Giving an input another source therefore takes a drop first, and the drop
// must name the source in place; naming 132 returns false and removes nothing.
TEST(SignalRouter, AnInputKeepsItsFirstSourceUntilDropped) {
  CKIVOSignalRouter router;
  EXPECT_TRUE(router.AddConnection(33, 4));
  EXPECT_TRUE(router.AddConnection(33, 132));
  EXPECT_EQ(router.ConnectionCount(), 1u);
  EXPECT_TRUE(router.IsConnectionPresent(33, 4));
  EXPECT_FALSE(router.IsConnectionPresent(33, 132));
  EXPECT_FALSE(router.DropConnection(33, 132));
  EXPECT_TRUE(router.IsInputRouted(33));
  EXPECT_TRUE(router.DropConnection(33, 4));
  EXPECT_FALSE(router.IsInputRouted(33));
  EXPECT_EQ(router.ConnectionCount(), 0u);
}

TEST(SignalRouter, RoutingTableHoldsTheThirtyTwoLowestInputs) {
  CKIVOSignalRouter router;
  // The inputs go in from high to low, so the ascending table checked below cannot be a by-product
  // of insertion order.
  for (int32_t input = 100; input >= 61; --input) router.AddConnection(input, 1);  // 40 inputs
  RoutingTable table;
  // Leftover data in the last slot shows that the export overwrites what the caller's table held.
  table.entries[31].value = 99;
  ASSERT_TRUE(router.ExportRoutingTable(table));
  ASSERT_EQ(table.numEntries, 32u);
  // Inputs 61 to 92 fill the 32 slots; 93 to 100 stay in the router but are left out of the table.
  for (uint32_t i = 0; i < 32; ++i) {
    XptSelectDescriptor field = CrosspointSelectDescriptor(61 + static_cast<int32_t>(i));
    field.value = 1;
    EXPECT_EQ(table.entries[i], field) << i;
  }
  // Both calls carry a table limit and are refused with 40 connections present, leaving input 1
  // unrouted. AddConnectionByDescriptor has no such limit and takes the same input as the 41st
  // connection.
  EXPECT_FALSE(router.AddCappedConnectionByDescriptor(CrosspointSelectDescriptor(1), 8));
  EXPECT_FALSE(router.AddFieldsEntry({}, 137, 8, 0xFF, 0));
  EXPECT_FALSE(router.IsInputRouted(1));
  EXPECT_TRUE(router.AddConnectionByDescriptor(CrosspointSelectDescriptor(1), 8));  // no limit
  EXPECT_EQ(router.ConnectionCount(), 41u);

  EXPECT_EQ(router.SharedRoutingTable()->numEntries, 32u);
  // The shared table follows the current connections: input 1 is now the lowest, so it takes slot
  // 0 and input 92 falls out. An index past the last slot yields a blank descriptor, not a null
  // pointer.
  EXPECT_EQ(*router.SharedRoutingEntry(0), (XptSelectDescriptor{137, 0xFF, 0, 8}));
  EXPECT_EQ(*router.SharedRoutingEntry(32), XptSelectDescriptor{});
  RoutingTable other;
  EXPECT_EQ(router.ExportRoutingTableTo(&other), &other);
  EXPECT_EQ(router.ExportRoutingTableTo(nullptr), nullptr);
}

TEST(SignalRouter, DescriptorEntriesRecordTheirInputAndOutput) {
  CKIVOSignalRouter router;
  EXPECT_TRUE(router.AddDescriptorEntry({138, 0xFF00, 8, 15}));             // SDI Out 1 <== FB 2
  // The leading descriptor {1, 2, 3, 4} has no influence on the result. The input comes from
  // register 250, mask 0xFF0000 and shift 16, and 81 is the output.
  EXPECT_TRUE(router.AddFieldsEntry({1, 2, 3, 4}, 250, 81, 0xFF0000, 16));  // Mixer 2 BG <== FB 5
  EXPECT_TRUE(router.AddConnectionByDescriptor({137, 0xFF, 0, 0}, 1));
  // Here the descriptor has to match a select field with its value at 0. The 5 makes the match
  // fail, yet the call returns true and stores output 1 under input -1. AddDescriptorEntry
  // differs: it reads the output from the value, 15 above.
  EXPECT_TRUE(router.AddConnectionByDescriptor({137, 0xFF, 0, 5}, 1));  // value word: input -1
  EXPECT_TRUE(router.IsConnectionPresent(45, 15));
  EXPECT_TRUE(router.IsConnectionPresent(90, 81));
  EXPECT_TRUE(router.IsConnectionPresent(1, 1));
  EXPECT_TRUE(router.IsConnectionPresent(-1, 1));
}

TEST(SignalRouter, WriteListSkipsInputsWithoutASelectField) {
  CKIVOSignalRouter router;
  // None of these five inputs has a select field, so they add no register write and take no slot
  // in the exported table.
  for (int32_t input : {-1, 0, 41, 44, 134}) router.AddConnection(input, 8);
  router.AddConnection(131, 1);
  router.AddConnection(45, 8);
  // The entry already in the vector must be gone afterwards, since the list is replaced and not
  // appended to.
  std::vector<RegisterInfo> writes{{1, 2, 3, 4}};
  ASSERT_TRUE(router.ToRegisterWriteList(writes));
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].registerNum, 138u);
  // The value stays unshifted: output 8 is listed as 8 with shift 8, not as 0x800.
  EXPECT_EQ(writes[0].registerValue, 8u);
  EXPECT_EQ(writes[0].registerMask, 0xFF00u);
  EXPECT_EQ(writes[0].registerShift, 8u);
  EXPECT_EQ(writes[1].registerNum, 142u);
  // Input 131 is selected by one bit of its register, not by a byte-wide field like input 45.
  EXPECT_EQ(writes[1].registerMask, 1u << 29);
  RoutingTable table;
  ASSERT_TRUE(router.ExportRoutingTable(table));
  EXPECT_EQ(table.numEntries, 2u);
  EXPECT_EQ(table.entries[2], XptSelectDescriptor{});
}

TEST(SignalRouter, TextFormsOfSeveralConnections) {
  // The connections go in out of order, but the texts list them by ascending input number: 1, 45,
  // 123.
  CKIVOSignalRouter router;
  router.AddConnection(45, 8);    // SDI Out 1 <== FB 1 YUV
  router.AddConnection(1, 1);     // FB 1 <== SDI In 1
  router.AddConnection(123, 29);  // Pro Amp <== Test Pattern YUV (no short names)
  std::ostringstream verbose, compact;
  router.WriteSummary(verbose, true);
  router.WriteSummary(compact, false);
  EXPECT_EQ(verbose.str(),
            "3 routing entries:\n"
            "FB 1 <== SDI In 1\n"
            "SDI Out 1 <== FB 1 YUV\n"
            "Pro Amp <== Test Pattern YUV\n");
  // The compact form drops the count line. A connection without short names still gets its line,
  // with both sides blank.
  EXPECT_EQ(compact.str(),
            "FB1 <== SDIIn1\n"
            "SDIOut1 <== FB1\n"
            " <== \n");

  std::string text = "old";
  // The old text is replaced. The two middle flags together add the count comment and the
  // declaration; the last flag chooses between device.Connect and router.AddConnection lines.
  EXPECT_TRUE(router.WriteAsSource(text, true, true, false));
  EXPECT_EQ(text,
            "//  3 routing entries:\n"
            "CKIVOCard  device;\n"
            "device.Connect (KIVO_XptFrameBuffer1Input, KIVO_XptSDIIn1);\n"
            "device.Connect (KIVO_XptSDIOut1Input, KIVO_XptFrameBuffer1YUV);\n"
            "device.Connect (KIVO_XptProAmpInput, KIVO_XptTestPatternYUV);\n");
  EXPECT_TRUE(router.WriteAsSource(text, false, false, true));
  EXPECT_EQ(text,
            "router.AddConnection (KIVO_XptFrameBuffer1Input, KIVO_XptSDIIn1);\n"
            "router.AddConnection (KIVO_XptSDIOut1Input, KIVO_XptFrameBuffer1YUV);\n"
            "router.AddConnection (KIVO_XptProAmpInput, KIVO_XptTestPatternYUV);\n");

  CKIVOSignalRouter one;
  one.AddConnection(1, 1);
  EXPECT_TRUE(one.WriteAsSource(text, true, true, true));
  // A count of one takes the singular "entry"; zero, below, takes the plural.
  EXPECT_EQ(text,
            "//  1 routing entry:\n"
            "CKIVOSignalRouter  router;\n"
            "router.AddConnection (KIVO_XptFrameBuffer1Input, KIVO_XptSDIIn1);\n");
  std::ostringstream empty;
  CKIVOSignalRouter().WriteSummary(empty, true);
  EXPECT_EQ(empty.str(), "0 routing entries:\n");
}

// The virtual-table slot of a virtual operation, from its member pointer as the Itanium C++ ABI
// lays it out (the table offset in bytes plus one, then the this-adjustment).
template <typename Member>
size_t VirtualSlot(Member member) {
  // For a virtual member on x86-64 the first word is the byte offset into the table plus one: an
  // offset of 16 is stored as 17, and (17 - 1) / 8 gives slot 2. A non-virtual member would hold a
  // code address instead.
  struct {
    uintptr_t offsetPlusOne;
    ptrdiff_t adjustment;
  } representation;
  static_assert(sizeof(Member) == sizeof representation);
  // The bytes are copied because reading a member pointer through a cast to another type would be
  // undefined behaviour.
  std::memcpy(&representation, &member, sizeof representation);
  return (representation.offsetPlusOne - 1) / sizeof(void*);
}

TEST(SignalRouter, OperationsKeepTheirSlotOrder) {
  // The destructor takes the first two slots (complete and deleting destructor).
  const size_t slots[] = {
      VirtualSlot(&CKIVOSignalRouter::ExportRoutingTableTo),
      VirtualSlot(&CKIVOSignalRouter::SharedRoutingTable),
      VirtualSlot(&CKIVOSignalRouter::SharedRoutingEntryAlias),
      VirtualSlot(&CKIVOSignalRouter::ConnectionCountAlias),
      VirtualSlot(&CKIVOSignalRouter::AddDescriptorEntry),
      VirtualSlot(&CKIVOSignalRouter::AddFieldsEntry),
      VirtualSlot(&CKIVOSignalRouter::ClearConnections),
      VirtualSlot(&CKIVOSignalRouter::SharedRoutingEntry),
      VirtualSlot(&CKIVOSignalRouter::ExportRoutingTable),
      VirtualSlot(&CKIVOSignalRouter::AddCappedConnectionByDescriptor),
      VirtualSlot(&CKIVOSignalRouter::AddConnection),
      VirtualSlot(&CKIVOSignalRouter::AddConnectionByDescriptor),
      VirtualSlot(&CKIVOSignalRouter::DropConnection),
      VirtualSlot(&CKIVOSignalRouter::IsConnectionPresent),
      VirtualSlot(&CKIVOSignalRouter::IsInputRouted),
      VirtualSlot(&CKIVOSignalRouter::ClearConnectionsAlias),
      VirtualSlot(&CKIVOSignalRouter::ConnectionCount),
      VirtualSlot(&CKIVOSignalRouter::ToRegisterWriteList),
      VirtualSlot(&CKIVOSignalRouter::WriteSummary),
      VirtualSlot(&CKIVOSignalRouter::WriteAsSource),
  };
  // The list follows the declaration order, so its 20 operations must occupy slots 2 to 21.
  // Inserting or moving a virtual function in the class shifts the slots behind it.
  for (size_t i = 0; i < std::size(slots); ++i) EXPECT_EQ(slots[i], i + 2) << "operation " << i;
}

TEST(SignalRouter, AliasesForwardToTheirOperations) {
  CKIVOSignalRouter router;
  router.AddConnection(1, 1);
  router.AddConnection(45, 81);
  EXPECT_EQ(router.ConnectionCountAlias(), 2u);
  // The pointers themselves are compared, so the alias has to return the same shared entry, not an
  // equal copy.
  EXPECT_EQ(router.SharedRoutingEntryAlias(1), router.SharedRoutingEntry(1));
  EXPECT_EQ(router.SharedRoutingEntryAlias(1)->value, 81u);
  EXPECT_EQ(router.SharedRoutingEntryAlias(2)->registerNum, 0u);
  router.ClearConnectionsAlias();
  EXPECT_EQ(router.ConnectionCount(), 0u);
}

}  // namespace
