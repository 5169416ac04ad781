#pragma once
// The video vocabulary: formats, standards, frame rates, frame geometries, frame-buffer pixel
// formats and sizes, and the raster descriptor of a frame buffer. All are plain unsigned numbers
// as the card's registers hold them; a value read back from a register may lie outside the
// named ones, and every lookup accepts any value.

#include <cstdint>

// Video standard: the line structure of a picture. 6 means none.
enum KIVOStandard : uint32_t {
  KIVO_STANDARD_1080 = 0,  // 1080-line interlaced, segmented-frame and dual-link formats
  KIVO_STANDARD_720 = 1,
  KIVO_STANDARD_525 = 2,
  KIVO_STANDARD_625 = 3,
  KIVO_STANDARD_1080p = 4,
  KIVO_STANDARD_2K = 5,
  KIVO_STANDARD_UNKNOWN = 6,
};
constexpr uint32_t kNumStandards = 6;

// Frame rate. For interlaced and segmented-frame formats this is the frame, not the field, rate.
// The register field holds 4 bits, so only 0-15 can be programmed.
enum KIVOFrameRate : uint32_t {
  KIVO_FRAMERATE_UNKNOWN = 0,
  KIVO_FRAMERATE_6000 = 1,
  KIVO_FRAMERATE_5994 = 2,
  KIVO_FRAMERATE_3000 = 3,
  KIVO_FRAMERATE_2997 = 4,
  KIVO_FRAMERATE_2500 = 5,
  KIVO_FRAMERATE_2400 = 6,
  KIVO_FRAMERATE_2398 = 7,
  KIVO_FRAMERATE_5000 = 8,
  KIVO_FRAMERATE_4800 = 9,
  KIVO_FRAMERATE_4795 = 10,
  KIVO_FRAMERATE_12000 = 11,
  KIVO_FRAMERATE_11988 = 12,
  KIVO_FRAMERATE_1500 = 13,
  KIVO_FRAMERATE_1498 = 14,
  KIVO_FRAMERATE_1900 = 15,
  KIVO_FRAMERATE_1898 = 16,
  KIVO_FRAMERATE_1800 = 17,
  KIVO_FRAMERATE_1798 = 18,
};
constexpr uint32_t kNumFrameRates = 19;

// Frame geometry: the raster of one frame buffer, vertical ancillary (VANC) lines included.
// The register field holds 4 bits; the two quad geometries are stored as 0 and 10 with the
// channel group's quad-frame bit set.
enum KIVOFrameGeometry : uint32_t {
  KIVO_FG_1920x1080 = 0,
  KIVO_FG_1280x720 = 1,
  KIVO_FG_720x486 = 2,
  KIVO_FG_720x576 = 3,
  KIVO_FG_1920x1114 = 4,
  KIVO_FG_2048x1114 = 5,
  KIVO_FG_720x508 = 6,
  KIVO_FG_720x598 = 7,
  KIVO_FG_1920x1112 = 8,
  KIVO_FG_1280x740 = 9,
  KIVO_FG_2048x1080 = 10,
  KIVO_FG_2048x1556 = 11,
  KIVO_FG_2048x1588 = 12,
  KIVO_FG_2048x1112 = 13,
  KIVO_FG_720x514 = 14,
  KIVO_FG_720x612 = 15,
  KIVO_FG_4x1920x1080 = 16,  // four 1920x1080 quadrants
  KIVO_FG_4x2048x1080 = 17,  // four 2048x1080 quadrants
  KIVO_FG_UNKNOWN = 18,
};
constexpr uint32_t kNumFrameGeometries = 18;

// Pixel layout of a frame buffer. 26 means none.
enum KIVOFrameBufferFormat : uint32_t {
  KIVO_FBF_10BIT_YCBCR = 0,
  KIVO_FBF_8BIT_YCBCR = 1,
  KIVO_FBF_ARGB = 2,
  KIVO_FBF_RGBA = 3,
  KIVO_FBF_10BIT_RGB = 4,
  KIVO_FBF_8BIT_YCBCR_YUY2 = 5,
  KIVO_FBF_ABGR = 6,
  KIVO_FBF_10BIT_DPX = 7,
  KIVO_FBF_10BIT_YCBCR_DPX = 8,
  KIVO_FBF_8BIT_DVCPRO = 9,
  KIVO_FBF_8BIT_QREZ = 10,
  KIVO_FBF_8BIT_HDV = 11,
  KIVO_FBF_24BIT_RGB = 12,
  KIVO_FBF_24BIT_BGR = 13,
  KIVO_FBF_10BIT_YCBCRA = 14,
  KIVO_FBF_DPX_LITTLEENDIAN = 15,
  KIVO_FBF_48BIT_RGB = 16,
  KIVO_FBF_10BIT_YCBCR_COMPRESSED = 17,
  KIVO_FBF_10BIT_YCBCR_DVCPRO_COMPRESSED = 18,
  KIVO_FBF_10BIT_YCBCR_HDV_COMPRESSED = 19,
  KIVO_FBF_10BIT_RGB_PACKED = 20,
  KIVO_FBF_10BIT_ARGB = 21,
  KIVO_FBF_16BIT_ARGB = 22,
  KIVO_FBF_UNKNOWN_23 = 23,
  KIVO_FBF_10BIT_RAW_RGB = 24,
  KIVO_FBF_10BIT_RAW_YCBCR = 25,
  KIVO_FBF_UNKNOWN = 26,
};
constexpr uint32_t kNumFrameBufferFormats = 26;

// Size of one frame buffer slot in card memory.
enum KIVOFrameBufferSize : uint32_t {
  KIVO_FBSIZE_2MB = 0,
  KIVO_FBSIZE_4MB = 1,
  KIVO_FBSIZE_8MB = 2,
  KIVO_FBSIZE_16MB = 3,
  KIVO_FBSIZE_6MB = 4,
  KIVO_FBSIZE_10MB = 5,
  KIVO_FBSIZE_12MB = 6,
  KIVO_FBSIZE_14MB = 7,
  KIVO_FBSIZE_18MB = 8,
  KIVO_FBSIZE_20MB = 9,
  KIVO_FBSIZE_22MB = 10,
  KIVO_FBSIZE_24MB = 11,
  KIVO_FBSIZE_26MB = 12,
  KIVO_FBSIZE_28MB = 13,
  KIVO_FBSIZE_30MB = 14,
  KIVO_FBSIZE_32MB = 15,
};
constexpr uint32_t kNumFrameBufferSizes = 16;

// Video format: standard, raster, rate and scan together. 0 means no format; the gaps 31,
// 38-63 and 69-79 are unused and have no name.
enum KIVOVideoFormat : uint32_t {
  KIVO_FORMAT_UNKNOWN = 0,
  KIVO_FORMAT_1080i_5000 = 1,
  KIVO_FORMAT_1080i_5994 = 2,
  KIVO_FORMAT_1080i_6000 = 3,
  KIVO_FORMAT_720p_5994 = 4,
  KIVO_FORMAT_720p_6000 = 5,
  KIVO_FORMAT_1080psf_2398 = 6,
  KIVO_FORMAT_1080psf_2400 = 7,
  KIVO_FORMAT_1080p_2997 = 8,
  KIVO_FORMAT_1080p_3000 = 9,
  KIVO_FORMAT_1080p_2500 = 10,
  KIVO_FORMAT_1080p_2398 = 11,
  KIVO_FORMAT_1080p_2400 = 12,
  KIVO_FORMAT_1080p_2K_2398 = 13,
  KIVO_FORMAT_1080p_2K_2400 = 14,
  KIVO_FORMAT_1080psf_2K_2398 = 15,
  KIVO_FORMAT_1080psf_2K_2400 = 16,
  KIVO_FORMAT_720p_50 = 17,
  KIVO_FORMAT_1080p_5000_B = 18,
  KIVO_FORMAT_1080p_5994_B = 19,
  KIVO_FORMAT_1080p_6000_B = 20,
  KIVO_FORMAT_720p_2398 = 21,
  KIVO_FORMAT_720p_2500 = 22,
  KIVO_FORMAT_1080p_5000_A = 23,
  KIVO_FORMAT_1080p_5994_A = 24,
  KIVO_FORMAT_1080p_6000_A = 25,
  KIVO_FORMAT_1080p_2K_25 = 26,
  KIVO_FORMAT_1080psf_2K_25 = 27,
  KIVO_FORMAT_1080psf_25 = 28,
  KIVO_FORMAT_1080psf_2997 = 29,
  KIVO_FORMAT_1080psf_30 = 30,
  KIVO_FORMAT_525_5994 = 32,
  KIVO_FORMAT_625_5000 = 33,
  KIVO_FORMAT_525_2398 = 34,
  KIVO_FORMAT_525_2400 = 35,
  KIVO_FORMAT_525psf_2997 = 36,
  KIVO_FORMAT_625psf_25 = 37,
  KIVO_FORMAT_1556psf_2K_1498 = 64,
  KIVO_FORMAT_1556psf_2K_1500 = 65,
  KIVO_FORMAT_1556psf_2K_2398 = 66,
  KIVO_FORMAT_1556psf_2K_2400 = 67,
  KIVO_FORMAT_1556psf_2K_2500 = 68,
  KIVO_FORMAT_4x1920x1080psf_2398 = 80,
  KIVO_FORMAT_4x1920x1080psf_2400 = 81,
  KIVO_FORMAT_4x1920x1080psf_2500 = 82,
  KIVO_FORMAT_4x1920x1080p_2398 = 83,
  KIVO_FORMAT_4x1920x1080p_2400 = 84,
  KIVO_FORMAT_4x1920x1080p_2500 = 85,
  KIVO_FORMAT_4x2048x1080psf_2398 = 86,
  KIVO_FORMAT_4x2048x1080psf_2400 = 87,
  KIVO_FORMAT_4x2048x1080psf_2500 = 88,
  KIVO_FORMAT_4x2048x1080p_2398 = 89,
  KIVO_FORMAT_4x2048x1080p_2400 = 90,
  KIVO_FORMAT_4x2048x1080p_2500 = 91,
  KIVO_FORMAT_4x1920x1080p_2997 = 92,
  KIVO_FORMAT_4x1920x1080p_3000 = 93,
  KIVO_FORMAT_4x1920x1080psf_2997 = 94,
  KIVO_FORMAT_4x1920x1080psf_3000 = 95,
  KIVO_FORMAT_4x2048x1080p_2997 = 96,
  KIVO_FORMAT_4x2048x1080p_3000 = 97,
  KIVO_FORMAT_4x2048x1080psf_2997 = 98,
  KIVO_FORMAT_4x2048x1080psf_3000 = 99,
  KIVO_FORMAT_4x1920x1080p_5000 = 100,
  KIVO_FORMAT_4x1920x1080p_5994 = 101,
  KIVO_FORMAT_4x1920x1080p_6000 = 102,
  KIVO_FORMAT_4x2048x1080p_5000 = 103,
  KIVO_FORMAT_4x2048x1080p_5994 = 104,
  KIVO_FORMAT_4x2048x1080p_6000 = 105,
  KIVO_FORMAT_4x2048x1080p_4795 = 106,
  KIVO_FORMAT_4x2048x1080p_4800 = 107,
  KIVO_FORMAT_4x2048x1080p_11988 = 108,
  KIVO_FORMAT_4x2048x1080p_12000 = 109,
  KIVO_FORMAT_2048x1080p_6000_A = 110,
  KIVO_FORMAT_2048x1080p_5994_A = 111,
  KIVO_FORMAT_2048x1080p_2997 = 112,
  KIVO_FORMAT_2048x1080p_3000 = 113,
  KIVO_FORMAT_2048x1080p_5000_A = 114,
  KIVO_FORMAT_2048x1080p_4795_A = 115,
  KIVO_FORMAT_2048x1080p_4800_A = 116,
};
constexpr uint32_t kNumVideoFormats = 117;  // values 0-116

// Raster of a frame buffer. All four zero: the raster does not exist.
struct KIVOFormatDescriptor {
  int32_t numLines;         // VANC lines included
  int32_t numPixels;        // per line
  int32_t linePitch;        // 32-bit words per line
  int32_t firstActiveLine;  // VANC lines above the picture

  bool operator==(const KIVOFormatDescriptor&) const = default;
};
