// Identity operations of the card: the device ID and what is derived from it.

#include <cinttypes>
#include <cstdio>
#include <string>

#include "kivo/card/card.h"
#include "kivo/hardware/device_table.h"

int32_t CKIVOCard::GetDeviceID() {
  if (!IsOpen()) return -1;
  uint32_t value = 0;
  if (!ReadRegister(50, &value, 0xFFFFFFFF, 0)) return -1;
  if (static_cast<int32_t>(value) != _boardID) {
    std::string readName, storedName;
    DeviceIDToShortName(value, readName);
    DeviceIDToShortName(static_cast<uint32_t>(_boardID), storedName);
    std::fprintf(stderr,
                 "## WARNING:  GetDeviceID:  0x%08" PRIXPTR
                 ":  KIVODeviceID %s read from register %d doesn't match _boardID %s\n",
                 reinterpret_cast<uintptr_t>(this), readName.c_str(), 50, storedName.c_str());
    std::fflush(stderr);
  }
  return static_cast<int32_t>(value);
}
