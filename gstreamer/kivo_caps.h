#pragma once
// What a card channel can carry, in GStreamer's terms: two tables (GStreamer raw video formats
// <-> frame-buffer formats, video formats <-> width, height, rate and scan) and the caps built
// from them for one device. Pure lookups over constant data; nothing here touches a card.

#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "kivo/video/video_types.h"

namespace kivo::gst {

// One raw video format and the frame-buffer format whose bytes are laid out the same way.
struct PixelFormatRow {
  GstVideoFormat gstFormat;
  KIVOFrameBufferFormat fbFormat;
};

// How a picture is scanned: whole, or in two fields, the top or the bottom one first in time.
enum PictureScan { kProgressive, kTopFieldFirst, kBottomFieldFirst };

// One video format as a picture: its raster, frame rate and scan.
struct PictureFormatRow {
  KIVOVideoFormat format;
  int width, height;
  int rateNumerator, rateDenominator;  // frames (not fields) per second
  PictureScan scan;
};

// The frame-buffer format of a raw video format; nothing when no frame-buffer format has its
// layout.
std::optional<KIVOFrameBufferFormat> FrameBufferFormatOf(GstVideoFormat format);
// The raw video format of a frame-buffer format; GST_VIDEO_FORMAT_UNKNOWN when none matches.
GstVideoFormat GstFormatOf(KIVOFrameBufferFormat format);

// The video format with the raster, rate and scan of `info`; nothing when the table has none.
std::optional<KIVOVideoFormat> VideoFormatOf(const GstVideoInfo& info);
// The table row of a video format, or of the video format named `name` ("1080i 50.00"); null
// when the table has none.
const PictureFormatRow* PictureOf(KIVOVideoFormat format);
const PictureFormatRow* PictureNamed(std::string_view name);

// Caps of every pixel format and video format the device `deviceId` supports, one structure
// per video format, the progressive ones before the interlaced ones (caps that leave the scan
// open mean progressive; interlaced ones name their field order). `first` (when the device
// supports it) comes first, and `preferred` leads each structure's format list, so fixating
// picks them. With `only`, the caps hold that one video format (empty when the device lacks it).
// Caller owns the caps.
GstCaps* DeviceCaps(uint32_t deviceId, std::optional<KIVOVideoFormat> first = std::nullopt,
                    std::optional<KIVOFrameBufferFormat> preferred = std::nullopt,
                    bool only = false);
// Caps of every row of both tables (the pad templates), in the same order. Caller owns the caps.
GstCaps* TemplateCaps();
// Adds the always-present pad `name` with the template caps to an element class.
void AddTemplatePad(GstElementClass* klass, const char* name, GstPadDirection direction);
// What an audio system carries: 16, 8 or 2 channels of S32LE at 48 kHz, interleaved (the
// audio elements' pads and devices). Caller owns the caps.
GstCaps* AudioCaps();
// Adds the always-present pad `name` with the audio caps to an element class.
void AddAudioTemplatePad(GstElementClass* klass, const char* name, GstPadDirection direction);

// Bytes of one line of `fbFormat` on the card in the whole picture of `format` (0 when that
// combination has no raster), and the number of lines.
struct CardRaster {
  uint32_t lineBytes = 0;
  uint32_t lines = 0;
  uint64_t Bytes() const { return uint64_t{lineBytes} * lines; }
};
CardRaster CardRasterOf(KIVOVideoFormat format, KIVOFrameBufferFormat fbFormat);

}  // namespace kivo::gst
