#pragma once
// What the simulated card's SDI receivers report besides the format: the VPID words of the
// signal, and the RP188 timecode it carries.
//
// - VPID: while an SDI input carries a format with a VPID, its VPID registers hold the words
//   (bytes reversed, as the receivers store them) and its 3G status group flags them present;
//   without a signal both are cleared.
// - Timecode: every signal carries a running timecode whose frame count is the CLOCK_MONOTONIC
//   time times the signal's frame rate, so every process sees the same timecode. A channel whose
//   RP188 mode bit is set shows the timecode of the SDI input its source code selects: each read
//   of the channel's timecode registers stores the current timecode into them first. Without a
//   signal on that input the registers keep what they hold. Needs no state of its own.

#include <cstdint>

#include "kivo/sim/sim_image.h"
#include "kivo/sim/sim_store.h"
#include "kivo/video/video_types.h"

namespace kivo::sim {

// Reports the VPID words of `format` (0: no signal) on SDI input `input` (0-7).
void ReportSimVPID(const SimCardView& card, uint32_t input, KIVOVideoFormat format);

// True for the channels' RP188 timecode registers (bits 0-31 and 32-63).
bool IsTimecodeRegister(uint32_t registerNumber);
// Before a read of timecode register `registerNumber`: brings its channel's timecode registers
// up to the received timecode when the channel takes timecode from an input with a signal. An
// input with a loopback cable receives the timecode the channel at the cable's other end puts
// on air (its timecode registers).
void TimecodeBeforeRead(const SimMapping& mapping, uint32_t registerNumber);

}  // namespace kivo::sim
