#include "kivo/video/format_descriptor.h"

#include "kivo/video/frame_buffer_formats.h"

namespace {

// Lines, pixels and line pitch (32-bit words) of every standard and frame-buffer format without
// VANC; the fourth word is unused. All zero: no raster.
//   Each pitch follows the format descriptor's pitch rule at the raster's width (except
//   2K 10-bit YCbCr DPX: 2048 words). The DVCPro, QRez and HDV formats exist
//   only in the 1080 and 720 standards, the raw formats only in 1080p and 2K, the compressed ones
//   nowhere.
constexpr KIVOFormatDescriptor kBaseDescriptors[kNumStandards][kNumFrameBufferFormats] = {
    // Standard 0: 1080i
    {
        {1080, 1920, 1280, 0},  // 0 10BIT_YCBCR
        {1080, 1920, 960, 0},   // 1 8BIT_YCBCR
        {1080, 1920, 1920, 0},  // 2 ARGB
        {1080, 1920, 1920, 0},  // 3 RGBA
        {1080, 1920, 1920, 0},  // 4 10BIT_RGB
        {1080, 1920, 960, 0},   // 5 8BIT_YCBCR_YUY2
        {1080, 1920, 1920, 0},  // 6 ABGR
        {1080, 1920, 1920, 0},  // 7 10BIT_DPX
        {1080, 1920, 1280, 0},  // 8 10BIT_YCBCR_DPX
        {1080, 1280, 640, 0},   // 9 8BIT_DVCPRO
        {540, 960, 480, 0},     // 10 8BIT_QREZ
        {1080, 1440, 720, 0},   // 11 8BIT_HDV
        {1080, 1920, 1440, 0},  // 12 24BIT_RGB
        {1080, 1920, 1440, 0},  // 13 24BIT_BGR
        {1080, 1920, 1920, 0},  // 14 10BIT_YCBCRA
        {1080, 1920, 1920, 0},  // 15 DPX_LITTLEENDIAN
        {1080, 1920, 2880, 0},  // 16 48BIT_RGB
        {0, 0, 0, 0},           // 17 10BIT_YCBCR_COMPRESSED
        {0, 0, 0, 0},           // 18 10BIT_YCBCR_DVCPRO_COMPRESSED
        {0, 0, 0, 0},           // 19 10BIT_YCBCR_HDV_COMPRESSED
        {1080, 1920, 1920, 0},  // 20 10BIT_RGB_PACKED
        {1080, 1920, 2560, 0},  // 21 10BIT_ARGB
        {1080, 1920, 3840, 0},  // 22 16BIT_ARGB
        {0, 0, 0, 0},           // 23 UNKNOWN_23
        {0, 0, 0, 0},           // 24 10BIT_RAW_RGB
        {0, 0, 0, 0},           // 25 10BIT_RAW_YCBCR
    },
    // Standard 1: 720p
    {
        {720, 1280, 864, 0},   // 0 10BIT_YCBCR
        {720, 1280, 640, 0},   // 1 8BIT_YCBCR
        {720, 1280, 1280, 0},  // 2 ARGB
        {720, 1280, 1280, 0},  // 3 RGBA
        {720, 1280, 1280, 0},  // 4 10BIT_RGB
        {720, 1280, 640, 0},   // 5 8BIT_YCBCR_YUY2
        {720, 1280, 1280, 0},  // 6 ABGR
        {720, 1280, 1280, 0},  // 7 10BIT_DPX
        {720, 1280, 864, 0},   // 8 10BIT_YCBCR_DPX
        {720, 960, 480, 0},    // 9 8BIT_DVCPRO
        {360, 640, 320, 0},    // 10 8BIT_QREZ
        {720, 960, 480, 0},    // 11 8BIT_HDV
        {720, 1280, 960, 0},   // 12 24BIT_RGB
        {720, 1280, 960, 0},   // 13 24BIT_BGR
        {720, 1280, 1280, 0},  // 14 10BIT_YCBCRA
        {720, 1280, 1280, 0},  // 15 DPX_LITTLEENDIAN
        {720, 1280, 1920, 0},  // 16 48BIT_RGB
        {0, 0, 0, 0},          // 17 10BIT_YCBCR_COMPRESSED
        {0, 0, 0, 0},          // 18 10BIT_YCBCR_DVCPRO_COMPRESSED
        {0, 0, 0, 0},          // 19 10BIT_YCBCR_HDV_COMPRESSED
        {720, 1280, 1280, 0},  // 20 10BIT_RGB_PACKED
        {720, 1280, 1706, 0},  // 21 10BIT_ARGB
        {720, 1280, 2560, 0},  // 22 16BIT_ARGB
        {0, 0, 0, 0},          // 23 UNKNOWN_23
        {0, 0, 0, 0},          // 24 10BIT_RAW_RGB
        {0, 0, 0, 0},          // 25 10BIT_RAW_YCBCR
    },
    // Standard 2: 525
    {
        {486, 720, 480, 0},   // 0 10BIT_YCBCR
        {486, 720, 360, 0},   // 1 8BIT_YCBCR
        {486, 720, 720, 0},   // 2 ARGB
        {486, 720, 720, 0},   // 3 RGBA
        {486, 720, 720, 0},   // 4 10BIT_RGB
        {486, 720, 360, 0},   // 5 8BIT_YCBCR_YUY2
        {486, 720, 720, 0},   // 6 ABGR
        {486, 720, 720, 0},   // 7 10BIT_DPX
        {486, 720, 480, 0},   // 8 10BIT_YCBCR_DPX
        {0, 0, 0, 0},         // 9 8BIT_DVCPRO
        {0, 0, 0, 0},         // 10 8BIT_QREZ
        {0, 0, 0, 0},         // 11 8BIT_HDV
        {486, 720, 540, 0},   // 12 24BIT_RGB
        {486, 720, 540, 0},   // 13 24BIT_BGR
        {486, 720, 720, 0},   // 14 10BIT_YCBCRA
        {486, 720, 720, 0},   // 15 DPX_LITTLEENDIAN
        {486, 720, 1080, 0},  // 16 48BIT_RGB
        {0, 0, 0, 0},         // 17 10BIT_YCBCR_COMPRESSED
        {0, 0, 0, 0},         // 18 10BIT_YCBCR_DVCPRO_COMPRESSED
        {0, 0, 0, 0},         // 19 10BIT_YCBCR_HDV_COMPRESSED
        {486, 720, 720, 0},   // 20 10BIT_RGB_PACKED
        {486, 720, 960, 0},   // 21 10BIT_ARGB
        {486, 720, 1440, 0},  // 22 16BIT_ARGB
        {0, 0, 0, 0},         // 23 UNKNOWN_23
        {0, 0, 0, 0},         // 24 10BIT_RAW_RGB
        {0, 0, 0, 0},         // 25 10BIT_RAW_YCBCR
    },
    // Standard 3: 625
    {
        {576, 720, 480, 0},   // 0 10BIT_YCBCR
        {576, 720, 360, 0},   // 1 8BIT_YCBCR
        {576, 720, 720, 0},   // 2 ARGB
        {576, 720, 720, 0},   // 3 RGBA
        {576, 720, 720, 0},   // 4 10BIT_RGB
        {576, 720, 360, 0},   // 5 8BIT_YCBCR_YUY2
        {576, 720, 720, 0},   // 6 ABGR
        {576, 720, 720, 0},   // 7 10BIT_DPX
        {576, 720, 480, 0},   // 8 10BIT_YCBCR_DPX
        {0, 0, 0, 0},         // 9 8BIT_DVCPRO
        {0, 0, 0, 0},         // 10 8BIT_QREZ
        {0, 0, 0, 0},         // 11 8BIT_HDV
        {576, 720, 540, 0},   // 12 24BIT_RGB
        {576, 720, 540, 0},   // 13 24BIT_BGR
        {576, 720, 720, 0},   // 14 10BIT_YCBCRA
        {576, 720, 720, 0},   // 15 DPX_LITTLEENDIAN
        {576, 720, 1080, 0},  // 16 48BIT_RGB
        {0, 0, 0, 0},         // 17 10BIT_YCBCR_COMPRESSED
        {0, 0, 0, 0},         // 18 10BIT_YCBCR_DVCPRO_COMPRESSED
        {0, 0, 0, 0},         // 19 10BIT_YCBCR_HDV_COMPRESSED
        {576, 720, 720, 0},   // 20 10BIT_RGB_PACKED
        {576, 720, 960, 0},   // 21 10BIT_ARGB
        {576, 720, 1440, 0},  // 22 16BIT_ARGB
        {0, 0, 0, 0},         // 23 UNKNOWN_23
        {0, 0, 0, 0},         // 24 10BIT_RAW_RGB
        {0, 0, 0, 0},         // 25 10BIT_RAW_YCBCR
    },
    // Standard 4: 1080p
    {
        {1080, 1920, 1280, 0},  // 0 10BIT_YCBCR
        {1080, 1920, 960, 0},   // 1 8BIT_YCBCR
        {1080, 1920, 1920, 0},  // 2 ARGB
        {1080, 1920, 1920, 0},  // 3 RGBA
        {1080, 1920, 1920, 0},  // 4 10BIT_RGB
        {1080, 1920, 960, 0},   // 5 8BIT_YCBCR_YUY2
        {1080, 1920, 1920, 0},  // 6 ABGR
        {1080, 1920, 1920, 0},  // 7 10BIT_DPX
        {1080, 1920, 1280, 0},  // 8 10BIT_YCBCR_DPX
        {1080, 1280, 640, 0},   // 9 8BIT_DVCPRO
        {540, 960, 480, 0},     // 10 8BIT_QREZ
        {1080, 1440, 720, 0},   // 11 8BIT_HDV
        {1080, 1920, 1440, 0},  // 12 24BIT_RGB
        {1080, 1920, 1440, 0},  // 13 24BIT_BGR
        {1080, 1920, 1920, 0},  // 14 10BIT_YCBCRA
        {1080, 1920, 1920, 0},  // 15 DPX_LITTLEENDIAN
        {1080, 1920, 2880, 0},  // 16 48BIT_RGB
        {0, 0, 0, 0},           // 17 10BIT_YCBCR_COMPRESSED
        {0, 0, 0, 0},           // 18 10BIT_YCBCR_DVCPRO_COMPRESSED
        {0, 0, 0, 0},           // 19 10BIT_YCBCR_HDV_COMPRESSED
        {1080, 1920, 1920, 0},  // 20 10BIT_RGB_PACKED
        {1080, 1920, 2560, 0},  // 21 10BIT_ARGB
        {1080, 1920, 3840, 0},  // 22 16BIT_ARGB
        {0, 0, 0, 0},           // 23 UNKNOWN_23
        {1080, 1920, 600, 0},   // 24 10BIT_RAW_RGB
        {1080, 1920, 600, 0},   // 25 10BIT_RAW_YCBCR
    },
    // Standard 5: 2k
    {
        {1556, 2048, 1376, 0},  // 0 10BIT_YCBCR
        {1556, 2048, 1024, 0},  // 1 8BIT_YCBCR
        {1556, 2048, 2048, 0},  // 2 ARGB
        {1556, 2048, 2048, 0},  // 3 RGBA
        {1556, 2048, 2048, 0},  // 4 10BIT_RGB
        {1556, 2048, 1024, 0},  // 5 8BIT_YCBCR_YUY2
        {1556, 2048, 2048, 0},  // 6 ABGR
        {1556, 2048, 2048, 0},  // 7 10BIT_DPX
        {1556, 2048, 2048, 0},  // 8 10BIT_YCBCR_DPX
        {0, 0, 0, 0},           // 9 8BIT_DVCPRO
        {0, 0, 0, 0},           // 10 8BIT_QREZ
        {0, 0, 0, 0},           // 11 8BIT_HDV
        {1556, 2048, 1536, 0},  // 12 24BIT_RGB
        {1556, 2048, 1536, 0},  // 13 24BIT_BGR
        {1556, 2048, 2048, 0},  // 14 10BIT_YCBCRA
        {1556, 2048, 2048, 0},  // 15 DPX_LITTLEENDIAN
        {1556, 2048, 3072, 0},  // 16 48BIT_RGB
        {0, 0, 0, 0},           // 17 10BIT_YCBCR_COMPRESSED
        {0, 0, 0, 0},           // 18 10BIT_YCBCR_DVCPRO_COMPRESSED
        {0, 0, 0, 0},           // 19 10BIT_YCBCR_HDV_COMPRESSED
        {1556, 2048, 2048, 0},  // 20 10BIT_RGB_PACKED
        {1556, 2048, 2730, 0},  // 21 10BIT_ARGB
        {1556, 2048, 4096, 0},  // 22 16BIT_ARGB
        {0, 0, 0, 0},           // 23 UNKNOWN_23
        {1556, 2048, 640, 0},   // 24 10BIT_RAW_RGB
        {1556, 2048, 640, 0},   // 25 10BIT_RAW_YCBCR
    },
};

// Lines of a frame with VANC, by standard.
struct VancLines {
  int32_t normal;
  int32_t taller;
};
constexpr VancLines kVancLines[kNumStandards] = {
    {1112, 1114}, {740, 740}, {508, 514}, {598, 612}, {1112, 1114}, {1588, 1588},
};

constexpr bool Exists(const KIVOFormatDescriptor& d) {
  return d.numLines != 0 || d.numPixels != 0 || d.linePitch != 0;
}

}  // namespace

KIVOFormatDescriptor GetFormatDescriptor(KIVOStandard standard, KIVOFrameBufferFormat format,
                                         bool vanc, bool wide2048, bool tallerVanc) {
  if (standard >= kNumStandards || format >= kNumFrameBufferFormats) return {};
  const KIVOFormatDescriptor& base = kBaseDescriptors[standard][format];
  // A combination without a raster stays without one, whatever VANC or width asks for.
  if (!Exists(base)) return {};

  KIVOFormatDescriptor d = base;
  if (vanc) d.numLines = tallerVanc ? kVancLines[standard].taller : kVancLines[standard].normal;
  if (wide2048) {
    const kivo::video::FrameBufferFormatInfo& info = *kivo::video::FindFrameBufferFormat(format);
    if (!info.cardRaster2048) return {};
    d.numPixels = 2048;
    d.linePitch = static_cast<int32_t>(kivo::video::LinePitchWords(info, 2048));
  }
  d.firstActiveLine = d.numLines - base.numLines;
  return d;
}
