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

#include "card/video_types.h"
#include "card/vidproc_types.h"
#include "device/win_driver_interface.h"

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

  // ---- Video processors and mixers (vidproc.cc) ---------------------------------------------
  // Whole registers: the shared crosspoint, split and pan controls, the line count, and each
  // processor's control, mixer coefficient (65536 = all foreground) and flat matte value.
  // Every getter taking a pointer answers false for null and otherwise reads like the next one.
  virtual bool SetVidProcXptControl(uint32_t value);
  virtual bool GetVidProcXptControl(uint32_t* value);
  virtual bool GetVidProcXptControl(uint32_t& value);
  virtual bool SetSplitControl(uint32_t value);
  virtual bool GetSplitControl(uint32_t* value);
  virtual bool GetSplitControl(uint32_t& value);
  virtual bool GetLineCount(uint32_t* value);
  virtual bool GetLineCount(uint32_t& value);
  virtual bool SetPanControl(uint32_t value);
  virtual bool GetPanControl(uint32_t* value);
  virtual bool GetPanControl(uint32_t& value);
  virtual bool SetVidProc1Control(uint32_t value);
  virtual bool GetVidProc1Control(uint32_t* value);
  virtual bool GetVidProc1Control(uint32_t& value);
  virtual bool SetVidProc2Control(uint32_t value);
  virtual bool GetVidProc2Control(uint32_t* value);
  virtual bool GetVidProc2Control(uint32_t& value);
  virtual bool SetVidProc3Control(uint32_t value);
  virtual bool GetVidProc3Control(uint32_t* value);
  virtual bool GetVidProc3Control(uint32_t& value);
  virtual bool SetVidProc4Control(uint32_t value);
  virtual bool GetVidProc4Control(uint32_t* value);
  virtual bool GetVidProc4Control(uint32_t& value);
  virtual bool SetMixer1Coefficient(uint32_t value);
  virtual bool GetMixer1Coefficient(uint32_t* value);
  virtual bool GetMixer1Coefficient(uint32_t& value);
  virtual bool SetMixer2Coefficient(uint32_t value);
  virtual bool GetMixer2Coefficient(uint32_t* value);
  virtual bool GetMixer2Coefficient(uint32_t& value);
  virtual bool SetMixer3Coefficient(uint32_t value);
  virtual bool GetMixer3Coefficient(uint32_t* value);
  virtual bool GetMixer3Coefficient(uint32_t& value);
  virtual bool SetMixer4Coefficient(uint32_t value);
  virtual bool GetMixer4Coefficient(uint32_t* value);
  virtual bool GetMixer4Coefficient(uint32_t& value);
  virtual bool SetFlatMatteValue(uint32_t value);
  virtual bool GetFlatMatteValue(uint32_t* value);
  virtual bool GetFlatMatteValue(uint32_t& value);
  virtual bool SetFlatMatte2Value(uint32_t value);
  virtual bool GetFlatMatte2Value(uint32_t* value);
  virtual bool GetFlatMatte2Value(uint32_t& value);
  virtual bool SetFlatMatte3Value(uint32_t value);
  virtual bool GetFlatMatte3Value(uint32_t* value);
  virtual bool GetFlatMatte3Value(uint32_t& value);
  virtual bool SetFlatMatte4Value(uint32_t value);
  virtual bool GetFlatMatte4Value(uint32_t* value);
  virtual bool GetFlatMatte4Value(uint32_t& value);

  // Fields of the control register of processor `index` (0-3). An index at or beyond the
  // device's processor count answers false without an access. The foreground and background
  // getters preset 3 and the mode getter 4 before the check, so a refused or failed read leaves
  // the preset; GetMixerBit27Clear leaves its flag untouched on failure.
  virtual bool SetMixerControlBit13(uint16_t index, bool flag);
  virtual bool GetMixerControlBit13(uint16_t index, bool* flag);
  virtual bool GetMixerControlBit13(uint16_t index, bool& flag);
  virtual bool SetMixerForegroundControl(uint16_t index, VidProcLayerControl control);
  virtual bool GetMixerForegroundControl(uint16_t index, VidProcLayerControl* control);
  virtual bool GetMixerForegroundControl(uint16_t index, VidProcLayerControl& control);
  virtual bool SetMixerBackgroundControl(uint16_t index, VidProcLayerControl control);
  virtual bool GetMixerBackgroundControl(uint16_t index, VidProcLayerControl* control);
  virtual bool GetMixerBackgroundControl(uint16_t index, VidProcLayerControl& control);
  virtual bool SetMixerMode(uint16_t index, VidProcMode mode);
  virtual bool GetMixerMode(uint16_t index, VidProcMode* mode);
  virtual bool GetMixerMode(uint16_t index, VidProcMode& mode);
  // flag = bit 27 of the whole register is 0.
  virtual bool GetMixerBit27Clear(uint16_t index, bool* flag);
  virtual bool GetMixerBit27Clear(uint16_t index, bool& flag);

  // Bits 11-12 of processor 1's control register (register 9), passed through as a number.
  virtual bool SetVidProc1ControlBits11_12(uint32_t value);
  virtual bool GetVidProc1ControlBits11_12(uint32_t* value);
  virtual bool GetVidProc1ControlBits11_12(uint32_t& value);

 private:
  // Brings frameBufferSize and numFrameBuffers up to date from the card's current settings.
  void RefreshFrameMemory();
};
