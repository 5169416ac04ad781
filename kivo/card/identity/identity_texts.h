#pragma once
// Texts a card's identity registers are shown as: the serial number and the driver version.

#include <cstdint>
#include <string>

// The serial number (register 54 in the low half, 55 in the high half) as text: its bytes from
// the least significant up, to the first zero byte or all eight. Empty when the first byte is
// zero or a byte before the end is anything but a digit, a letter, a blank or '-'.
std::string SerialNumberText(uint64_t serialNumber);

// The parts of the driver version word (virtual register 10002).
struct DriverVersionParts {
  uint16_t major;  // bits 4-7
  uint16_t minor;  // bits 0-3
  uint16_t point;  // bits 8-11
  uint16_t build;  // bits 16-31
  bool is64Bit;    // bit 13
  bool isBeta;     // bit 14
  bool isDebug;    // bit 15
};
DriverVersionParts SplitDriverVersion(uint32_t word);

// "6.5.2 build 17 64bit" for drivers after 6.5 (or 6.5 with a build), "6.2.1" / "6.2 beta 1"
// before; " 64bit" and " debug" follow when their bits are set.
std::string DriverVersionText(uint32_t word);
