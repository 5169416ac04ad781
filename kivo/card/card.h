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
  // Their operations in slot order (dma/dma_ops.inc).
#include "kivo/card/dma/dma_ops.inc"

  // ---- Device identity (card_identity.cc, card_identity_ops.cc) ------------------------------
  // Their operations in slot order (identity/identity_fields.inc).
#include "kivo/card/identity/identity_fields.inc"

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

  // Their operations in slot order (format/format_fields.inc).
#include "kivo/card/format/format_fields.inc"

  // ---- Colour conversion and LUTs (csc/csc_ops.cc, csc/lut_ops.cc, csc/lut_curves.cc,
  //      csc/csc_fields.cc) ----------------------------------------------------------------
  // CSC indexes and LUT indexes are 0-7; an index above 7 is refused (false, or 0 from the
  // value-returning getters) without an access. Setters refuse a value wider than its field.
  // A getter taking a pointer answers false for null, else reads like the next one.

  // Their operations in slot order (csc/csc_fields.inc).
#include "kivo/card/csc/csc_fields.inc"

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

  // Their operations in slot order (interrupts/interrupt_ops.inc).
#include "kivo/card/interrupts/interrupt_ops.inc"

  // ---- Configuration flash (flash/flash_ops.cc) ---------------------------------------------
  // Their operations in slot order (flash/flash_ops.inc).
#include "kivo/card/flash/flash_ops.inc"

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
#undef KIVO_FORMAT_FIELD_OPS
#undef KIVO_FORMAT_CHANNEL_GETTER
#undef KIVO_FORMAT_GETTER
#undef KIVO_CSC_FIELD_OPS
#undef KIVO_CSC_FLAG_GETTERS
#undef KIVO_CSC_FLAG_OPS
#undef KIVO_IDENTITY_FIELD_VALUE
#undef KIVO_NONVIRTUAL
