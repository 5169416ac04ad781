// The card's configuration-flash operations: program, erase, blank check, verify, progress.

#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include "kivo/card/field_accessors.h"
#include "kivo/card/flash/flash_session.h"
#include "kivo/device/bitfile.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_table.h"

using kivo::FlashLayout;
using kivo::FlashLayoutFor;
using kivo::FlashSession;

namespace {

constexpr uint32_t kPageBytes = 256;
constexpr uint32_t kWordsPerSector = 0x10000 / 4;
// Block-protection values of the flash status register: while verifying, and at rest.
constexpr uint32_t kStatusProtectWhileVerifying = 0x1C;
constexpr uint32_t kStatusProtectAtRest = 0x9C;
constexpr auto kFlashReadyTimeout = std::chrono::seconds(10);

// A bitfile read whole: its bytes followed by at least 512 bytes of 0xFF, so that the last
// page and the last word are complete.
struct BitfileImage {
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  uint32_t Pages() const { return (size + kPageBytes) / kPageBytes; }
  uint32_t Words() const { return (size + 4) / 4; }
};

// Opens `path` into `bitfile` and reads it into `image`; false with the reason in `error`.
bool LoadBitfile(const char* path, CKIVOBitfile& bitfile, BitfileImage& image, std::string& error) {
  const std::string name = path ? path : "(null)";
  if (!bitfile.Open(path)) {
    error = name + ": " + bitfile.GetLastError();
    return false;
  }
  image.size = static_cast<uint32_t>(bitfile.GetFileStreamLength());
  image.bytes.assign(uint64_t{image.size} + 512, 0xFF);
  if (bitfile.GetFileByteStream(image.bytes.data(), image.size) !=
      static_cast<int32_t>(image.size)) {
    error = name + ": " + bitfile.GetLastError();
    return false;
  }
  return true;
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

}  // namespace

// The rows (each flash operation is written by hand below).
#include "kivo/card/flash/flash_ops.inc"

const std::string& CKIVOCard::GetFlashError() const { return _flashError; }

void CKIVOCard::SetFlashProgressObserver(FlashProgressObserver observer) {
  _flashObserver = std::move(observer);
}

bool CKIVOCard::ProgramFlash(const char* path, bool ignoreDesign) {
  _flashError.clear();
  _flashProgressCounter = 0;
  FlashSession session(*this, _flashProgressCounter, _flashError, _flashObserver);
  if (!IsOpen()) return session.Fail("the card is not open");

  // Everything is checked before the first register write.
  CKIVOBitfile bitfile;
  BitfileImage image;
  if (!LoadBitfile(path, bitfile, image, _flashError)) return false;
  const auto id = static_cast<uint32_t>(_boardID);
  if (!ignoreDesign && !bitfile.CanFlashDevice(id))
    return session.Fail("the bitfile's design \"" + bitfile.GetDesignName() + "\" is not for " +
                        DeviceIDToName(id, false) + " (" + Hex(id) + ")");
  bitfile.Close();
  if (!DeviceIsWidgetBased(id))
    return session.Fail(std::string("the configuration flash of ") + DeviceIDToName(id, false) +
                        " (" + Hex(id) + ") cannot be programmed");
  const FlashLayout layout = FlashLayoutFor(id);
  const uint32_t pages = image.Pages(), words = image.Words();
  if (uint64_t{pages} * kPageBytes > layout.Capacity())
    return session.Fail("the bitfile (" + std::to_string(image.size) + " bytes) does not fit the " +
                        std::to_string(layout.Capacity()) + "-byte flash layout of this device");
  const uint32_t total = static_cast<uint32_t>(layout.Capacity()) + pages * kPageBytes + words * 4;

  if (layout.selectBank && !session.SelectBank(0)) return false;
  bool ok = session.Begin(total, KIVOFlashErasing) &&
            session.Erase(layout.groups, FlashLayout::kFlashGroupBytes) &&
            session.SetState(KIVOFlashProgramming) && session.Program(image.bytes.data(), pages) &&
            session.WriteStatus(kStatusProtectWhileVerifying) &&
            session.SetState(KIVOFlashVerifying) && session.Verify(image.bytes.data(), words);
  return session.End(ok, kStatusProtectAtRest);
}

bool CKIVOCard::EraseFlash(uint32_t groups, uint32_t step) {
  _flashError.clear();
  FlashSession session(*this, _flashProgressCounter, _flashError, _flashObserver);
  const uint64_t total = uint64_t{groups} * step;
  if (total > 0xFFFFFFFFu) return session.Fail("the erase's amount of work does not fit 32 bits");
  bool ok =
      session.Begin(static_cast<uint32_t>(total), KIVOFlashErasing) && session.Erase(groups, step);
  return session.End(ok, kStatusProtectAtRest);
}

bool CKIVOCard::IsFlashBlank(uint32_t sectors) {
  _flashError.clear();
  FlashSession session(*this, _flashProgressCounter, _flashError, _flashObserver);
  const uint64_t words = uint64_t{sectors} * kWordsPerSector;
  for (uint64_t word = 0; word < words && word * 4 <= 0xFFFFFFFFu; ++word) {
    uint32_t value = 0;
    if (!session.ReadFlashWord(static_cast<uint32_t>(word * 4), value)) return false;
    if (value != 0xFFFFFFFF)
      return session.Fail("the flash word at " + Hex(static_cast<uint32_t>(word * 4)) +
                          " is not erased");
  }
  return true;
}

bool CKIVOCard::VerifyFlash(const char* path) {
  _flashError.clear();
  FlashSession session(*this, _flashProgressCounter, _flashError, _flashObserver);
  CKIVOBitfile bitfile;
  BitfileImage image;
  if (!LoadBitfile(path, bitfile, image, _flashError)) return false;
  bitfile.Close();
  bool ok = session.Begin(image.Words() * 4, KIVOFlashVerifying) &&
            session.Verify(image.bytes.data(), image.Words());
  return session.End(ok, std::nullopt);
}

bool CKIVOCard::GetFlashProgress(FlashProgress& progress) {
  progress = FlashProgress{0, 0, KIVOFlashFinished};
  ReadRegister(10368, &progress.total, 0xFFFFFFFF, 0);
  ReadRegister(10369, &progress.done, 0xFFFFFFFF, 0);
  ReadRegister(10370, &progress.state, 0xFFFFFFFF, 0);
  return true;
}

bool CKIVOCard::WaitForFlashReady() {
  // Bit 8 of register 58 reads 1 while the flash is busy.
  const auto deadline = std::chrono::steady_clock::now() + kFlashReadyTimeout;
  for (;;) {
    uint32_t status = 0;
    if (!ReadRegister(58, &status, 0xFFFFFFFF, 0)) return false;
    if ((status & 0x100) == 0) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
  }
}
