#pragma once
// The packers and unpackers of sample lines, one pair per kind of layout (the descriptors in
// frame_buffer_formats.cc point at them). Each reads its parameters from the descriptor, takes
// at most kMaxLinePixels pixels, and writes PackedGroupBytes bytes or the line's samples.

#include "kivo/video/frame_buffer_formats.h"

namespace kivo::video {

// The 10-bit YCbCr word groups (three samples a little-endian word; big-endian: shifted up by
// two bits and byte-swapped).
void PackWords10(const FrameBufferFormatInfo&, const uint16_t*, uint8_t*, uint32_t, bool);
void UnpackWords10(const FrameBufferFormatInfo&, const uint8_t*, uint32_t, DecodedLine&);
// A byte per sample, Cb Y Cr Y or Y Cb Y Cr.
void PackBytes8(const FrameBufferFormatInfo&, const uint16_t*, uint8_t*, uint32_t, bool);
void UnpackBytes8(const FrameBufferFormatInfo&, const uint8_t*, uint32_t, DecodedLine&);
// A word per pixel: luma, the pixel's chroma sample, and 940 as key.
void PackYCbCrA(const FrameBufferFormatInfo&, const uint16_t*, uint8_t*, uint32_t, bool);
void UnpackYCbCrA(const FrameBufferFormatInfo&, const uint8_t*, uint32_t, DecodedLine&);
// 8-bit RGB in three or four bytes a pixel, at the layout's byte positions.
void PackRgb8(const FrameBufferFormatInfo&, const uint16_t*, uint8_t*, uint32_t, bool);
void UnpackRgb8(const FrameBufferFormatInfo&, const uint8_t*, uint32_t, DecodedLine&);
// 10-bit RGB in a 32-bit word, at the layout's bit shifts.
void PackRgbWord10(const FrameBufferFormatInfo&, const uint16_t*, uint8_t*, uint32_t, bool);
void UnpackRgbWord10(const FrameBufferFormatInfo&, const uint8_t*, uint32_t, DecodedLine&);
// 10-bit RGB as the top 8 bits of each component, then their low 2 bits.
void PackRgbPacked10(const FrameBufferFormatInfo&, const uint16_t*, uint8_t*, uint32_t, bool);
void UnpackRgbPacked10(const FrameBufferFormatInfo&, const uint8_t*, uint32_t, DecodedLine&);
// Three 16-bit components, each a 10-bit code in the top bits.
void PackRgb48(const FrameBufferFormatInfo&, const uint16_t*, uint8_t*, uint32_t, bool);
void UnpackRgb48(const FrameBufferFormatInfo&, const uint8_t*, uint32_t, DecodedLine&);

}  // namespace kivo::video
