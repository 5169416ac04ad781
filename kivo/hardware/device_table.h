#pragma once
// The table of known devices: names, video processor count and on-board frame memory, all pure
// functions of the device ID (register 50). Safe with any 32-bit value: an unknown ID answers
// "Unknown" / "???" and zero counts; -1 (no device) answers "DEVICE NOT FOUND" / "(Not Found)".

#include <cstdint>
#include <string>
#include <vector>

// Device IDs of the family.
enum KIVODeviceID : uint32_t {
  DEVICE_ID_MARAV_SLATE = 0x10196500,
  DEVICE_ID_PELLIN_BREEZE = 0x10244800,
  DEVICE_ID_MARAV_BASALT = 0x10266400,
  DEVICE_ID_MARAV_BASALT_DVI = 0x10266401,
  DEVICE_ID_MARAV_BASALT_S = 0x10266402,
  DEVICE_ID_MARAV_TARSALITE = 0x10280300,
  DEVICE_ID_PELLIN_GUST = 0x10293000,
  DEVICE_ID_MARAV_GALE = 0x10294700,
  DEVICE_ID_PELLIN_GALE = 0x10294900,
  DEVICE_ID_MARAV_GALE_TETRA = 0x10322950,
  DEVICE_ID_MARAV_QUARTZ_PLUS = 0x10352300,
  DEVICE_ID_TARSA_EDGE = 0x10378800,
  DEVICE_ID_PELLIN_SQUALL = 0x10402100,
  DEVICE_ID_V_SPUR = 0x10416000,
  DEVICE_ID_TARSA_PEAK = 0x10478300,
  DEVICE_ID_TARSA_PEAK_MORPH = 0x10478350,
  DEVICE_ID_MARAV_SUMMIT = 0x10518400,
  DEVICE_ID_MARAV_SUMMIT_MORPH = 0x10518450,
  DEVICE_ID_PELLIN_TEMPEST = 0x10538200,
  DEVICE_ID_PELLIN_MONSOON = 0x10565400,
  DEVICE_ID_NOT_FOUND = 0xFFFFFFFF,
};

// The display name (flag true) or the short name without blanks (flag false).
const char* DeviceIDToName(uint32_t deviceID, bool displayName);
// Stores the short name in `name`.
void DeviceIDToShortName(uint32_t deviceID, std::string& name);
// Number of video processors (mixers).
uint32_t DeviceCountMixers(uint32_t deviceID);
// Number of 8 MB frame units of on-board memory.
uint32_t DeviceCountFrameUnits(uint32_t deviceID);
// Bytes of one frame unit: 0x800000 for a known device, 0 otherwise.
uint32_t DeviceFrameUnitSize(uint32_t deviceID);
// Bytes of one frame buffer for the frame geometry and frame-buffer format.
uint32_t DeviceFrameBufferSize(uint32_t deviceID, uint32_t frameGeometry, uint32_t frameBufferFormat);
// Number of whole frame buffers that fit the device's memory.
uint32_t DeviceCountFrames(uint32_t deviceID, uint32_t frameGeometry, uint32_t frameBufferFormat);

// Every known device ID, in table order.
const std::vector<uint32_t>& KnownDeviceIDs();
// Looks a device up by short name (case-insensitive) or by number (decimal or 0x hex).
// Returns false when the text names no known device.
bool DeviceIDFromText(const std::string& text, uint32_t* deviceID);
