#pragma once
// One descriptor per frame-buffer format: everything the library knows about how a format lays
// out a line of pixels. Pitches, colour classes, the GStreamer caps, the packers and the PNG
// decoding of saved frames are all read from these rows (frame_buffer_formats.cc); a new
// format is one row, plus its packer when no existing one fits.

#include <cstdint>
#include <vector>

#include "kivo/video/video_types.h"
#include "kivo/video/ycbcr_rgb.h"

namespace kivo::video {

// How the format's pixels look to the routes behind a frame buffer.
enum class ColourClass : uint8_t {
  kNone,        // no picture a route can show (QRez, the unassigned number)
  kYCbCr,       // YCbCr samples
  kRgb,         // RGB components (through a colour-space converter on the way out)
  kCompressed,  // 8-bit YCbCr through the compression module (DVCPro, HDV)
};

// How a line of P pixels rounds to whole 32-bit words.
enum class PitchRule : uint8_t {
  kNoRaster,     // no raster of its own
  kWholeGroups,  // ceil(P / pixelsPerGroup) groups, then whole words
  kTruncated,    // P x bytesPerGroup / pixelsPerGroup bytes, rounded down to whole words
  kBlocks128,    // whole groups, the line then padded to 128-byte blocks (48 pixels of v210)
};

// A line read back from a frame buffer: YCbCr samples (10-bit codes, the 8-bit formats shifted
// up by 2) or RGB pixels at the format's own depth (8, 10 or 16 bits).
struct DecodedLine {
  bool rgb = false;
  int depth = 10;
  std::vector<uint16_t> samples;    // 2 x pixels, when !rgb
  std::vector<Rgb10Record> pixels;  // when rgb; alpha as stored (0 where the format has none)
};

struct FrameBufferFormatInfo;

// Converts a line of `pixels` 10-bit YCbCr samples (Cb Y Cr Y ...) into the format at `out`,
// with the SD matrix when `sd` for the RGB formats; and the inverse into `line`, which is sized.
using LinePacker = void (*)(const FrameBufferFormatInfo&, const uint16_t* samples, uint8_t* out,
                            uint32_t pixels, bool sd);
using LineUnpacker = void (*)(const FrameBufferFormatInfo&, const uint8_t* in, uint32_t pixels,
                              DecodedLine& line);

// The packer's parameters for the layouts one packer serves.
struct LineLayout {
  // RGB: where red, green and blue go: byte positions in the pixel (8-bit) or bit shifts in the
  // 32-bit word (10-bit). A 4-byte 8-bit pixel keeps alpha in the remaining byte.
  uint8_t red = 0, green = 0, blue = 0;
  bool lumaFirst = false;  // 8-bit YCbCr: Y0 Cb Y1 Cr (else Cb Y0 Cr Y1)
  bool bigEndian = false;  // 32-bit words stored most significant byte first
};

struct FrameBufferFormatInfo {
  KIVOFrameBufferFormat format = KIVO_FBF_UNKNOWN;
  ColourClass colour = ColourClass::kNone;
  uint8_t depth = 0;           // bits per stored component
  uint8_t bytesPerGroup = 0;   // a group: the fewest pixels that fill whole bytes
  uint8_t pixelsPerGroup = 0;  //   (packed lines are whole groups)
  PitchRule pitch = PitchRule::kNoRaster;
  bool cardRaster2048 = false;  // the card has a 2048-pixel raster in this format
  bool patternWide = false;     // the test patterns draw its 2048-pixel and quad rasters
  LinePacker pack = nullptr;    // null: no line is written or read in this format
  LineUnpacker unpack = nullptr;
  LineLayout layout = {};
  const char* gstFormat = nullptr;  // GStreamer's name for the same byte layout, or null
};

// The descriptor of `format`; null above the last format.
const FrameBufferFormatInfo* FindFrameBufferFormat(KIVOFrameBufferFormat format);

// Every descriptor, in format order (one per format number).
const FrameBufferFormatInfo* FrameBufferFormats(uint32_t& count);

// 32-bit words of a line of `pixels` pixels by the format's pitch rule; 0 when it has none.
uint32_t LinePitchWords(const FrameBufferFormatInfo& info, uint32_t pixels);

// Bytes the packer writes for a line of `pixels` pixels (whole groups); 0 without a packer.
uint32_t PackedGroupBytes(const FrameBufferFormatInfo& info, uint32_t pixels);

}  // namespace kivo::video
