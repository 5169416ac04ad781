// CKIVOTestPattern: settings, names, dispatch by name and number, the computed patterns' entry
// points, the size queries and the signal generator.

#include "kivo/signals/test_pattern.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kivo/device/remote_client.h"
#include "kivo/video/format_descriptor.h"
#include "kivo/video/frame_buffer_formats.h"
#include "kivo/video/line_formats.h"
#include "kivo/video/pattern_canvas.h"
#include "kivo/video/ycbcr10.h"

using namespace kivo::video;

namespace {

// Words per line of `width` pixels in `format`, for the formats whose 2048-pixel and quad
// rasters the patterns draw; 0 for the others.
uint32_t PitchForWidth(KIVOFrameBufferFormat format, uint32_t width) {
  const FrameBufferFormatInfo* info = FindFrameBufferFormat(format);
  return info && info->patternWide ? LinePitchWords(*info, width) : 0;
}

}  // namespace

CKIVOTestPattern::CKIVOTestPattern(uint16_t boardNumber, bool displayErrorMessage,
                                   uint16_t boardType, bool routeOutput, const char* hostName,
                                   uint32_t channel)
    : CKIVOStatus(boardNumber, displayErrorMessage, boardType, hostName),
      _routeOutput(routeOutput) {
  // The index counts from 0 and the message from 1, so index 8 is reported as channel 9 and
  // replaced by index 0, which the text calls channel 1.
  if (channel >= 8)
    std::fprintf(stderr, "## WARNING: test pattern channel %u does not exist; using channel 1\n",
                 channel + 1);
  _channel = channel < 8 ? channel : 0;
  // Runs after the channel and route flag are stored and leaves both alone. Called from a
  // constructor, it is this class's version that runs, not a derived override.
  InitTestPatterns();
}

CKIVOTestPattern::~CKIVOTestPattern() = default;

bool CKIVOTestPattern::SetTestPatternChannel(uint32_t channel) {
  if (channel >= 8) return false;
  _channel = channel;
  return true;
}
uint32_t CKIVOTestPattern::GetTestPatternChannel() { return _channel; }
void CKIVOTestPattern::SetComponentMask(uint16_t mask) { _componentMask = mask & 7; }
uint16_t CKIVOTestPattern::GetComponentMask() { return _componentMask; }
void CKIVOTestPattern::SetTestPatternFrameBufferFormat(KIVOFrameBufferFormat format) {
  _frameBufferFormat = format;
}
KIVOFrameBufferFormat CKIVOTestPattern::GetTestPatternFrameBufferFormat() {
  return _frameBufferFormat;
}
void CKIVOTestPattern::SetClientBuffer(uint8_t* buffer) { _clientBuffer = buffer; }
uint8_t* CKIVOTestPattern::GetClientBuffer() { return _clientBuffer; }
void CKIVOTestPattern::SetDualLinkOutput(bool dualLink) { _dualLinkOutput = dualLink; }
bool CKIVOTestPattern::GetDualLinkOutput() { return _dualLinkOutput; }
void CKIVOTestPattern::SetUseDMA(bool useDMA) { _useDMA = useDMA; }
bool CKIVOTestPattern::GetUseDMA() { return _useDMA; }
void CKIVOTestPattern::SetFlipAfterDownload(bool flip) { _flipAfterDownload = flip; }
bool CKIVOTestPattern::GetFlipAfterDownload() { return _flipAfterDownload; }
void CKIVOTestPattern::SetRouteOutput(bool route) { _routeOutput = route; }
bool CKIVOTestPattern::GetRouteOutput() { return _routeOutput; }

bool CKIVOTestPattern::DownloadTestPattern(const std::string& name) {
  // The position in _patternNames is the pattern number, so the names must stay in the order that
  // the dispatch by number expects.
  const auto it = std::find(_patternNames.begin(), _patternNames.end(), name);
  if (it == _patternNames.end()) return false;
  return DownloadTestPattern(static_cast<uint16_t>(it - _patternNames.begin()));
}

bool CKIVOTestPattern::DownloadTestPattern(uint16_t number) {
  if (number >= _patternNames.size()) return false;
  // A remote card renders and delivers on its own host; a client buffer is filled here.
  if (IsRemote() && !_clientBuffer) {
    // Of this object's settings, the request takes the channel, format, component mask and DMA
    // flag.
    kivo::remote::TestPatternSettings settings;
    settings.channel = _channel;
    settings.frameBufferFormat = _frameBufferFormat;
    settings.componentMask = _componentMask;
    settings.useDMA = _useDMA ? 1 : 0;
    // The remote call answers 0 for success, unlike the bool methods here.
    if (kivo::remote::DownloadTestPattern({_sockfd, _remoteHandle, _remoteProtocolVersion},
                                          settings, number) == 0)
      return true;
    DisplayError("KIVODownloadTestPatternRemote failed");
    return false;
  }
  // The definition is dereferenced without a null test, so each number below kNumTablePatterns
  // must have an entry in the table.
  if (number < kNumTablePatterns)
    return DownloadTableTestPattern(*GetTestPatternDefinition(number));
  switch (number) {
    case 8:
      return DownloadBlackTestPattern();
    case 9:
      return DownloadBorderTestPattern();
    case 10:
      return DownloadSlantRampTestPattern();
    case 11:
      return DownloadVerticalSweepTestPattern();
    // The size check above leaves only the last number, 12, for this branch. A pattern added to
    // the names needs its own case, or it would draw the zone plate.
    default:
      return DownloadZonePlateTestPattern();
  }
}

bool CKIVOTestPattern::DownloadBlackTestPattern() {
  // The last argument selects the black pattern's own frame and flip rule; the other patterns
  // leave it false.
  return RunPattern(PaintBlack, nullptr, true, true);
}
bool CKIVOTestPattern::DownloadBorderTestPattern() { return RunPattern(PaintBorder, nullptr); }
bool CKIVOTestPattern::DownloadSlantRampTestPattern() {
  return _frameBufferFormat == KIVO_FBF_48BIT_RGB ? DownloadSlantRamp48Bit()
                                                  : DownloadSlantRampGeneral();
}
bool CKIVOTestPattern::DownloadSlantRampGeneral() { return RunPattern(PaintSlantRamp, nullptr); }
bool CKIVOTestPattern::DownloadSlantRamp48Bit() {
  // Passing false keeps the descriptor's own 2048-pixel line instead of the widened one the other
  // patterns ask for.
  return RunPattern(PaintSlantRamp48, nullptr, false);
}
bool CKIVOTestPattern::DownloadVerticalSweepTestPattern() {
  return RunPattern(PaintVerticalSweep, nullptr);
}
bool CKIVOTestPattern::DownloadZonePlateTestPattern() {
  return RunPattern(PaintZonePlate, nullptr);
}
bool CKIVOTestPattern::DownloadTableTestPattern(const TestPatternDefinition& definition) {
  return RunPattern(PaintTablePattern, &definition);
}

bool CKIVOTestPattern::RenderTestPatternToBuffer(uint16_t number, uint8_t* buffer) {
  SetClientBuffer(buffer);
  // The null test must come first: without a client buffer, DownloadTestPattern would send the
  // pattern to the card. A client buffer set before this call is not restored afterwards.
  const bool ok = buffer && DownloadTestPattern(number);
  SetClientBuffer(nullptr);
  return ok;
}

bool CKIVOTestPattern::DownloadBufferToChannel(uint32_t channel, uint8_t* buffer, uint32_t,
                                               KIVOFrameBufferFormat format, uint32_t, uint32_t,
                                               uint32_t) {
  if (channel >= 8 || !buffer) return false;
  // Each call stands to the left of "&& ok", so a failed step does not stop the later ones, yet a
  // single failure makes the final answer false.
  bool ok = SetMode(channel, KIVOModeDisplay, false);
  ok = SetFrameBufferFormat(channel, format, false) && ok;
  // Format and channel have to be set before the download, because its size argument of 0 means
  // GetTestPatternSize, which reads both. These settings and the DMA flag stay changed after the
  // return.
  SetTestPatternFrameBufferFormat(format);
  SetUseDMA(true);
  SetTestPatternChannel(channel);
  ok = SetChannelControlBit11(channel, 0) && ok;
  return DownloadTestPatternBuffer(buffer, 0) && ok;
}

uint32_t CKIVOTestPattern::GetTestPatternSize(uint32_t* width, uint32_t* lines,
                                              uint32_t* bytesPerLine, uint32_t* firstActiveLine) {
  KIVOStandard standard = KIVO_STANDARD_UNKNOWN;
  KIVOFrameGeometry geometry = KIVO_FG_UNKNOWN;
  GetStandard(standard, _channel);
  GetFrameGeometry(geometry, _channel);
  const KIVOFormatDescriptor d =
      GetFormatDescriptor(standard, _frameBufferFormat, false, false, false);
  uint32_t w = d.numPixels, pitch = d.linePitch, l = d.numLines;
  // The descriptor supplies the base raster. A 2048-pixel geometry replaces width and pitch but
  // keeps the line count, while a quad geometry replaces all three; a format without such a line
  // gives pitch 0 and so a size of 0.
  if (geometry == KIVO_FG_2048x1114 || geometry == KIVO_FG_2048x1080 ||
      geometry == KIVO_FG_2048x1112)
    Get2048WideLineSize(w, pitch);
  else if (geometry == KIVO_FG_4x1920x1080)
    GetQuad3840Size(w, pitch, l);
  else if (geometry == KIVO_FG_4x2048x1080)
    GetQuad4096Size(w, pitch, l);
  if (width) *width = w;
  if (lines) *lines = l;
  // Pitch is in 32-bit words. A pitch of 1280 over 1080 lines gives 5120 bytes per line and 1280 x
  // 1080 x 4 = 5529600 bytes in all.
  if (bytesPerLine) *bytesPerLine = pitch * 4;
  if (firstActiveLine) *firstActiveLine = d.firstActiveLine;
  return l * pitch * 4;
}

// For luma, phase 0 gives 502 and the sine's peak gives 284.7 + 502.5 = 787.2, cut to 787; the
// chroma peak gives 291.2 + 512.5 = 803.7, cut to 803.
int32_t CKIVOTestPattern::ToneValue(double phase, bool chroma) { return ToneCode(phase, chroma); }

bool CKIVOTestPattern::PackLine(const uint16_t* samples, uint8_t* out, uint32_t pixelCount) {
  if (PackSampleLine(_frameBufferFormat, samples, out, pixelCount, IsSD())) return true;
  DisplayError("Unsupported framebuffer standard requested.");
  return false;
}

bool CKIVOTestPattern::RunSignalGenerator(uint16_t number, KIVOStandard standard) {
  const TestPatternDefinition* definition = GetTestPatternDefinition(number);
  if (!definition) return false;
  const KIVOFormatDescriptor d =
      GetFormatDescriptor(standard, KIVO_FBF_10BIT_YCBCR, false, false, false);
  // The descriptor above was looked up with the caller's standard; from here on the folded value
  // picks the stored lines and the segments.
  if (standard == KIVO_STANDARD_1080p) standard = KIVO_STANDARD_1080;
  if (standard > KIVO_STANDARD_625) {
    DisplayError("Signal Generator Unsupported video standard format.\n");
    return false;
  }
  if (d.numPixels == 0 || d.linePitch == 0) {
    DisplayError("Signal Generator Unsupported video standard/framebuffer format.\n");
    return false;
  }
  if (!_clientBuffer) return false;
  // This only reports: the lines are still written in the stored 10-bit layout, but without the
  // component mask.
  if (_frameBufferFormat != KIVO_FBF_10BIT_YCBCR)
    DisplayError("ERROR: Signal Generator not set up for this format.\n");
  const uint32_t pitch = d.linePitch, pixels = StoredLinePixels(standard);
  // Taking the smaller count keeps the copy inside both the stored line and the output line; words
  // of a wider pitch that nothing fills stay 0.
  const uint32_t words = std::min(pitch, StoredLineWords(standard));
  uint16_t samples[kMaxLineSamples];
  std::vector<uint32_t> line(pitch, 0);
  for (const TestPatternSegment& segment : definition->segments[standard]) {
    // Entries without a line, or with a negative first line, are skipped; a negative index would
    // turn into a huge buffer offset below.
    if (!segment.line || segment.firstLine < 0) continue;
    std::memcpy(line.data(), segment.line, words * 4);
    if (_frameBufferFormat == KIVO_FBF_10BIT_YCBCR) {
      // Blackening the whole array first gives samples beyond the stored pixels a defined value.
      FillBlackSamples(samples, kMaxLinePixels);
      UnpackYCbCr10(segment.line, samples, pixels);
      ApplyComponentMask(samples, pixels, _componentMask);
      PackYCbCr10(samples, line.data(), pixels);
    }
    // lastLine is inclusive, so a band from 0 to 9 fills ten lines. Bands are clipped to the
    // raster, and lines outside every band keep what the buffer held.
    for (int32_t i = segment.firstLine; i <= segment.lastLine && i < d.numLines; ++i)
      std::memcpy(_clientBuffer + size_t(i) * pitch * 4, line.data(), size_t{pitch} * 4);
  }
  return true;
}

const std::vector<std::string>& CKIVOTestPattern::GetTestPatternNames() { return _patternNames; }

void CKIVOTestPattern::InitTestPatterns() {
  // Clearing first keeps a repeated call from appending the names twice.
  _patternNames.clear();
  for (uint32_t n = 0; n < kNumTestPatterns; ++n) _patternNames.emplace_back(TestPatternName(n));
  _componentMask = 7;
  _frameBufferFormat = KIVO_FBF_10BIT_YCBCR;
  _dualLinkOutput = false;
  _useDMA = true;
  _flipAfterDownload = true;
  _clientBuffer = nullptr;
}

void CKIVOTestPattern::Get2048WideLineSize(uint32_t& width, uint32_t& pitch) {
  pitch = PitchForWidth(_frameBufferFormat, 2048);
  width = pitch ? 2048 : 0;
}

void CKIVOTestPattern::GetQuad4096Size(uint32_t& width, uint32_t& pitch, uint32_t& lines) {
  // Returning early leaves GetTestPatternSize with the descriptor's values, whereas a known format
  // without a wide line sets all three to 0.
  if (_frameBufferFormat > KIVO_FBF_UNKNOWN) return;
  pitch = PitchForWidth(_frameBufferFormat, 4096);
  width = pitch ? 4096 : 0;
  lines = pitch ? 2160 : 0;
}

void CKIVOTestPattern::GetQuad3840Size(uint32_t& width, uint32_t& pitch, uint32_t& lines) {
  if (_frameBufferFormat > KIVO_FBF_UNKNOWN) return;
  pitch = PitchForWidth(_frameBufferFormat, 3840);
  // Four 1920x1080 quadrants, two by two, give 2 x 1920 = 3840 pixels and 2 x 1080 = 2160 lines.
  width = pitch ? 3840 : 0;
  lines = pitch ? 2160 : 0;
}
