#pragma once
// The video format table: for every named KIVOVideoFormat its display name, standard, frame
// geometry, the frame rate its register holds, and its scan. Values without a name (0, the gaps
// 31, 38-63 and 69-79, and 117 and above) answer standard 6, geometry 0, rate 0, no flags.

#include <string_view>

#include "kivo/video/video_types.h"

// "1080i 50.00"; empty for a value without a name.
std::string_view GetVideoFormatName(KIVOVideoFormat format);

// The standard of a format; KIVO_STANDARD_UNKNOWN for a value without a name.
KIVOStandard GetStandardForFormat(KIVOVideoFormat format);

// The picture rate of a format: its register rate, except that the dual-link (SMPTE 372)
// formats answer the rate of the picture they carry (50.00 for "1080p 50.00b"). A value without
// a name answers KIVO_FRAMERATE_2997.
KIVOFrameRate GetFrameRateForFormat(KIVOVideoFormat format);

// The frame rate programmed into the register for a format: the frame rate of interlaced and
// segmented-frame formats (25.00 for "1080i 50.00"), the link rate of dual-link ones.
KIVOFrameRate GetRegisterFrameRateForFormat(KIVOVideoFormat format);

// The frame geometry of a format, without VANC.
KIVOFrameGeometry GetFrameGeometryForFormat(KIVOVideoFormat format);

// True for the dual-link formats 18-20: 1080p carried as two links of 1080 at half the rate.
bool IsVideoFormatSMPTE372(KIVOVideoFormat format);

// True for every named format whose picture is progressive (segmented-frame and dual-link
// included); false for the interlaced formats 1, 2, 3, 32 and 33 and for unnamed values.
bool IsVideoFormatProgressivePicture(KIVOVideoFormat format);
