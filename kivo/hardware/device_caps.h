#pragma once
// What each device of the family can do, as pure functions of its device ID. They touch no
// hardware and accept any value: an ID outside the device table, 0xFFFFFFFF (no device) included,
// answers false or 0 everywhere. Register families ask these instead of comparing IDs.

#include <cstdint>
#include <set>

#include "kivo/video/video_types.h"

// Boolean capabilities.
bool DeviceSupportsPerChannelFormats(uint32_t deviceID);       // each channel its own format
bool DeviceSupportsQuadrantRaster(uint32_t deviceID);          // four-quadrant (quad) rasters
bool DeviceSupportsExtendedControls(uint32_t deviceID);        // extended SDI/audio control bits
bool DeviceSupportsColorCorrection(uint32_t deviceID);         // LUT colour correction
bool DeviceHasExtendedCSCRegisters(uint32_t deviceID);         // CSC blocks from register 5120
bool DeviceSharesLTCWithReference(uint32_t deviceID);          // LTC input shares the reference pin
bool DeviceHasConfigurableCSCs(uint32_t deviceID);             // CSC set-up bits in coefficients
bool DeviceSupportsTopDownDMA(uint32_t deviceID);              // DMA counted down from memory top
bool DeviceUsesMidFlashLayout(uint32_t deviceID);              // 8 MB flash layout
bool DeviceIsWidgetBased(uint32_t deviceID);                   // signal path of routable widgets
bool DeviceSupportsFrameBufferSizeControl(uint32_t deviceID);  // software-chosen slot size

// Counts and per-device values.
uint32_t DeviceCountVideoOutputs(uint32_t deviceID);
uint32_t DeviceCountVideoInputs(uint32_t deviceID);
uint32_t DeviceCountAudioSystems(uint32_t deviceID);
uint32_t DeviceCountCSCs(uint32_t deviceID);
uint32_t DeviceCountLUTs(uint32_t deviceID);
uint32_t DeviceCountSerialPorts(uint32_t deviceID);
uint32_t DeviceCountFormatConverters(uint32_t deviceID);
uint32_t DeviceMaxRegisterNumber(uint32_t deviceID);  // highest register the device implements
uint32_t DeviceLUTGeneration(uint32_t deviceID);      // 0 none, 1 or 2: LUT register layout
uint32_t DeviceHDMIGeneration(uint32_t deviceID);     // 0 none, 1 first, 2 and 3 second layout
uint32_t DeviceMemoryTop(uint32_t deviceID);  // byte offset top-down DMA counts from; 0 without

// True for SDI input indexes (from 0) whose 3G status the device reports.
bool DeviceSupports3GInput(uint32_t deviceID, uint32_t inputIndex);
// True for serial port indexes (from 0) below DeviceCountSerialPorts.
bool DeviceHasSerialPort(uint32_t deviceID, uint32_t portIndex);

// True when the device can run the video format.
bool DeviceSupportsVideoFormat(uint32_t deviceID, KIVOVideoFormat format);
// True when the device has the routing widget (numbers 0-97).
bool DeviceHasWidget(uint32_t deviceID, uint32_t widget);

// Empties `formats` and fills it with the named formats the device supports, in increasing
// order; "2048x1080p 60.00a" (110) is never reported. False, with the set left empty, when the
// set cannot grow.
bool DeviceSupportedVideoFormats(uint32_t deviceID, std::set<KIVOVideoFormat>& formats);
