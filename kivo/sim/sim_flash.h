#pragma once
// The serial NOR configuration flash of a simulated card, behind registers 58-61:
//   58  command codes are written here; reads give the flash status register in bits 0-7
//       (bit 0 busy, bit 1 write enabled, bits 2-4 block protection, bit 7 status write
//       disable) and bit 8, which reads 1 while the flash is busy;
//   59  byte address of the next command;
//   60  data words: a queue of 64 words (wrapping), the page of a program command, whose last
//       word is the value of a write-status command;
//   61  the word read by the last read command.
// Commands: 6 write enable; 1 write status; 216 erase the 64 KB sector at the address; 2
// program a 256-byte page at the address from the queued words; 11 read the word at the
// address; 23 select the address bank given in register 59. Erase, program and write status
// need write enable first and clear it; a command written while busy is ignored. NOR semantics:
// erasing sets every byte to 0xFF, programming can only clear bits, and protected sectors (the
// top 1/64 to all of the chip, as bits 2-4 rise from 1 to 7) do not change.
//
// The controller state lives in the card's flash region (kFlashStateOffset); the flash array
// lies in the image file at SimCardHeader::flashOffset, stored complemented so that the sparse
// (never written) parts of the file read as erased.

#include <cstdint>

#include "kivo/hardware/driver_records.h"
#include "kivo/sim/sim_image.h"
#include "kivo/sim/sim_owner.h"

namespace kivo::sim {

struct SimHandle;

inline constexpr uint64_t kFlashChipBytes = 16u << 20;
inline constexpr uint32_t kFlashSectorBytes = 64u << 10;
inline constexpr uint32_t kFlashSectorCount = kFlashChipBytes / kFlashSectorBytes;
inline constexpr uint32_t kFlashQueueWords = 64;

// Default busy times of the model, short enough that a whole 16 MB programming run takes
// seconds; tests and benchmarks may change them in the state.
inline constexpr uint32_t kDefaultSectorEraseUs = 2000;
inline constexpr uint32_t kDefaultPageProgramUs = 10;
inline constexpr uint32_t kDefaultStatusWriteUs = 100;

struct SimFlashState {
  uint32_t lock;    // process ID of the process that runs a flash command, 0 when none
  uint32_t status;  // flash status register (bits 1-7; bit 0 is computed)
  uint32_t bank;    // address bank selected with command 23
  uint32_t queued;  // words written to the queue since the last command that took it
  uint32_t queue[kFlashQueueWords];
  uint32_t busyUntil[2];  // monotonic clock in ns, low and high word
  // Model parameters: busy time of each kind of command in microseconds.
  uint32_t sectorEraseUs;
  uint32_t pageProgramUs;
  uint32_t statusWriteUs;
  // Sectors that fail to erase or program (fault injection), one bit per sector.
  uint32_t failingSectors[kFlashSectorCount / 32];
  SimOwner session;  // the open that runs a flash session (driver_records.h), changed under lock
};
static_assert(sizeof(SimFlashState) <= kFlashStateSize);

inline SimFlashState& FlashState(const SimCardView& card) {
  return *card.StateAt<SimFlashState>(kFlashStateOffset);
}

// True for the registers the flash controller serves, and for the session holder register.
inline bool IsFlashRegister(uint32_t number) {
  return (number >= 58 && number <= 61) || number == kVirtualRegisterFlashSessionHolder;
}
// True for the registers a flash session guards: 58-60 and the progress registers.
inline bool IsFlashSessionRegister(uint32_t number) {
  return (number >= 58 && number <= 60) || (number >= 10368 && number <= 10370);
}

// Whether `handle` may write `value` (the register's whole new value) to a register the flash
// session guards: false while another open's session runs. The write that begins a session
// claims it for `handle`, the finished state from the holder ends it (rules in
// driver_records.h).
bool FlashSessionAllowsWrite(SimHandle& handle, uint32_t number, uint32_t value);
// Ends the session `handle` holds (it is being closed).
void ReleaseFlashSessionOf(SimHandle& handle);

// Brings register `number` up to date before it is read (status of 58, the session holder).
void FlashBeforeRead(SimHandle& handle, uint32_t number);
// Acts on a write to register `number` whose new value is already stored: runs the command
// written to 58, queues the word written to 60.
void FlashAfterWrite(SimHandle& handle, uint32_t number);

// Power-on state of the controller: nothing queued, not busy, write enable off, default busy
// times, no failing sectors, no session; the progress state register reads "finished". Keeps the array and
// the protection bits (they are non-volatile).
void ResetFlash(const SimCardView& card);

// Makes `sector` fail (or work again) on erase and program; false for a sector beyond the chip.
bool SetFlashSectorFault(const SimCardView& card, uint32_t sector, bool failing);
// Clears every failing sector.
void ClearFlashFaults(const SimCardView& card);
// True when `sector` is set to fail.
bool FlashSectorFails(const SimCardView& card, uint32_t sector);

}  // namespace kivo::sim
