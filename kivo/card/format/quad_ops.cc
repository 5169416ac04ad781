// Quad-frame modes of a channel group in register 267. A quad raster runs either as four
// squares (one quadrant per link: the group's quad bit) or as two-sample interleave (TSI: two
// bits always set and cleared together, the first of them read back).

#include "kivo/card/card.h"
#include "kivo/card/card_fields.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/register_map.h"

namespace {

struct QuadGroupFields {
  RegisterField quad;
  RegisterField tsiPair;   // both TSI bits, written as 3 or 0
  RegisterField tsiFirst;  // the TSI bit that is read back
};

// Channels 1-4 and channels 5-8.
constexpr QuadGroupFields kQuadGroups[] = {
    {{0x8, 3}, {0x300000, 20}, {0x100000, 20}},
    {{0x1000, 12}, {0xC00000, 22}, {0x400000, 22}},
};

const QuadGroupFields& GroupOf(uint32_t channel) { return kQuadGroups[channel < 4 ? 0 : 1]; }

bool WriteQuad(CKIVOCard& card, uint32_t channel, bool on) {
  return WriteFlag(card, kRegGlobalControl2, GroupOf(channel).quad, on);
}
bool WriteTsi(CKIVOCard& card, uint32_t channel, bool on) {
  return WriteField(card, kRegGlobalControl2, GroupOf(channel).tsiPair, on ? 3 : 0);
}

}  // namespace

bool CKIVOCard::GetQuadFrameBit(bool& on, uint32_t channel) {
  return ReadFlag(*this, kRegGlobalControl2, GroupOf(channel).quad, on);
}

bool CKIVOCard::GetTsiFrameEnable(bool& enabled, uint32_t channel) {
  if (!DeviceSupportsPerChannelFormats(static_cast<uint32_t>(_boardID)) || channel > 7)
    return false;
  return ReadFlag(*this, kRegGlobalControl2, GroupOf(channel).tsiFirst, enabled);
}

bool CKIVOCard::GetQuadFrameEnable(bool& enabled, uint32_t channel) {
  bool quad = false, tsi = false;
  const bool quadRead = GetQuadFrameBit(quad, channel);
  bool tsiRead = true;
  if (DeviceSupportsPerChannelFormats(static_cast<uint32_t>(_boardID)))
    tsiRead = GetTsiFrameEnable(tsi, channel);
  enabled = quadRead && tsiRead && (quad || tsi);
  return quadRead;
}

bool CKIVOCard::SetQuadFrameEnable(bool enable, uint32_t channel) {
  if (enable) {
    bool tsi = false;
    GetTsiFrameEnable(tsi, channel);
    WriteQuad(*this, channel, !tsi);
    return true;
  }
  WriteQuad(*this, channel, false);
  return WriteTsi(*this, channel, false);
}

bool CKIVOCard::Set4kSquaresEnable(bool enable, uint32_t channel) {
  if (!DeviceSupportsQuadrantRaster(static_cast<uint32_t>(_boardID))) return false;
  bool quadMode = false;
  GetQuadFrameEnable(quadMode, channel);
  if (!quadMode) {
    WriteQuad(*this, channel, false);
    return !enable;
  }
  WriteQuad(*this, channel, enable);
  return WriteTsi(*this, channel, !enable);
}

bool CKIVOCard::SetTsiFrameEnable(bool enable, uint32_t channel) {
  if (!DeviceSupportsPerChannelFormats(static_cast<uint32_t>(_boardID))) return false;
  bool quadMode = false;
  GetQuadFrameEnable(quadMode, 0);
  if (!quadMode) {
    WriteTsi(*this, channel, false);
    return !enable;
  }
  WriteTsi(*this, channel, enable);
  return WriteQuad(*this, channel, !enable);
}
