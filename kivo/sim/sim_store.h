#pragma once
// The card directory of the simulated driver: where card images live, how they are created,
// listed, mapped and removed. Board numbers follow the sorted order of the image file names.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kivo/sim/sim_image.h"

namespace kivo::sim {

// $KIVO_SIM_DIR, else $XDG_RUNTIME_DIR/kivo, else /tmp/kivo-<uid>.
std::string CardDirectory();

// A card image mapped into this process (header and registers). Mappings are shared between
// the opens of one process and stay mapped until the process ends.
class SimMapping {
 public:
  ~SimMapping();
  SimMapping(const SimMapping&) = delete;
  SimMapping& operator=(const SimMapping&) = delete;

  const SimCardView& view() const { return view_; }
  const std::string& path() const { return path_; }
  // The card's whole frame memory, mapped shared at first use and released with the mapping;
  // null (size 0) when the image has no frame memory, is shorter than its header says or was
  // replaced under its name.
  uint8_t* frameMemory() const;
  uint64_t frameMemorySize() const;

 private:
  friend std::shared_ptr<SimMapping> MapCard(const std::string& path, std::string* error);
  SimMapping() = default;
  std::string path_;
  void* base_ = nullptr;
  void MapFrameMemory() const;
  mutable std::once_flag frameOnce_;
  mutable uint8_t* frameBase_ = nullptr;
  mutable uint64_t frameSize_ = 0;
  uint64_t device_ = 0, inode_ = 0;
  SimCardView view_;
};

// Maps the card image at `path`; nullptr (with a reason in *error when given) when the file is
// missing or not a card image.
std::shared_ptr<SimMapping> MapCard(const std::string& path, std::string* error = nullptr);

// The card image paths in board order. When the directory holds no card, board 0 is created
// first with the model named by KIVO_SIM_DEVICE (default PellinTempest); when that fails the
// list is empty and *error (when given) says why.
std::vector<std::string> ListCards(std::string* error = nullptr);

// Creates a new card image (the next board number) as model `deviceId`, with an optional slot
// text "DB01".."DB11" (any text is accepted and shows in the instance ID). Returns its path, or
// an empty string with the reason in *error.
std::string CreateCard(uint32_t deviceId, const std::string& slot, std::string* error);

// Deletes the image of a card. Processes that have it open keep their mapping until they close.
bool RemoveCard(const std::string& path, std::string* error);

// Returns every register of the card to its power-on state, clears all injected faults and
// removes the signals from its inputs.
void ResetCard(const SimCardView& card);

// Makes every read (or, with `write`, every write) of register `reg` fail; false when the list
// of that kind already holds kMaxRegisterFaults other registers. Arming a register twice is one
// fault.
bool ArmRegisterFault(const SimCardView& card, bool write, uint32_t reg);
// Clears every register fault, reads and writes.
void ClearRegisterFaults(const SimCardView& card);

// The instance-ID text the enumeration reports for a card.
std::string InstanceIdFor(const std::string& path, const SimCardHeader& header);

}  // namespace kivo::sim
