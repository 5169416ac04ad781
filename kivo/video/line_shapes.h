#pragma once
// Test-signal lines described by their parts (flat levels, ramps, frequency bursts and sweeps
// over pixel ranges) and rendered into 10-bit 4:2:2 sample lines. Between two parts the line
// moves from the end of the one to the start of the next along a raised-cosine edge spread over
// the pixels between them, as a band-limited signal generator shapes its transitions; parts
// that touch meet with a step.

#include <cstdint>
#include <vector>

namespace kivo::video {

// Luma, Cb and Cr in 10-bit codes.
struct Level {
  double y, cb, cr;
};

// One part of a line over pixels first-last (inclusive).
struct LinePart {
  enum Kind { kFlat, kRamp, kBurst, kSweep };
  Kind kind;
  int32_t first, last;
  Level level;  // flat level; ramp start; the pedestal of a burst or a sweep
  Level end;    // ramp end (unused by the other kinds)
  // Bursts and sweeps move the luma around the pedestal: `swing` x sin(2 pi phase) about it,
  // or, with `raised`, `swing` x (1 - cos(2 pi phase)) / 2 above it. A burst runs at f0 cycles
  // per pixel; a sweep rises from f0 to f1 along its pixels.
  double f0 = 0, f1 = 0, swing = 0;
  bool raised = false;
};

// Renders the parts (in pixel order) at `pixels` pixels into `samples` (2 x pixels values);
// pixels before the first part and after the last are black.
void RenderLineParts(const std::vector<LinePart>& parts, uint32_t pixels, uint16_t* samples);

}  // namespace kivo::video
