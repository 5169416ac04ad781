// Identity operations of the card beyond the device ID: labels, serial number, driver version,
// installed bitfile, a few status bits and two virtual registers.

#include <cstdio>
#include <cstring>

#include "kivo/card/field_accessors.h"
#include "kivo/card/identity/identity_texts.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_table.h"
#include "kivo/hardware/register_map.h"

namespace {

constexpr uint32_t kDriverVersionRegister = 10002;
constexpr uint32_t kKeepDesignRegister = 10270;
constexpr uint32_t kVirtualRegister10272 = 10272;
constexpr uint32_t kWhole = 0xFFFFFFFF;

std::string Hex(const char* format, uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A zero-terminated text field of fixed size, which may fill the field without a terminator.
std::string FieldText(const char* field, std::size_t size) {
  return std::string(field, strnlen(field, size));
}

// Bit 0 of `reg` reads 1 (a failed read counts as 0).
bool BitZeroIsSet(CKIVOCard& card, uint32_t reg) {
  uint32_t value = 0;
  ReadField(card, reg, BitField(0), value);
  return value == 1;
}

}  // namespace

// The rows, after the fields they name.
#include "kivo/card/identity/identity_fields.inc"

bool CKIVOCard::GetDeviceLabel(std::string& label) {
  std::string shortName;
  DeviceIDToShortName(static_cast<uint32_t>(GetDeviceID()), shortName);
  label = shortName + " - " + std::to_string(_boardNumber);
  return true;
}

bool CKIVOCard::GetDeviceShortName(std::string& name) {
  DeviceIDToShortName(static_cast<uint32_t>(GetDeviceID()), name);
  return true;
}

bool CKIVOCard::GetDriverVersionString(std::string& text) {
  uint32_t word = 0;
  const bool ok = ReadRegister(kDriverVersionRegister, &word, kWhole, 0);
  text = DriverVersionText(ok ? word : 0);
  return ok;
}

bool CKIVOCard::GetDriverVersionParts(uint16_t& major, uint16_t& minor, uint16_t& point,
                                      uint16_t& build) {
  major = minor = point = build = 0;
  uint32_t word = 0;
  if (!ReadRegister(kDriverVersionRegister, &word, kWhole, 0)) return false;
  const DriverVersionParts parts = SplitDriverVersion(word);
  major = parts.major;
  minor = parts.minor;
  point = parts.point;
  build = parts.build;
  return true;
}

uint64_t CKIVOCard::GetSerialNumber() {
  return uint64_t{GetSerialNumberHigh()} << 32 | GetSerialNumberLow();
}

bool CKIVOCard::GetSerialNumberString(std::string& text) {
  text = SerialNumberText(GetSerialNumber());
  if (!text.empty()) return true;
  text = "INVALID?";
  return false;
}

uint16_t CKIVOCard::GetBoardNumber() { return _boardNumber; }

uint32_t CKIVOCard::GetBoardType() { return _boardType; }

bool CKIVOCard::GetSupportedVideoFormats(std::set<KIVOVideoFormat>& formats) {
  return DeviceSupportedVideoFormats(static_cast<uint32_t>(GetDeviceID()), formats);
}

bool CKIVOCard::GetBitfileDateString(std::string& text, uint32_t kind) {
  uint32_t length = 0;
  std::string date, time;
  if (kind != 0 || !GetInstalledBitfileInfo(length, date, time)) {
    text = "Unavailable";
    return false;
  }
  text = date + " at " + time;
  return true;
}

bool CKIVOCard::GetDMAControlByte1String(std::string& text) {
  text = Hex("%x", static_cast<uint16_t>(GetDMAControlByte1()));
  return true;
}

bool CKIVOCard::GetDeviceIDHexString(std::string& text) {
  text = Hex("%x", static_cast<uint32_t>(GetDeviceID()));
  return true;
}

bool CKIVOCard::GetInstalledBitfileInfo(uint32_t& length, std::string& date, std::string& time) {
  length = 0;
  date.clear();
  time.clear();
  if (!IsOpen()) return false;
  BitfileInformation info{};
  info.whichFPGA = 0;
  if (!DriverGetBitFileInformation(info, 0)) return false;
  date = FieldText(info.dateStr, sizeof info.dateStr);
  time = FieldText(info.timeStr, sizeof info.timeStr);
  length = info.bitfileLength;
  return true;
}

bool CKIVOCard::IsAnalogInputStatusSet() { return BitZeroIsSet(*this, RegAnalogInputStatus); }

bool CKIVOCard::IsHDMIInputStatusSet() { return BitZeroIsSet(*this, kRegHDMIInputStatus); }

bool CKIVOCard::IsInputStatusBitClear(uint32_t selector) {
  static constexpr uint32_t kBitOfSelector[] = {1u << 3, 1u << 11};
  if (selector >= std::size(kBitOfSelector)) return false;
  uint32_t value = 0;  // a failed read counts as all bits clear
  ReadRegister(RegInputStatus, &value, kWhole, 0);
  return (value & kBitOfSelector[selector]) == 0;
}
