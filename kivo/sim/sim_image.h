#pragma once
// Layout of a simulated card: one file per board in the card directory, mapped shared by every
// process that opens it. All words are accessed atomically (std::atomic_ref), so several
// processes can drive one card at once.
//
//   offset 0         SimCardHeader (identity, fault injection), one page
//   offset 4096      SimRegisterFile (hardware and virtual registers)
//   offset 64 KB     signals on the card's inputs, 32 KB
//   offset 96 KB     configuration flash controller state, 32 KB
//   offset 128 KB    verticals and auto-circulation engine state, frame-memory marks, 128 KB
//   offset 256 KB    LUT memory: every bank of every LUT (sim_lut.h), 128 KB
//   offset 512 KB    auxiliary memory, 256 KB
//   frameMemoryOffset  frame memory: device units x 8 MB, sparse until written
//   flashOffset        configuration flash array (sim_flash.h), sparse until written
//
// Everything below the auxiliary memory is the control area that every open maps; a part of the
// card keeps its state in its own region of it (StateAt), laid out by a struct of its own.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kivo::sim {

inline constexpr uint32_t kSimMagic = 0x4D53564B;  // "KVSM" in memory
inline constexpr uint32_t kSimLayoutVersion = 4;
inline constexpr uint32_t kMaxRegisterFaults = 16;
inline constexpr uint32_t kNoRegister = 0xFFFFFFFF;

// Register number ranges the card answers.
inline constexpr uint32_t kMainRegisterCount = 512;  // 0-511
// 512-2047: three LUT windows of 512 words each (one per colour component); they show the LUT
// bank the host currently addresses.
inline constexpr uint32_t kLutWindowRegisterFirst = 512;
inline constexpr uint32_t kLutWindowRegisterCount = 1536;
inline constexpr uint32_t kSdiRegisterFirst = 2048;  // 2048-2113
inline constexpr uint32_t kSdiRegisterCount = 66;
inline constexpr uint32_t kBlockRegisterFirst = 5120;  // 5120-5631
inline constexpr uint32_t kBlockRegisterCount = 512;
inline constexpr uint32_t kVirtualRegisterFirst = 10000;  // 10000-11023
inline constexpr uint32_t kVirtualRegisterCount = 1024;

// The value the simulated driver reports as its version (register 10002):
// 1.2.0 build 7, 64-bit driver.
inline constexpr uint32_t kSimDriverVersion = 0x00072012;

struct SimCardHeader {
  uint32_t magic;
  uint32_t layoutVersion;
  uint32_t deviceId;  // the model the card was created as
  uint32_t reserved0;
  char slot[8];  // "DB01".."DB11" or empty: appears in the instance ID
  uint64_t frameMemoryOffset;
  uint64_t frameMemorySize;
  // Fault injection; every field below is read and written atomically.
  uint32_t unplugged;                     // non-zero: open and every access fail
  uint32_t latencyUs;                     // added to every driver call
  uint32_t refuseMessages;                // non-zero: driver messages are refused
  uint32_t faultsArmed;                   // number of entries in use in the two lists below
  uint32_t failRead[kMaxRegisterFaults];  // kNoRegister marks a free entry
  uint32_t failWrite[kMaxRegisterFaults];
  uint32_t loadedDesign;  // last design number loaded through register 10050
  // Interrupts: one enable bit per interrupt type (types 0-31 in word 0, 32-40 in word 1) and
  // the number of interrupts of each type the card has raised.
  uint32_t interruptEnable[2];
  uint32_t interruptCount[41];
  uint32_t reserved1;
  // The configuration flash array: where it lies in the file and its size (0: no flash).
  uint64_t flashOffset;
  uint64_t flashSize;
};
static_assert(sizeof(SimCardHeader) <= 4096);

struct SimRegisterFile {
  uint32_t main[kMainRegisterCount];
  uint32_t lutWindows[kLutWindowRegisterCount];  // directly after main: one mapped window
  uint32_t sdi[kSdiRegisterCount];
  uint32_t pad[128 - kSdiRegisterCount];
  uint32_t block[kBlockRegisterCount];
  uint32_t virtualRegs[kVirtualRegisterCount];
};

inline constexpr size_t kHeaderOffset = 0;
inline constexpr size_t kRegisterFileOffset = 4096;
// Regions of the control area, each owned by one part of the simulated card.
inline constexpr size_t kInputStateOffset = 64 << 10;
inline constexpr size_t kInputStateSize = 32 << 10;
inline constexpr size_t kFlashStateOffset = 96 << 10;
inline constexpr size_t kFlashStateSize = 32 << 10;
inline constexpr size_t kEngineStateOffset = 128 << 10;
inline constexpr size_t kEngineStateSize = 128 << 10;
inline constexpr size_t kLutStateOffset = 256 << 10;
inline constexpr size_t kLutStateSize = 128 << 10;
inline constexpr size_t kAudioStateOffset = 384 << 10;
inline constexpr size_t kAudioStateSize = 32 << 10;
inline constexpr size_t kTimecodeStateOffset = 416 << 10;
inline constexpr size_t kTimecodeStateSize = 32 << 10;
inline constexpr size_t kConverterStateOffset = 448 << 10;
inline constexpr size_t kConverterStateSize = 32 << 10;
// Auxiliary memory: a fixed window in the unused space before the frame memory.
inline constexpr size_t kAuxMemoryOffset = 512 << 10;
inline constexpr size_t kAuxMemorySize = 256 << 10;
inline constexpr size_t kFrameMemoryOffset = 1 << 20;
// The part of the file that every open maps: header, registers and the state regions.
inline constexpr size_t kControlMapSize = kAuxMemoryOffset;
static_assert(kRegisterFileOffset + sizeof(SimRegisterFile) <= kInputStateOffset);
static_assert(kInputStateOffset + kInputStateSize <= kFlashStateOffset);
static_assert(kFlashStateOffset + kFlashStateSize <= kEngineStateOffset);
static_assert(kEngineStateOffset + kEngineStateSize <= kLutStateOffset);
static_assert(kLutStateOffset + kLutStateSize <= kAudioStateOffset);
static_assert(kAudioStateOffset + kAudioStateSize <= kTimecodeStateOffset);
static_assert(kTimecodeStateOffset + kTimecodeStateSize <= kConverterStateOffset);
static_assert(kConverterStateOffset + kConverterStateSize <= kControlMapSize);
static_assert(offsetof(SimRegisterFile, lutWindows) == kLutWindowRegisterFirst * 4);
static_assert(kAuxMemoryOffset + kAuxMemorySize <= kFrameMemoryOffset);

// The mapped control area of one card.
struct SimCardView {
  SimCardHeader* header = nullptr;
  SimRegisterFile* regs = nullptr;

  // The word that holds register `number`, or nullptr when the card has no such register.
  uint32_t* Register(uint32_t number) const {
    if (number < kMainRegisterCount) return &regs->main[number];
    if (number - kLutWindowRegisterFirst < kLutWindowRegisterCount)
      return &regs->lutWindows[number - kLutWindowRegisterFirst];
    if (number - kSdiRegisterFirst < kSdiRegisterCount)
      return &regs->sdi[number - kSdiRegisterFirst];
    if (number - kBlockRegisterFirst < kBlockRegisterCount)
      return &regs->block[number - kBlockRegisterFirst];
    if (number - kVirtualRegisterFirst < kVirtualRegisterCount)
      return &regs->virtualRegs[number - kVirtualRegisterFirst];
    return nullptr;
  }

  // The state struct T kept at `offset` of the control area (one of the regions above).
  template <typename T>
  T* StateAt(size_t offset) const {
    return reinterpret_cast<T*>(reinterpret_cast<char*>(header) + offset);
  }
};

// Atomic access to a word of the shared image.
inline uint32_t LoadWord(const uint32_t& word) {
  return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(word)).load(std::memory_order_acquire);
}
inline void StoreWord(uint32_t& word, uint32_t value) {
  std::atomic_ref<uint32_t>(word).store(value, std::memory_order_release);
}

// The word `old` becomes when `value` is written to it under `mask` and `shift`.
inline uint32_t MaskedValue(uint32_t old, uint32_t value, uint32_t mask, uint32_t shift) {
  return (old & ~mask) | ((shift < 32 ? value << shift : 0) & mask);
}

// (word & ~mask) | ((value << shift) & mask), applied in one compare-and-swap loop so that
// concurrent writers of other fields of the same word never lose each other's bits.
inline void MaskedStore(uint32_t& word, uint32_t value, uint32_t mask, uint32_t shift) {
  std::atomic_ref<uint32_t> ref(word);
  uint32_t old = ref.load(std::memory_order_relaxed);
  while (!ref.compare_exchange_weak(old, MaskedValue(old, value, mask, shift),
                                    std::memory_order_acq_rel, std::memory_order_relaxed)) {
  }
}

inline uint32_t MaskedLoad(const uint32_t& word, uint32_t mask, uint32_t shift) {
  const uint32_t v = LoadWord(word) & mask;
  return shift < 32 ? v >> shift : 0;
}

}  // namespace kivo::sim
