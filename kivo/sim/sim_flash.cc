// The simulated configuration flash: command decoding, busy time, protection and the NOR array.

#include "kivo/sim/sim_flash.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "kivo/sim/sim_driver.h"
#include "kivo/sim/sim_owner.h"

namespace kivo::sim {
namespace {

constexpr uint32_t kCommandWriteStatus = 1;
constexpr uint32_t kCommandProgramPage = 2;
constexpr uint32_t kCommandWriteEnable = 6;
constexpr uint32_t kCommandRead = 11;
constexpr uint32_t kCommandSelectBank = 23;
constexpr uint32_t kCommandEraseSector = 216;

constexpr uint32_t kStatusBusy = 0x01;
constexpr uint32_t kStatusWriteEnabled = 0x02;
constexpr uint32_t kStatusProtection = 0x1C;
constexpr uint32_t kStatusWritable = 0x9C;  // bits a write-status command sets
constexpr uint32_t kRegisterBusy = 0x100;
constexpr uint32_t kPageBytes = 256;
constexpr uint32_t kProgressTotalRegister = 10368;
constexpr uint32_t kProgressStateRegister = 10370;
constexpr uint32_t kProgressFinished = 5;

uint64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

uint64_t BusyUntil(const SimFlashState& s) {
  return uint64_t{LoadWord(s.busyUntil[1])} << 32 | LoadWord(s.busyUntil[0]);
}

void SetBusyFor(SimFlashState& s, uint32_t us) {
  const uint64_t until = NowNs() + uint64_t{us} * 1000;
  StoreWord(s.busyUntil[0], static_cast<uint32_t>(until));
  StoreWord(s.busyUntil[1], static_cast<uint32_t>(until >> 32));
}

bool IsBusy(const SimFlashState& s) { return NowNs() < BusyUntil(s); }

// Serialises the commands of every process on the card. The lock word holds the process ID of
// its holder, so that a process that died inside a command does not stop the card.
class CommandLock {
 public:
  explicit CommandLock(SimFlashState& s) : word_(s.lock) {
    std::atomic_ref<uint32_t> lock(word_);
    const uint32_t self = static_cast<uint32_t>(getpid());
    for (uint32_t spins = 1;; ++spins) {
      uint32_t holder = 0;
      if (lock.compare_exchange_weak(holder, self, std::memory_order_acquire)) return;
      if (holder != 0 && spins % 1024 == 0 && ProcessGone(holder) &&
          lock.compare_exchange_strong(holder, self, std::memory_order_acquire))
        return;
      sched_yield();
    }
  }
  ~CommandLock() { std::atomic_ref<uint32_t>(word_).store(0, std::memory_order_release); }

 private:
  uint32_t& word_;
};

// The flash array of a card mapped into this process (complemented bytes), kept until exit.
struct FlashArray {
  uint8_t* bytes = nullptr;
  uint64_t size = 0;
};

// Arrays are found by the card's mapped header; each entry keeps that mapping alive, so that
// its address cannot be reused by the mapping of another card.
struct CachedArray {
  std::shared_ptr<SimMapping> mapping;
  FlashArray array;
};

FlashArray MapFlashArray(SimHandle& handle) {
  static std::mutex mutex;
  static std::map<const SimCardHeader*, CachedArray> arrays;
  const SimMapping& mapping = *handle.mapping;
  // An image cut short since it was mapped has no flash any more (a touch would fault).
  if (!mapping.Intact()) return {};
  const SimCardHeader& header = *mapping.view().header;
  std::lock_guard lock(mutex);
  if (auto it = arrays.find(&header); it != arrays.end()) return it->second.array;
  FlashArray array;
  if (mapping.flashBytes() != 0) {
    void* base = mmap(nullptr, mapping.flashBytes(), PROT_READ | PROT_WRITE, MAP_SHARED,
                      mapping.fd(), static_cast<off_t>(mapping.flashOffset()));
    if (base != MAP_FAILED) array = {static_cast<uint8_t*>(base), mapping.flashBytes()};
  }
  arrays[&header] = {handle.mapping, array};
  return array;
}

struct Flash {
  const SimCardView& card;
  SimFlashState& state;
  FlashArray array;

  uint32_t Address() const {
    const uint32_t address = LoadWord(card.regs->main[59]);
    return address + (LoadWord(state.bank) << 24);
  }
  uint64_t Wrap(uint64_t address) const { return array.size ? address % array.size : 0; }
  bool Protected(uint64_t address) const {
    const uint32_t level = (LoadWord(state.status) & kStatusProtection) >> 2;
    if (level == 0) return false;
    return address >= array.size - (array.size >> (7 - level));
  }
  bool Writable(uint64_t address) const {
    return !Protected(address) && !FlashSectorFails(card, uint32_t(address / kFlashSectorBytes));
  }
  uint8_t Byte(uint64_t address) const { return ~array.bytes[Wrap(address)]; }
  // NOR programming clears bits only; the array holds complemented bytes.
  void Program(uint64_t address, uint8_t value) { array.bytes[Wrap(address)] |= uint8_t(~value); }

  // Consumes the write-enable latch; false when it was not set.
  bool TakeWriteEnable() {
    const uint32_t status = LoadWord(state.status);
    if (!(status & kStatusWriteEnabled)) return false;
    StoreWord(state.status, status & ~kStatusWriteEnabled);
    return true;
  }

  void EraseSector() {
    if (!TakeWriteEnable()) return;
    const uint64_t first = Wrap(Address()) / kFlashSectorBytes * kFlashSectorBytes;
    SetBusyFor(state, LoadWord(state.sectorEraseUs));
    if (Protected(first) || !array.bytes) return;
    // A failing sector loses its erase half-way: its cells are left programmed to 0.
    uint8_t* sector = array.bytes + first;
    if (FlashSectorFails(card, uint32_t(first / kFlashSectorBytes))) {
      std::memset(sector, 0xFF, kFlashSectorBytes);
      return;
    }
    // Erased cells are stored as 0: give the pages back to the file system where it can, so
    // that an erased flash stays sparse.
    if (std::all_of(sector, sector + kFlashSectorBytes, [](uint8_t b) { return b == 0; })) return;
    if (madvise(sector, kFlashSectorBytes, MADV_REMOVE) != 0)
      std::memset(sector, 0, kFlashSectorBytes);
  }

  void ProgramPage() {
    const uint32_t words = std::min(LoadWord(state.queued), kFlashQueueWords);
    StoreWord(state.queued, 0);
    if (!TakeWriteEnable()) return;
    SetBusyFor(state, LoadWord(state.pageProgramUs));
    if (!array.bytes) return;
    const uint64_t address = Address();
    const uint64_t page = address / kPageBytes * kPageBytes;
    for (uint32_t i = 0; i < words * 4; ++i) {
      // Bytes past the end of the page wrap to its start.
      const uint64_t at = page + (address + i) % kPageBytes;
      const uint8_t value = uint8_t(LoadWord(state.queue[i / 4]) >> (8 * (i % 4)));
      if (Writable(Wrap(at))) Program(at, value);
    }
  }

  void WriteStatus() {
    const uint32_t words = LoadWord(state.queued);
    StoreWord(state.queued, 0);
    if (!TakeWriteEnable()) return;
    const uint32_t value = words ? LoadWord(state.queue[(words - 1) % kFlashQueueWords]) : 0;
    StoreWord(state.status, value & kStatusWritable);
    SetBusyFor(state, LoadWord(state.statusWriteUs));
  }

  void Read() {
    uint32_t word = 0xFFFFFFFF;
    if (array.bytes) {
      const uint64_t address = Address();
      word = 0;
      for (uint32_t i = 0; i < 4; ++i) word |= uint32_t{Byte(address + i)} << (8 * i);
    }
    StoreWord(card.regs->main[61], word);
  }

  void Run(uint32_t command) {
    switch (command) {
      case kCommandWriteEnable:
        StoreWord(state.status, LoadWord(state.status) | kStatusWriteEnabled);
        break;
      case kCommandWriteStatus:
        WriteStatus();
        break;
      case kCommandEraseSector:
        EraseSector();
        break;
      case kCommandProgramPage:
        ProgramPage();
        break;
      case kCommandRead:
        Read();
        break;
      case kCommandSelectBank:
        StoreWord(state.bank, LoadWord(card.regs->main[59]) & 0xFF);
        break;
      default:
        break;  // unknown codes are ignored, as the chip ignores them
    }
  }
};

// The session that runs, with its holder gone treated as none (call with the command lock).
bool SessionHeldByOther(SimFlashState& state, const SimHandle& handle) {
  if (OwnerGone(state.session)) state.session = SimOwner{};
  return state.session.pid != 0 && !IsOwner(state.session, handle);
}

}  // namespace

bool FlashSessionAllowsWrite(SimHandle& handle, uint32_t number, uint32_t value) {
  SimFlashState& state = FlashState(handle.card());
  CommandLock lock(state);
  if (SessionHeldByOther(state, handle)) return false;
  const bool holder = state.session.pid != 0;
  if (number == kProgressStateRegister && value == kProgressFinished)
    state.session = SimOwner{};
  else if (!holder && (number == kProgressTotalRegister || number == kProgressStateRegister))
    state.session = OwnerOf(handle);
  return true;
}

void ReleaseFlashSessionOf(SimHandle& handle) {
  SimFlashState& state = FlashState(handle.card());
  CommandLock lock(state);
  if (IsOwner(state.session, handle)) state.session = SimOwner{};
}

void FlashBeforeRead(SimHandle& handle, uint32_t number) {
  const SimCardView& card = handle.card();
  if (number == kVirtualRegisterFlashSessionHolder) {
    SimFlashState& state = FlashState(card);
    CommandLock lock(state);
    StoreWord(*card.Register(number), SessionHeldByOther(state, handle) ? state.session.pid : 0);
    return;
  }
  if (number != 58) return;
  const SimFlashState& state = FlashState(card);
  const uint32_t status = LoadWord(state.status) & 0xFF & ~kStatusBusy;
  StoreWord(card.regs->main[58], IsBusy(state) ? status | kStatusBusy | kRegisterBusy : status);
}

void FlashAfterWrite(SimHandle& handle, uint32_t number) {
  const SimCardView& card = handle.card();
  SimFlashState& state = FlashState(card);
  if (number == 60) {
    CommandLock lock(state);
    // Past 64 words the queue wraps to its start, as the chip's page buffer does.
    const uint32_t queued = LoadWord(state.queued);
    StoreWord(state.queue[queued % kFlashQueueWords], LoadWord(card.regs->main[60]));
    StoreWord(state.queued, queued + 1 == 0 ? kFlashQueueWords : queued + 1);
    return;
  }
  if (number != 58) return;
  CommandLock lock(state);
  if (IsBusy(state)) return;
  Flash flash{card, state, MapFlashArray(handle)};
  flash.Run(LoadWord(card.regs->main[58]));
}

void ResetFlash(const SimCardView& card) {
  SimFlashState& state = FlashState(card);
  StoreWord(state.lock, 0);
  StoreWord(state.status, LoadWord(state.status) & kStatusWritable);
  StoreWord(state.bank, 0);
  StoreWord(state.queued, 0);
  StoreWord(state.busyUntil[0], 0);
  StoreWord(state.busyUntil[1], 0);
  StoreWord(state.sectorEraseUs, kDefaultSectorEraseUs);
  StoreWord(state.pageProgramUs, kDefaultPageProgramUs);
  StoreWord(state.statusWriteUs, kDefaultStatusWriteUs);
  state.session = SimOwner{};
  ClearFlashFaults(card);
  StoreWord(*card.Register(kProgressStateRegister), kProgressFinished);
}

bool SetFlashSectorFault(const SimCardView& card, uint32_t sector, bool failing) {
  if (sector >= kFlashSectorCount) return false;
  std::atomic_ref<uint32_t> word(FlashState(card).failingSectors[sector / 32]);
  const uint32_t bit = 1u << (sector % 32);
  if (failing)
    word.fetch_or(bit);
  else
    word.fetch_and(~bit);
  return true;
}

void ClearFlashFaults(const SimCardView& card) {
  for (uint32_t& word : FlashState(card).failingSectors) StoreWord(word, 0);
}

bool FlashSectorFails(const SimCardView& card, uint32_t sector) {
  if (sector >= kFlashSectorCount) return false;
  return (LoadWord(FlashState(card).failingSectors[sector / 32]) >> (sector % 32)) & 1;
}

}  // namespace kivo::sim
