#pragma once
// The card directory of the simulated driver: where card images live, how they are created,
// listed, mapped and removed. Board numbers follow the sorted order of the image file names.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kivo/sim/sim_boot.h"
#include "kivo/sim/sim_image.h"

namespace kivo::sim {

// $KIVO_SIM_DIR, else $XDG_RUNTIME_DIR/kivo, else /tmp/kivo-<uid>.
std::string CardDirectory();

// Why the card directory cannot be used, as one line naming it; empty when it can. It must be a
// real directory (not a symbolic link), owned by the user and not writable by others, so that
// nobody else can plant or swap card images in it. With `create`, a missing directory is
// created (mode 0700) first; without, a missing one is no problem (it holds no card).
std::string CardDirectoryProblem(bool create);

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
  // null (size 0) when the image has no frame memory or has been cut short since it was mapped.
  uint8_t* frameMemory() const;
  uint64_t frameMemorySize() const;
  // True while the image file is still as long as its header's layout needs (it was when
  // mapped); touching a mapped page past the end of the file would fault.
  bool Intact() const;
  // The open image file (for mapping more of it), and where the flash array lies in it as the
  // header placed it when it was checked (size 0: no flash).
  int fd() const { return fd_; }
  uint64_t flashOffset() const { return flashOffset_; }
  uint64_t flashBytes() const { return flashBytes_; }

 private:
  friend std::shared_ptr<SimMapping> MapCard(const std::string& path, std::string* error);
  SimMapping() = default;
  std::string path_;
  void* base_ = nullptr;
  void MapFrameMemory() const;
  mutable std::once_flag frameOnce_;
  mutable uint8_t* frameBase_ = nullptr;
  mutable uint64_t frameSize_ = 0;
  int fd_ = -1;
  uint64_t device_ = 0, inode_ = 0;
  uint64_t neededBytes_ = 0;                // bytes the layout needs, checked at mapping
  uint64_t frameOffset_ = 0, frameBytes_ = 0;  // the frame memory as the header placed it
  uint64_t flashOffset_ = 0, flashBytes_ = 0;  // the flash array likewise
  SimCardView view_;
};

// Maps the card image at `path`; nullptr, with "PATH: reason" in *error when given, when the
// file is missing, a symbolic link, not the user's own regular file, not a card image of this
// layout version, or shorter than its header's layout needs (checked before anything is
// mapped, and again whenever a mapping of this process is reused).
std::shared_ptr<SimMapping> MapCard(const std::string& path, std::string* error = nullptr);

// The card image paths in board order, damaged images included (they keep their board number;
// MapCard says what is wrong with them). When the directory holds no card, board 0 is created
// first with the model named by KIVO_SIM_DEVICE (default PellinTempest), booted unless
// KIVO_SIM_BLANK asks for a blank card (PowerOnOfNewCards). Empty, with the reason
// in *error, when the card directory cannot be used (CardDirectoryProblem).
std::vector<std::string> ListCards(std::string* error = nullptr);

// The board number of the card image at `path` (its place in ListCards), or -1 when it is not
// listed.
int BoardOfCard(const std::string& path);

// Creates a new card image (the next board number) as model `deviceId`, with an optional slot
// text "DB01".."DB11" (any text is accepted and shows in the instance ID), booted or blank
// (sim_boot.h). Returns its path, or an empty string with the reason in *error.
std::string CreateCard(uint32_t deviceId, const std::string& slot, std::string* error,
                       PowerOn powerOn = PowerOn::kBooted);

// Deletes the image of a card. Processes that have it open keep their mapping until they close.
bool RemoveCard(const std::string& path, std::string* error);

// Returns every register of the card to its power-on state (booted, or all 0 for a blank
// card), clears all injected faults and removes the signals from its inputs. The flash keeps
// what it holds.
void ResetCard(const SimCardView& card, PowerOn powerOn);

// Makes every read (or, with `write`, every write) of register `reg` fail; false when the list
// of that kind already holds kMaxRegisterFaults other registers. Arming a register twice is one
// fault.
bool ArmRegisterFault(const SimCardView& card, bool write, uint32_t reg);
// Clears every register fault, reads and writes.
void ClearRegisterFaults(const SimCardView& card);

// The instance-ID text the enumeration reports for a card.
std::string InstanceIdFor(const std::string& path, const SimCardHeader& header);

}  // namespace kivo::sim
