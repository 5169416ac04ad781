/*
 * Answers names, rasters and sizes by using an enumeration's numeric value as the index into a
 * constant table. Each table is therefore in the numeric order of its enumeration, and each lookup
 * checks the bound before it reads. The returned text views point to string literals, so they stay
 * valid for the whole run of the program.
 */
#include "kivo/video/video_names.h"

namespace {

// The raster is lines first, then width.
struct StandardRow {
  const char* name;
  KIVORaster active;
};
constexpr StandardRow kStandards[kNumStandards] = {
    {"1080i", {1080, 1920}}, {"720p", {720, 1280}}, {"525", {486, 720}},
    {"625", {576, 720}},     {"1080p", {1080, 1920}}, {"2k", {1556, 2048}},
};

// Every slot needs a text, because an omitted entry would be a null pointer, from which a
// string_view must not be built.
constexpr const char* kFrameRateNames[kNumFrameRates] = {
    "Unknown", "60.00",  "59.94",  "30.00", "29.97", "25.00", "24.00",
    "23.98",   "50.00",  "48.00",  "47.95", "120.00", "119.88", "15.00",
    "14.98",   "19.00",  "18.98",  "18.00", "17.98",
};

// Lines x width.
constexpr KIVORaster kGeometryRasters[kNumFrameGeometries] = {
    {1080, 1920}, {720, 1280},  {486, 720},   {576, 720},  {1114, 1920}, {1114, 2048},
    {508, 720},   {598, 720},   {1112, 1920}, {740, 1280}, {1080, 2048}, {1556, 2048},
    {1588, 2048}, {1112, 2048}, {514, 720},   {612, 720},  {2160, 3840}, {2160, 4096},
};

// A missing short name is an empty string, not null, for the same reason.
struct FrameBufferFormatRow {
  const char* shortName;  // "" where the format has none
  const char* displayName;
};
// The position is the format's number, so a format without a short name still keeps its row;
// removing one would shift all later formats.
constexpr FrameBufferFormatRow kFrameBufferFormats[kNumFrameBufferFormats] = {
    {"10BIT_YCBCR", "10 Bit YCbCr"},
    {"8BIT_YCBCR", "8 Bit YCbCr - UYVY"},
    {"ARGB", "8 Bit ARGB"},
    {"RGBA", "8 Bit RGBA"},
    {"10BIT_RGB", "10 Bit RGB"},
    {"8BIT_YCBCR_YUY2", "8 Bit YCbCr - YUY2"},
    {"ABGR", "8 Bit ABGR"},
    {"10BIT_DPX", "10 Bit RGB - DPX compatible"},
    {"10BIT_YCBCR_DPX", "10 Bit YCbCr - DPX compatible"},
    {"", "8 Bit DVCPro YCbCr - UYVY"},
    {"", "8 Bit QRez YCbCr - UYVY"},
    {"", "8 Bit HDV YCbCr - UYVY"},
    {"24BIT_RGB", "8 Bit RGB"},
    {"24BIT_BGR", "8 Bit BGR"},
    {"", "10 Bit YCbCrA"},
    {"DPX_LITTLEENDIAN", "10 Bit RGB - DPX Little Endian"},
    {"48BIT_RGB", "48 Bit RGB"},
    {"", "10 Bit YCbCr - Compressed"},
    {"", "10 Bit YCbCr DVCPro - Compressed"},
    {"", "10 Bit YCbCr HDV - Compressed"},
    {"", "10 Bit RGB Packed"},
    {"", "10 Bit ARGB"},
    {"", "16 Bit ARGB"},
    {"", "Unknown 23"},
    {"10BIT_RAW_RGB", "10 Bit Raw RGB"},
    {"10BIT_RAW_YCBCR", "10 Bit Raw YCbCr"},
};

// Slot size in units of 2 MB, which is also the extended register's code.
constexpr uint32_t kFrameBufferSizeUnits[kNumFrameBufferSizes] = {1, 2,  4,  8,  3,  5,  6,  7,
                                                                  9, 10, 11, 12, 13, 14, 15, 16};
// 2 * 2^20 = 2097152 bytes.
constexpr uint32_t kTwoMegabytes = 2u << 20;

}  // namespace

std::string_view GetStandardName(KIVOStandard standard) {
  return standard < kNumStandards ? kStandards[standard].name : "";
}

KIVORaster GetStandardActiveRaster(KIVOStandard standard) {
  return standard < kNumStandards ? kStandards[standard].active : KIVORaster{0, 0};
}

std::string_view GetFrameRateName(KIVOFrameRate rate) {
  return rate < kNumFrameRates ? kFrameRateNames[rate] : "";
}

KIVORaster GetFrameGeometryRaster(KIVOFrameGeometry geometry) {
  return geometry < kNumFrameGeometries ? kGeometryRasters[geometry] : KIVORaster{0, 0};
}

std::string_view GetFrameBufferFormatShortName(KIVOFrameBufferFormat format) {
  return format < kNumFrameBufferFormats ? kFrameBufferFormats[format].shortName : "";
}

std::string_view GetFrameBufferFormatDisplayName(KIVOFrameBufferFormat format) {
  return format < kNumFrameBufferFormats ? kFrameBufferFormats[format].displayName : "";
}

uint32_t GetFrameBufferSizeBytes(KIVOFrameBufferSize size) {
  // An invalid size gives code 0 and so 0 bytes, without a check of its own. The largest result,
  // 16 * 2 MB = 32 MB, fits easily in 32 bits.
  return GetFrameBufferSizeExtendedCode(size) * kTwoMegabytes;
}

uint32_t GetFrameBufferSizeExtendedCode(KIVOFrameBufferSize size) {
  // The enumeration is not in order of size: value 3 gives 8 units (16 MB), but value 4 gives 3
  // units (6 MB). Compare the results, not the enumeration values, to find the larger slot.
  return size < kNumFrameBufferSizes ? kFrameBufferSizeUnits[size] : 0;
}
