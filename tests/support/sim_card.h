#pragma once
// A simulated card of a chosen model as board 0 of a private card directory, with direct
// access to its registers and header for setting up and checking what the library did.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "kivo/sim/sim_store.h"
#include "tests/support/sim_dir.h"

namespace kivo::testing {

class SimCard {
 public:
  // Creates board 0 as `deviceId` in the current card directory, blank (every register 0, no
  // design, an erased flash) unless `powerOn` asks for a booted card.
  explicit SimCard(uint32_t deviceId, sim::PowerOn powerOn = sim::PowerOn::kBlank) {
    std::string error;
    path_ = sim::CreateCard(deviceId, "", &error, powerOn);
    EXPECT_FALSE(path_.empty()) << error;
    mapping_ = sim::MapCard(path_, &error);
    EXPECT_NE(mapping_, nullptr) << error;
  }
  uint32_t Get(uint32_t reg) const { return sim::LoadWord(*mapping_->view().Register(reg)); }
  void Set(uint32_t reg, uint32_t value) { sim::StoreWord(*mapping_->view().Register(reg), value); }
  // The field (mask, shift) of a register.
  uint32_t Field(uint32_t reg, uint32_t mask, uint32_t shift) const {
    return (Get(reg) & mask) >> shift;
  }
  // Makes reads of every listed register fail (at most 16).
  void FailReads(std::initializer_list<uint32_t> regs) {
    auto& header = *mapping_->view().header;
    uint32_t i = 0;
    for (uint32_t reg : regs) sim::StoreWord(header.failRead[i++], reg);
    sim::StoreWord(header.faultsArmed, i);
  }
  // Makes writes of every listed register fail (at most 16).
  void FailWrites(std::initializer_list<uint32_t> regs) {
    auto& header = *mapping_->view().header;
    uint32_t i = 0;
    for (uint32_t reg : regs) sim::StoreWord(header.failWrite[i++], reg);
    sim::StoreWord(header.faultsArmed, std::max(i, sim::LoadWord(header.faultsArmed)));
  }
  sim::SimCardHeader& header() const { return *mapping_->view().header; }
  const sim::SimCardView& view() const { return mapping_->view(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::shared_ptr<sim::SimMapping> mapping_;
};

// Base fixture with board 0 a blank PellinTempest: eight channels, audio systems, SDI inputs and
// outputs, and every register of the family.
class TempestCardTest : public SimCardTest {
 protected:
  SimCard sim_{0x10538200};
};

// Removes every card image of the directory, so that the next SimCard is board 0 again.
inline void RemoveAllCards(const SimDir& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    std::filesystem::remove(entry.path());
}

}  // namespace kivo::testing
