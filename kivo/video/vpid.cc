/*
 * Builds SMPTE 352 payload words from video formats and turns such words back into fields and
 * readable text. One table of bit positions drives both packing and unpacking, so the two
 * directions agree on the layout. For a format, the payload code is chosen first; without one
 * there is no word at all. The remaining fields are then filled from the format lookups and
 * packed, with a second word for a dual link. Describing a word runs the other way, from unpacked
 * codes through the name tables. Nothing is kept between calls.
 */
#include "kivo/video/vpid.h"

#include <cstdio>

#include "kivo/video/video_format_table.h"
#include "kivo/video/video_names.h"

namespace {

// Where each field of KIVOVPID lies in the word (byte 1 in bits 24-31).
struct VPIDField {
  uint32_t KIVOVPID::*member;
  uint32_t shift, width;
};
// The fields must not overlap, since packing ORs them together. Bits 2-5, 12-13, 15 and 20-21
// belong to no field.
constexpr VPIDField kFields[] = {
    {&KIVOVPID::payload, 24, 8},
    {&KIVOVPID::progressiveTransport, 23, 1},
    {&KIVOVPID::progressivePicture, 22, 1},
    {&KIVOVPID::pictureRate, 16, 4},
    {&KIVOVPID::wide2048, 14, 1},
    {&KIVOVPID::sampling, 8, 4},
    {&KIVOVPID::link, 6, 2},
    {&KIVOVPID::bitDepth, 0, 2},
};

// Holds for widths below 32, as a shift by 32 would be undefined; a width of 4 gives 0xF.
constexpr uint32_t Mask(uint32_t width) { return (1u << width) - 1; }

// Payload codes.
enum Payload : uint32_t {
  kPayloadSD = 0x81,
  kPayload720 = 0x84,
  kPayload1080 = 0x85,
  kPayload1080DualLink = 0x87,
  kPayload720Level3GA = 0x88,
  kPayload1080Level3GA = 0x89,
  kPayload1080Level3GBDualLink = 0x8A,
  kPayload2160QuadLink = 0x96,
  kPayload2160QuadLink3GA = 0x97,
};
struct PayloadName {
  uint32_t code;
  const char* name;
  bool hd;  // the line-width bit applies
};
constexpr PayloadName kPayloadNames[] = {
    {kPayloadSD, "483/576-line 270 Mb/s", false},
    {kPayload720, "720-line 1.5 Gb/s", true},
    {kPayload1080, "1080-line 1.5 Gb/s", true},
    {kPayload1080DualLink, "1080-line 1.5 Gb/s dual link", true},
    {kPayload720Level3GA, "720-line 3 Gb/s level A", true},
    {kPayload1080Level3GA, "1080-line 3 Gb/s level A", true},
    {kPayload1080Level3GBDualLink, "1080-line 3 Gb/s level B dual link", true},
    {kPayload2160QuadLink, "2160-line 1.5 Gb/s quad link", true},
    {kPayload2160QuadLink3GA, "2160-line 3 Gb/s level A quad link", true},
};

// Picture rate codes of byte 2 and the frame rate each names.
struct RateCode {
  uint32_t code;
  KIVOFrameRate rate;
};
constexpr RateCode kRateCodes[] = {
    {0x2, KIVO_FRAMERATE_2398}, {0x3, KIVO_FRAMERATE_2400}, {0x4, KIVO_FRAMERATE_4795},
    {0x5, KIVO_FRAMERATE_2500}, {0x6, KIVO_FRAMERATE_2997}, {0x7, KIVO_FRAMERATE_3000},
    {0x8, KIVO_FRAMERATE_4800}, {0x9, KIVO_FRAMERATE_5000}, {0xA, KIVO_FRAMERATE_5994},
    {0xB, KIVO_FRAMERATE_6000},
};

// Indexed by the 4-bit sampling code, so it needs all 16 places; nullptr marks a code without a
// name.
constexpr const char* kSamplingNames[16] = {
    "4:2:2 YCbCr",    "4:4:4 YCbCr",    "4:4:4 GBR",    "4:2:0 YCbCr",
    "4:2:2:4 YCbCrA", "4:4:4:4 YCbCrA", "4:4:4:4 GBRA", nullptr,
    "4:2:2:4 YCbCrD", nullptr,          nullptr,        nullptr,
    nullptr,          nullptr,          "4:4:4 XYZ",    nullptr};
constexpr const char* kBitDepthNames[4] = {"8-bit", "10-bit", "12-bit", nullptr};

constexpr uint32_t kTenBit = 1;

// The longest result, with eight hex digits, takes 21 bytes with its terminator and so fits the
// buffer.
std::string Unknown(uint32_t code) {
  char text[24];
  std::snprintf(text, sizeof text, "unknown (0x%X)", code);
  return text;
}

const PayloadName* FindPayload(uint32_t code) {
  for (const PayloadName& p : kPayloadNames)
    if (p.code == code) return &p;
  return nullptr;
}

// A rate without a code gives 0, which is not in the table, so DescribeVPID shows it as "unknown
// (0x0)".
uint32_t RateCodeOf(KIVOFrameRate rate) {
  for (const RateCode& r : kRateCodes)
    if (r.rate == rate) return r.code;
  return 0;
}

bool IsWide(KIVOFrameGeometry g) {
  return g == KIVO_FG_2048x1080 || g == KIVO_FG_2048x1114 || g == KIVO_FG_2048x1112 ||
         g == KIVO_FG_4x2048x1080;
}
bool IsQuad(KIVOFrameGeometry g) { return g == KIVO_FG_4x1920x1080 || g == KIVO_FG_4x2048x1080; }

// The payload of a format: its raster, and the interface rate its picture rate needs.
std::optional<uint32_t> PayloadOf(KIVOVideoFormat format) {
  const KIVOStandard standard = GetStandardForFormat(format);
  const KIVOFrameRate rate = GetFrameRateForFormat(format);
  const bool highRate = rate == KIVO_FRAMERATE_5000 || rate == KIVO_FRAMERATE_5994 ||
                        rate == KIVO_FRAMERATE_6000 || rate == KIVO_FRAMERATE_4800 ||
                        rate == KIVO_FRAMERATE_4795;
  // This test has to come before the switch, whose 1080 cases tell apart quad and high-rate
  // formats but not dual links.
  if (IsVideoFormatSMPTE372(format)) return kPayload1080Level3GBDualLink;
  switch (standard) {
    case KIVO_STANDARD_525:
    case KIVO_STANDARD_625:
      return kPayloadSD;
    case KIVO_STANDARD_720:
      return kPayload720;
    case KIVO_STANDARD_1080:
    case KIVO_STANDARD_1080p:
      if (IsQuad(GetFrameGeometryForFormat(format)))
        return highRate ? kPayload2160QuadLink3GA : kPayload2160QuadLink;
      return highRate ? kPayload1080Level3GA : kPayload1080;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<uint32_t> PackVPID(const KIVOVPID& vpid) {
  uint32_t word = 0;
  for (const VPIDField& f : kFields) {
    const uint32_t value = vpid.*f.member;
    // An oversized value would spill into other bits: link 4 shifted by 6 is 0x100, which would
    // change the sampling code.
    if (value > Mask(f.width)) return std::nullopt;
    // Payload 0x89 with both progressive flags, rate code 9 and bit depth 1 packs to 0x89C90001.
    word |= value << f.shift;
  }
  return word;
}

KIVOVPID UnpackVPID(uint32_t word) {
  KIVOVPID vpid;
  // Bits outside the table are dropped, so packing the result again need not restore the original
  // word.
  for (const VPIDField& f : kFields) vpid.*f.member = (word >> f.shift) & Mask(f.width);
  return vpid;
}

std::optional<KIVOVPIDWords> VPIDForFormat(KIVOVideoFormat format) {
  const auto payload = PayloadOf(format);
  if (!payload) return std::nullopt;
  const KIVOStandard standard = GetStandardForFormat(format);
  KIVOVPID vpid;
  vpid.payload = *payload;
  vpid.progressivePicture = IsVideoFormatProgressivePicture(format);
  // Interlaced and segmented-frame signals carry two fields a frame; a dual link carries its
  // progressive picture as two segmented-frame links.
  vpid.progressiveTransport = !IsVideoFormatSMPTE372(format) &&
                              (standard == KIVO_STANDARD_1080p || standard == KIVO_STANDARD_720);
  vpid.pictureRate = RateCodeOf(GetFrameRateForFormat(format));
  vpid.wide2048 = IsWide(GetFrameGeometryForFormat(format));
  vpid.bitDepth = kTenBit;
  // Dereferencing is valid because each field set here fits its width: payload codes reach 0x97,
  // rate codes 0xB, and the rest are 0 or 1.
  KIVOVPIDWords words{*PackVPID(vpid), 0};
  if (IsVideoFormatSMPTE372(format)) {
    // The second word differs from the first in this field alone, which sets bit 6: a last byte of
    // 0x01 becomes 0x41.
    vpid.link = 1;
    words.linkB = *PackVPID(vpid);
  }
  return words;
}

KIVOVPIDText DescribeVPID(uint32_t word) {
  const KIVOVPID vpid = UnpackVPID(word);
  KIVOVPIDText text;
  const PayloadName* payload = FindPayload(vpid.payload);
  text.standard = payload ? payload->name : Unknown(vpid.payload);
  // This text stays unless the loop below finds the code in the table.
  text.rate = Unknown(vpid.pictureRate);
  for (const RateCode& r : kRateCodes)
    if (r.code == vpid.pictureRate) text.rate = std::string(GetFrameRateName(r.rate));
  // The transport flag matters just for a progressive picture; with the picture flag clear the
  // text is "interlaced" whatever the transport says.
  text.scanning = !vpid.progressivePicture    ? "interlaced"
                  : vpid.progressiveTransport ? "progressive"
                                              : "progressive segmented frame";
  // Unpacking masks the code to 4 bits, and the bit depth to 2, so neither index can run past its
  // table.
  const char* sampling = kSamplingNames[vpid.sampling];
  text.sampling = sampling ? sampling : Unknown(vpid.sampling);
  const char* depth = kBitDepthNames[vpid.bitDepth];
  text.bitDepth = depth ? depth : Unknown(vpid.bitDepth);
  text.link = "link " + std::to_string(vpid.link + 1);
  // For SD and unknown payloads the width keeps its default of 0.
  if (payload && payload->hd) text.width = vpid.wide2048 ? 2048 : 1920;
  return text;
}
