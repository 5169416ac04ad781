#pragma once
// One sample line in every frame-buffer format the test signals write, and back.
//
// The formats written are those whose descriptor (frame_buffer_formats.h) has a packer; the
// descriptor says how many bytes a line takes and how it is laid out.

#include <cstddef>
#include <cstdint>

#include "kivo/video/frame_buffer_formats.h"

namespace kivo::video {

// Whether PackSampleLine can write `format`.
bool FormatPacksLines(KIVOFrameBufferFormat format);

// Bytes PackSampleLine writes for a line of `pixels` pixels; 0 for an unsupported format.
uint32_t PackedLineBytes(KIVOFrameBufferFormat format, uint32_t pixels);

// Converts the sample line (2 x pixels samples, pixels <= 2048) into `format` at `out`
// (PackedLineBytes bytes), with the SD matrix when `sd` for the RGB formats. False, writing
// nothing, for a format it does not write.
bool PackSampleLine(KIVOFrameBufferFormat format, const uint16_t* samples, uint8_t* out,
                    uint32_t pixels, bool sd);

// Reads a line of `pixels` pixels written in `format` (the inverse of PackSampleLine). False
// for a format PackSampleLine does not write.
bool UnpackFrameLine(KIVOFrameBufferFormat format, const uint8_t* in, uint32_t pixels,
                     DecodedLine& line);

// The decoded line as 8-bit R, G, B triplets (3 x pixels bytes); YCbCr lines go through the
// 8-bit matrix (SD when `sd`).
void DecodedLineToRgb8(const DecodedLine& line, uint8_t* rgb, bool sd);

// A frame of `lines` lines of `lineBytes` bytes (`frameBytes` in all) in `format` as 8-bit RGB
// triplets, width x lines x 3 bytes at `rgb`; lines the frame is too short for are left as they
// are. False, writing nothing, for a format UnpackFrameLine does not read.
bool DecodeFrameToRgb8(KIVOFrameBufferFormat format, const uint8_t* frame, size_t frameBytes,
                       uint32_t width, uint32_t lines, uint32_t lineBytes, bool sd, uint8_t* rgb);

}  // namespace kivo::video
