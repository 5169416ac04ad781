#pragma once
// Names and sizes of the small video enumerations: standards, frame rates, frame geometries,
// frame-buffer formats and frame-buffer sizes. Pure lookups over constant tables; a value
// outside a table answers the empty text or zero.

#include <cstdint>
#include <string_view>

#include "kivo/video/video_types.h"

// "1080i", "720p", "525", "625", "1080p", "2k"; empty for 6 and above.
std::string_view GetStandardName(KIVOStandard standard);

// A raster as lines x width.
struct KIVORaster {
  uint32_t lines;
  uint32_t width;
};

// Active picture of a standard (1080 x 1920 for 0); 0 x 0 for 6 and above.
KIVORaster GetStandardActiveRaster(KIVOStandard standard);

// "Unknown", "60.00", ..., "17.98"; empty for 19 and above.
std::string_view GetFrameRateName(KIVOFrameRate rate);

// Raster of a geometry, VANC lines and all four quadrants included (2160 x 3840 for 16);
// 0 x 0 for 18 and above.
KIVORaster GetFrameGeometryRaster(KIVOFrameGeometry geometry);

// Short name ("10BIT_YCBCR"), empty for the formats that have none and for 26 and above.
std::string_view GetFrameBufferFormatShortName(KIVOFrameBufferFormat format);
// Display name ("10 Bit YCbCr"), empty for 26 and above.
std::string_view GetFrameBufferFormatDisplayName(KIVOFrameBufferFormat format);

// Bytes of one frame-buffer slot (0x200000 for 2 MB); 0 for 16 and above.
uint32_t GetFrameBufferSizeBytes(KIVOFrameBufferSize size);
// The extended register's code for a size: the size in units of 2 MB; 0 for 16 and above.
uint32_t GetFrameBufferSizeExtendedCode(KIVOFrameBufferSize size);
