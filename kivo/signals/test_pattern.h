#pragma once
// CKIVOTestPattern: the test-signal level of the device chain. It renders a named test pattern
// at the raster of channel index 0 and in a chosen frame-buffer format, delivers the frame to a
// channel's frame buffer (by DMA, through the mapped frame memory, or into a caller's buffer),
// sets the channel's frame-buffer format, optionally routes the channel to the outputs and puts
// the frame on air.
//
// Patterns 0-7 are stored bands of lines (table_patterns.h); 8-12 are computed line by line
// (pattern_painters.h). Failures of the card, of the transfer or of the format are answered
// false; messages go to DisplayError.

#include <string>
#include <vector>

#include "kivo/signals/status.h"
#include "kivo/video/table_patterns.h"

namespace kivo::video {
struct PatternCanvas;
}

class CKIVOTestPattern : public CKIVOStatus {
 public:
  // Opens the card as CKIVOStatus does; `channel` (0-7; a larger one is taken as 0, with a
  // warning) receives the patterns.
  CKIVOTestPattern(uint16_t boardNumber = 0, bool displayErrorMessage = false,
                   uint16_t boardType = 0, bool routeOutput = false, const char* hostName = nullptr,
                   uint32_t channel = 0);
  ~CKIVOTestPattern() override;

  // Settings. The channel setter refuses (false, unchanged) a channel above 7; the mask keeps
  // bits 0-2 (bit 0 luma, bit 1 Cb, bit 2 Cr; a cleared component is replaced by black).
  virtual bool SetTestPatternChannel(uint32_t channel);
  virtual uint32_t GetTestPatternChannel();
  virtual void SetComponentMask(uint16_t mask);
  virtual uint16_t GetComponentMask();
  virtual void SetTestPatternFrameBufferFormat(KIVOFrameBufferFormat format);
  virtual KIVOFrameBufferFormat GetTestPatternFrameBufferFormat();
  // While set, patterns are rendered into this caller buffer (at most GetTestPatternSize bytes
  // are written) and nothing goes to the card's frame memory. Not owned.
  virtual void SetClientBuffer(uint8_t* buffer);
  virtual uint8_t* GetClientBuffer();
  virtual void SetDualLinkOutput(bool dualLink);
  virtual bool GetDualLinkOutput();
  virtual void SetUseDMA(bool useDMA);
  virtual bool GetUseDMA();
  virtual void SetFlipAfterDownload(bool flip);
  virtual bool GetFlipAfterDownload();
  virtual void SetRouteOutput(bool route);
  virtual bool GetRouteOutput();

  // The pattern whose name equals `name` exactly; false for an unknown name.
  virtual bool DownloadTestPattern(const std::string& name);
  // Pattern 0-12 (remotely on a card served by kivod unless a client buffer is set). True when
  // the frame was written and delivered; false for an unknown number or any failure.
  virtual bool DownloadTestPattern(uint16_t number);
  // The computed patterns, in the current settings. True when the frame was delivered (and
  // shown, where the pattern shows it).
  virtual bool DownloadBlackTestPattern();
  virtual bool DownloadBorderTestPattern();
  // DownloadSlantRamp48Bit in format 16, else DownloadSlantRampGeneral.
  virtual bool DownloadSlantRampTestPattern();
  virtual bool DownloadSlantRampGeneral();
  virtual bool DownloadSlantRamp48Bit();
  virtual bool DownloadVerticalSweepTestPattern();
  virtual bool DownloadZonePlateTestPattern();
  // Renders pattern `number` into `buffer` (GetTestPatternSize bytes) and clears the client
  // buffer again.
  virtual bool RenderTestPatternToBuffer(uint16_t number, uint8_t* buffer);
  // Puts the channel in display mode with `format` and downloads the caller's ready frame
  // (GetTestPatternSize bytes) to it. Only the first, second and fourth arguments count.
  virtual bool DownloadBufferToChannel(uint32_t channel, uint8_t* buffer, uint32_t unused1,
                                       KIVOFrameBufferFormat format, uint32_t unused2,
                                       uint32_t unused3, uint32_t unused4);
  // Writes `size` bytes (0: GetTestPatternSize) of a ready frame to the channel's access frame,
  // after the VANC lines of a VANC raster, then routes and flips. False, writing nothing, when
  // the data does not fit the frame.
  virtual bool DownloadTestPatternBuffer(const uint8_t* buffer, uint32_t size);
  // Size of a frame of the current format at the raster of the test-pattern channel (without
  // VANC lines): any output may be null. Answers the bytes (lines x pitch x 4).
  virtual uint32_t GetTestPatternSize(uint32_t* width, uint32_t* lines, uint32_t* bytesPerLine,
                                      uint32_t* firstActiveLine);
  // trunc(sin(phase) x 438 x 0.65 + 502 + 0.5) for luma, with 448 and 512 for chroma.
  virtual int32_t ToneValue(double phase, bool chroma);
  // Converts a sample line into the test-pattern frame-buffer format (SD matrix when channel
  // index 0 runs an SD standard). False, after the message, for a format it does not write.
  virtual bool PackLine(const uint16_t* samples, uint8_t* out, uint32_t pixelCount);
  // Renders table pattern 0-7 into the client buffer in the 10-bit YCbCr layout for `standard`
  // (0-4), without touching the card. False for a refused request.
  virtual bool RunSignalGenerator(uint16_t number, KIVOStandard standard);
  virtual const std::vector<std::string>& GetTestPatternNames();
  // Fills the names and resets every setting but the channel and the route flag.
  virtual void InitTestPatterns();
  virtual bool DownloadTableTestPattern(const kivo::video::TestPatternDefinition& definition);
  // Width and pitch (32-bit words) of a 2048-pixel line in the current format (0, 0 for a
  // format without one).
  virtual void Get2048WideLineSize(uint32_t& width, uint32_t& pitch);
  // Four-quadrant rasters: 3840 or 4096 pixels, 2160 lines and the pitch of the current
  // format (0 for a format without one; a format above 26 leaves the outputs untouched).
  virtual void GetQuad4096Size(uint32_t& width, uint32_t& pitch, uint32_t& lines);
  virtual void GetQuad3840Size(uint32_t& width, uint32_t& pitch, uint32_t& lines);
  // The raster a download writes in the current format: channel index 0's standard, geometry
  // and VANC lines (all zero when the combination has no raster). Also what a frame of the
  // card in that format holds, for reading one back.
  virtual void GetPatternRaster(uint32_t& lines, uint32_t& width, uint32_t& pitch,
                                uint32_t& firstActiveLine);
  // The same for the frames of channel index `channel` (its standard, geometry and VANC
  // lines), which differ from channel 0's in per-channel-format mode; an index above 7 is
  // taken as 0.
  virtual void GetChannelRaster(uint32_t channel, uint32_t& lines, uint32_t& width,
                                uint32_t& pitch, uint32_t& firstActiveLine);

 protected:
  uint32_t _channel = 0;
  std::vector<std::string> _patternNames;
  uint16_t _componentMask = 7;
  KIVOFrameBufferFormat _frameBufferFormat = KIVO_FBF_10BIT_YCBCR;
  bool _dualLinkOutput = false;
  bool _useDMA = true;
  bool _routeOutput = false;
  bool _flipAfterDownload = true;
  uint8_t* _clientBuffer = nullptr;

 private:
  using Painter = bool (*)(kivo::video::PatternCanvas&);
  // Frame set-up, painting and delivery of one pattern. `wide2048Step` false keeps the
  // descriptor's own 2048-pixel line; `black` selects the black pattern's frame and flip rule.
  bool RunPattern(Painter paint, const kivo::video::TestPatternDefinition* table,
                  bool wide2048Step = true, bool black = false);
  // Sets up the canvas: raster, format, destination. False (after the message) when there is
  // nothing to write into.
  bool BeginFrame(kivo::video::PatternCanvas& canvas, bool wide2048Step);
  // The raster part of the canvas (standard, geometry, lines, width, pitch, first active line)
  // for channel index `channel` in the current format.
  void SetCanvasRaster(kivo::video::PatternCanvas& canvas, uint32_t channel, bool wide2048Step);
  // The transfer, format, control bits and flip after the lines are written.
  bool FinishFrame(kivo::video::PatternCanvas& canvas, bool table, bool black);
  // With the route flag on a device of routable widgets: applies the output route of the
  // channel and format as one batch. True when there was nothing to route or the writes
  // succeeded.
  bool RouteOutput();
  // The access frame of the channel for a transfer (frame 0 past the frame count), and whether
  // `bytes` at `offset` fit its slot (else the message).
  uint32_t TransferFrame(bool outputFrame);
  bool FitsFrame(uint64_t offset, uint64_t bytes);
  // Reports `text` once per pattern run.
  void Report(const char* text);
  bool IsSD();
};
