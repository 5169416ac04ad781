// The card's routing operations against the simulated card: select field accessors, single
// connections, clearing, routing tables, applying a route as one batch and reading it back.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "kivo/card/card.h"
#include "kivo/hardware/crosspoint_catalogue.h"
#include "kivo/hardware/crosspoint_widgets.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/routing/signal_router.h"
#include "kivo/sim/sim_store.h"
#include "tests/support/counting_port.h"
#include "tests/support/opened_card.h"
#include "tests/support/sim_card.h"

namespace {

constexpr uint32_t kTempest = 0x10538200;    // every select register (up to 511)
constexpr uint32_t kTarsaLite = 0x10280300;  // registers up to 235

class CardRouting : public kivo::testing::ModelCardTest {
 protected:
  void SetUp() override { Open(kTempest); }
  void TearDown() override {
    card_.reset();
    kivo::platform::SetDriverPort(nullptr);
  }
  // The input's select field as the simulated card holds it.
  uint32_t Field(int32_t input) const {
    const XptSelectDescriptor d = CrosspointSelectDescriptor(input);
    return sim_->Field(d.registerNum, d.mask, d.shift);
  }
  void FailWrite(uint32_t reg) {
    auto& header = sim_->header();
    const uint32_t n = kivo::sim::LoadWord(header.faultsArmed);
    kivo::sim::StoreWord(header.failWrite[n], reg);
    kivo::sim::StoreWord(header.faultsArmed, n + 1);
  }

  kivo::testing::CountingPort port_;  // in use once a test installs it
};

struct Accessor {
  std::string name;
  uint32_t registerNum, byte;
  bool (CKIVOCard::*set)(uint32_t);
  bool (CKIVOCard::*get)(uint32_t*);
};
const Accessor kAccessors[] = {
#define KIVO_SELECT_ACCESSOR(name, registerNum, byte) \
  {#name, registerNum, byte, &CKIVOCard::SetSourceOf##name, &CKIVOCard::GetSourceOf##name},
#include "kivo/card/routing/select_accessors.inc"
};

// Each accessor pair writes and reads the field of the input it is named after (the catalogue's
// descriptor), touching nothing else of the register.
TEST_F(CardRouting, SelectAccessorsReachTheirInputsFields) {
  // The fixed count makes a pair added to or dropped from the list show up here.
  EXPECT_EQ(std::size(kAccessors), 70u);
  uint32_t value = 1;
  for (const Accessor& a : kAccessors) {
    SCOPED_TRACE(a.name);
    std::string inputName = a.name;
    // An accessor whose name ends in "Alias" shares the field of the input named without those
    // five letters.
    if (inputName.ends_with("Alias")) inputName.resize(inputName.size() - 5);
    const int32_t input = FindInputCrosspoint(inputName);
    // Group1Byte3 is the one name without an input in the catalogue, so its field is given by
    // hand: the top byte of register 136.
    const XptSelectDescriptor field =
        input > 0 ? CrosspointSelectDescriptor(input) : XptSelectDescriptor{136, 0xFF000000, 24, 0};
    EXPECT_TRUE(input > 0 || a.name == "Group1Byte3");
    sim_->Set(field.registerNum, 0);
    // The values run 1, 8, 57, 149, 40 and so on. They stay within 1 to 251, so they fit a byte
    // and are never zero, and neighbouring accessors get different ones.
    value = value * 7 % 251 + 1;
    ASSERT_TRUE(((*card_).*a.set)(value));
    EXPECT_EQ(sim_->Get(field.registerNum), value << field.shift);
    uint32_t read = 0;
    EXPECT_TRUE(((*card_).*a.get)(&read));
    EXPECT_EQ(read, value);
    EXPECT_FALSE(((*card_).*a.get)(nullptr));
    // 256 needs nine bits. It has to be refused rather than cut to 0, and the register must keep
    // the value written before.
    EXPECT_FALSE(((*card_).*a.set)(256));
    EXPECT_EQ(sim_->Get(field.registerNum), value << field.shift);
  }
  sim_->Set(250, 0x00AB0000);
  uint32_t source = 0;
  EXPECT_TRUE(card_->GetSourceOfMixer2BGVidInput(&source));
  EXPECT_EQ(source, 0xABu);
}

TEST_F(CardRouting, ConnectWritesOnlyFieldsThatExistAndValuesThatFit) {
  sim_->Set(21, 0x1234);
  EXPECT_TRUE(card_->Connect(45, 8));
  // Input 45 is selected in bits 8-15 of register 138, so output 8 appears as 8 << 8 = 0x0800.
  // Input 131 below has a single bit, 29 of register 142, which is why output 2 is refused for it.
  EXPECT_EQ(sim_->Get(138), 0x0800u);
  EXPECT_TRUE(card_->Connect(131, 1));
  EXPECT_EQ(sim_->Get(142), 1u << 29);
  const std::pair<int32_t, uint32_t> refused[] = {
      {41, 1},   {44, 1},   {127, 5}, {0, 1}, {-1, 1}, {134, 1},  // no usable select field
      {17, 256}, {17, 300}, {131, 2},                             // output does not fit
  };
  for (const auto& [input, output] : refused) {
    SCOPED_TRACE(input);
    EXPECT_FALSE(card_->Connect(input, output));
    bool may = true;
    // The return value says that the question could be answered; the answer itself is in may,
    // which starts as the opposite of what is expected.
    EXPECT_TRUE(card_->MayConnect(input, output, may));
    EXPECT_FALSE(may);
  }
  EXPECT_EQ(sim_->Get(21), 0x1234u);
  EXPECT_EQ(sim_->Get(136), 0u);
  EXPECT_EQ(sim_->Get(142), 1u << 29);
  bool may = false;
  EXPECT_TRUE(card_->MayConnect(45, 255, may));
  EXPECT_TRUE(may);

  uint32_t source = 99;
  // Failures treat the output differently: ReadSourceOf and IsInputFedBy reset it, while
  // IsInputFed leaves it alone for an input without a select field.
  EXPECT_FALSE(card_->ReadSourceOf(127, source));
  EXPECT_EQ(source, 0u);
  EXPECT_TRUE(card_->ReadSourceOf(45, source));
  EXPECT_EQ(source, 8u);
  bool fed = false;
  EXPECT_TRUE(card_->IsInputFedBy(45, 8, fed));
  EXPECT_TRUE(fed);
  EXPECT_TRUE(card_->IsInputFed(45, fed));
  EXPECT_TRUE(fed);
  // Unrouting writes source 0, which is what IsInputFed takes as not fed.
  EXPECT_TRUE(card_->UnrouteInput(45));
  EXPECT_TRUE(card_->IsInputFed(45, fed));
  EXPECT_FALSE(fed);
  fed = true;
  EXPECT_FALSE(card_->IsInputFed(41, fed));
  EXPECT_TRUE(fed);  // left as it was
  sim_->FailReads({138});
  // The field really holds 0 by now, so asking for source 0 would give true if the read worked.
  // False shows that a failed read is not taken for a match.
  EXPECT_FALSE(card_->IsInputFedBy(45, 0, fed));
  EXPECT_FALSE(fed);
}

TEST_F(CardRouting, RegistersTheDeviceLacksAreNeverTouched) {
  Open(kTarsaLite);
  sim_->Set(400, 0x11223344);
  sim_->Set(136, 0x55);
  uint32_t source = 7;
  EXPECT_FALSE(card_->ReadSourceOf(9, source));  // FB 5: register 400
  EXPECT_EQ(source, 0u);
  EXPECT_FALSE(card_->Connect(9, 1));
  EXPECT_TRUE(card_->ClearAllSelects());
  EXPECT_EQ(sim_->Get(136), 0u);
  EXPECT_EQ(sim_->Get(400), 0x11223344u);

  CKIVOSignalRouter router;
  router.AddConnection(9, 81);  // skipped: register 400
  router.AddConnection(1, 8);
  EXPECT_TRUE(card_->ApplyRouter(router));
  EXPECT_EQ(sim_->Get(137), 8u);
  EXPECT_EQ(sim_->Get(400), 0x11223344u);
}

// A route of 32 connections over the widgets PellinTempest has.
CKIVOSignalRouter WideRoute() {
  // Sources count up from 1, so each connection has its own and a mix-up between fields is
  // visible. The limit is tested in both loops because one widget can have several inputs and
  // could carry the count past 32.
  CKIVOSignalRouter router;
  uint32_t source = 1;
  std::set<int32_t> inputs;
  for (uint32_t w = 0; w < kNumWidgets && router.ConnectionCount() < 32; ++w) {
    if (!DeviceHasWidget(kTempest, w) || !WidgetInputs(w, inputs)) continue;
    for (int32_t input : inputs) {
      if (router.ConnectionCount() < 32) router.AddConnection(input, source++);
    }
  }
  return router;
}

TEST_F(CardRouting, ApplyIsOneBatchAndCaptureReadsTheSameRouteBack) {
  // The port is installed before the card is made again, so the new card's messages pass through
  // the counter. The counter is cleared afterwards to leave out those sent while opening.
  kivo::platform::SetDriverPort(&port_);
  auto& port = port_;
  card_ = std::make_unique<CKIVOCard>();
  const CKIVOSignalRouter route = WideRoute();
  ASSERT_EQ(route.ConnectionCount(), 32u);
  port.messagesTaken = 0;
  ASSERT_TRUE(card_->ApplyRouter(route));
  EXPECT_EQ(port.messagesTaken, 1);
  for (const auto& [input, output] : route.Connections()) EXPECT_EQ(Field(input), output);

  CKIVOSignalRouter back;
  // Capturing must replace the router's contents, not add to them, so the router starts with a
  // connection in it.
  back.AddConnection(2, 2);
  port.messagesTaken = 0;
  ASSERT_TRUE(card_->CaptureRouting(back));
  EXPECT_EQ(port.messagesTaken, 1);
  EXPECT_EQ(back.Connections(), route.Connections());

  // Replacing clears every select first; without it other fields stay.
  ASSERT_TRUE(card_->Connect(118, 29));  // Analog Out: not a widget of this device
  CKIVOSignalRouter small;
  small.AddConnection(45, 8);
  ASSERT_TRUE(card_->ApplyRouter(small, false));
  EXPECT_EQ(Field(118), 29u);
  EXPECT_EQ(Field(1), 1u);
  ASSERT_TRUE(card_->ApplyRouter(small, true));
  // Clearing goes by the registers the device has, not by its widgets: input 118 is cleared
  // although its widget is absent.
  EXPECT_EQ(Field(118), 0u);
  EXPECT_EQ(Field(1), 0u);
  EXPECT_EQ(Field(45), 8u);
}

TEST_F(CardRouting, ApplyChecksTheWholeRouteBeforeWriting) {
  CKIVOSignalRouter router;
  router.AddConnection(1, 8);
  // The bad entry sorts after the good one, so a route written entry by entry would already have
  // changed register 137 before reaching it.
  router.AddConnection(17, 300);
  sim_->Set(137, 0x42);
  EXPECT_FALSE(card_->ApplyRouter(router, true));
  EXPECT_EQ(sim_->Get(137), 0x42u);  // not even cleared
  EXPECT_EQ(sim_->Get(136), 0u);

  CKIVOSignalRouter withStatus;
  withStatus.AddConnection(127, 1);  // the status register is no select field
  withStatus.AddConnection(41, 1);
  sim_->Set(21, 0x77);
  // Inputs without a select field are skipped and the route succeeds; an output too large for its
  // field, as above, fails the whole route.
  EXPECT_TRUE(card_->ApplyRouter(withStatus));
  EXPECT_EQ(sim_->Get(21), 0x77u);

  FailWrite(137);
  EXPECT_FALSE(card_->ApplyRouter(router = CKIVOSignalRouter(), true));  // clearing fails
}

TEST_F(CardRouting, CaptureFailsWhenTheSelectsCannotBeRead) {
  ASSERT_TRUE(card_->Connect(1, 8));
  // The one connection made is not in register 250, yet the capture fails as a whole and empties
  // the router instead of giving a partial route.
  sim_->FailReads({250});
  CKIVOSignalRouter router;
  router.AddConnection(3, 3);
  EXPECT_FALSE(card_->CaptureRouting(router));
  EXPECT_EQ(router.ConnectionCount(), 0u);
  EXPECT_FALSE(card_->CaptureChannelRouting(0, router));
}

TEST_F(CardRouting, ChannelWalkFollowsTheSignalUpstreamAndEndsOnLoops) {
  // SDI Out 1 <== CSC 1 <== LUT 1 <== CSC 1: a loop; CSC 1's key input <== SDI In 2.
  ASSERT_TRUE(card_->Connect(45, 5));
  ASSERT_TRUE(card_->Connect(17, 4));
  ASSERT_TRUE(card_->Connect(33, 5));
  ASSERT_TRUE(card_->Connect(18, 2));
  ASSERT_TRUE(card_->Connect(47, 8));  // SDI Out 2: another channel
  ASSERT_TRUE(card_->Connect(1, 1));
  CKIVOSignalRouter router;
  ASSERT_TRUE(card_->CaptureChannelRouting(0, router));
  // From SDI Out 1 the walk reaches CSC 1 and follows both of its inputs, 17 and 18, then LUT 1
  // through 33. That leads back to CSC 1, which has been visited, so the walk ends with four
  // connections. Input 1 belongs to channel 1, whose output 47 is fed by source 8.
  EXPECT_EQ(router.Connections(),
            (std::map<int32_t, uint32_t>{{17, 4}, {18, 2}, {33, 5}, {45, 5}}));
  ASSERT_TRUE(card_->CaptureChannelRouting(1, router));
  EXPECT_EQ(router.Connections(), (std::map<int32_t, uint32_t>{{1, 1}, {47, 8}}));
  EXPECT_FALSE(card_->CaptureChannelRouting(8, router));
  EXPECT_EQ(router.ConnectionCount(), 0u);
  // A source whose widget the device lacks ends the walk there: HDMI In (widget 34).
  ASSERT_TRUE(card_->Connect(49, 23));
  ASSERT_TRUE(card_->CaptureChannelRouting(2, router));
  EXPECT_EQ(router.Connections(), (std::map<int32_t, uint32_t>{{49, 23}}));
}

TEST_F(CardRouting, RoutingTablesAreWrittenAsAWholeAndFailuresReported) {
  CKIVOSignalRouter router;
  router.AddConnection(45, 8);
  router.AddConnection(90, 81);
  RoutingTable table;
  ASSERT_TRUE(router.ExportRoutingTable(table));
  EXPECT_TRUE(card_->WriteRoutingTable(&table));
  EXPECT_EQ(Field(45), 8u);
  EXPECT_EQ(Field(90), 81u);
  EXPECT_FALSE(card_->WriteRoutingTable(nullptr));
  RoutingTable empty;
  EXPECT_TRUE(card_->WriteRoutingTable(&empty));
  // A table holds at most 32 entries; a larger count is refused.
  table.numEntries = 33;
  EXPECT_FALSE(card_->WriteRoutingTable(&table));
  table.numEntries = 2;
  // Entry 0 is input 45. Unlike ApplyRouter, which checks the route before writing, a table can
  // end up partly written when one of its registers fails.
  table.entries[0].value = 9;
  FailWrite(250);
  EXPECT_FALSE(card_->WriteRoutingTable(&table));
  EXPECT_EQ(Field(45), 9u);  // the other entry was still written
}

}  // namespace
