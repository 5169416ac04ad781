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
  // Their operations in slot order (register_batch.inc).
#include "kivo/card/register_batch.inc"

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

  // The converter's fields, the design switch and the values the driver keeps, in slot order
  // (convert_fields.inc).
#include "kivo/card/convert/convert_fields.inc"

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

  // The routing operations, in slot order (routing/route_ops.inc).
#include "kivo/card/routing/route_ops.inc"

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
