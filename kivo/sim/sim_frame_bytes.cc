// The frame size the simulated card's DMA addresses frames by: the card decodes it from its
// own registers, as the hardware does.

#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_table.h"
#include "kivo/hardware/register_map.h"
#include "kivo/sim/sim_dma.h"
#include "kivo/video/video_format_lookup.h"

namespace kivo::sim {
namespace {

struct Bits {
  uint32_t reg, mask, shift;
  uint32_t From(const SimCardView& card) const {
    return MaskedLoad(*card.Register(reg), mask, shift);
  }
};

// Channel 1's raster and pixel format (the format's bits 0-3 in bits 1-4, bit 4 in bit 6).
constexpr Bits kGeometry{RegGlobalControl, 0x78, 3};
constexpr Bits kFormatLow{RegCh1Control, 0x1E, 1};
constexpr Bits kFormatHigh{RegCh1Control, 0x40, 6};
// Channels 1-4 run a quad raster: four squares, or two-sample interleave on devices with
// per-channel formats.
constexpr Bits kQuadSquares{kRegGlobalControl2, 0x8, 3};
constexpr Bits kQuadInterleave{kRegGlobalControl2, 0x100000, 20};
// A slot size chosen by software: the override bit and the slot size 2, 4, 8 or 16 MB.
constexpr Bits kSizeOverride{RegCh1Control, 0x20000000, 29};
constexpr Bits kSlotSize{RegCh1Control, 0x300000, 20};
constexpr uint64_t kSmallestSlot = 0x200000;

bool IsQuad(KIVOFrameGeometry geometry) {
  return geometry == KIVO_FG_4x1920x1080 || geometry == KIVO_FG_4x2048x1080;
}

}  // namespace

uint64_t FrameBytes(const SimCardView& card) {
  const uint32_t id = LoadWord(card.header->deviceId);
  auto geometry = static_cast<KIVOFrameGeometry>(kGeometry.From(card));
  const bool perChannel = DeviceSupportsPerChannelFormats(id);
  if (DeviceSupportsQuadrantRaster(id) || perChannel) {
    const bool quad = kQuadSquares.From(card) || (perChannel && kQuadInterleave.From(card));
    if (quad) geometry = RegisterGeometryToQuad(geometry);
  }
  if (DeviceFrameUnitSize(id) == 0) return 0;
  if (DeviceSupportsFrameBufferSizeControl(id) && kSizeOverride.From(card))
    return (kSmallestSlot << kSlotSize.From(card)) * (IsQuad(geometry) ? 4 : 1);
  const uint32_t format = kFormatLow.From(card) | kFormatHigh.From(card) << 4;
  return DeviceFrameBufferSize(id, geometry, format);
}

}  // namespace kivo::sim
