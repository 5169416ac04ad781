#pragma once
// A CKIVOCard opened on board 0 of the test's own card directory (enumeration creates that
// board blank), with the card's image mapped beside it for setting up registers and faults
// behind the library's back and for checking what the library wrote.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "kivo/card/card.h"
#include "kivo/sim/sim_store.h"
#include "tests/support/sim_dir.h"

namespace kivo::testing {

class OpenedCardTest : public SimCardTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(card_.IsOpen());
    mapping_ = sim::MapCard(sim::ListCards().at(0));
    ASSERT_NE(mapping_, nullptr);
  }
  // Register `n` of the image, read and written directly.
  uint32_t& Reg(uint32_t n) { return *mapping_->view().Register(n); }
  sim::SimCardHeader& Header() { return *mapping_->view().header; }
  // Makes every read (write) of `reg` fail, in place of any fault armed before.
  void FailRead(uint32_t reg) { ArmFault(Header().failRead, reg); }
  void FailWrite(uint32_t reg) { ArmFault(Header().failWrite, reg); }

  CKIVOCard card_;
  std::shared_ptr<sim::SimMapping> mapping_;

 private:
  void ArmFault(uint32_t (&slots)[sim::kMaxRegisterFaults], uint32_t reg) {
    sim::StoreWord(slots[0], reg);
    sim::StoreWord(Header().faultsArmed, 1);
  }
};

}  // namespace kivo::testing
