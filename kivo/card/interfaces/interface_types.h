#pragma once
// Types of the card's connector operations: input sources and the SDI bypass watchdog record.

#include <cstdint>

// Which input a format query looks at. The values not named here (4, 5, 8-13, 18-25) are further
// names of SDI inputs that only the audio and timecode selections take; a format query for them
// finds no format.
enum KIVOInputSource : uint32_t {
  KIVO_INPUTSOURCE_SDI1 = 0,
  KIVO_INPUTSOURCE_ANALOG = 1,
  KIVO_INPUTSOURCE_SDI2 = 2,
  KIVO_INPUTSOURCE_HDMI = 3,
  KIVO_INPUTSOURCE_SDI3 = 6,
  KIVO_INPUTSOURCE_SDI4 = 7,
  KIVO_INPUTSOURCE_SDI5 = 14,
  KIVO_INPUTSOURCE_SDI6 = 15,
  KIVO_INPUTSOURCE_SDI7 = 16,
  KIVO_INPUTSOURCE_SDI8 = 17,
};
constexpr uint32_t kNumInputSources = 26;  // values 0-25

// The whole bypass watchdog set-up: each bit field holds 0 or 1 and mirrors that bit of the
// watchdog control register; `timeout` mirrors the time-out register.
struct SDIWatchdogState {
  uint32_t bit0;
  uint32_t bit1;
  uint32_t bit8;
  uint32_t bit9;
  uint32_t bit12;
  bool bit4;
  bool bit5;
  uint32_t timeout;
};
