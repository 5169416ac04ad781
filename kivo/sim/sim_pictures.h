#pragma once
// What a capture channel of the simulated card records at its vertical: the card follows the
// channel's frame-buffer input crosspoint upstream (through the blocks between, as the card's
// video passes them) to another frame buffer's output or to an input connector, and writes that
// source's picture into the ring frame in the channel's frame-buffer format:
// - another channel's output: the frame on air there, as memory holds it;
// - an input with a signal: the input's picture (video/input_picture.h) of the frame the
//   signal is in at the vertical, its frame number being the count of the running timecode;
// - an input without a signal: black.
// Pictures are made once per input, raster and picture choice in each process and reused; a
// frame that holds an earlier frame of the same picture (sim_frame_marks.h) gets only what
// changes.

#include <cstdint>
#include <optional>

#include "kivo/sim/sim_frame_marks.h"
#include "kivo/sim/sim_store.h"
#include "kivo/video/input_picture.h"

namespace kivo::sim {

// Where the frame-buffer input of `channel` takes its picture from.
struct CaptureSource {
  enum Kind { kNothing, kFrameBuffer, kInput };
  Kind kind = kNothing;
  uint32_t index = 0;  // kFrameBuffer: the channel (0-7); kInput: the DeviceInput
};
CaptureSource RoutedCaptureSource(const SimCardView& card, uint32_t channel);
// The same walk from any input crosspoint (an SDI output's, for what the output carries).
CaptureSource RoutedSource(const SimCardView& card, int32_t crosspointInput);

// The video format `channel`'s registers program (0 when they name none).
KIVOVideoFormat ChannelVideoFormat(const SimCardView& card, uint32_t channel);

// The raster of `channel` under its registers (standard, geometry, frame-buffer format).
video::PictureRaster ChannelRaster(const SimCardView& card, uint32_t channel);

// The frame number a signal of `format` is in at `timeNs` (the count its timecode shows).
uint64_t InputFrameAt(KIVOVideoFormat format, uint64_t timeNs);

// Writes what `input` shows at `timeNs` into `dest` (raster.FrameBytes() bytes): through a
// cable, the frame on air at the cable's other end (converted when its raster differs);
// otherwise its picture while it carries a signal, black without one. When `held` names the
// picture to write, `dest` must hold a frame of it whole as written here: only what changes
// between its frames is written. Answers the picture written, nothing for a cable's frame or
// black.
std::optional<SimPictureId> RenderInputFrame(
    const SimMapping& mapping, uint32_t input, const video::PictureRaster& raster, uint64_t timeNs,
    uint8_t* dest, const std::optional<SimPictureId>& held = std::nullopt);

}  // namespace kivo::sim
