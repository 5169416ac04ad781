#pragma once
// Lookups between a video format and the register fields and input reports that describe it.
// Pure functions over constant tables.

#include <cstdint>

#include "kivo/video/video_types.h"

// The format that a channel's register fields describe. `smpte372` non-zero means dual link.
// A null `format` answers false. Otherwise *format is set to 0 first, then to the matching
// format; false when the combination names no format. Standard 1080p at 120.00 or 119.88 outside
// the 2048-wide quad geometry succeeds with format 0 (the card runs, but in no named format).
bool GetVideoFormatFromState(KIVOVideoFormat* format, KIVOFrameRate rate,
                             KIVOFrameGeometry geometry, KIVOStandard standard, uint32_t smpte372,
                             bool progressivePicture);

// The standard a receiver's scan code reports: 1 525, 2 625, 3 720, 4 and 8 1080 (1080p when
// progressive), 9 2K; KIVO_STANDARD_UNKNOWN for any other code.
KIVOStandard GetStandardForScanCode(uint32_t scanCode, bool progressive);

// The format of a detected input; 0 when nothing matches. Scan code 8 marks a 2048-wide
// 1080 raster; `levelB` a 3G level B (dual-link mapped) signal.
KIVOVideoFormat GetVideoFormatForInput(KIVOFrameRate rate, KIVOStandard standard, bool levelB,
                                       uint32_t scanCode, bool progressive);

// As GetVideoFormatForInput, for receivers that report a standard code of 0-9: codes 0 and 7
// are 1080, 4 and 6 1080p, 1-3 and 5 the standard of that value, 8 and 9 four-link 3840- and
// 4096-wide quad rasters. 0 when nothing matches.
KIVOVideoFormat GetVideoFormatForInputCode(KIVOFrameRate rate, uint32_t standardCode, bool levelB,
                                           uint32_t scanCode, bool progressive);

// Quad geometries are stored in the 4-bit register field as their quadrant's geometry:
// 16 <-> 0 and 17 <-> 10. Other values pass unchanged.
KIVOFrameGeometry QuadGeometryToRegister(KIVOFrameGeometry geometry);
KIVOFrameGeometry RegisterGeometryToQuad(KIVOFrameGeometry geometry);
