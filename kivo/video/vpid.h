#pragma once
// The SMPTE 352 video payload identifier (VPID) an SDI signal carries: four bytes, held here as
// one word whose most significant byte is the first byte. Byte 1 names the payload (raster,
// interface rate and link mapping); byte 2 the scanning and picture rate; byte 3 the line width
// and sampling; byte 4 the bit depth and which link of a multi-link signal this is. Pure
// functions over constant tables.

#include <cstdint>
#include <optional>
#include <string>

#include "kivo/video/video_types.h"

// The fields of a VPID word. Flags hold 0 or 1.
struct KIVOVPID {
  uint32_t payload = 0;               // byte 1: payload code (see VPIDPayloadName)
  uint32_t progressiveTransport = 0;  // byte 2 bit 7: the interface carries whole frames
  uint32_t progressivePicture = 0;    // byte 2 bit 6: the picture is progressive
  uint32_t pictureRate = 0;           // byte 2 bits 0-3: picture rate code
  uint32_t wide2048 = 0;              // byte 3 bit 6: 2048 samples a line instead of 1920
  uint32_t sampling = 0;              // byte 3 bits 0-3: 0 is 4:2:2 YCbCr
  uint32_t bitDepth = 0;              // byte 4 bits 0-1: 0 8-bit, 1 10-bit, 2 12-bit
  uint32_t link = 0;                  // byte 4 bits 6-7: link 1-4 as 0-3
  bool operator==(const KIVOVPID&) const = default;
};

// The word of `vpid`; nothing when a field does not fit its bits.
std::optional<uint32_t> PackVPID(const KIVOVPID& vpid);
// The fields of a word (bits no field owns are ignored).
KIVOVPID UnpackVPID(uint32_t word);

// The VPID words a signal of `format` carries on its first link and, for signals of two links
// in one cable (3G level B dual link), on its second (0 when there is none). Nothing for a
// format without a VPID (unnamed values and the 2048x1556 film rasters).
struct KIVOVPIDWords {
  uint32_t linkA, linkB;
};
std::optional<KIVOVPIDWords> VPIDForFormat(KIVOVideoFormat format);

// An SDI input's VPID register holds the four bytes in reverse order; this turns a word into
// that order and back.
inline uint32_t ReverseVPIDBytes(uint32_t word) { return __builtin_bswap32(word); }

// The word as a person reads it. Codes without a name read "unknown (0xNN)".
struct KIVOVPIDText {
  std::string standard;  // "1080-line 3 Gb/s level A"
  std::string rate;      // "50.00"
  std::string scanning;  // "progressive", "interlaced", "progressive segmented frame"
  std::string sampling;  // "4:2:2 YCbCr"
  std::string bitDepth;  // "10-bit"
  std::string link;      // "link 1"
  uint32_t width = 0;    // 1920 or 2048 for the HD and larger payloads, else 0
};
KIVOVPIDText DescribeVPID(uint32_t word);
