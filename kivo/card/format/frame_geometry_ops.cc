// The frame geometry of a channel: the raster field of its global control register, the quad
// geometries (stored as their quadrant's raster with the group's quad bit), and the VANC
// rasters that the VANC switch moves between.

#include "kivo/card/card.h"
#include "kivo/card/card_fields.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_table.h"
#include "kivo/hardware/register_map.h"
#include "kivo/hardware/register_tables.h"
#include "kivo/video/video_format_lookup.h"

namespace {

constexpr RegisterField kGeometryField{0x78, 3};
// Bits 11-12 of video processor 1's control register: the VANC switch of devices that are not
// built of widgets.
constexpr RegisterField kLegacyVancField{0x1800, 11};

bool IsQuadGeometry(KIVOFrameGeometry geometry) {
  return geometry == KIVO_FG_4x1920x1080 || geometry == KIVO_FG_4x2048x1080;
}

// The three rasters of a picture: without VANC, with VANC and with the taller VANC area (the
// same as with VANC where there is no taller one). The 1080-line standards have two families,
// chosen by the geometry in use; the others one, whatever the geometry.
struct VancFamily {
  uint32_t standards;  // bit n set: serves standard n
  bool chosenByGeometry;
  KIVOFrameGeometry plain, vanc, taller;
};
constexpr uint32_t kStandards1080 = (1u << KIVO_STANDARD_1080) | (1u << KIVO_STANDARD_1080p);
constexpr VancFamily kVancFamilies[] = {
    {kStandards1080, true, KIVO_FG_1920x1080, KIVO_FG_1920x1112, KIVO_FG_1920x1114},
    {kStandards1080, true, KIVO_FG_2048x1080, KIVO_FG_2048x1112, KIVO_FG_2048x1114},
    {1u << KIVO_STANDARD_720, false, KIVO_FG_1280x720, KIVO_FG_1280x740, KIVO_FG_1280x740},
    {1u << KIVO_STANDARD_525, false, KIVO_FG_720x486, KIVO_FG_720x508, KIVO_FG_720x514},
    {1u << KIVO_STANDARD_625, false, KIVO_FG_720x576, KIVO_FG_720x598, KIVO_FG_720x612},
    {1u << KIVO_STANDARD_2K, false, KIVO_FG_2048x1556, KIVO_FG_2048x1588, KIVO_FG_2048x1588},
};

bool InFamily(const VancFamily& family, KIVOFrameGeometry geometry) {
  return geometry == family.plain || geometry == family.vanc || geometry == family.taller;
}

// The family of `geometry` in `standard`, or nullptr (a 1080 geometry without VANC rasters,
// such as a quad one).
const VancFamily* FindVancFamily(KIVOStandard standard, KIVOFrameGeometry geometry) {
  for (const VancFamily& family : kVancFamilies) {
    if (standard >= 32 || !(family.standards & (1u << standard))) continue;
    if (!family.chosenByGeometry || InFamily(family, geometry)) return &family;
  }
  return nullptr;
}

constexpr const char* kUnsupportedVancStandardText =
    "CKIVOCard::SetEnableVANCData(): Unsupported KIVOStandard requested.";

}  // namespace

bool CKIVOCard::GetFrameGeometry(KIVOFrameGeometry& geometry, uint32_t channel) {
  geometry = KIVO_FG_UNKNOWN;
  const auto index = FormatChannel(*this, channel);
  uint32_t field = 0;
  if (!index || !ReadChannelField(*this, kGlobalControlRegs, *index, kGeometryField, field))
    return false;
  geometry = static_cast<KIVOFrameGeometry>(field);
  const auto id = static_cast<uint32_t>(_boardID);
  if (!DeviceSupportsQuadrantRaster(id) && !DeviceSupportsPerChannelFormats(id)) return true;
  bool quad = false;
  const bool read = GetQuadFrameEnable(quad, *index);
  if (read && quad) geometry = RegisterGeometryToQuad(geometry);
  return read;
}

bool CKIVOCard::SetFrameGeometry(KIVOFrameGeometry geometry, bool /*unusedFlag*/,
                                 uint32_t channel) {
  const auto index = FormatChannel(*this, channel);
  if (!index) return false;
  KIVOFrameGeometry oldGeometry = KIVO_FG_UNKNOWN;
  KIVOFrameBufferFormat larger = KIVO_FBF_UNKNOWN;
  if (!GetFrameGeometry(oldGeometry, *index) || !GetLargerFrameBufferFormat(larger)) return false;

  const auto id = static_cast<uint32_t>(_boardID);
  const bool quadCapable = DeviceSupportsQuadrantRaster(id);
  const uint32_t group = *index < 4 ? 0 : 4;
  uint32_t value = geometry;
  if (quadCapable) {
    SetQuadFrameEnable(IsQuadGeometry(geometry), group);
    value = QuadGeometryToRegister(geometry);
  }
  const uint32_t newSize = DeviceFrameBufferSize(id, geometry, larger);
  // The count can change while the size stays, so either counts as a change.
  const bool sizeChanged =
      DeviceIsWidgetBased(id) &&
      (DeviceFrameBufferSize(id, oldGeometry, larger) != newSize ||
       DeviceCountFrames(id, oldGeometry, larger) != DeviceCountFrames(id, geometry, larger));

  const bool written = WriteChannelField(*this, kGlobalControlRegs, *index, kGeometryField, value);
  if (quadCapable && IsQuadGeometry(geometry))
    for (uint32_t c = group; c < group + 4; ++c)
      WriteChannelField(*this, kGlobalControlRegs, c, kGeometryField, value);

  if (!GetOverriddenFrameBufferSize(&frameBufferSize, &numFrameBuffers) && sizeChanged) {
    frameBufferSize = newSize;
    numFrameBuffers = DeviceCountFrames(id, geometry, larger);
  }
  return written;
}

// ---- VANC ---------------------------------------------------------------------------------------

bool CKIVOCard::SetEnableVANCData(bool vanc, bool tallerVanc, uint32_t channel) {
  const uint32_t index = IsMultiFormatActive() ? channel : 0;
  KIVOStandard standard = KIVO_STANDARD_UNKNOWN;
  KIVOFrameGeometry geometry = KIVO_FG_UNKNOWN;
  GetStandard(standard, index);
  GetFrameGeometry(geometry, index);
  return SetEnableVANCData(vanc, tallerVanc, standard, geometry, index);
}

bool CKIVOCard::SetEnableVANCData(bool vanc, bool tallerVanc, KIVOStandard standard,
                                  KIVOFrameGeometry geometry, uint32_t channel) {
  if (standard >= kNumStandards) {
    DisplayError(kUnsupportedVancStandardText);
    return false;
  }
  KIVOFrameGeometry wanted = geometry;
  if (const VancFamily* family = FindVancFamily(standard, geometry))
    wanted = !vanc ? family->plain : tallerVanc ? family->taller : family->vanc;
  SetFrameGeometry(wanted, false, IsMultiFormatActive() ? channel : 0);
  if (!DeviceIsWidgetBased(static_cast<uint32_t>(_boardID)))
    WriteField(*this, RegVidProc1Control, kLegacyVancField, vanc ? 1 : 0);
  return true;
}

bool CKIVOCard::GetEnableVANCData(bool* vanc, bool* tallerVanc, uint32_t channel) {
  if (!vanc) return false;
  bool taller = false;
  const bool ok = GetEnableVANCData(*vanc, taller, channel);
  if (tallerVanc) *tallerVanc = taller;
  return ok;
}
bool CKIVOCard::GetEnableVANCData(bool& vanc, bool& tallerVanc, uint32_t channel) {
  vanc = tallerVanc = false;
  KIVOStandard standard = KIVO_STANDARD_UNKNOWN;
  KIVOFrameGeometry geometry = KIVO_FG_UNKNOWN;
  GetStandard(standard, channel);
  GetFrameGeometry(geometry, channel);
  if (standard >= kNumStandards) return false;
  const VancFamily* family = FindVancFamily(standard, geometry);
  if (!family) return true;
  vanc = geometry == family->vanc || geometry == family->taller;
  tallerVanc = geometry == family->taller && family->taller != family->vanc;
  return true;
}
