#pragma once
// Types of the timecode family: a channel's RP188 registers as one record, and the direction
// of a channel's RP188 timecode.

#include <cstdint>

// The three RP188 registers of a channel, in register order: the DBB register (bits 24-31 the
// source code, bit 23 a flag), then timecode word bits 0-31 and bits 32-63.
struct RP188Data {
  uint32_t DBB = 0;
  uint32_t Low = 0;
  uint32_t High = 0;
};

// The RP188 mode bit of a channel. In input mode the channel's timecode registers show the
// timecode received on the input its source code selects; in output mode they hold what the
// host writes, to be sent with the channel's output. Getters answer 2 when they fail.
enum KIVORP188Mode : uint32_t {
  KIVO_RP188_OUTPUT = 0,
  KIVO_RP188_INPUT = 1,
  KIVO_RP188_INVALID = 2,
};

// The LTC inputs (0 and 1) and the range of the LTC status control fields.
inline constexpr uint32_t kNumLTCInputs = 2;
inline constexpr uint32_t kLTCStatusFieldMin = 1;
inline constexpr uint32_t kLTCStatusFieldMax = 8;
