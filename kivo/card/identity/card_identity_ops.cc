// Identity operations of the card beyond the device ID: labels, serial number, driver version,
// installed bitfile, a few status bits and two virtual registers.

#include <cstdio>
#include <cstring>

#include "kivo/card/card.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_table.h"
#include "kivo/card/identity/identity_texts.h"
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

}  // namespace

bool CKIVOCard::OpenByNumber(uint16_t boardNumber) { return Open(boardNumber); }

bool CKIVOCard::GetDeviceLabel(std::string& label) {
  std::string shortName;
  DeviceIDToShortName(static_cast<uint32_t>(GetDeviceID()), shortName);
  label = shortName + " - " + std::to_string(_boardNumber);
  return true;
}

int32_t CKIVOCard::GetStatusLowNibble() {
  uint32_t value = 0;
  return ReadRegister(RegStatus, &value, 0xF, 0) ? static_cast<int32_t>(value) : -1;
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

int32_t CKIVOCard::ReadDeviceID() { return GetDeviceID(); }

uint16_t CKIVOCard::GetBoardNumber() { return _boardNumber; }

uint32_t CKIVOCard::GetBoardType() { return _boardType; }

bool CKIVOCard::GetVirtualRegister10270(uint32_t* value) {
  return value && GetVirtualRegister10270(*value);
}

bool CKIVOCard::GetVirtualRegister10270(uint32_t& value) {
  return ReadRegister(kKeepDesignRegister, &value, kWhole, 0);
}

bool CKIVOCard::SetVirtualRegister10270(uint32_t value) {
  return WriteRegister(kKeepDesignRegister, value, kWhole, 0);
}

bool CKIVOCard::SetVirtualRegister10272(uint32_t value) {
  return WriteRegister(kVirtualRegister10272, value, kWhole, 0);
}

bool CKIVOCard::GetVirtualRegister10272(uint32_t* value) {
  return value && GetVirtualRegister10272(*value);
}

bool CKIVOCard::GetVirtualRegister10272(uint32_t& value) {
  return ReadRegister(kVirtualRegister10272, &value, kWhole, 0);
}

bool CKIVOCard::GetSupportedVideoFormats(std::set<KIVOVideoFormat>& formats) {
  return DeviceSupportedVideoFormats(static_cast<uint32_t>(GetDeviceID()), formats);
}

int32_t CKIVOCard::ReadStatusLowNibble() { return GetStatusLowNibble(); }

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

bool CKIVOCard::GetBitfileInfoForKind(uint32_t& length, std::string& date, std::string& time,
                                      uint32_t kind) {
  return kind == 0 && GetInstalledBitfileInfo(length, date, time);
}

int32_t CKIVOCard::GetDMAControlByte1() {
  uint32_t value = 0;
  return ReadRegister(RegDMAControl, &value, 0xFF00, 8) ? static_cast<int32_t>(value) : -1;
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

bool CKIVOCard::IsInputStatusBit3Clear() { return IsInputStatusBitClear(0); }

bool CKIVOCard::IsInputStatusBit11Clear() { return IsInputStatusBitClear(1); }

bool CKIVOCard::IsAnalogInputStatusSet() {
  uint32_t value = 0;
  ReadRegister(RegAnalogInputStatus, &value, 0x1, 0);
  return value == 1;
}

bool CKIVOCard::IsHDMIInputStatusSet() {
  uint32_t value = 0;
  ReadRegister(kRegHDMIInputStatus, &value, 0x1, 0);
  return value == 1;
}

bool CKIVOCard::IsInputStatusBitClear(uint32_t selector) {
  static constexpr uint32_t kBitOfSelector[] = {1u << 3, 1u << 11};
  if (selector >= std::size(kBitOfSelector)) return false;
  uint32_t value = 0;  // a failed read counts as all bits clear
  ReadRegister(RegInputStatus, &value, kWhole, 0);
  return (value & kBitOfSelector[selector]) == 0;
}

uint32_t CKIVOCard::GetSerialNumberLow() {
  uint32_t value = 0;
  return ReadRegister(54, &value, kWhole, 0) ? value : 0;
}

uint32_t CKIVOCard::GetSerialNumberHigh() {
  uint32_t value = 0;
  return ReadRegister(55, &value, kWhole, 0) ? value : 0;
}
