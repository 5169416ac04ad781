#pragma once
// One run of a configuration-flash operation on a card: the flash command protocol through
// registers 58-61, the progress registers 10368-10370 and the failure text. The card's flash
// operations are built from these steps; every step answers false on the first failed register
// access and leaves its reason in the card's flash error. The driver runs one flash session at
// a time per card (hardware/driver_records.h): a write refused because another process holds
// it fails with that process's ID.

#include <cstdint>
#include <optional>
#include <string>

#include "kivo/card/card.h"

namespace kivo {

// The flash layout of a device: how many groups of four 64 KB sectors a bitfile may use, and
// whether the address bank must be selected before erasing.
struct FlashLayout {
  uint32_t groups;
  bool selectBank;
  uint64_t Capacity() const { return uint64_t{groups} * kFlashGroupBytes; }
  static constexpr uint32_t kFlashGroupBytes = 0x40000;
};
// The layout of `deviceID` (first matching row of the layout table).
FlashLayout FlashLayoutFor(uint32_t deviceID);

class FlashSession {
 public:
  // Works on `card`, counting in `counter` (the card's flash progress counter) and writing
  // failures to `error`; `observer` (may be empty) sees every progress update.
  FlashSession(CKIVOCard& card, uint32_t& counter, std::string& error,
               const FlashProgressObserver& observer);

  // Publishes a new operation: total work, done 0, `state`.
  bool Begin(uint32_t total, uint32_t state);
  bool SetState(uint32_t state);
  // Adds `amount` to the work done and publishes it.
  bool AddDone(uint32_t amount);
  // Publishes the work done as all of it (when `complete`) and the finished state.
  bool Finish(bool complete);
  // Writes `code` to register 58 and waits until the flash is ready.
  bool Command(uint32_t code);
  // Ends the run that went `ok` so far: writes `protection` to the status register when given,
  // then Finish. Answers whether all of it succeeded; the first failure's text is kept.
  bool End(bool ok, std::optional<uint32_t> protection);
  // Selects address bank `bank` (register 59, command 23).
  bool SelectBank(uint32_t bank);
  // Write enable, `value` to register 60, write status.
  bool WriteStatus(uint32_t value);
  // Unprotects the flash, then erases `groups` groups of four sectors from address 0, adding
  // `step` to the work done after each group.
  bool Erase(uint32_t groups, uint32_t step);
  // Programs `pages` 256-byte pages of `bytes` from address 0.
  bool Program(const uint8_t* bytes, uint32_t pages);
  // Reads `words` words from address 0 and compares them with `bytes`; stops at the second
  // difference. A failed read of register 61 counts as a difference.
  bool Verify(const uint8_t* bytes, uint32_t words);
  // Reads the flash word at `address` into `value`; false when any access fails.
  bool ReadFlashWord(uint32_t address, uint32_t& value);
  // Sets the failure text; answers false.
  bool Fail(const std::string& text);

 private:
  bool Write(uint32_t reg, uint32_t value);
  void Notify(uint32_t state);

  CKIVOCard& card_;
  uint32_t& counter_;
  std::string& error_;
  const FlashProgressObserver& observer_;
  FlashProgress progress_;
};

}  // namespace kivo
