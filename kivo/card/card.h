#pragma once
// CKIVOCard: the card register model. Constructing a card opens the device (locally, or on the
// host named by `hostName`); destroying it closes the device. Every register family of the card
// is a block of virtual operations below, each block in the slot order of its family; the
// operations of a family are defined in the card/ source file named after it.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kivo/card/audio/audio_types.h"
#include "kivo/card/channel/channel_types.h"
#include "kivo/card/convert/convert_types.h"
#include "kivo/card/field_rows.h"
#include "kivo/card/csc/csc_types.h"
#include "kivo/card/flash/flash_types.h"
#include "kivo/card/format/format_types.h"
#include "kivo/card/interfaces/interface_types.h"
#include "kivo/card/timecode/timecode_types.h"
#include "kivo/video/video_types.h"
#include "kivo/card/vidproc/vidproc_types.h"
#include "kivo/device/win_driver_interface.h"
#include "kivo/hardware/driver_records.h"
#include "kivo/hardware/autocirculate_records.h"
#include "kivo/hardware/crosspoint_types.h"

class CKIVOSignalRouter;  // routing/signal_router.h

class CKIVOCard : public CKIVOWinDriverInterface {
 public:
  // Opens board `boardNumber` (local when hostName is null or empty). Never fails: ask IsOpen().
  // `boardType` is accepted and ignored.
  CKIVOCard(uint16_t boardNumber = 0, bool displayErrorMessage = false, uint16_t boardType = 0,
            const char* hostName = nullptr);
  // Closes the device when it is open.
  ~CKIVOCard() override;

  using CKIVOWinDriverInterface::Open;
  // Open(boardNumber, false, 0, null).
  bool Open(uint16_t boardNumber);

  // ---- DMA (card/dma/dma_ops.cc, card/dma/dma_p2p.cc) ------------------------------------------
  // Transfers between a host buffer and the card's frame memory. `engine` is the DMA engine
  // (1-4 and 7 move data), `sync` the final flag: the transfer is complete when the call returns.
  // `buffer` is caller memory of at least the bytes moved. Before anything is sent, the range is
  // checked in 64 bits: it lies inside one frame (offset + bytes <= the frame size) and the frame
  // inside the card's frame memory. A request past a bound answers false and moves nothing.
  virtual bool DmaRead(uint32_t engine, uint32_t frame, uint32_t* buffer, uint32_t offset,
                       uint32_t bytes, bool sync);
  virtual bool DmaWrite(uint32_t engine, uint32_t frame, uint32_t* buffer, uint32_t offset,
                        uint32_t bytes, bool sync);
  // DmaRead / DmaWrite from the start of the frame.
  virtual bool DmaReadFrame(uint32_t engine, uint32_t frame, uint32_t* buffer, uint32_t bytes,
                            bool sync);
  virtual bool DmaWriteFrame(uint32_t engine, uint32_t frame, uint32_t* buffer, uint32_t bytes,
                             bool sync);
  // `segments` segments of `bytes` bytes: segment i lies at offset + i x cardPitch in the frame
  // and at i x hostPitch bytes into `buffer`. Every segment must lie inside the frame; at least
  // one segment.
  virtual bool DmaReadSegments(uint32_t engine, uint32_t frame, uint32_t* buffer, uint32_t offset,
                               uint32_t bytes, uint32_t segments, uint32_t hostPitch,
                               uint32_t cardPitch, bool sync);
  virtual bool DmaWriteSegments(uint32_t engine, uint32_t frame, uint32_t* buffer, uint32_t offset,
                                uint32_t bytes, uint32_t segments, uint32_t hostPitch,
                                uint32_t cardPitch, bool sync);
  // Peer-to-peer. DmaP2PTarget offers `bytes` bytes at `offset` of frame `frame` of this card as
  // a window other cards may write to, and fills *p2p with its description (p2pSize 32).
  // DmaP2PTransfer copies `bytes` bytes at `offset` of this card's frame `frame` into the window
  // that *p2p describes, `windowOffset` bytes into it; `reserved1` and `reserved2` are passed on
  // and must be 0. A null p2p, or a p2pSize other than 32 on a transfer, prints its text and
  // answers false without a driver call.
  virtual bool DmaP2PTarget(uint32_t frame, uint32_t offset, uint32_t bytes,
                            kivo::CHANNEL_P2P_STRUCT* p2p);
  virtual bool DmaP2PTransfer(uint32_t engine, uint32_t frame, uint32_t offset, uint32_t bytes,
                              uint32_t windowOffset, uint32_t reserved1, uint32_t reserved2,
                              kivo::CHANNEL_P2P_STRUCT* p2p);
  // Memory counted downwards in 8 MB units from the device's memory top: index N starts N + 1
  // units below the top. Only on devices with top-down DMA; (index + 1) units must fit below the
  // top and offset + bytes within them. Register 10340 is set for the one transfer; a failed
  // write of it fails the call.
  virtual bool DmaReadTopDown(uint32_t engine, uint32_t index, uint32_t* buffer, uint32_t offset,
                              uint32_t bytes, bool sync);
  virtual bool DmaWriteTopDown(uint32_t engine, uint32_t index, uint32_t* buffer, uint32_t offset,
                               uint32_t bytes, bool sync);
  // One field of an interlaced frame: the first field starts the frame, the second starts half
  // a frame in. `bytes` may not exceed half the frame size.
  virtual bool DmaReadField(uint32_t engine, uint32_t frame, bool secondField, uint32_t* buffer,
                            uint32_t bytes, bool sync);
  virtual bool DmaWriteField(uint32_t engine, uint32_t frame, bool secondField, uint32_t* buffer,
                             uint32_t bytes, bool sync);

  // ---- Device identity (card_identity.cc, card_identity_ops.cc) ------------------------------
  // Opens local board `boardNumber` without error display: Open(boardNumber).
  virtual bool OpenByNumber(uint16_t boardNumber);
  // The device ID read afresh from register 50; -1 when not open or the read fails. Warns on
  // standard error when it differs from the ID stored at open.
  virtual int32_t GetDeviceID();
  // "<short name> - <board number>", e.g. "PellinTempest - 0".
  virtual bool GetDeviceLabel(std::string& label);
  // Bits 0-3 of register 21, or -1 when the read fails.
  virtual int32_t GetStatusLowNibble();
  // The short name of GetDeviceID().
  virtual bool GetDeviceShortName(std::string& name);
  // The driver version word as text ("6.5.2 build 17 64bit"); false when the word cannot be read
  // (the text then describes the word 0).
  virtual bool GetDriverVersionString(std::string& text);
  // Zeroes the four parts, then splits the driver version word; answers the read's success.
  virtual bool GetDriverVersionParts(uint16_t& major, uint16_t& minor, uint16_t& point,
                                     uint16_t& build);
  // Register 54 in the low half, register 55 in the high half (each 0 when its read fails).
  virtual uint64_t GetSerialNumber();
  // The serial number as up to eight characters; "INVALID?" and false when it is not text.
  virtual bool GetSerialNumberString(std::string& text);
  // Same as GetDeviceID (kept for its slot).
  virtual int32_t ReadDeviceID();
  // The board number the object was opened with.
  virtual uint16_t GetBoardNumber();
  // The board type member of the device interface.
  virtual uint32_t GetBoardType();
  // Whole-value access of virtual register 10270 (format setters keep the installed design
  // when it is set) and of virtual register 10272.
  virtual bool GetVirtualRegister10270(uint32_t* value);
  virtual bool GetVirtualRegister10270(uint32_t& value);
  virtual bool SetVirtualRegister10270(uint32_t value);
  virtual bool SetVirtualRegister10272(uint32_t value);
  virtual bool GetVirtualRegister10272(uint32_t* value);
  virtual bool GetVirtualRegister10272(uint32_t& value);
  // DeviceSupportedVideoFormats of GetDeviceID().
  virtual bool GetSupportedVideoFormats(std::set<KIVOVideoFormat>& formats);
  // Same as GetStatusLowNibble (kept for its slot).
  virtual int32_t ReadStatusLowNibble();
  // "<date> at <time>" of the installed bitfile; "Unavailable" (and false) when `kind` is not 0
  // or the information cannot be had.
  virtual bool GetBitfileDateString(std::string& text, uint32_t kind);
  // GetDMAControlByte1() as 16-bit lower-case hex without prefix ("ffff" after a failed read).
  virtual bool GetDMAControlByte1String(std::string& text);
  // GetDeviceID() in lower-case hex without prefix or leading zeros ("10518400").
  virtual bool GetDeviceIDHexString(std::string& text);
  // GetInstalledBitfileInfo for kind 0; false for any other kind.
  virtual bool GetBitfileInfoForKind(uint32_t& length, std::string& date, std::string& time,
                                     uint32_t kind);
  // Bits 8-15 of register 48, or -1 when the read fails.
  virtual int32_t GetDMAControlByte1();
  // Empties the outputs, then asks the driver for the main FPGA's bitfile information: its
  // length in bytes and its date and time texts. False when not open or not answered.
  virtual bool GetInstalledBitfileInfo(uint32_t& length, std::string& date, std::string& time);
  // Register 22 bit 3 / bit 11 is 0 (a failed read counts as 0).
  virtual bool IsInputStatusBit3Clear();
  virtual bool IsInputStatusBit11Clear();
  // Bit 0 of register 81 / register 126 is 1.
  virtual bool IsAnalogInputStatusSet();
  virtual bool IsHDMIInputStatusSet();
  // Selector 0: IsInputStatusBit3Clear; 1: IsInputStatusBit11Clear; any other: false.
  virtual bool IsInputStatusBitClear(uint32_t selector);
  // Register 54 / 55 whole, 0 when the read fails.
  virtual uint32_t GetSerialNumberLow();
  virtual uint32_t GetSerialNumberHigh();

  // ---- Register batches (register_batch.cc) --------------------------------------------------
  // Reads every register of the set whole, in one driver message when the driver takes it, else
  // one by one. `values` is cleared first and holds every register read; true when all were.
  virtual bool ReadRegisters(const std::set<uint32_t>& registerNumbers,
                             std::map<uint32_t, uint32_t>& values);
  // Writes the fields in order, in one driver message when the driver takes it, else one by one
  // (every element is attempted). False, after a "## DEBUG:" line on standard error, when any
  // write failed.
  virtual bool WriteRegisters(const std::vector<RegisterInfo>& registerInfos);
  // The same, also naming the 0-based indexes of the elements whose writes failed, in order
  // (empty when all succeeded): what kivod answers a remote batch with.
  bool WriteRegisters(const std::vector<RegisterInfo>& registerInfos,
                      std::vector<uint32_t>& failedIndexes);

  // ---- Video processors and mixers (vidproc.cc) ---------------------------------------------
  // Their operations in slot order (vidproc/vidproc_fields.inc).
#include "kivo/card/vidproc/vidproc_fields.inc"

  // ---- Channels and frame buffers (channel_ops.cc, channel_registers.cc, frame_addresses.cc) --
  // Every operation answers true when each register access it made succeeded. Per-channel
  // operations take a 0-based channel index (channel 1 = 0); an index above 7 is refused
  // without an access. Getters taking a pointer answer false for null, else read like the next.
#include "kivo/card/channel/channel_fields.inc"

  // ---- Video formats and frame buffers (format_ops.cc, frame_geometry_ops.cc, quad_ops.cc,
  //      framebuffer_ops.cc, output_timing_ops.cc, reference_ops.cc) -------------------------
  // Outside per-channel-format mode (IsMultiFormatActive) the standard, geometry, rate,
  // SMPTE 372, VANC and video format operations use channel index 0 whatever the argument says;
  // in that mode an index above 7 is refused. The frame size and count of the device object
  // follow the geometry and frame-buffer format unless software overrides the frame-buffer size.
  // Getters taking a pointer answer false for null, else read like the next one.

  // Programs standard, geometry, rate and SMPTE 372 of `format` (0-116) on the channel (on all
  // four channels of its group for the quad formats 80-109), the progressive-picture flag and
  // the output timing (restored when `keepTiming`, else neutral). With `keepIfUnchanged` a
  // channel already at the format's standard and rate keeps its fields. Always answers true.
  virtual bool SetVideoFormat(KIVOVideoFormat format, bool keepTiming = false,
                              bool keepIfUnchanged = false, uint32_t channel = 0);
  // Writes the geometry (quad geometries as the quadrant's geometry with the group's quad bit
  // on quad-capable devices) and follows the frame size. Answers the geometry write's result.
  virtual bool SetFrameGeometry(KIVOFrameGeometry geometry, bool unusedFlag = false,
                                uint32_t channel = 0);
  // Bits 10-12 of register 0, or (throughVirtualRegister) virtual register 10120 with 1 for
  // value 0, 0 for value 3 and 2 otherwise.
  virtual bool SetReferenceField(uint32_t value, bool throughVirtualRegister = false);
  virtual bool GetReferenceField(uint32_t* value);
  virtual bool GetReferenceField(uint32_t& value);
  // Writes the channel's frame-buffer format (format 10 on channel index 1 is refused), runs
  // the design switch unless `keepBitfile` or virtual register 10270 reads 1, and follows the
  // frame size. True when both parts of the field were written.
  virtual bool SetFrameBufferFormat(uint32_t channel, KIVOFrameBufferFormat format,
                                    bool keepBitfile = false);
  // Reference source 0-11 (8-11 through the extension bit on devices with more than four
  // channels). The setter answers the write of bits 10-12.
  virtual bool SetReference(KIVOReferenceSource source);
  virtual bool GetReference(KIVOReferenceSource* source);
  virtual bool GetReference(KIVOReferenceSource& source);
  // Presets 18; reports 16 or 17 when the channel group is in quad mode.
  virtual bool GetFrameGeometry(KIVOFrameGeometry* geometry, uint32_t channel = 0);
  virtual bool GetFrameGeometry(KIVOFrameGeometry& geometry, uint32_t channel = 0);
  // Both parts of the channel's frame-buffer format; channel index above 7 refused.
  virtual bool GetFrameBufferFormat(uint32_t channel, KIVOFrameBufferFormat* format);
  virtual bool GetFrameBufferFormat(uint32_t channel, KIVOFrameBufferFormat& format);
  // The format the channel's fields describe; false (after an error text) when none matches.
  virtual bool GetVideoFormat(KIVOVideoFormat* format, uint32_t channel = 0);
  virtual bool GetVideoFormat(KIVOVideoFormat& format, uint32_t channel = 0);
  // Active picture size; 0 x 0 and false unless bit 9 of register 17 is set.
  virtual bool GetActiveFrameDimensions(KIVOFrameDimensions* dimensions, uint32_t channel = 0);
  virtual bool GetActiveFrameDimensions(KIVOFrameDimensions& dimensions, uint32_t channel = 0);
  // Legacy sizes 0-3 into bits 20-21 of register 1, or, in extended mode (bit 17 of register
  // 267), sizes 0-15 as their extended code into register 498. `channel` is not used.
  virtual bool SetFrameBufferSize(uint32_t channel, KIVOFrameBufferSize size);
  // Software-chosen size (legacy sizes 0-3 only; others refused): sets bits 20-21 and the
  // override bit 29 of register 1, then takes the frame size and count from it.
  virtual bool OverrideFrameBufferSize(KIVOFrameBufferSize size);
  // Active lines of channel index 0's standard; 0 and false for an unknown standard.
  virtual bool GetNumberActiveLines(uint32_t* lines);
  virtual bool GetNumberActiveLines(uint32_t& lines);
  virtual bool SetStandard(KIVOStandard standard, uint32_t channel = 0);
  // Leaves `standard` untouched when the read fails.
  virtual bool GetStandard(KIVOStandard* standard, uint32_t channel = 0);
  virtual bool GetStandard(KIVOStandard& standard, uint32_t channel = 0);
  // Standard 1 or 4 or SMPTE 372 on / standard 2 or 3. Preset false.
  virtual bool IsProgressiveStandard(bool* progressive, uint32_t channel = 0);
  virtual bool IsProgressiveStandard(bool& progressive, uint32_t channel = 0);
  virtual bool IsSDStandard(bool* standardDefinition, uint32_t channel = 0);
  virtual bool IsSDStandard(bool& standardDefinition, uint32_t channel = 0);
  // Bit 29 of register 1 on devices with software frame-buffer size control.
  virtual bool IsFrameBufferSizeOverridden();
  // The 4-bit rate: bits 0-2 and bit 22 of the global control register. Getter presets 0.
  virtual bool SetFrameRate(KIVOFrameRate rate, uint32_t channel = 0);
  virtual bool GetFrameRate(KIVOFrameRate* rate, uint32_t channel = 0);
  virtual bool GetFrameRate(KIVOFrameRate& rate, uint32_t channel = 0);
  // Bit 15 of the global control register: dual-link 1080p.
  virtual bool SetSmpte372(uint32_t value, uint32_t channel = 0);
  virtual bool GetSmpte372(uint32_t* value, uint32_t channel = 0);
  virtual bool GetSmpte372(uint32_t& value, uint32_t channel = 0);
  // Virtual register 10260: the progressive-picture flag of the current format.
  virtual bool SetProgressivePicture(uint32_t value);
  virtual bool GetProgressivePicture(uint32_t* value);
  virtual bool GetProgressivePicture(uint32_t& value);
  // Quad modes of the channel's group (channels 1-4 or 5-8) in register 267: four squares (the
  // quad bit) or two-sample interleave (TSI, two bits set together). See quad_ops.cc.
  virtual bool SetQuadFrameEnable(bool enable, uint32_t channel = 0);
  virtual bool GetQuadFrameEnable(bool* enabled, uint32_t channel = 0);
  virtual bool GetQuadFrameEnable(bool& enabled, uint32_t channel = 0);
  virtual bool Set4kSquaresEnable(bool enable, uint32_t channel = 0);
  virtual bool GetQuadFrameBit(bool* on, uint32_t channel = 0);
  virtual bool GetQuadFrameBit(bool& on, uint32_t channel = 0);
  virtual bool SetTsiFrameEnable(bool enable, uint32_t channel = 0);
  virtual bool GetTsiFrameEnable(bool* enabled, uint32_t channel = 0);
  virtual bool GetTsiFrameEnable(bool& enabled, uint32_t channel = 0);
  // Bit 12 of register 0 alone.
  virtual bool SetReferenceHighBit(uint32_t value);
  virtual bool GetReferenceHighBit(uint32_t* value);
  virtual bool GetReferenceHighBit(uint32_t& value);
  // Switches the channel's geometry to its VANC (or taller VANC) raster or back. The
  // three-argument form reads the channel's standard and geometry first. Answers true unless
  // the standard is unknown.
  virtual bool SetEnableVANCData(bool vanc, bool tallerVanc, uint32_t channel = 0);
  virtual bool SetEnableVANCData(bool vanc, bool tallerVanc, KIVOStandard standard,
                                 KIVOFrameGeometry geometry, uint32_t channel = 0);
  // Presets both false; `tallerVanc` may be null.
  virtual bool GetEnableVANCData(bool* vanc, bool* tallerVanc, uint32_t channel = 0);
  virtual bool GetEnableVANCData(bool& vanc, bool& tallerVanc, uint32_t channel = 0);
  // The channel's frame-buffer size (extended code first in extended mode, else the legacy
  // field); channel index above 7 refused.
  virtual bool GetFrameBufferSize(uint32_t channel, KIVOFrameBufferSize* size);
  virtual bool GetFrameBufferSize(uint32_t channel, KIVOFrameBufferSize& size);
  // Output timing: horizontal in the low, vertical in the high half of the timing register,
  // neutral at 4096 and 2048. Offsets act on channel index 0 and are clamped to the limits.
  virtual bool GetTimingOffsetLimits(int32_t* hDefault, int32_t* hMin, int32_t* hMax,
                                     int32_t* vDefault, int32_t* vMin, int32_t* vMax);
  virtual bool GetTimingOffsetLimits(int32_t& hDefault, int32_t& hMin, int32_t& hMax,
                                     int32_t& vDefault, int32_t& vMin, int32_t& vMax);
  virtual bool SetHorizontalTimingOffset(int32_t offset);
  virtual bool GetHorizontalTimingOffset(int32_t* offset);
  virtual bool GetHorizontalTimingOffset(int32_t& offset);
  virtual bool SetVerticalTimingOffset(int32_t offset);
  virtual bool GetVerticalTimingOffset(int32_t* offset);
  virtual bool GetVerticalTimingOffset(int32_t& offset);
  // Writes the channel's timing register in per-channel-format mode; otherwise register 14, on
  // per-channel-format devices after every other channel's timing register (last to first).
  virtual bool WriteOutputTimingControl(uint32_t value, uint32_t channel = 0);
  virtual bool ReadOutputTimingControl(uint32_t* value, uint32_t channel = 0);
  // Bit 16 of register 267, on per-channel-format devices only (elsewhere false, output false).
  virtual bool SetMultiFormatMode(bool on);
  virtual bool GetMultiFormatMode(bool* on);
  virtual bool GetMultiFormatMode(bool& on);
  // The frame-buffer format of channel index 0 or 1 whose frames are larger (0 on a tie).
  virtual bool GetLargerFrameBufferFormat(KIVOFrameBufferFormat* format);
  virtual bool GetLargerFrameBufferFormat(KIVOFrameBufferFormat& format);
  // Channel index 0's geometry and this channel's frame-buffer format; both outputs required.
  virtual bool GetGeometryAndFrameBufferFormat(uint32_t channel, KIVOFrameGeometry* geometry,
                                               KIVOFrameBufferFormat* format);
  // Whether the frame size follows the change: no override, a widget-based device, and
  // different DeviceFrameBufferSize values.
  virtual bool FrameSizeChangesWithFormat(uint32_t channel, KIVOFrameGeometry geometry,
                                          KIVOFrameBufferFormat oldFormat,
                                          KIVOFrameBufferFormat newFormat);
  virtual bool FrameSizeChangesWithGeometry(uint32_t channel, KIVOFrameGeometry oldGeometry,
                                            KIVOFrameGeometry newGeometry,
                                            KIVOFrameBufferFormat format);
  // Frame size and count under a software-chosen size; false when no override is in force.
  virtual bool GetOverriddenFrameBufferSize(uint32_t* bytes, uint32_t* count);
  // The device supports per-channel formats and bit 16 of register 267 is set.
  virtual bool IsMultiFormatActive();

  // ---- Colour conversion and LUTs (csc/csc_ops.cc, csc/lut_ops.cc, csc/lut_curves.cc,
  //      csc/color_correction_ops.cc, csc/csc_pointer_getters.cc) -----------------------
  // CSC indexes and LUT indexes are 0-7; an index above 7 is refused (false, or 0 from the
  // value-returning getters) without an access. Setters refuse a value wider than its field.
  // A getter taking a pointer answers false for null, else reads like the next one.
  //
  // The automatic CSC set-up: when forced (or virtual register 10270 reads 1) on a device with
  // configurable CSCs, selects the SD matrix (virtual register 10042 mode 0: from the format,
  // else SD unless the mode is 2) and copies the video-range setting (10045) into every CSC the
  // device has. True when not forced; otherwise whether every access succeeded.
  virtual bool UpdateCSCSetup(KIVOVideoFormat format, bool force);
  // The automatic LUT selection (deprecated; announces so on standard output when it runs):
  // picks a curve from the LUT mode (10043), the range (10045), the format and the override
  // (10267); unless it is already loaded (10044), loads both directions into banks 0 and 1 of
  // every LUT the device has and records it. True unless a download fails.
  virtual bool UpdateQ7LUTSelect(KIVOVideoFormat format, bool force);
  // Bits 17-18 of register 69 (selector true) or 68.
  virtual bool SetColorCorrectionBits17And18(bool selector, uint32_t value);
  virtual bool GetColorCorrectionBits17And18(bool selector, uint32_t* value);
  virtual bool GetColorCorrectionBits17And18(bool selector, uint32_t& value);
  // The bank (0 or 1) the LUT applies to video.
  virtual bool SetLUTBankSelect(uint32_t lut, uint32_t bank);
  virtual bool GetLUTBankSelect(uint32_t lut, uint32_t* bank);
  virtual bool GetLUTBankSelect(uint32_t lut, uint32_t& bank);
  // The bank the host windows address: 2 x LUT + bank (0-9 on layout 1, 0-15 on layout 2).
  virtual bool SetLUTHostAccessBank(uint32_t bank);
  virtual bool GetLUTHostAccessBank(uint32_t* bank, uint32_t lut);
  virtual bool GetLUTHostAccessBank(uint32_t& bank, uint32_t lut);
  // Bits 0-9 of register 69 (selector true) or 68.
  virtual bool SetColorCorrectionBits0To9(bool selector, uint32_t value);
  virtual bool GetColorCorrectionBits0To9(bool selector, uint32_t* value);
  virtual bool GetColorCorrectionBits0To9(bool selector, uint32_t& value);
  // The CSC's mode in its extended block (see KIVOCSCMode). Without extended registers only
  // mode 1 is accepted (and nothing is written); the getter then answers 1.
  virtual bool SetCSCMode(KIVOCSCMode mode, uint32_t csc);
  virtual KIVOCSCMode GetCSCMode(uint32_t csc);
  // Bit 30 of the CSC's coefficient 1/2 register: the SD matrix.
  virtual bool SetCSCSDMatrixSelect(bool sd, uint32_t csc);
  virtual bool GetCSCSDMatrixSelect(bool* sd, uint32_t csc);
  virtual bool GetCSCSDMatrixSelect(bool& sd, uint32_t csc);
  // Fills table[0..1023] with `curve` in `direction` (0 or 1); always true.
  virtual bool GenerateLUTCurve(KIVOLUTCurve curve, uint32_t direction, double* table);
  // Writes `table` (1024 entries, rounded and limited to 0-1023) into bank `bank` (0 or 1) of
  // `lut`. True at once on a device without LUTs; false for a LUT the device lacks, a bank
  // above 1, a refused bank selection or an unmapped register window.
  virtual bool DownloadLUT(const double* table, uint32_t lut, uint32_t bank);
  // Layout 2 only: the host-access enable of `lut` (bit lut of register 376).
  virtual bool SetLUTHostAccessEnable(bool enable, uint32_t lut);
  // Stores `table` into all three windows (registers 512-2047) of the addressed bank. False,
  // with nothing written, when the window cannot be mapped up to register 2047.
  virtual bool WriteLUTTables(const double* table);
  // Layout 2 forms of the host-access bank and bank select (register 376).
  virtual bool SetLUTHostAccessBankV2(uint32_t bank);
  virtual bool GetLUTHostAccessBankV2(uint32_t* bank, uint32_t lut);
  virtual bool GetLUTHostAccessBankV2(uint32_t& bank, uint32_t lut);
  virtual bool SetLUTBankSelectV2(uint32_t lut, uint32_t bank);
  virtual bool GetLUTBankSelectV2(uint32_t lut, uint32_t* bank);
  virtual bool GetLUTBankSelectV2(uint32_t lut, uint32_t& bank);
  // Single-bit fields of the coefficient registers: 3/4 bit 31 (the video range), 1/2 bits 31,
  // 29 and 28.
  virtual bool SetCSCCoefficients34Bit31(uint32_t value, uint32_t csc);
  virtual bool GetCSCCoefficients34Bit31(uint32_t* value, uint32_t csc);
  virtual bool GetCSCCoefficients34Bit31(uint32_t& value, uint32_t csc);
  virtual bool SetCSCCoefficients12Bit31(uint32_t value, uint32_t csc);
  virtual bool GetCSCCoefficients12Bit31(uint32_t* value, uint32_t csc);
  virtual bool GetCSCCoefficients12Bit31(uint32_t& value, uint32_t csc);
  virtual bool SetCSCCoefficients12Bit29(uint32_t value, uint32_t csc);
  virtual bool GetCSCCoefficients12Bit29(uint32_t* value, uint32_t csc);
  virtual bool GetCSCCoefficients12Bit29(uint32_t& value, uint32_t csc);
  virtual bool GetCSCCoefficients12Bit28(bool* on, uint32_t csc);
  virtual bool GetCSCCoefficients12Bit28(bool& on, uint32_t csc);
  // The ten 11-bit coefficients, two per register (bits 0-10 and 16-26).
  virtual bool SetCSCCoefficients(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, uint32_t c5,
                                  uint32_t c6, uint32_t c7, uint32_t c8, uint32_t c9, uint32_t c10,
                                  uint32_t csc);
  virtual bool GetCSCCoefficients(uint32_t (*coefficients)[10], uint32_t csc);
  virtual bool GetCSCCoefficients(uint32_t (&coefficients)[10], uint32_t csc);
  // The ten 13-bit coefficients of the extended layout: an odd coefficient v as (v >> 2) in bits
  // 0-10 and (v & 3) in bits 11-12, an even one in bits 14-26.
  virtual bool SetCSCCoefficientsExtended(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                          uint32_t c5, uint32_t c6, uint32_t c7, uint32_t c8,
                                          uint32_t c9, uint32_t c10, uint32_t csc);
  virtual bool GetCSCCoefficientsExtended(uint32_t (*coefficients)[10], uint32_t csc);
  virtual bool GetCSCCoefficientsExtended(uint32_t (&coefficients)[10], uint32_t csc);
  // Bit 29 of register 68.
  virtual bool SetColorCorrectionBit29(uint32_t value);
  virtual bool GetColorCorrectionBit29(uint32_t* value);
  virtual bool GetColorCorrectionBit29(uint32_t& value);
  // The processing amplifier: six 12-bit fields of registers 84-86.
  virtual bool SetFS1ProcAmpC1Y(uint32_t value);
  virtual bool SetFS1ProcAmpC1CB(uint32_t value);
  virtual bool SetFS1ProcAmpC1CR(uint32_t value);
  virtual bool SetFS1ProcAmpC2CB(uint32_t value);
  virtual bool SetFS1ProcAmpC2CR(uint32_t value);
  virtual bool SetFS1ProcAmpOffsetY(uint32_t value);
  virtual bool GetFS1ProcAmpC1Y(uint32_t* value);
  virtual bool GetFS1ProcAmpC1Y(uint32_t& value);
  virtual bool GetFS1ProcAmpC1CB(uint32_t* value);
  virtual bool GetFS1ProcAmpC1CB(uint32_t& value);
  virtual bool GetFS1ProcAmpC1CR(uint32_t* value);
  virtual bool GetFS1ProcAmpC1CR(uint32_t& value);
  virtual bool GetFS1ProcAmpC2CB(uint32_t* value);
  virtual bool GetFS1ProcAmpC2CB(uint32_t& value);
  virtual bool GetFS1ProcAmpC2CR(uint32_t* value);
  virtual bool GetFS1ProcAmpC2CR(uint32_t& value);
  virtual bool GetFS1ProcAmpOffsetY(uint32_t* value);
  virtual bool GetFS1ProcAmpOffsetY(uint32_t& value);

  // ---- Audio systems (card/audio/) ------------------------------------------------------------
  // An audio system index is 0-7; an index above 7 (or, where noted, one the device lacks) is
  // refused (false) without an access. Setters refuse a value wider than its field, and every
  // operation answers true only when each access it made succeeded. Getters leave their output
  // untouched on failure unless they preset it (noted). Getters taking a pointer answer false
  // for null, else read like the next.
  //
  // The audio systems' operations, in slot order (audio/audio_fields.inc).
#include "kivo/card/audio/audio_fields.inc"

  // ---- Timecode, VPID, LTC and AFD (timecode/rp188_ops.cc, timecode/vpid_ops.cc,
  //      timecode/ltc_ops.cc, timecode/afd_ops.cc) --------------------------------
  // Per-channel operations take a channel index 0-7 and per-connector ones an SDI input or
  // output index 0-7; a larger index answers false without an access. Getters leave their
  // output untouched on failure unless a preset is named; a getter taking a pointer answers
  // false for null, else reads like the next one. Setters of numeric fields refuse a value
  // wider than the field.

  // The VPID and RP188 operations, in slot order (timecode/vpid_rp188_fields.inc).
#include "kivo/card/timecode/vpid_rp188_fields.inc"
  // The AFD grabber and inserter fields, in slot order (timecode/afd_fields.inc).
#include "kivo/card/timecode/afd_fields.inc"
  // The LTC input switch, the bits around it and the LTC inputs' timecode and status control
  // fields, in slot order (timecode/ltc_fields.inc).
#include "kivo/card/timecode/ltc_fields.inc"

  // ---- SDI, HDMI and analog interfaces (card/interfaces/) -----------------------------------
  // Connector controls and input detection. Field operations: the setter writes the value into
  // the field, the getter reads it back and leaves its output untouched on failure; a getter
  // taking a pointer answers false for null, else reads like the next one. Per-output, per-input
  // and per-connector operations take a 0-based index and answer false (or format 0) for an
  // index the card has no register for. Format detectors answer format 0 when nothing is
  // detected or a status read fails.

  // Analog output control bits 0-4 and 24-31 and SDI outputs 1-2 bits 24-31, in slot order
  // (interfaces/output_control_fields.inc).
#include "kivo/card/interfaces/output_control_fields.inc"
  // The SDI outputs' standards, the input format detectors and the 3G status bits, in slot
  // order (interfaces/sdi_format_fields.inc).
#include "kivo/card/interfaces/sdi_format_fields.inc"
  // The positional connector fields, in slot order (interfaces/connector_fields.inc).
#include "kivo/card/interfaces/connector_fields.inc"
  // The SDI connectors' direction, output control bits 3, 24 and 25 and the bypass watchdog,
  // in slot order (interfaces/sdi_watchdog_fields.inc).
#include "kivo/card/interfaces/sdi_watchdog_fields.inc"
  // Bits 0-3 of the DC1 register (354) as flags (convert/dc1_fields.inc).
#include "kivo/card/convert/dc1_fields.inc"
  // The extended SDI controls, the TRS error bits and the RS-422 ports, in slot order
  // (interfaces/sdi_extended_fields.inc).
#include "kivo/card/interfaces/sdi_extended_fields.inc"

  // ---- Format conversion, frame sync and auxiliary control (card/convert/) ---------------------
  // The format converter, the second down converter, the two frame synchronisers, reference
  // select, the I2C master, the rasterizer and values the driver keeps. Field operations: the
  // setter writes the value into the field and refuses (false, no access) a value wider than the
  // field; the getter reads it back and leaves its output untouched on failure; a getter taking a
  // pointer answers false for null, else reads like the next one. Flags are written as 1 or 0.

  // The FPGA design the formats in play call for on the converter card (0x10196500): 9-12, or 0
  // for no change (another device, the switch blocked by bit 30 of virtual register 10100, the
  // design already loaded, or `force` false while virtual register 10270 does not read 1). The
  // formats are `format` (the format programmed on channel 1 for 0) against the one in virtual
  // register 10020; in capture mode the signal on SDI input 1 (input 2 when virtual register
  // 10021 reads 1) decides which side is the source.
  virtual uint32_t GetDesignForFormat(uint32_t deviceID, KIVOVideoFormat format, bool force);
  // The converter's fields and the values the driver keeps, in slot order (convert_fields.inc).
#include "kivo/card/convert/convert_fields.inc"
  // Loads the design that GetDesignForFormat(GetDeviceID(), format, false) answers; true only
  // when it answered a design and the load succeeded.
  virtual bool SwitchDesignForFormat(KIVOVideoFormat format);

  // ---- Channel interrupts and auto-circulation (interrupts/) ----------------------------------
  // Interrupts by frame-buffer channel (0-7; an index above 7 is refused without a call) and by
  // interrupt type (0-40; above 40 refused). Vertical types: output eOutput1, eOutput2..8 (0,
  // 34-40); input eInput1..8 (2, 3, 24, 25, 29-32). Counts from the driver count interrupts;
  // event counts count the waits this object saw answered.
  virtual bool EnableInterrupt(InterruptType type);
  virtual bool EnableOutputInterrupt(uint32_t channel = 0);
  virtual bool EnableInputInterrupt(uint32_t channel = 0);
  virtual bool DisableInterrupt(InterruptType type);
  virtual bool DisableOutputInterrupt(uint32_t channel = 0);
  virtual bool DisableInputInterrupt(uint32_t channel = 0);
  // Registers 20 and 266 as whole words; true only when both reads succeed.
  virtual bool ReadVideoInterruptControls(uint32_t& control, uint32_t& control2);
  // Subscribing creates the type's event (once) and resets its event count.
  virtual bool SubscribeEvent(InterruptType type);
  virtual bool SubscribeOutput1Interrupt();
  virtual bool SubscribeOutputVerticalEvent(uint32_t channel);
  virtual bool SubscribeInputVerticalEvent(uint32_t channel);
  virtual bool UnsubscribeEvent(InterruptType type);
  virtual bool UnsubscribeOutput1Interrupt();
  virtual bool UnsubscribeOutputVerticalEvent(uint32_t channel);
  virtual bool UnsubscribeInputVerticalEvent(uint32_t channel);
  virtual bool GetOutput1InterruptCount(uint32_t* count);
  virtual bool GetOutputVerticalInterruptCount(uint32_t& count, uint32_t channel);
  virtual bool GetInputVerticalInterruptCount(uint32_t& count, uint32_t channel);
  virtual bool GetEventCount(InterruptType type, uint32_t& count);
  virtual bool GetOutput1EventCount(uint32_t* count);
  virtual bool GetOutputVerticalEventCount(uint32_t& count, uint32_t channel);
  virtual bool GetInputVerticalEventCount(uint32_t& count, uint32_t channel);
  virtual bool SetEventCount(InterruptType type, uint32_t value);
  virtual bool SetOutputVerticalEventCount(uint32_t value, uint32_t channel);
  virtual bool SetInputVerticalEventCount(uint32_t value, uint32_t channel);
  // One wait of up to 50 ms for the channel's vertical.
  virtual bool WaitForOutputVerticalInterrupt(uint32_t channel = 0);
  // Waits for a vertical; when the channel's field-ID bit then differs from `fieldID`, waits
  // once more and answers that wait.
  virtual bool WaitForOutputFieldID(uint32_t fieldID, uint32_t channel = 0);
  virtual bool WaitForInputVerticalInterrupt(uint32_t channel = 0);
  virtual bool WaitForInputFieldID(uint32_t fieldID, uint32_t channel = 0);
  // Fixed channels and types (interrupt_fixed_forms.cc). A "SecondSlot" form fills the
  // neighbouring slot of the operation it names and does the same.
  virtual bool EnableOutput1Interrupt();
  virtual bool EnableOutput2Interrupt();
  virtual bool EnableOutput3Interrupt();
  virtual bool EnableOutput4Interrupt();
  virtual bool EnableOutput5Interrupt();
  virtual bool EnableOutput6Interrupt();
  virtual bool EnableOutput7Interrupt();
  virtual bool EnableOutput8Interrupt();
  virtual bool EnableInput1Interrupt();
  virtual bool EnableInput2Interrupt();
  virtual bool EnableInput3Interrupt();
  virtual bool EnableInput4Interrupt();
  virtual bool EnableInput5Interrupt();
  virtual bool EnableInput6Interrupt();
  virtual bool EnableInput7Interrupt();
  virtual bool EnableInput8Interrupt();
  virtual bool EnableAudioInterrupt();
  virtual bool EnableAudioInWrapInterrupt();
  virtual bool EnableAudioOutWrapInterrupt();
  virtual bool EnableUart1TxInterrupt();
  virtual bool EnableUart1TxInterruptSecondSlot();
  virtual bool EnableUart1RxInterrupt();
  virtual bool EnableUart1RxInterruptSecondSlot();
  virtual bool EnableHDMIRxV2HotplugDetectInterrupt();
  virtual bool EnableAuxVerticalInterrupt();
  virtual bool DisableOutput1Interrupt();
  virtual bool DisableOutput2Interrupt();
  virtual bool DisableOutput3Interrupt();
  virtual bool DisableOutput4Interrupt();
  virtual bool DisableOutput5Interrupt();
  virtual bool DisableOutput6Interrupt();
  virtual bool DisableOutput7Interrupt();
  virtual bool DisableOutput8Interrupt();
  virtual bool DisableInput1Interrupt();
  virtual bool DisableInput2Interrupt();
  virtual bool DisableInput3Interrupt();
  virtual bool DisableInput4Interrupt();
  virtual bool DisableInput5Interrupt();
  virtual bool DisableInput6Interrupt();
  virtual bool DisableInput7Interrupt();
  virtual bool DisableInput8Interrupt();
  virtual bool DisableAudioInterrupt();
  virtual bool DisableAudioInWrapInterrupt();
  virtual bool DisableAudioOutWrapInterrupt();
  virtual bool DisableUart1TxInterrupt();
  virtual bool DisableUart1TxInterruptSecondSlot();
  virtual bool DisableUart1RxInterrupt();
  virtual bool DisableUart1RxInterruptSecondSlot();
  virtual bool DisableHDMIRxV2HotplugDetectInterrupt();
  virtual bool DisableAuxVerticalInterrupt();
  // Register 20 as a whole word.
  virtual bool ReadVideoInterruptControl(uint32_t& value);
  virtual bool SubscribeOutput2Interrupt();
  virtual bool SubscribeOutput3Interrupt();
  virtual bool SubscribeOutput4Interrupt();
  virtual bool SubscribeOutput5Interrupt();
  virtual bool SubscribeOutput6Interrupt();
  virtual bool SubscribeOutput7Interrupt();
  virtual bool SubscribeOutput8Interrupt();
  virtual bool SubscribeInput1Interrupt();
  virtual bool SubscribeInput2Interrupt();
  virtual bool SubscribeInput3Interrupt();
  virtual bool SubscribeInput4Interrupt();
  virtual bool SubscribeInput5Interrupt();
  virtual bool SubscribeInput6Interrupt();
  virtual bool SubscribeInput7Interrupt();
  virtual bool SubscribeInput8Interrupt();
  virtual bool SubscribeAudioInterrupt();
  virtual bool SubscribeAudioInWrapInterrupt();
  virtual bool SubscribeAudioOutWrapInterrupt();
  virtual bool SubscribeUart1TxInterrupt();
  virtual bool SubscribeUart1RxInterrupt();
  virtual bool SubscribeUart2TxInterrupt();
  virtual bool SubscribeUart2RxInterrupt();
  virtual bool SubscribeHDMIRxV2HotplugDetectInterrupt();
  virtual bool SubscribeAuxVerticalInterrupt();
  virtual bool SubscribeDMA1Interrupt();
  virtual bool SubscribeDMA2Interrupt();
  virtual bool SubscribeDMA3Interrupt();
  virtual bool SubscribeDMA4Interrupt();
  virtual bool SubscribeChangeEvent();
  virtual bool UnsubscribeOutput2Interrupt();
  virtual bool UnsubscribeOutput3Interrupt();
  virtual bool UnsubscribeOutput4Interrupt();
  virtual bool UnsubscribeOutput5Interrupt();
  virtual bool UnsubscribeOutput6Interrupt();
  virtual bool UnsubscribeOutput7Interrupt();
  virtual bool UnsubscribeOutput8Interrupt();
  virtual bool UnsubscribeInput1Interrupt();
  virtual bool UnsubscribeInput2Interrupt();
  virtual bool UnsubscribeInput3Interrupt();
  virtual bool UnsubscribeInput4Interrupt();
  virtual bool UnsubscribeInput5Interrupt();
  virtual bool UnsubscribeInput6Interrupt();
  virtual bool UnsubscribeInput7Interrupt();
  virtual bool UnsubscribeInput8Interrupt();
  virtual bool UnsubscribeAudioInterrupt();
  virtual bool UnsubscribeAudioInWrapInterrupt();
  virtual bool UnsubscribeAudioOutWrapInterrupt();
  virtual bool UnsubscribeUart1TxInterrupt();
  virtual bool UnsubscribeUart1RxInterrupt();
  virtual bool UnsubscribeUart2TxInterrupt();
  virtual bool UnsubscribeUart2RxInterrupt();
  virtual bool UnsubscribeHDMIRxV2HotplugDetectInterrupt();
  virtual bool UnsubscribeAuxVerticalInterrupt();
  virtual bool UnsubscribeDMA1Interrupt();
  virtual bool UnsubscribeDMA2Interrupt();
  virtual bool UnsubscribeDMA3Interrupt();
  virtual bool UnsubscribeDMA4Interrupt();
  virtual bool UnsubscribeChangeEvent();
  // Counts: a null pointer answers false without a call.
  virtual bool GetOutput2InterruptCount(uint32_t* count);
  virtual bool GetOutput3InterruptCount(uint32_t* count);
  virtual bool GetOutput4InterruptCount(uint32_t* count);
  virtual bool GetOutput5InterruptCount(uint32_t* count);
  virtual bool GetOutput6InterruptCount(uint32_t* count);
  virtual bool GetOutput7InterruptCount(uint32_t* count);
  virtual bool GetOutput8InterruptCount(uint32_t* count);
  virtual bool GetInput1InterruptCount(uint32_t* count);
  virtual bool GetInput2InterruptCount(uint32_t* count);
  virtual bool GetInput3InterruptCount(uint32_t* count);
  virtual bool GetInput4InterruptCount(uint32_t* count);
  virtual bool GetInput5InterruptCount(uint32_t* count);
  virtual bool GetInput6InterruptCount(uint32_t* count);
  virtual bool GetInput7InterruptCount(uint32_t* count);
  virtual bool GetInput8InterruptCount(uint32_t* count);
  virtual bool GetAudioInterruptCount(uint32_t* count);
  virtual bool GetAudioInWrapInterruptCount(uint32_t* count);
  virtual bool GetAudioOutWrapInterruptCount(uint32_t* count);
  virtual bool GetAuxVerticalInterruptCount(uint32_t* count);
  virtual bool GetOutput2EventCount(uint32_t* count);
  virtual bool GetOutput3EventCount(uint32_t* count);
  virtual bool GetOutput4EventCount(uint32_t* count);
  virtual bool GetOutput5EventCount(uint32_t* count);
  virtual bool GetOutput6EventCount(uint32_t* count);
  virtual bool GetOutput7EventCount(uint32_t* count);
  virtual bool GetOutput8EventCount(uint32_t* count);
  virtual bool GetInput1EventCount(uint32_t* count);
  virtual bool GetInput2EventCount(uint32_t* count);
  virtual bool GetInput3EventCount(uint32_t* count);
  virtual bool GetInput4EventCount(uint32_t* count);
  virtual bool GetInput5EventCount(uint32_t* count);
  virtual bool GetInput6EventCount(uint32_t* count);
  virtual bool GetInput7EventCount(uint32_t* count);
  virtual bool GetInput8EventCount(uint32_t* count);
  virtual bool GetAudioEventCount(uint32_t* count);
  virtual bool GetAudioInWrapEventCount(uint32_t* count);
  virtual bool GetAudioOutWrapEventCount(uint32_t* count);
  virtual bool GetAuxVerticalEventCount(uint32_t* count);
  virtual bool SetOutput2EventCount(uint32_t value);
  virtual bool SetOutput3EventCount(uint32_t value);
  virtual bool SetOutput4EventCount(uint32_t value);
  virtual bool SetOutput5EventCount(uint32_t value);
  virtual bool SetOutput6EventCount(uint32_t value);
  virtual bool SetOutput7EventCount(uint32_t value);
  virtual bool SetOutput8EventCount(uint32_t value);
  virtual bool SetInput1EventCount(uint32_t value);
  virtual bool SetInput2EventCount(uint32_t value);
  virtual bool SetInput3EventCount(uint32_t value);
  virtual bool SetInput4EventCount(uint32_t value);
  virtual bool SetInput5EventCount(uint32_t value);
  virtual bool SetInput6EventCount(uint32_t value);
  virtual bool SetInput7EventCount(uint32_t value);
  virtual bool SetInput8EventCount(uint32_t value);
  virtual bool SetAudioEventCount(uint32_t value);
  virtual bool SetAudioInWrapEventCount(uint32_t value);
  virtual bool SetAudioOutWrapEventCount(uint32_t value);
  virtual bool SetAuxVerticalEventCount(uint32_t value);
  // Waits: true when the interrupt came within the time-out.
  virtual bool WaitForOutput1VerticalInterrupt();
  virtual bool WaitForOutput1VerticalInterruptSecondSlot();
  virtual bool WaitForOutput2VerticalInterrupt();
  virtual bool WaitForOutput3VerticalInterrupt();
  virtual bool WaitForOutput4VerticalInterrupt();
  virtual bool WaitForOutput5VerticalInterrupt();
  virtual bool WaitForOutput6VerticalInterrupt();
  virtual bool WaitForOutput7VerticalInterrupt();
  virtual bool WaitForOutput8VerticalInterrupt();
  virtual bool WaitForOutput1FieldID(uint32_t fieldID);
  virtual bool WaitForOutput1FieldIDSecondSlot(uint32_t fieldID);
  virtual bool WaitForOutput2FieldID(uint32_t fieldID);
  virtual bool WaitForOutput3FieldID(uint32_t fieldID);
  virtual bool WaitForOutput4FieldID(uint32_t fieldID);
  virtual bool WaitForOutput5FieldID(uint32_t fieldID);
  virtual bool WaitForOutput6FieldID(uint32_t fieldID);
  virtual bool WaitForOutput7FieldID(uint32_t fieldID);
  virtual bool WaitForOutput8FieldID(uint32_t fieldID);
  virtual bool WaitForInput1FieldID(uint32_t fieldID);
  virtual bool WaitForInput2FieldID(uint32_t fieldID);
  virtual bool WaitForInput3FieldID(uint32_t fieldID);
  virtual bool WaitForInput4FieldID(uint32_t fieldID);
  virtual bool WaitForInput5FieldID(uint32_t fieldID);
  virtual bool WaitForInput6FieldID(uint32_t fieldID);
  virtual bool WaitForInput7FieldID(uint32_t fieldID);
  virtual bool WaitForInput8FieldID(uint32_t fieldID);
  virtual bool WaitForInput1VerticalInterrupt();
  virtual bool WaitForInput2VerticalInterrupt();
  virtual bool WaitForInput3VerticalInterrupt();
  virtual bool WaitForInput4VerticalInterrupt();
  virtual bool WaitForInput5VerticalInterrupt();
  virtual bool WaitForInput6VerticalInterrupt();
  virtual bool WaitForInput7VerticalInterrupt();
  virtual bool WaitForInput8VerticalInterrupt();
  virtual bool WaitForAudioInterrupt();
  virtual bool WaitForAudioInWrapInterrupt();
  virtual bool WaitForAudioOutWrapInterrupt();
  virtual bool WaitForUart1TxInterrupt(uint32_t timeout);
  virtual bool WaitForUart2TxInterrupt(uint32_t timeout);
  virtual bool WaitForUart1RxInterrupt(uint32_t timeout);
  virtual bool WaitForUart2RxInterrupt(uint32_t timeout);
  virtual bool WaitForHDMIRxV2HotplugDetectInterrupt(uint32_t timeout);
  virtual bool WaitForAuxVerticalInterrupt();
  virtual bool WaitForDMA1Interrupt();
  virtual bool WaitForDMA2Interrupt();
  virtual bool WaitForDMA3Interrupt();
  virtual bool WaitForDMA4Interrupt();
  virtual bool WaitForPushButtonChangeInterrupt(uint32_t timeout);
  virtual bool WaitForLowPowerInterrupt(uint32_t timeout);
  virtual bool WaitForDisplayFIFOInterrupt(uint32_t timeout);
  virtual bool WaitForSATAChangeInterrupt(uint32_t timeout);
  virtual bool WaitForTemp1HighInterrupt(uint32_t timeout);
  virtual bool WaitForTemp2HighInterrupt(uint32_t timeout);
  virtual bool WaitForPowerButtonChangeInterrupt(uint32_t timeout);
  virtual bool WaitForChangeEvent();
  // Auto-circulation (autocirculate_ops.cc). The raw forms take an auto-circulation channel
  // word (hardware/autocirculate_records.h) and send one request; the channel forms take a
  // frame-buffer channel and use its word for the channel's current mode.
  // Command 0; a negative lastFrame asks for frame 10.
  virtual bool AutoCirculateInitEx(uint32_t acChannel, int32_t firstFrame, int32_t lastFrame,
                                   uint32_t count, uint32_t audioSystem, uint8_t f0, uint8_t f1,
                                   uint8_t f2, uint8_t f3, uint8_t f4, uint8_t f5, uint8_t f6,
                                   uint8_t f7);
  virtual bool AutoCirculateInitLegacy(uint32_t acChannel, int32_t firstFrame, int32_t lastFrame,
                                       uint8_t f0, uint8_t f1, uint8_t f2, uint8_t f3, uint8_t f4,
                                       uint8_t f5, uint8_t f6, uint8_t f7, bool audioFlag);
  // Starts at the next vertical (command 1), or at the monotonic time
  // (valueA << 32 | valueB) ns when either value is not zero (command 10).
  virtual bool AutoCirculateStart(uint32_t acChannel, uint32_t valueA = 0, uint32_t valueB = 0);
  virtual bool AutoCirculateStartSecondSlot(uint32_t acChannel, uint32_t valueA = 0,
                                            uint32_t valueB = 0);
  // Stops at the next field 0; aborts when the ring still circulates after it. True when the
  // channel ends idle.
  virtual bool AutoCirculateStop(uint32_t acChannel);
  virtual bool AutoCirculateAbort(uint32_t acChannel);
  // Pauses (flag 1) or resumes (flag 0).
  virtual bool AutoCirculateCommand3(uint32_t acChannel, uint8_t flag);
  // Fills the 80-byte status record (word 0 preset to the channel word).
  virtual bool AutoCirculateGetStatus(uint32_t acChannel, kivo::AutoCirculateStatusRecord& status);
  virtual bool AutoCirculateGetFrameStamp(uint32_t acChannel, uint32_t frame,
                                          kivo::AutoCirculateFrameStamp& stamp);
  virtual bool AutoCirculateGetFrameStampEx(uint32_t acChannel, uint32_t frame,
                                            kivo::AutoCirculateFrameStamp& stamp, void* extra);
  // Flush: drops the frames transferred and not played (output) or captured and not taken.
  virtual bool AutoCirculateCommand6(uint32_t acChannel);
  virtual bool AutoCirculateCommand15(uint32_t acChannel, uint32_t value);
  // Preroll: counts `value` more frames of the ring as transferred (output).
  virtual bool AutoCirculateCommand7(uint32_t acChannel, uint32_t value);
  // Moves one frame between the host buffer the description names and the ring. False without
  // a request when the description's data size (word 12) exceeds its buffer size (word 8).
  virtual bool TransferAutoCirculate(kivo::AutoCirculateTransferDescription* description,
                                     kivo::AutoCirculateTransferStatus* transferStatus);
  // The same, applying a 516-byte routing table (a count and 32 register writes) first.
  virtual bool TransferAutoCirculateWithRouting(kivo::AutoCirculateTransferDescription* description,
                                                kivo::AutoCirculateTransferStatus* transferStatus,
                                                const void* routingTable);
  virtual bool TransferAutoCirculateWithRoutingEx(kivo::AutoCirculateTransferDescription* description,
                                                  kivo::AutoCirculateTransferStatus* transferStatus,
                                                  const void* routingTable, const void* extra);
  virtual bool AutoCirculateCommand14(uint32_t acChannel, const void* extra);
  // Finds `frameCount` free frames and sets the channel's input (output) ring up on them. A
  // count above 255 is refused.
  virtual bool AutoCirculateInitInput(uint32_t channel, uint32_t frameCount, uint32_t audioSystem,
                                      uint32_t options, uint32_t count);
  virtual bool AutoCirculateInitOutput(uint32_t channel, uint32_t frameCount,
                                       uint32_t audioSystem, uint32_t options, uint32_t count);
  virtual bool AutoCirculateStartChannel(uint32_t channel, uint32_t valueA = 0,
                                         uint32_t valueB = 0);
  virtual bool AutoCirculateStopChannel(uint32_t channel, bool abort = false);
  virtual bool AutoCirculateCommand3Off(uint32_t channel);
  virtual bool AutoCirculateCommand3On(uint32_t channel);
  virtual bool AutoCirculateCommand6Channel(uint32_t channel);
  virtual bool AutoCirculateCommand7Channel(uint32_t channel, uint32_t value);
  // The channel's status as a 'stat' message: from the driver message, else from the status
  // of its input, else its output ring; an idle channel gets a fresh message for its output.
  virtual bool AutoCirculateGetChannelStatus(uint32_t channel,
                                             kivo::AutoCirculateStatusMessage& statusMessage);
  virtual bool AutoCirculateGetChannelFrameStamp(uint32_t channel, uint32_t frame,
                                                 kivo::AutoCirculateFrameStampMessage& stampMessage);
  virtual bool AutoCirculateCommand15Channel(uint32_t channel, uint32_t value);
  // Puts the channel word at offset 584 of a transfer message and passes it to the driver;
  // false for a message that is not well formed or shorter than 588 bytes.
  virtual bool AutoCirculateTransferMessage(uint32_t channel, MessageHeader* transferMessage);
  // The first `frameCount` (1-255) consecutive frames no circulating ring uses.
  virtual bool FindFreeFrameRange(uint32_t frameCount, int32_t& firstFrame, int32_t& lastFrame);

  // The channel word of `channel` for its current mode; 18 and false when the device is closed
  // or the channel is above 7.
  bool GetAutoCirculateChannel(uint32_t channel, uint32_t& acChannel);

  // ---- Configuration flash (flash/flash_ops.cc) ---------------------------------------------
  // Writes the bitfile at `path` into the configuration flash from address 0 (erase, program,
  // protect, verify against the bytes written, protect) and publishes progress in registers
  // 10368-10370. False, with the reason in GetFlashError() and no register written, when the
  // file does not open or decode, is not a design for this device (unless `ignoreDesign`), the
  // device has no programmable flash, or the file does not fit its flash layout; false after
  // the erase when a register access fails, the flash stays busy, or verify finds a difference
  // (the flash is protected again and the state register reads finished with done < total).
  virtual bool ProgramFlash(const char* path, bool ignoreDesign = false);
  // Erases `groups` groups of four 64 KB sectors from address 0, adding `step` to the progress
  // per group (its own total: groups x step). False when a register access fails.
  virtual bool EraseFlash(uint32_t groups, uint32_t step);
  // True when the first `sectors` 64 KB sectors read as erased (every word 0xFFFFFFFF).
  virtual bool IsFlashBlank(uint32_t sectors);
  // Compares the flash from address 0 with the whole bitfile at `path`; true when every word
  // matches. GetFlashError() names the first differing address and its sector.
  virtual bool VerifyFlash(const char* path);
  // Reads the three progress registers; a failed read leaves total 0, done 0, state finished.
  virtual bool GetFlashProgress(FlashProgress& progress);
  // Waits until bit 8 of register 58 reads 0; false when the read fails or the flash stays
  // busy for 10 seconds.
  virtual bool WaitForFlashReady();
  // The reason of the last failed flash operation; "" after a success.
  const std::string& GetFlashError() const { return _flashError; }
  // Calls `observer` with each progress update of the flash operations (empty: none).
  void SetFlashProgressObserver(FlashProgressObserver observer);

 private:
  std::string _flashError;
  FlashProgressObserver _flashObserver;

 public:

  // ---- Routing (card/routing/select_accessors.cc, route_ops.cc; the operations taking a
  //      CKIVOSignalRouter are defined beside the router, in routing/card_router_ops.cc) -------
  // An input's select field is its catalogue descriptor (hardware/crosspoint_catalogue.h). It
  // is usable when DeviceCanRouteInput(GetDeviceID(), input) holds: the input has a byte (or
  // input 131's one-bit) field whose register the device implements. Every use reads the device
  // ID afresh. Output IDs larger than the field holds are refused without an access.

  // One pair per select field, in slot order (select_accessors.inc): SetSourceOf<Input>(output)
  // writes the output ID (0-255, else false without an access) into the field;
  // GetSourceOf<Input>(pointer) reads it into *pointer (false for null).
#define KIVO_SELECT_ACCESSOR(name, registerNum, byte) \
  virtual bool SetSourceOf##name(uint32_t output);    \
  virtual bool GetSourceOf##name(uint32_t* output);
#include "kivo/card/routing/select_accessors.inc"

  // Sets `output` to 0, then reads the input's source when its field is usable; false (without
  // an access) when it is not, or when the read fails.
  virtual bool ReadSourceOf(int32_t input, uint32_t& output);
  // Writes `output` into the input's usable field; answers the write's result. False without an
  // access for an input without a usable field (41-44 and 127 among them) or an output ID the
  // field cannot hold (above 255; above 1 for input 131).
  virtual bool Connect(int32_t input, uint32_t output);
  // Connect(input, 0): the input shows black.
  virtual bool UnrouteInput(int32_t input);
  // `fed` = the input's source is not black. Leaves `fed` untouched and answers false when the
  // source cannot be read.
  virtual bool IsInputFed(int32_t input, bool& fed);
  // Sets `fed` to false, reads the source; on success `fed` tells whether it is `output`.
  virtual bool IsInputFedBy(int32_t input, uint32_t output, bool& fed);
  // `may` = Connect(input, output) would be accepted on this device (no access but the device
  // ID). Answers false only when the device ID cannot be read.
  virtual bool MayConnect(int32_t input, uint32_t output, bool& may);
  // Applies the router's connections as one register batch (WriteRegisters), after clearing
  // every select first when `replace` is set (false, and nothing more written, when that
  // fails). The whole route is checked before the first write: false, writing nothing, when a
  // connection's output does not fit its field. Connections whose input has no usable field on
  // this device are skipped. Answers the writes' result.
  virtual bool ApplyRouter(const CKIVOSignalRouter& router, bool replace = false);
  // Writes 0 to the whole of every crosspoint select register (kXptSelectGroupRegs) the device
  // implements, as one batch; registers above DeviceMaxRegisterNumber are skipped. True when
  // every write succeeded.
  virtual bool ClearAllSelects();
  // Empties the router, then fills it with every connection with a non-black source among the
  // inputs of the widgets the device has, read as one batch (ReadRegisters). False when the
  // select registers could not be read (the router is then left empty).
  virtual bool CaptureRouting(CKIVOSignalRouter& router);
  // Empties the router, then walks upstream from SDI output `channel` + 1 (channel 0-7, else
  // false): each connected input is recorded and the inputs of the widget feeding it (when the
  // device has that widget) are visited next; every input is visited once, so loops end. The
  // selects are read as one batch; false when they cannot be read (router left empty).
  virtual bool CaptureChannelRouting(uint32_t channel, CKIVOSignalRouter& router);
  // Writes the table's entries (register, value, mask, shift) as one batch. False for a null
  // table or a count above 32 (nothing written); true at once for count 0; else true when every
  // write succeeded.
  virtual bool WriteRoutingTable(const RoutingTable* table);

 private:
  // Brings frameBufferSize and numFrameBuffers up to date from the card's current settings.
  void RefreshFrameMemory();
  // Sends one segmented transfer record (direction 1 to the host, 2 to the card).
  bool SendSegmentedDma(bool toHost, uint32_t engine, uint32_t frame, uint32_t* buffer,
                        uint32_t offset, uint32_t bytes, uint32_t segments, uint32_t hostPitch,
                        uint32_t cardPitch, bool sync);
  // The checked top-down transfer of DmaReadTopDown / DmaWriteTopDown.
  bool TopDownTransfer(bool toHost, uint32_t engine, uint32_t index, uint32_t* buffer,
                       uint32_t offset, uint32_t bytes, bool sync);
};

// The row macros of the field lists are for the class above only.
#undef KIVO_FIELD_SETTER
#undef KIVO_FIELD_GETTERS
#undef KIVO_FIELD_OPS
#undef KIVO_FLAG_SETTER
#undef KIVO_FLAG_GETTERS
#undef KIVO_FLAG_OPS
#undef KIVO_INDEXED_FIELD_OPS
#undef KIVO_CHANNEL_FIELD_OPS
#undef KIVO_REGISTER_OPS
#undef KIVO_HANDWRITTEN
#undef KIVO_OPERATION_FORWARD
#undef KIVO_OPERATION_DEFAULT
#undef KIVO_AUDIO_SYSTEM_FIELD_OPS
#undef KIVO_AUDIO_SYSTEM_FLAG_OPS
#undef KIVO_AUDIO_SYSTEM_REGISTER_READER
#undef KIVO_AUDIO_SYSTEM_REGISTER_OPS
#undef KIVO_AUDIO_FIELD_GETTER
#undef KIVO_AUDIO_FLAG_GETTER
#undef KIVO_AUDIO_FIELD_OPS
#undef KIVO_AUDIO_EXTENDED_FIELD_OPS
#undef KIVO_SDI_EXTENDED_FLAG_OPS
