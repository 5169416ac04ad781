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
#include <memory>
#include <string>

#include "kivo/hardware/device_inputs.h"
#include "kivo/sim/sim_image.h"
#include "kivo/sim/sim_store.h"
#include "kivo/video/input_picture.h"
#include "kivo/video/video_types.h"

namespace kivo::sim {

// What an input's picture shows beneath its burnt-in frame number and block row
// (video/input_picture.h): the moving test signal, one of the card's test patterns, or a
// picture the user gave, kept decoded beside the card image (SimInputImagePath).
enum SimPictureKind : uint32_t { kSimTestSignal = 0, kSimPattern = 1, kSimImage = 2 };
struct SimInputPicture {
  uint32_t kind;        // SimPictureKind
  uint32_t pattern;     // kSimPattern: the test pattern number
  uint32_t generation;  // counts every change, so that the pictures made from it are made anew
};

// Largest picture an input takes (in either dimension).
inline constexpr uint32_t kMaxInputImageSide = 8192;

// A loopback cable into an SDI input (sim_cables.h): the card image (file name in the card
// directory) and the SDI output (0-7) at its other end.
struct SimInputCable {
  char card[60];  // empty: no cable
  uint32_t output;
};

struct SimInputState {
  uint32_t format[kNumDeviceInputs];  // by DeviceInput: the KIVOVideoFormat arriving; 0: none
  SimInputPicture picture[kNumDeviceInputs];
  SimInputCable cable[kNumDeviceSDIInputs];
};
static_assert(sizeof(SimInputState) <= kInputStateSize);

// The format arriving on `input` (0 for no signal or an input above 10).
KIVOVideoFormat SimInputSignal(const SimCardView& card, uint32_t input);
// Puts `format` (0: no signal) on `input` and reports it in the status registers. False, with
// the reason in *error and nothing changed, when the card's device lacks the input, the format
// has no name, or the input's receiver cannot report that format.
bool SetSimInputSignal(const SimCardView& card, uint32_t input, KIVOVideoFormat format,
                       std::string* error);
// The picture choice of `input` (the test signal for an input above 10).
SimInputPicture SimInputPictureOf(const SimCardView& card, uint32_t input);
// Where the picture of `input` of the card at `cardPath` is kept: a small header (magic
// "KVPI", width, height) and the R, G, B bytes.
std::string SimInputImagePath(const std::string& cardPath, uint32_t input);
// Makes `input` show the test signal, pattern `pattern` (0-12) or `image`. False, with the
// reason in *error and nothing changed, for an input the device lacks, a pattern number past
// the last, an empty image or one larger than kMaxInputImageSide, or a file that cannot be
// written.
bool SetSimInputPicture(const SimMapping& mapping, uint32_t input, SimPictureKind kind,
                        uint32_t pattern, const video::RgbImage* image, std::string* error);
// The picture kept for `input` (null when there is none or it is unreadable).
std::shared_ptr<const video::RgbImage> LoadSimInputImage(const std::string& cardPath,
                                                         uint32_t input);

// Removes every signal and clears what the receivers report.
void ResetSimInputs(const SimCardView& card);
// Reports every input's signal again (after a design load cleared the status registers).
void ReportSimInputs(const SimCardView& card);

}  // namespace kivo::sim
