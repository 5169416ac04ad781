#pragma once
// FPGA design names: the name that a bitfile for a device carries in its design field, and the
// other names that a device also accepts. Pure functions of the device ID.

#include <cstdint>
#include <string>
#include <vector>

namespace kivo {

// The design name of `deviceID`'s bitfiles; empty for a device without one (and any unknown ID).
std::string DeviceDesignName(uint32_t deviceID);

// The bitfile type code of `deviceID`'s design (word 68 of BitfileInformation); 0 for a device
// without one.
uint32_t DeviceBitfileTypeCode(uint32_t deviceID);

// The names other than its own design name that `deviceID` also accepts (often none).
std::vector<std::string> DeviceAcceptedDesignNames(uint32_t deviceID);

// Extra design names that name a device although no device carries them as its own name, each
// with the device it names.
struct DesignAlias {
  const char* name;
  uint32_t deviceID;
};
const std::vector<DesignAlias>& DesignNameAliases();

}  // namespace kivo
