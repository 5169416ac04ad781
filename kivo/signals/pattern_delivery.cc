// CKIVOTestPattern: the frame set-up every pattern shares, the delivery of the painted frame to
// the card (DMA, mapped frame memory or a caller's buffer) and the finishing steps.

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "kivo/hardware/device_caps.h"
#include "kivo/signals/pattern_route.h"
#include "kivo/signals/test_pattern.h"
#include "kivo/video/format_descriptor.h"
#include "kivo/video/pattern_canvas.h"

using namespace kivo::signals;
using namespace kivo::video;

namespace {

constexpr uint32_t kDmaEngine = 7;

bool IsWide2048(KIVOFrameGeometry g) {
  return g == KIVO_FG_2048x1114 || g == KIVO_FG_2048x1080 || g == KIVO_FG_2048x1112;
}

}  // namespace

bool CKIVOTestPattern::IsSD() {
  bool sd = false;
  IsSDStandard(sd, 0);
  return sd;
}

void CKIVOTestPattern::Report(const char* text) { DisplayError(text); }

uint32_t CKIVOTestPattern::TransferFrame(bool outputFrame) {
  uint32_t frame = 0;
  if (outputFrame)
    GetOutputFrame(_channel, frame);
  else
    GetPCIAccessFrame(_channel, frame);
  return frame < GetNumFrameBuffers() ? frame : 0;
}

bool CKIVOTestPattern::FitsFrame(uint64_t offset, uint64_t bytes) {
  const uint64_t slot = GetFrameBufferByteSize();
  if (offset + bytes <= slot) return true;
  char text[160];
  std::snprintf(text, sizeof text,
                "Test pattern frame of %llu bytes does not fit the frame buffer of %llu bytes.",
                static_cast<unsigned long long>(offset + bytes),
                static_cast<unsigned long long>(slot));
  DisplayError(text);
  return false;
}

void CKIVOTestPattern::GetPatternRaster(uint32_t& lines, uint32_t& width, uint32_t& pitch,
                                        uint32_t& firstActiveLine) {
  GetChannelRaster(0, lines, width, pitch, firstActiveLine);
}

void CKIVOTestPattern::GetChannelRaster(uint32_t channel, uint32_t& lines, uint32_t& width,
                                        uint32_t& pitch, uint32_t& firstActiveLine) {
  PatternCanvas c;
  SetCanvasRaster(c, channel < 8 ? channel : 0, true);
  lines = c.lines, width = c.width, pitch = c.pitch, firstActiveLine = c.firstActive;
}

void CKIVOTestPattern::SetCanvasRaster(PatternCanvas& c, uint32_t channel, bool wide2048Step) {
  KIVOStandard standard = KIVO_STANDARD_UNKNOWN;
  KIVOFrameGeometry geometry = KIVO_FG_UNKNOWN;
  bool vanc = false, taller = false;
  GetStandard(standard, channel);
  GetFrameGeometry(geometry, channel);
  GetEnableVANCData(vanc, taller, channel);
  const bool wide = IsWide2048(geometry);
  const KIVOFormatDescriptor d =
      GetFormatDescriptor(standard, _frameBufferFormat, vanc, wide, taller);
  c.standard = standard;
  c.geometry = geometry;
  c.lines = static_cast<uint32_t>(d.numLines);
  c.width = static_cast<uint32_t>(d.numPixels);
  c.pitch = static_cast<uint32_t>(d.linePitch);
  c.firstActive = static_cast<uint32_t>(d.firstActiveLine);
  if (wide && wide2048Step) Get2048WideLineSize(c.width, c.pitch);
}

bool CKIVOTestPattern::BeginFrame(PatternCanvas& c, bool wide2048Step) {
  SetCanvasRaster(c, 0, wide2048Step);
  c.format = _frameBufferFormat;
  c.mask = _componentMask;
  c.sd = IsSD();
  return _channel < 8;
}

bool CKIVOTestPattern::RunPattern(Painter paint, const TestPatternDefinition* table,
                                  bool wide2048Step, bool black) {
  PatternCanvas c;
  if (!BeginFrame(c, wide2048Step)) return false;
  c.table = table;
  std::set<std::string> reported;
  c.report = [this, &reported](const char* text) {
    if (reported.insert(text).second) Report(text);
  };
  if (paint == PaintBorder) {
    uint32_t bit = 0;
    ReadRegister(5, &bit, 0x800, 11);
    c.halfRaster = bit != 0;
  }

  const uint64_t frameBytes = uint64_t{c.lines} * c.pitch * 4;
  std::vector<uint32_t> host;
  if (_clientBuffer) {
    // Never more than the size query promises the caller.
    c.dest = _clientBuffer;
    c.capacity = GetTestPatternSize(nullptr, nullptr, nullptr, nullptr);
  } else if (frameBytes != 0) {
    if (!FitsFrame(0, frameBytes)) return false;
    if (_useDMA) {
      host.assign(frameBytes / 4, 0);
      c.dest = reinterpret_cast<uint8_t*>(host.data());
      c.capacity = frameBytes;
    } else {
      uintptr_t address = 0;
      if (!GetPCIAccessFrameAddress(_channel, address)) {
        DisplayError("The channel's frame buffer cannot be reached.");
        return false;
      }
      c.dest = reinterpret_cast<uint8_t*>(address);
      c.capacity = frameBytes;
    }
  }
  if (!paint(c) || c.bytes == 0) return false;

  bool ok = true;
  if (!host.empty())
    ok = DmaTransfer(kDmaEngine, false, TransferFrame(black && !_flipAfterDownload), host.data(), 0,
                     static_cast<uint32_t>(c.bytes), true);
  if (!ok) return false;
  return FinishFrame(c, table != nullptr, black);
}

bool CKIVOTestPattern::FinishFrame(PatternCanvas&, bool table, bool black) {
  // A frame rendered for the caller went nowhere near the card.
  if (_clientBuffer) return true;
  bool ok = SetGlobalControlBit27(_dualLinkOutput);
  ok = SetFrameBufferFormat(_channel, _frameBufferFormat, false) && ok;
  ok = SetChannelControlBit10(_channel, 0) && ok;
  ok = RouteOutput() && ok;
  if ((table || black) && !_flipAfterDownload) return ok;
  return FlipFrameBuffers(_channel) && ok;
}

bool CKIVOTestPattern::DownloadTestPatternBuffer(const uint8_t* buffer, uint32_t size) {
  if (!buffer || _channel >= 8) return false;
  if (size == 0) size = GetTestPatternSize(nullptr, nullptr, nullptr, nullptr);
  KIVOFrameGeometry geometry = KIVO_FG_UNKNOWN;
  KIVOStandard standard = KIVO_STANDARD_UNKNOWN;
  GetFrameGeometry(geometry, _channel);
  GetStandard(standard, _channel);
  bool ok = SetGlobalControlBit27(_dualLinkOutput);
  if (geometry == KIVO_FG_4x1920x1080 || geometry == KIVO_FG_4x2048x1080) {
    for (uint32_t c = 0; c < 4; ++c) ok = SetFrameBufferFormat(c, _frameBufferFormat, false) && ok;
  } else {
    ok = SetFrameBufferFormat(_channel, _frameBufferFormat, false) && ok;
  }
  ok = SetChannelControlBit10(_channel, 0) && ok;
  // The ready frame holds the picture only: it goes below the VANC lines of a VANC raster.
  const KIVOFormatDescriptor d =
      GetFormatDescriptor(standard, _frameBufferFormat, false, false, false);
  int32_t vancLines = 0;
  if (geometry == KIVO_FG_1920x1112) vancLines = 1112 - d.numLines;
  if (geometry == KIVO_FG_1920x1114) vancLines = 1114 - d.numLines;
  if (vancLines < 0 || d.numLines == 0) vancLines = 0;
  const uint64_t offset = uint64_t(vancLines) * uint32_t(d.linePitch) * 4;
  if (size == 0 || !FitsFrame(offset, size)) return false;
  if (_useDMA) {
    // The transfer reads the caller's frame; it never writes to it.
    ok = DmaTransfer(kDmaEngine, false, TransferFrame(false),
                     reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(buffer)),
                     static_cast<uint32_t>(offset), size, true) &&
         ok;
  } else {
    uintptr_t address = 0;
    if (!GetPCIAccessFrameAddress(_channel, address)) return false;
    std::memcpy(reinterpret_cast<uint8_t*>(address) + offset, buffer, size);
  }
  ok = RouteOutput() && ok;
  return FlipFrameBuffers(_channel) && ok;
}

bool CKIVOTestPattern::RouteOutput() {
  if (!_routeOutput || !DeviceIsWidgetBased(static_cast<uint32_t>(GetDeviceID()))) return true;
  CKIVOSignalRouter router;
  BuildPatternOutputRoute(_frameBufferFormat, _channel, _dualLinkOutput, router);
  return router.ConnectionCount() == 0 || ApplyRouter(router);
}
