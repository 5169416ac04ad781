// The flash command protocol and progress publication shared by the card's flash operations.

#include "kivo/card/flash/flash_session.h"

#include <cstdio>
#include <cstring>

#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/driver_records.h"

namespace kivo {
namespace {

constexpr uint32_t kRegFlashControlStatus = 58;
constexpr uint32_t kRegFlashAddress = 59;
constexpr uint32_t kRegFlashDataIn = 60;
constexpr uint32_t kRegFlashDataOut = 61;
constexpr uint32_t kRegProgressTotal = 10368;
constexpr uint32_t kRegProgressDone = 10369;
constexpr uint32_t kRegProgressState = 10370;

constexpr uint32_t kCommandWriteStatus = 1;
constexpr uint32_t kCommandProgramPage = 2;
constexpr uint32_t kCommandWriteEnable = 6;
constexpr uint32_t kCommandRead = 11;
constexpr uint32_t kCommandEraseSector = 216;
constexpr uint32_t kCommandSelectBank = 23;

constexpr uint32_t kSectorBytes = 0x10000;
constexpr uint32_t kPageBytes = 256;

struct LayoutRow {
  bool (*applies)(uint32_t deviceID);
  FlashLayout layout;
};

bool Always(uint32_t) { return true; }

const LayoutRow kLayouts[] = {
    {DeviceUsesMidFlashLayout, {32, false}},       // 8 MB
    {DeviceSupportsExtendedControls, {64, true}},  // 16 MB
    {Always, {16, false}},                         // 4 MB
};

}  // namespace

FlashLayout FlashLayoutFor(uint32_t deviceID) {
  for (const LayoutRow& row : kLayouts)
    if (row.applies(deviceID)) return row.layout;
  return kLayouts[2].layout;
}

FlashSession::FlashSession(CKIVOCard& card, uint32_t& counter, std::string& error,
                           const FlashProgressObserver& observer)
    : card_(card), counter_(counter), error_(error), observer_(observer) {}

bool FlashSession::Fail(const std::string& text) {
  error_ = text;
  return false;
}

bool FlashSession::Write(uint32_t reg, uint32_t value) {
  if (card_.WriteRegister(reg, value, 0xFFFFFFFF, 0)) return true;
  // The driver refuses the flash to everyone but the open whose session runs.
  uint32_t holder = 0;
  if (card_.ReadRegister(kVirtualRegisterFlashSessionHolder, &holder, 0xFFFFFFFF, 0) && holder)
    return Fail("the flash is in use: process " + std::to_string(holder) +
                " is running a flash operation on this card");
  return Fail("writing register " + std::to_string(reg) + " failed");
}

bool FlashSession::SelectBank(uint32_t bank) {
  return Write(kRegFlashAddress, bank) && Command(kCommandSelectBank);
}

void FlashSession::Notify(uint32_t state) {
  progress_.done = counter_;
  progress_.state = state;
  if (observer_) observer_(progress_);
}

bool FlashSession::Begin(uint32_t total, uint32_t state) {
  counter_ = 0;
  progress_.total = total;
  if (!Write(kRegProgressTotal, total) || !Write(kRegProgressDone, 0) ||
      !Write(kRegProgressState, state))
    return false;
  Notify(state);
  return true;
}

bool FlashSession::SetState(uint32_t state) {
  if (!Write(kRegProgressState, state)) return false;
  Notify(state);
  return true;
}

bool FlashSession::AddDone(uint32_t amount) {
  counter_ += amount;
  if (!Write(kRegProgressDone, counter_)) return false;
  Notify(progress_.state);
  return true;
}

bool FlashSession::Finish(bool complete) {
  if (complete) counter_ = progress_.total;
  const bool published =
      Write(kRegProgressDone, counter_) && Write(kRegProgressState, KIVOFlashFinished);
  Notify(KIVOFlashFinished);
  return published;
}

bool FlashSession::End(bool ok, std::optional<uint32_t> protection) {
  const std::string failure = error_;
  if (protection) ok = WriteStatus(*protection) && ok;
  ok = Finish(ok) && ok;
  if (!failure.empty()) error_ = failure;
  return ok;
}

bool FlashSession::Command(uint32_t code) {
  if (!Write(kRegFlashControlStatus, code)) return false;
  if (card_.WaitForFlashReady()) return true;
  return Fail("the flash did not become ready after command " + std::to_string(code));
}

bool FlashSession::WriteStatus(uint32_t value) {
  return Command(kCommandWriteEnable) && Write(kRegFlashDataIn, value) &&
         Command(kCommandWriteStatus);
}

bool FlashSession::Erase(uint32_t groups, uint32_t step) {
  if (!WriteStatus(0)) return false;
  uint32_t address = 0;
  for (uint32_t group = 0; group < groups; ++group) {
    for (int sector = 0; sector < 4; ++sector, address += kSectorBytes) {
      if (!Write(kRegFlashAddress, address) || !Command(kCommandWriteEnable) ||
          !Command(kCommandEraseSector))
        return false;
    }
    if (!AddDone(step)) return false;
  }
  return true;
}

bool FlashSession::Program(const uint8_t* bytes, uint32_t pages) {
  for (uint32_t page = 0; page < pages; ++page) {
    const uint32_t address = page * kPageBytes;
    if (!Command(kCommandWriteEnable)) return false;
    for (uint32_t word = 0; word < kPageBytes / 4; ++word) {
      uint32_t value;
      std::memcpy(&value, bytes + address + word * 4, 4);
      if (!Write(kRegFlashDataIn, value)) return false;
    }
    if (!Write(kRegFlashAddress, address) || !Command(kCommandProgramPage) || !AddDone(kPageBytes))
      return false;
  }
  return true;
}

bool FlashSession::ReadFlashWord(uint32_t address, uint32_t& value) {
  if (!Write(kRegFlashAddress, address) || !Command(kCommandRead)) return false;
  if (card_.ReadRegister(kRegFlashDataOut, &value, 0xFFFFFFFF, 0)) return true;
  return Fail("reading register 61 failed");
}

bool FlashSession::Verify(const uint8_t* bytes, uint32_t words) {
  uint32_t mismatches = 0;
  for (uint32_t word = 0; word < words; ++word) {
    const uint32_t address = word * 4;
    uint32_t expected, value = 0;
    std::memcpy(&expected, bytes + address, 4);
    if (!Write(kRegFlashAddress, address) || !Command(kCommandRead)) return false;
    const bool read = card_.ReadRegister(kRegFlashDataOut, &value, 0xFFFFFFFF, 0);
    if (!read || value != expected) {
      if (++mismatches == 1) {
        char text[160];
        if (read)
          std::snprintf(text, sizeof text,
                        "the flash differs from the bitfile at address 0x%06X (sector %u): "
                        "read 0x%08X, expected 0x%08X",
                        address, address / kSectorBytes, value, expected);
        else
          std::snprintf(text, sizeof text,
                        "the flash differs from the bitfile at address 0x%06X (sector %u): the "
                        "word could not be read",
                        address, address / kSectorBytes);
        error_ = text;
      }
      if (mismatches == 2) break;
    }
    if (!AddDone(4)) return false;
  }
  return mismatches == 0;
}

}  // namespace kivo
