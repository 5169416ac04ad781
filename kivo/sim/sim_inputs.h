#pragma once
// Signals on the inputs of a simulated card (DeviceInput: SDI inputs 1-8, the HDMI and analog
// inputs and the reference connector). Each input carries one video format or nothing. The signal
// is kept in the card's input region (SimInputState at kInputStateOffset) and reported in the
// card's status registers exactly as the receivers encode it (hardware/input_status_layout.h), so
// the card's format detectors see it like a real signal.
//
// Contract for the other parts of the simulated card: SimInputSignal() is the one source of truth
// for what arrives on an input. Whatever else a receiver reports about its signal is derived
// from it: EncodeSimInput() (sim_inputs.cc) runs whenever a signal is set and for every input
// when the card is reset, and writes the status registers and, through ReportSimVPID()
// (sim_timecode.h), the VPID words; the running RP188 timecode is computed when its registers
// are read. Further registers derived from the format alone go there too, cleared when the
// input has no signal.

#include <cstdint>
#include <string>

#include "kivo/hardware/device_inputs.h"
#include "kivo/sim/sim_image.h"
#include "kivo/video/video_types.h"

namespace kivo::sim {

struct SimInputState {
  uint32_t
      format[kNumDeviceInputs];  // by DeviceInput  // the KIVOVideoFormat arriving; 0: no signal
};
static_assert(sizeof(SimInputState) <= kInputStateSize);

// The format arriving on `input` (0 for no signal or an input above 10).
KIVOVideoFormat SimInputSignal(const SimCardView& card, uint32_t input);
// Puts `format` (0: no signal) on `input` and reports it in the status registers. False, with
// the reason in *error and nothing changed, when the card's device lacks the input, the format
// has no name, or the input's receiver cannot report that format.
bool SetSimInputSignal(const SimCardView& card, uint32_t input, KIVOVideoFormat format,
                       std::string* error);
// Removes every signal and clears what the receivers report.
void ResetSimInputs(const SimCardView& card);
// Reports every input's signal again (after a design load cleared the status registers).
void ReportSimInputs(const SimCardView& card);

}  // namespace kivo::sim
