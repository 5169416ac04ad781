#pragma once
// Fixtures of a CKIVOCard opened on board 0 of the test's own card directory, with the card's
// image at hand for setting up registers and faults behind the library's back and for checking
// what the library wrote.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "kivo/card/card.h"
#include "kivo/sim/sim_store.h"
#include "tests/support/sim_card.h"
#include "tests/support/sim_dir.h"

namespace kivo::testing {

// Board 0 as enumeration creates it (blank, of the default model), opened and mapped.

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

// Board 0 as the model each test opens (the one card of the directory).
class ModelCardTest : public SimCardTest {
 protected:
  // Makes board 0 a fresh blank card of `device` in place of any card before, and opens it.
  void Open(uint32_t device) {
    card_.reset();
    sim_.reset();
    RemoveAllCards(sim_dir_);
    sim_ = std::make_unique<SimCard>(device);
    card_ = std::make_unique<CKIVOCard>(0);
    ASSERT_TRUE(card_->IsOpen());
  }

  std::unique_ptr<SimCard> sim_;
  std::unique_ptr<CKIVOCard> card_;
};

}  // namespace kivo::testing
