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
  // Channel count, 6, 8 or 16: bit 20 of the control register selects 16, else bit 16 selects
  // 8 over 6. Setting 6 or 8 clears bit 20 first.
  virtual bool SetNumberAudioChannels(uint32_t count, uint32_t system);
  virtual bool GetNumberAudioChannels(uint32_t* count, uint32_t system);
  virtual bool GetNumberAudioChannels(uint32_t& count, uint32_t system);
  // Bit 18 of the control register.
  virtual bool SetAudioControlBit18(uint32_t value, uint32_t system);
  virtual bool GetAudioControlBit18(uint32_t* value, uint32_t system);
  virtual bool GetAudioControlBit18(uint32_t& value, uint32_t system);
  // Bit 31 of the control register. The setter only sets it: any value but 1 is refused.
  virtual bool SetAudioControlBit31(uint32_t value, uint32_t system);
  virtual bool GetAudioControlBit31(uint32_t* value, uint32_t system);
  virtual bool GetAudioControlBit31(uint32_t& value, uint32_t system);
  // The buffer size code, bits 29-30 of the control register (see audio_types.h).
  virtual bool SetAudioBufferSize(uint32_t code, uint32_t system);
  virtual bool GetAudioBufferSize(uint32_t* code, uint32_t system);
  virtual bool GetAudioBufferSize(uint32_t& code, uint32_t system);
  // Bit 3 of the control register; setting it to 1 first clears bit 22 of the source select.
  virtual bool SetAudioControlBit3(uint32_t value, uint32_t system);
  virtual bool GetAudioControlBit3(uint32_t* value, uint32_t system);
  virtual bool GetAudioControlBit3(uint32_t& value, uint32_t system);
  // Bit 19 of the control register.
  virtual bool SetAudioControlBit19(uint32_t value, uint32_t system);
  virtual bool GetAudioControlBit19(uint32_t* value, uint32_t system);
  virtual bool GetAudioControlBit19(uint32_t& value, uint32_t system);
  // The SDI input (0-7) whose embedded audio the system records: bit 16 of the source select
  // holds input bit 0 and bit 23 input bit 1. Bit 23 is written only on devices with more than
  // two video inputs or for inputs 4-7; on the others inputs 2 and 3 cannot be told from 0 and 1
  // and are refused. The getter reads bit 16 alone on those devices, and adds 4 for systems 4-7
  // on the others.
  virtual bool SetEmbeddedAudioInput(uint32_t input, uint32_t system);
  virtual bool GetEmbeddedAudioInput(uint32_t* input, uint32_t system);
  virtual bool GetEmbeddedAudioInput(uint32_t& input, uint32_t system);
  // Bit 22 of the source select register.
  virtual bool SetAudioSourceSelectBit22(uint32_t value, uint32_t system);
  virtual bool GetAudioSourceSelectBit22(uint32_t* value, uint32_t system);
  virtual bool GetAudioSourceSelectBit22(uint32_t& value, uint32_t system);
  // The byte offset at which the system's buffer wraps (255/256 of it) and the buffer's size,
  // from its buffer size code.
  virtual bool GetAudioWrapAddress(uint32_t* address, uint32_t system);
  virtual bool GetAudioWrapAddress(uint32_t& address, uint32_t system);
  virtual bool GetAudioBufferBytes(uint32_t* bytes, uint32_t system);
  virtual bool GetAudioBufferBytes(uint32_t& bytes, uint32_t system);
  // Register 96, read only.
  virtual bool ReadAverageAudioLevelChan1_2(uint32_t& value);
  // Whole registers of the system: control, source select, output last address (read and
  // written) and input last address (read only: the card advances it while it records).
  virtual bool WriteAudioControl(uint32_t value, uint32_t system);
  virtual bool ReadAudioControl(uint32_t& value, uint32_t system);
  virtual bool WriteAudioSourceSelect(uint32_t value, uint32_t system);
  virtual bool ReadAudioSourceSelect(uint32_t& value, uint32_t system);
  virtual bool WriteAudioOutputLastAddress(uint32_t value, uint32_t system);
  virtual bool ReadAudioOutputLastAddress(uint32_t& value, uint32_t system);
  virtual bool ReadAudioInputLastAddress(uint32_t& value, uint32_t system);
  // Bits 16-21 of the output source map (register 190): `low` (0-15) in bits 16-19 and the
  // system in bits 20-21, so only systems 0-3 are accepted. The getter answers system 0 for 0.
  // The pointer form presets 0 and 8 and takes null for either output.
  virtual bool SetAudioOutputSourceMapBits16To21(uint32_t low, uint32_t system);
  virtual bool GetAudioOutputSourceMapBits16To21(uint32_t* low, uint32_t* system);
  virtual bool GetAudioOutputSourceMapBits16To21(uint32_t& low, uint32_t& system);
  // Bits 9, 11, 8 and 0 of the control register.
  virtual bool SetAudioControlBit9(uint32_t system, bool flag);
  virtual bool GetAudioControlBit9(uint32_t system, bool& flag);
  virtual bool SetAudioControlBit11(uint32_t system, bool flag);
  virtual bool GetAudioControlBit11(uint32_t system, bool& flag);
  virtual bool SetAudioControlBit8(uint32_t system, bool flag);
  virtual bool GetAudioControlBit8(uint32_t system, bool& flag);
  virtual bool SetAudioControlBit0(uint32_t system, bool flag);
  virtual bool GetAudioControlBit0(uint32_t system, bool& flag);
  // The system's bit of register 267: bit 4 + system. The getter presets false.
  virtual bool SetGlobalControl2AudioBit(uint32_t system, bool flag);
  virtual bool GetGlobalControl2AudioBit(uint32_t system, bool& flag);
  // The two 13-bit delay fields of the system's delay register (bits 0-12 and 16-28); only on
  // devices with extended controls.
  virtual bool SetAudioDelayBits0To12(uint32_t system, uint32_t value);
  virtual bool GetAudioDelayBits0To12(uint32_t system, uint32_t& value);
  virtual bool SetAudioDelayBits16To28(uint32_t system, uint32_t value);
  virtual bool GetAudioDelayBits16To28(uint32_t system, uint32_t& value);
  // The PCM flag of channel pair `pair` (0-7) of the system: bit 8 x (system mod 4) + pair of
  // register 496 (systems 0-3) or 497 (systems 4-7); only on devices with extended controls.
  virtual bool SetPCMControl(uint32_t system, uint32_t pair, bool pcm);
  virtual bool GetPCMControl(uint32_t system, uint32_t pair, bool& pcm);
  // Bit 17 of the source select register.
  virtual bool SetAudioSourceSelectBit17(uint32_t system, bool flag);
  virtual bool GetAudioSourceSelectBit17(uint32_t system, bool& flag);
  // Selects the system's source from an input source (KIVOInputSource 0-25): 3 is HDMI, 1 is
  // analog, the others the SDI input they name (embedded audio, with bit 22 set). Refused
  // without an access for an input source above 25.
  virtual bool SetAudioSystemInputSource(uint32_t system, uint32_t inputSource);
  // The source kind, bits 0-15 of the source select, for a system the device has. The getter
  // presets KIVOAudioSourceNone and answers false for a code no kind has.
  virtual bool SetAudioSourceKind(uint32_t system, KIVOAudioSource kind);
  virtual bool GetAudioSourceKind(uint32_t system, KIVOAudioSource& kind);
  // The kind and, for embedded audio, the SDI input (then bit 22 is set too). An embedded input
  // the device cannot select is refused before anything is written. The getter presets kind
  // none and input 8 and reads the input only for embedded audio.
  virtual bool SetAudioSource(uint32_t system, KIVOAudioSource kind, uint32_t embeddedInput);
  virtual bool GetAudioSource(uint32_t system, KIVOAudioSource& kind, uint32_t& embeddedInput);
  // The audio system (0-7) an SDI output carries in its first data stream: bits 18, 28 and 30
  // of the output's control register hold system bits 2, 1 and 0. The output must be one the
  // device has (or 4 on a device with widget 60), the system one it has. The getter presets 8.
  virtual bool SetSDIOutputAudioSystem(uint32_t output, uint32_t system);
  virtual bool GetSDIOutputAudioSystem(uint32_t output, uint32_t& system);
  virtual bool SetSDIOut1AudioSystem(uint32_t system);
  virtual bool SetSDIOut2AudioSystem(uint32_t system);
  virtual bool SetSDIOut3AudioSystem(uint32_t system);
  virtual bool SetSDIOut4AudioSystem(uint32_t system);
  virtual bool SetSDIOut5AudioSystem(uint32_t system);
  virtual bool SetSDIOut6AudioSystem(uint32_t system);
  virtual bool SetSDIOut7AudioSystem(uint32_t system);
  virtual bool SetSDIOut8AudioSystem(uint32_t system);
  virtual bool GetSDIOut1AudioSystem(uint32_t& system);
  virtual bool GetSDIOut2AudioSystem(uint32_t& system);
  virtual bool GetSDIOut3AudioSystem(uint32_t& system);
  virtual bool GetSDIOut4AudioSystem(uint32_t& system);
  virtual bool GetSDIOut5AudioSystem(uint32_t& system);
  virtual bool GetSDIOut6AudioSystem(uint32_t& system);
  virtual bool GetSDIOut7AudioSystem(uint32_t& system);
  virtual bool GetSDIOut8AudioSystem(uint32_t& system);
  // The same for the second data stream: bits 19, 29 and 31.
  virtual bool SetSDIOutputDS2AudioSystem(uint32_t output, uint32_t system);
  virtual bool GetSDIOutputDS2AudioSystem(uint32_t output, uint32_t& system);
  virtual bool SetSDIOut1DS2AudioSystem(uint32_t system);
  virtual bool SetSDIOut2DS2AudioSystem(uint32_t system);
  virtual bool SetSDIOut3DS2AudioSystem(uint32_t system);
  virtual bool SetSDIOut4DS2AudioSystem(uint32_t system);
  virtual bool SetSDIOut5DS2AudioSystem(uint32_t system);
  virtual bool SetSDIOut6DS2AudioSystem(uint32_t system);
  virtual bool SetSDIOut7DS2AudioSystem(uint32_t system);
  virtual bool SetSDIOut8DS2AudioSystem(uint32_t system);
  virtual bool GetSDIOut1DS2AudioSystem(uint32_t& system);
  virtual bool GetSDIOut2DS2AudioSystem(uint32_t& system);
  virtual bool GetSDIOut3DS2AudioSystem(uint32_t& system);
  virtual bool GetSDIOut4DS2AudioSystem(uint32_t& system);
  virtual bool GetSDIOut5DS2AudioSystem(uint32_t& system);
  virtual bool GetSDIOut6DS2AudioSystem(uint32_t& system);
  virtual bool GetSDIOut7DS2AudioSystem(uint32_t& system);
  virtual bool GetSDIOut8DS2AudioSystem(uint32_t& system);
  // Bits 0-8 of register 19 (a 9-bit view of audio system 1's delay field).
  virtual bool SetAudio1Delay(uint32_t value);
  virtual bool GetAudio1Delay(uint32_t& value);
  // Bits 24-31 of the output source map: `low` (0-7) in bits 24-26 and the system (0-15) in
  // bits 28-31. The getter answers system 0 unless it is 1-7; the raw getter answers bits 28-31
  // as they are. The pointer form presets 8 and 8.
  virtual bool SetAudioOutputSourceMapBits24To31(uint32_t low, uint32_t system);
  virtual bool GetAudioOutputSourceMapBits24To31(uint32_t* low, uint32_t* system);
  virtual bool GetAudioOutputSourceMapBits24To31(uint32_t& low, uint32_t& system);
  virtual bool GetAudioOutputSourceMapBits24To31Raw(uint32_t& low, uint32_t& high);
  // The same bits as a selector (0 or 1) and a channel pair (0-3): with code c = pair x 4 +
  // (selector ? 3 : 1), bits 24-31 hold (c - 1) + 16 x c. The getter answers selector = bits
  // 24-25 non-zero and pair = bits 26-27. The pointer form presets 2 and 8.
  virtual bool SetAudioOutputSourceMapPair(uint32_t selector, uint32_t pair);
  virtual bool GetAudioOutputSourceMapPair(uint32_t* selector, uint32_t* pair);
  virtual bool GetAudioOutputSourceMapPair(uint32_t& selector, uint32_t& pair);
  virtual bool GetAudioOutputSourceMapPairRaw(uint32_t& selector, uint32_t& pair);
  // Audio system 1's control register (24): the buffer size code and bits 7 and 1.
  virtual bool SetAudio1BufferSize(uint32_t code);
  virtual bool GetAudio1BufferSize(uint32_t& code);
  virtual bool SetAudio1ControlBit7(uint32_t value);
  virtual bool GetAudio1ControlBit7(uint32_t& value);
  virtual bool SetAudio1ControlBit1(uint32_t value);
  virtual bool GetAudio1ControlBit1(uint32_t& value);
  // The channel mapping registers 173-180 (write only): bits 0-9, bit 15, bits 16-21, bit 31.
  virtual bool SetAudioChannelMappingCh1Bits0To9(uint32_t value);
  virtual bool SetAudioChannelMappingCh2Bits0To9(uint32_t value);
  virtual bool SetAudioChannelMappingCh3Bits0To9(uint32_t value);
  virtual bool SetAudioChannelMappingCh4Bits0To9(uint32_t value);
  virtual bool SetAudioChannelMappingCh5Bits0To9(uint32_t value);
  virtual bool SetAudioChannelMappingCh6Bits0To9(uint32_t value);
  virtual bool SetAudioChannelMappingCh7Bits0To9(uint32_t value);
  virtual bool SetAudioChannelMappingCh8Bits0To9(uint32_t value);
  virtual bool SetAudioChannelMappingCh1Bit15(bool flag);
  virtual bool SetAudioChannelMappingCh2Bit15(bool flag);
  virtual bool SetAudioChannelMappingCh3Bit15(bool flag);
  virtual bool SetAudioChannelMappingCh4Bit15(bool flag);
  virtual bool SetAudioChannelMappingCh5Bit15(bool flag);
  virtual bool SetAudioChannelMappingCh6Bit15(bool flag);
  virtual bool SetAudioChannelMappingCh7Bit15(bool flag);
  virtual bool SetAudioChannelMappingCh8Bit15(bool flag);
  virtual bool SetAudioChannelMappingCh1Bits16To21(uint32_t value);
  virtual bool SetAudioChannelMappingCh2Bits16To21(uint32_t value);
  virtual bool SetAudioChannelMappingCh3Bits16To21(uint32_t value);
  virtual bool SetAudioChannelMappingCh4Bits16To21(uint32_t value);
  virtual bool SetAudioChannelMappingCh5Bits16To21(uint32_t value);
  virtual bool SetAudioChannelMappingCh6Bits16To21(uint32_t value);
  virtual bool SetAudioChannelMappingCh7Bits16To21(uint32_t value);
  virtual bool SetAudioChannelMappingCh8Bits16To21(uint32_t value);
  virtual bool SetAudioChannelMappingCh1Bit31(bool flag);
  virtual bool SetAudioChannelMappingCh2Bit31(bool flag);
  virtual bool SetAudioChannelMappingCh3Bit31(bool flag);
  virtual bool SetAudioChannelMappingCh4Bit31(bool flag);
  virtual bool SetAudioChannelMappingCh5Bit31(bool flag);
  virtual bool SetAudioChannelMappingCh6Bit31(bool flag);
  virtual bool SetAudioChannelMappingCh7Bit31(bool flag);
  virtual bool SetAudioChannelMappingCh8Bit31(bool flag);
  // Fields of the stereo compressor register (192). Bits 4-7 as a whole overlap the four
  // single bits that follow.
  virtual bool SetStereoCompressorBits0To3(uint32_t value);
  virtual bool GetStereoCompressorBits0To3(uint32_t& value);
  virtual bool SetStereoCompressorBits4To7(uint32_t value);
  virtual bool GetStereoCompressorBits4To7(uint32_t& value);
  virtual bool SetStereoCompressorBit4(bool flag);
  virtual bool SetStereoCompressorBit5(bool flag);
  virtual bool SetStereoCompressorBit6(bool flag);
  virtual bool SetStereoCompressorBit7(bool flag);
  virtual bool GetStereoCompressorBit4(bool& flag);
  virtual bool GetStereoCompressorBit5(bool& flag);
  virtual bool GetStereoCompressorBit6(bool& flag);
  virtual bool GetStereoCompressorBit7(bool& flag);
  virtual bool SetStereoCompressorBits8To10(uint32_t value);
  virtual bool GetStereoCompressorBits8To10(uint32_t& value);
  virtual bool SetStereoCompressorBits16To23(uint32_t value);
  virtual bool GetStereoCompressorBits16To23(uint32_t& value);
  virtual bool SetStereoCompressorBits24To31(uint32_t value);
  virtual bool GetStereoCompressorBits24To31(uint32_t& value);

  // ---- Timecode, VPID, LTC and AFD (timecode/rp188_ops.cc, timecode/vpid_ops.cc,
  //      timecode/ltc_ops.cc, timecode/afd_ops.cc) --------------------------------
  // Per-channel operations take a channel index 0-7 and per-connector ones an SDI input or
  // output index 0-7; a larger index answers false without an access. Getters leave their
  // output untouched on failure unless a preset is named; a getter taking a pointer answers
  // false for null, else reads like the next one. Setters of numeric fields refuse a value
  // wider than the field.

  // The VPID words of SDI input `input`, first byte most significant. A word the input's 3G
  // status does not flag as present reads 0 (its register is not read). The pointer forms
  // accept null for either output and read into a local for it.
  virtual bool GetSDIInputVPID(uint32_t input, uint32_t* vpidA, uint32_t* vpidB);
  virtual bool GetSDIInputVPID(uint32_t input, uint32_t& vpidA, uint32_t& vpidB);
  virtual bool GetSDIIn1VPID(uint32_t* vpidA, uint32_t* vpidB);
  virtual bool GetSDIIn1VPID(uint32_t& vpidA, uint32_t& vpidB);
  virtual bool GetSDIIn2VPID(uint32_t* vpidA, uint32_t* vpidB);
  virtual bool GetSDIIn2VPID(uint32_t& vpidA, uint32_t& vpidB);
  virtual bool GetSDIIn3VPID(uint32_t* vpidA, uint32_t* vpidB);
  virtual bool GetSDIIn3VPID(uint32_t& vpidA, uint32_t& vpidB);
  virtual bool GetSDIIn4VPID(uint32_t* vpidA, uint32_t* vpidB);
  virtual bool GetSDIIn4VPID(uint32_t& vpidA, uint32_t& vpidB);
  // The channel's RP188 mode bit (bits 28-29 of register 0 for channels 1-2; bits 28-31, 26
  // and 27 of register 267 for channels 3-8). The getter answers 2 when it fails.
  virtual bool SetRP188Mode(uint32_t channel, KIVORP188Mode mode);
  virtual bool GetRP188Mode(uint32_t channel, KIVORP188Mode* mode);
  virtual bool GetRP188Mode(uint32_t channel, KIVORP188Mode& mode);
  // The channel's three RP188 registers whole, in record order; stops at the first failure.
  virtual bool SetRP188Data(uint32_t channel, const RP188Data& data);
  virtual bool GetRP188Data(uint32_t channel, RP188Data* data);
  virtual bool GetRP188Data(uint32_t channel, RP188Data& data);
  // The SDI input feeding the channel's timecode, as an input source: channels 1-4 take SDI
  // inputs 1-4 by the sources 0-7 and channels 5-8 SDI inputs 5-8 by the sources 14-25 (code =
  // SDI input mod 4). False for a channel the device has no output for, or a source outside
  // the channel's range. The getter presets 26 and answers the first source
  // naming the selected input.
  virtual bool SetRP188Source(uint32_t channel, KIVOInputSource inputSource);
  virtual bool GetRP188Source(uint32_t channel, KIVOInputSource* inputSource);
  virtual bool GetRP188Source(uint32_t channel, KIVOInputSource& inputSource);
  // Bits 24-31 of the DBB register, raw.
  virtual bool SetRP188SourceField(uint32_t channel, uint32_t code);
  virtual bool GetRP188SourceField(uint32_t channel, uint32_t* code);
  virtual bool GetRP188SourceField(uint32_t channel, uint32_t& code);
  // Bit 23 of the DBB register.
  virtual bool GetRP188DBBBit23(uint32_t channel, bool* flag);
  virtual bool GetRP188DBBBit23(uint32_t channel, bool& flag);
  virtual bool ClearRP188DBBBit23(uint32_t channel);
  // The VPID words SDI output `output` inserts (whole, not byte-swapped). A non-zero vpidA
  // writes both words, then sets bits 27 and 26 of the output's control register (insertion
  // on); vpidA 0 clears bits 27 and 26, then both words. Stops at the first failure. The getter
  // reads word A, then word B. The fixed getters accept null for either output; output 2's
  // reads word A from register 235 on device 0x10196500.
  virtual bool SetSDIOutputVPID(uint32_t vpidA, uint32_t vpidB, uint32_t output);
  virtual bool GetSDIOutputVPID(uint32_t* vpidA, uint32_t* vpidB, uint32_t output);
  virtual bool GetSDIOutputVPID(uint32_t& vpidA, uint32_t& vpidB, uint32_t output);
  virtual bool SetSDIOut1VPID(uint32_t vpidA, uint32_t vpidB);
  virtual bool GetSDIOut1VPID(uint32_t* vpidA, uint32_t* vpidB);
  virtual bool GetSDIOut1VPID(uint32_t& vpidA, uint32_t& vpidB);
  virtual bool SetSDIOut2VPID(uint32_t vpidA, uint32_t vpidB);
  virtual bool GetSDIOut2VPID(uint32_t* vpidA, uint32_t* vpidB);
  virtual bool GetSDIOut2VPID(uint32_t& vpidA, uint32_t& vpidB);
  virtual bool SetSDIOut3VPID(uint32_t vpidA, uint32_t vpidB);
  virtual bool GetSDIOut3VPID(uint32_t* vpidA, uint32_t* vpidB);
  virtual bool GetSDIOut3VPID(uint32_t& vpidA, uint32_t& vpidB);
  virtual bool SetSDIOut4VPID(uint32_t vpidA, uint32_t vpidB);
  virtual bool GetSDIOut4VPID(uint32_t* vpidA, uint32_t* vpidB);
  virtual bool GetSDIOut4VPID(uint32_t& vpidA, uint32_t& vpidB);
  virtual bool SetSDIOut5VPID(uint32_t vpidA, uint32_t vpidB);
  virtual bool GetSDIOut5VPID(uint32_t* vpidA, uint32_t* vpidB);
  virtual bool GetSDIOut5VPID(uint32_t& vpidA, uint32_t& vpidB);
  virtual bool SetSDIOut6VPID(uint32_t vpidA, uint32_t vpidB);
  virtual bool GetSDIOut6VPID(uint32_t* vpidA, uint32_t* vpidB);
  virtual bool GetSDIOut6VPID(uint32_t& vpidA, uint32_t& vpidB);
  virtual bool SetSDIOut7VPID(uint32_t vpidA, uint32_t vpidB);
  virtual bool GetSDIOut7VPID(uint32_t* vpidA, uint32_t* vpidB);
  virtual bool GetSDIOut7VPID(uint32_t& vpidA, uint32_t& vpidB);
  virtual bool SetSDIOut8VPID(uint32_t vpidA, uint32_t vpidB);
  virtual bool GetSDIOut8VPID(uint32_t* vpidA, uint32_t* vpidB);
  virtual bool GetSDIOut8VPID(uint32_t& vpidA, uint32_t& vpidB);
  // The AFD grabber and inserter fields, in slot order (timecode/afd_fields.inc).
#include "kivo/card/timecode/afd_fields.inc"
  // The LTC input switch and the bits around it, in slot order (timecode/ltc_fields.inc).
#include "kivo/card/timecode/ltc_fields.inc"
  // The timecode word of LTC input `ltc` (0 or 1) into data.Low and data.High; data.DBB is set
  // to 0. False for another index or a failed read.
  virtual bool GetLTCInputData(uint32_t ltc, RP188Data* data);
  virtual bool GetLTCInputData(uint32_t ltc, RP188Data& data);
  // The LTC status control fields of LTC input `ltc` (0 or 1) in register 233, each a number
  // 1-8 stored minus 1: the low field (bits 1-3 or 9-11) and the high field (bits 16-18 or
  // 20-22). Only while per-channel-format mode is on; a value outside 1-8 is refused.
  virtual bool GetLTCStatusControlLowField(uint32_t ltc, uint32_t* value);
  virtual bool GetLTCStatusControlLowField(uint32_t ltc, uint32_t& value);
  virtual bool SetLTCStatusControlLowField(uint32_t ltc, uint32_t value);
  virtual bool GetLTCStatusControlHighField(uint32_t ltc, uint32_t* value);
  virtual bool GetLTCStatusControlHighField(uint32_t ltc, uint32_t& value);
  virtual bool SetLTCStatusControlHighField(uint32_t ltc, uint32_t value);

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
  // The standard an SDI output (0-7) transmits: bits 0-2 of its control register.
  virtual bool SetSDIOutputStandard(uint32_t output, KIVOStandard standard);
  virtual bool GetSDIOutputStandard(uint32_t output, KIVOStandard* standard);
  virtual bool GetSDIOutputStandard(uint32_t output, KIVOStandard& standard);
  // The same for a fixed output 1-8.
  virtual bool SetSDIOut1Standard(KIVOStandard standard);
  virtual bool GetSDIOut1Standard(KIVOStandard* standard);
  virtual bool GetSDIOut1Standard(KIVOStandard& standard);
  virtual bool SetSDIOut2Standard(KIVOStandard standard);
  virtual bool GetSDIOut2Standard(KIVOStandard* standard);
  virtual bool GetSDIOut2Standard(KIVOStandard& standard);
  virtual bool SetSDIOut3Standard(KIVOStandard standard);
  virtual bool GetSDIOut3Standard(KIVOStandard* standard);
  virtual bool GetSDIOut3Standard(KIVOStandard& standard);
  virtual bool SetSDIOut4Standard(KIVOStandard standard);
  virtual bool GetSDIOut4Standard(KIVOStandard* standard);
  virtual bool GetSDIOut4Standard(KIVOStandard& standard);
  virtual bool SetSDIOut5Standard(KIVOStandard standard);
  virtual bool GetSDIOut5Standard(KIVOStandard* standard);
  virtual bool GetSDIOut5Standard(KIVOStandard& standard);
  virtual bool SetSDIOut6Standard(KIVOStandard standard);
  virtual bool GetSDIOut6Standard(KIVOStandard* standard);
  virtual bool GetSDIOut6Standard(KIVOStandard& standard);
  virtual bool SetSDIOut7Standard(KIVOStandard standard);
  virtual bool GetSDIOut7Standard(KIVOStandard* standard);
  virtual bool GetSDIOut7Standard(KIVOStandard& standard);
  virtual bool SetSDIOut8Standard(KIVOStandard standard);
  virtual bool GetSDIOut8Standard(KIVOStandard* standard);
  virtual bool GetSDIOut8Standard(KIVOStandard& standard);
  // Sets SDI output 0-3's standard to that of whatever feeds it, following the crosspoint
  // selects back (at most six steps) to a frame buffer, an SDI input or the converter. False for
  // other outputs, a failed select read, or a source whose standard cannot be told.
  virtual bool SetSDIOutputStandardFromSource(uint32_t output);
  // Formats from receiver fields, without register access.
  virtual KIVOVideoFormat GetVideoFormatFromInputFields(KIVOFrameRate rate, uint32_t scanCode,
                                                        bool progressive);
  virtual KIVOVideoFormat GetVideoFormatFromRateAndStandard(KIVOFrameRate rate,
                                                            KIVOStandard standard);
  // The older one-byte status: rate in bits 0-2 (plus `rateBit3`), code in bits 4-6.
  virtual KIVOVideoFormat GetVideoFormatFromStatusByte(uint32_t status, uint32_t rateBit3);
  // The format on SDI input 1-8. `progressive` tells segmented-frame signals (and 3G level B)
  // from the interlaced ones the receiver reports alike.
  virtual KIVOVideoFormat GetSDIIn1VideoFormat(bool progressive = false);
  virtual KIVOVideoFormat GetSDIIn2VideoFormat(bool progressive = false);
  virtual KIVOVideoFormat GetSDIIn3VideoFormat(bool progressive = false);
  virtual KIVOVideoFormat GetSDIIn4VideoFormat(bool progressive = false);
  virtual KIVOVideoFormat GetSDIIn5VideoFormat(bool progressive = false);
  virtual KIVOVideoFormat GetSDIIn6VideoFormat(bool progressive = false);
  virtual KIVOVideoFormat GetSDIIn7VideoFormat(bool progressive = false);
  virtual KIVOVideoFormat GetSDIIn8VideoFormat(bool progressive = false);
  // The format on input `index` of the device's older numbering of its inputs.
  virtual KIVOVideoFormat GetInputVideoFormatByIndex(uint32_t index, bool progressive = false);
  // The format on `source`; 0 for the sources that are not format inputs.
  virtual KIVOVideoFormat GetInputVideoFormat(KIVOInputSource source, bool progressive = false);
  // The format on SDI input `input` (0-7).
  virtual KIVOVideoFormat GetSDIInputVideoFormat(uint32_t input, bool progressive = false);
  virtual KIVOVideoFormat GetHDMIInputVideoFormat();
  virtual KIVOVideoFormat GetAnalogInputVideoFormat();
  // 525 (32) or 625 (33) when the analog receiver reports a standard-definition signal.
  virtual KIVOVideoFormat GetAnalogInputSDFormat();
  virtual KIVOVideoFormat GetReferenceVideoFormat();
  // Bits 0 and 1 of SDI input `input`'s 3G status group (bit 0 flags a level B signal), and the
  // pointer forms for inputs 1-4.
  virtual bool GetSDIInput3GStatusFirstBit(uint32_t input, bool* flag);
  virtual bool GetSDIInput3GStatusFirstBit(uint32_t input, bool& flag);
  virtual bool GetSDIIn1_3GStatusFirstBit(bool* flag);
  virtual bool GetSDIIn2_3GStatusFirstBit(bool* flag);
  virtual bool GetSDIIn3_3GStatusFirstBit(bool* flag);
  virtual bool GetSDIIn4_3GStatusFirstBit(bool* flag);
  virtual bool GetSDIInput3GStatusSecondBit(uint32_t input, bool* flag);
  virtual bool GetSDIInput3GStatusSecondBit(uint32_t input, bool& flag);
  virtual bool GetSDIIn1_3GStatusSecondBit(bool* flag);
  virtual bool GetSDIIn2_3GStatusSecondBit(bool* flag);
  virtual bool GetSDIIn3_3GStatusSecondBit(bool* flag);
  virtual bool GetSDIIn4_3GStatusSecondBit(bool* flag);
  // The positional connector fields, in slot order (interfaces/connector_fields.inc).
#include "kivo/card/interfaces/connector_fields.inc"
  // Direction of bidirectional SDI connector 0-7: one bit of register 256 each; any other
  // connector number uses connector 0's bit.
  virtual bool SetSDIDirection(uint32_t connector, bool flag);
  virtual bool GetSDIDirection(uint32_t connector, bool* flag);
  virtual bool GetSDIDirection(uint32_t connector, bool& flag);
  // Bits 3, 24 and 25 of SDI output `output`'s control register.
  virtual bool SetSDIOutputControlBit3(uint32_t output, bool flag);
  virtual bool GetSDIOutputControlBit3(uint32_t output, bool* flag);
  virtual bool GetSDIOutputControlBit3(uint32_t output, bool& flag);
  virtual bool SetSDIOutputControlBit24(uint32_t output, bool flag);
  virtual bool GetSDIOutputControlBit24(uint32_t output, bool* flag);
  virtual bool GetSDIOutputControlBit24(uint32_t output, bool& flag);
  virtual bool SetSDIOutputControlBit25(uint32_t output, bool flag);
  virtual bool GetSDIOutputControlBit25(uint32_t output, bool* flag);
  virtual bool GetSDIOutputControlBit25(uint32_t output, bool& flag);
  // The SDI bypass watchdog. Every write of its control or time-out register is preceded by a
  // kick (two fixed words into the kick registers); a failed kick writes nothing and answers
  // false. Bit getters store 0 or 1 only after a successful read.
  virtual bool KickSDIWatchdog();
  virtual bool GetSDIWatchdogBit12(uint32_t* value);
  virtual bool GetSDIWatchdogBit12(uint32_t& value);
  virtual bool GetSDIWatchdogBit8(uint32_t* value);
  virtual bool GetSDIWatchdogBit8(uint32_t& value);
  virtual bool GetSDIWatchdogBit9(uint32_t* value);
  virtual bool GetSDIWatchdogBit9(uint32_t& value);
  virtual bool GetSDIWatchdogBit0(uint32_t* value);
  virtual bool GetSDIWatchdogBit0(uint32_t& value);
  // Writes 1 only for the value 1, else 0.
  virtual bool SetSDIWatchdogBit0(uint32_t value);
  virtual bool GetSDIWatchdogBit1(uint32_t* value);
  virtual bool GetSDIWatchdogBit1(uint32_t& value);
  virtual bool SetSDIWatchdogBit1(uint32_t value);
  virtual bool GetSDIWatchdogBit4(bool* flag);
  virtual bool GetSDIWatchdogBit4(bool& flag);
  virtual bool SetSDIWatchdogBit4(bool flag);
  virtual bool GetSDIWatchdogBit5(bool* flag);
  virtual bool GetSDIWatchdogBit5(bool& flag);
  virtual bool SetSDIWatchdogBit5(bool flag);
  virtual bool GetSDIWatchdogTimeout(uint32_t* value);
  virtual bool GetSDIWatchdogTimeout(uint32_t& value);
  virtual bool SetSDIWatchdogTimeout(uint32_t value);
  // The whole set-up: the getter fills `state` only when all eight reads succeed; the setter
  // writes bit 0, bit 1, the time-out, bit 4 and bit 5 in that order and answers true only when
  // all five writes succeeded.
  virtual bool GetSDIWatchdogState(SDIWatchdogState* state);
  virtual bool GetSDIWatchdogState(SDIWatchdogState& state);
  virtual bool SetSDIWatchdogState(const SDIWatchdogState& state);
  // Bits 0-3 of the DC1 register (354) as flags (convert/dc1_fields.inc).
#include "kivo/card/convert/dc1_fields.inc"
  // Bit 2 of SDI input `input`'s 3G status group, on devices with extended controls only.
  virtual bool SetSDIInputControlBit(uint32_t input, bool flag);
  virtual bool GetSDIInputControlBit(uint32_t input, bool* flag);
  virtual bool GetSDIInputControlBit(uint32_t input, bool& flag);
  // Bits 23 and 22 of an SDI output's control register, on devices with extended controls only.
  virtual bool SetSDIOutputControlBit23(uint32_t output, bool flag);
  virtual bool GetSDIOutputControlBit23(uint32_t output, bool* flag);
  virtual bool GetSDIOutputControlBit23(uint32_t output, bool& flag);
  virtual bool SetSDIOutputControlBit22(uint32_t output, bool flag);
  virtual bool GetSDIOutputControlBit22(uint32_t output, bool* flag);
  virtual bool GetSDIOutputControlBit22(uint32_t output, bool& flag);
  // The TRS error bits of SDI input 0-7 (bit input / 16 + input of register 491); false when
  // the read fails.
  virtual bool GetTRSErrorStatusLow(uint32_t input);
  virtual bool GetTRSErrorStatusHigh(uint32_t input);
  // Serial port 0 or 1, on devices that have it. Parity 0, 1 or 2 (bits 12-13: bit 13 set reads
  // 0, else bit 12 set 2, else 1); baud rate 38400, 19200 or 9600 (bits 16-18).
  virtual bool SetRS422Parity(uint32_t port, uint32_t parity);
  virtual bool GetRS422Parity(uint32_t port, uint32_t* parity);
  virtual bool GetRS422Parity(uint32_t port, uint32_t& parity);
  virtual bool SetRS422BaudRate(uint32_t port, uint32_t rate);
  virtual bool GetRS422BaudRate(uint32_t port, uint32_t* rate);
  virtual bool GetRS422BaudRate(uint32_t port, uint32_t& rate);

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
#undef KIVO_FORMAT_FIELD_OPS
#undef KIVO_FORMAT_CHANNEL_GETTER
#undef KIVO_FORMAT_GETTER
#undef KIVO_CSC_FIELD_OPS
#undef KIVO_CSC_FLAG_GETTERS
#undef KIVO_CSC_FLAG_OPS
#undef KIVO_OPERATION_FORWARD
#undef KIVO_IDENTITY_FIELD_VALUE
#undef KIVO_NONVIRTUAL
