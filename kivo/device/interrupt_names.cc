/*
 * Turns an interrupt type number into its name: a table indexed by that number feeds a map, which
 * lookups only read.
 */
#include <map>
#include <string>

#include "kivo/hardware/driver_types.h"

namespace {

// Position is the type number: eOutput1 is 0, eInput1 is 2. A name left out would shift those
// after it and leave a null at the end, from which no std::string can be built.
constexpr const char* kInterruptNames[kNumInterruptTypes] = {
    "eOutput1",
    "eInterruptMask",
    "eInput1",
    "eInput2",
    "eAudio",
    "eAudioInWrap",
    "eAudioOutWrap",
    "eDMA1",
    "eDMA2",
    "eDMA3",
    "eDMA4",
    "eChangeEvent",
    "eGetIntCount",
    "eWrapRate",
    "eUart1Tx",
    "eUart1Rx",
    "eAuxVerticalInterrupt",
    "ePushButtonChange",
    "eLowPower",
    "eDisplayFIFO",
    "eSATAChange",
    "eTemp1High",
    "eTemp2High",
    "ePowerButtonChange",
    "eInput3",
    "eInput4",
    "eUart2Tx",
    "eUart2Rx",
    "eHDMIRxV2HotplugDetect",
    "eInput5",
    "eInput6",
    "eInput7",
    "eInput8",
    "eInterruptMask2",
    "eOutput2",
    "eOutput3",
    "eOutput4",
    "eOutput5",
    "eOutput6",
    "eOutput7",
    "eOutput8",
};

// Filled during static initialisation, released by its destructor at exit.
const std::map<uint32_t, std::string> kInterruptNameMap = [] {
  std::map<uint32_t, std::string> names;
  for (uint32_t type = 0; type < kNumInterruptTypes; ++type) names[type] = kInterruptNames[type];
  return names;
}();

}  // namespace

const char* InterruptTypeName(uint32_t type) {
  auto it = kInterruptNameMap.find(type);
  // The pointer belongs to the map's string, so callers must not free it.
  return it == kInterruptNameMap.end() ? nullptr : it->second.c_str();
}
