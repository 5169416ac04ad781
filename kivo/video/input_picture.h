#pragma once
// The picture a simulated input carries, frame by frame, written in a frame-buffer format.
//
// Beneath it lies a background: by default a moving test signal (75% colour bars over a band
// in which a white box moves one step per frame, per field for interlaced rasters), or one of
// the card's test patterns, or a picture the user gave (scaled to fit, letterboxed). Over it:
// a label line naming the input and its format, a line with the frame number and the running
// timecode, and at the bottom a row of 32 blocks encoding the frame number in binary (most
// significant bit left; white 1, black 0), so a program can read each frame's number back.
//
// Everything that does not change from frame to frame is painted and packed once, when the
// picture is made; a frame copies it and packs only the few distinct lines that change (each
// changing strip repeats one line), so a frame costs little more than a copy, and a frame
// written over an earlier one of the same picture costs only those lines.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kivo/video/video_types.h"

namespace kivo::video {

// A decoded 8-bit RGB picture: width x height R, G, B triplets, top line first.
struct RgbImage {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// What lies beneath the burnt-in text and block row.
struct PictureSource {
  enum class Kind : uint8_t { kTestSignal, kPattern, kImage };
  Kind kind = Kind::kTestSignal;
  uint32_t pattern = 0;                        // kPattern: the test pattern number (0-12)
  std::shared_ptr<const RgbImage> image = {};  // kImage
  std::string label = {};                      // the first text line, e.g. "SDI3 1080i 59.94"
};

// The frame the picture is written into: a channel's raster in its frame-buffer format.
struct PictureRaster {
  KIVOStandard standard = KIVO_STANDARD_1080;
  KIVOFrameGeometry geometry = KIVO_FG_1920x1080;
  KIVOFrameBufferFormat format = KIVO_FBF_10BIT_YCBCR;
  uint32_t width = 0, lines = 0, pitchBytes = 0;
  bool sd = false;          // SD colorimetry for the RGB formats
  bool interlaced = false;  // the box moves per field: even lines one step, odd lines the next

  // The raster of `standard` (2048 wide when `geometry` is) in `format`; lines 0 when the
  // format has no raster there or its lines are not written here.
  static PictureRaster Of(KIVOStandard standard, KIVOFrameGeometry geometry,
                          KIVOFrameBufferFormat format, bool interlaced);
  size_t FrameBytes() const { return size_t{lines} * pitchBytes; }
};

// The frames of one input in one raster.
class InputPicture {
 public:
  // Paints and packs the background; valid() is false when the raster has no lines or the
  // pattern cannot be painted in it.
  InputPicture(const PictureSource& source, const PictureRaster& raster);
  bool valid() const { return !background_.empty(); }
  const PictureRaster& raster() const { return raster_; }

  // Writes frame `frameNumber` (its timecode shown as `timecode`) into `dest`, which holds
  // raster().FrameBytes() bytes.
  void Render(uint64_t frameNumber, const std::string& timecode, uint8_t* dest) const;
  // The same over a `dest` that already holds a frame of this picture as Render wrote it (any
  // frame number): writes only the lines that change from frame to frame (the box's band, the
  // counter line, the block row), every byte of them, so that `dest` ends as Render leaves it.
  void RenderChanges(uint64_t frameNumber, const std::string& timecode, uint8_t* dest) const;

 private:
  struct Strip;
  void PackStrip(uint32_t first, uint32_t count, const uint16_t* samples, uint8_t* dest) const;
  void PutText(const std::string& text, uint32_t top, uint8_t* dest) const;

  PictureRaster raster_;
  bool testSignal_ = false;
  std::vector<uint8_t> background_;       // the packed unchanging frame
  uint32_t scale_ = 1;                    // text pixels per font pixel
  uint32_t bandTop_ = 0, bandLines_ = 0;  // the moving box's band (test signal only)
  uint32_t labelTop_ = 0, counterTop_ = 0;
  uint32_t blocksTop_ = 0;
};

// Frame lines of black in `raster` (what a channel records from an input without a signal).
void RenderBlackFrame(const PictureRaster& raster, uint8_t* dest);

// The frame number in the block row of a frame written by InputPicture::Render; nothing when
// the row's blocks are not clearly black or white.
std::optional<uint32_t> ReadBlockRow(const PictureRaster& raster, const uint8_t* frame);

// 10-bit YCbCr codes (Y 64-940, Cb and Cr 64-960) of an 8-bit RGB colour, SD or HD matrix.
struct YCbCr10 {
  uint16_t y, cb, cr;
};
YCbCr10 RgbToYCbCr10(uint8_t r, uint8_t g, uint8_t b, bool sd);

}  // namespace kivo::video
