/*
 * Keeps track of which design a simulated card runs and answers queries about it. LoadSimDesign
 * models a reload that clears registers, while BootSimDesign only marks the installed bitfile's
 * design as present. Both record the number in the card header; the load count and the installed
 * flag sit in SimDesignState, and HandleBitfileInfo reads the header and that flag to fill its
 * reply.
 */
#include "kivo/sim/sim_design.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "kivo/hardware/design_load.h"
#include "kivo/hardware/design_names.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/driver_records.h"
#include "kivo/hardware/driver_types.h"
#include "kivo/platform/sleep.h"
#include "kivo/sim/sim_boot.h"
#include "kivo/sim/sim_driver.h"
#include "kivo/sim/sim_inputs.h"

namespace kivo::sim {
namespace {

constexpr uint32_t kDeviceIdRegister = 50;

SimDesignState& StateOf(const SimCardView& card) {
  return *card.StateAt<SimDesignState>(kConverterStateOffset);
}

}  // namespace

void LoadSimDesign(const SimCardView& card, uint32_t design) {
  platform::SleepMilliseconds(kDesignLoadMilliseconds);
  const uint32_t deviceId = LoadWord(card.header->deviceId);
  const uint32_t designRegisters = std::min(DeviceMaxRegisterNumber(deviceId), kMainRegisterCount);
  // The bound is exclusive: a maximum of 100 clears registers 0 to 99, apart from the kept ones.
  for (uint32_t reg = 0; reg < designRegisters; ++reg)
    if (!IsKeptAcrossDesignLoad(reg)) StoreWord(card.regs->main[reg], 0);
  // The device ID and the receivers' reports are put back after the loop, which may have zeroed
  // them.
  StoreWord(card.regs->main[kDeviceIdRegister], deviceId);
  ReportSimInputs(card);
  StoreWord(card.header->loadedDesign, design);
  SimDesignState& state = StateOf(card);
  StoreWord(state.loads, LoadWord(state.loads) + 1);
}

uint32_t SimDesignLoads(const SimCardView& card) { return LoadWord(StateOf(card).loads); }

void ResetSimDesign(const SimCardView& card) {
  StoreWord(card.header->loadedDesign, 0);
  StoreWord(StateOf(card).loads, 0);
  StoreWord(StateOf(card).installed, 0);
}

void BootSimDesign(const SimCardView& card, uint32_t design) {
  StoreWord(card.header->loadedDesign, design);
  // The load count is left alone: booting does not count as a load.
  StoreWord(StateOf(card).installed, 1);
}

bool HandleBitfileInfo(SimHandle& handle, platform::IoctlBuffer& io) {
  if (io.size != sizeof(BitfileInfoRequest)) return false;
  auto* record = static_cast<BitfileInfoRequest*>(io.data);
  const SimCardView& card = handle.card();
  // Zero-filling gives the strings their closing zero, since the copies below stop one byte short
  // of each field, and leaves length, date, time and part empty when the installed flag is not
  // set.
  BitfileInformation info{};
  info.structSize = sizeof info;
  info.bitfileType = LoadWord(card.header->loadedDesign);
  const std::string name = DeviceDesignName(LoadWord(card.header->deviceId));
  std::memcpy(info.designNameStr, name.data(),
              std::min(name.size(), sizeof info.designNameStr - 1));
  // A card that booted has its installed bitfile loaded: its part, date and time.
  if (LoadWord(StateOf(card).installed)) {
    info.bitfileLength = static_cast<uint32_t>(InstalledBitfile(card.header->deviceId).size());
    std::strncpy(info.dateStr, kInstalledDate, sizeof info.dateStr - 1);
    std::strncpy(info.timeStr, kInstalledTime, sizeof info.timeStr - 1);
    std::strncpy(info.partNameStr, kInstalledPart, sizeof info.partNameStr - 1);
  }
  std::memcpy(record->info, &info, sizeof info);
  io.bytesReturned = sizeof(BitfileInfoRequest);
  return true;
}

}  // namespace kivo::sim
