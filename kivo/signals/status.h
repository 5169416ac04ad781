#pragma once
// CKIVOStatus: the status-reporting level of the device chain. It describes the card in words a
// person reads: the device's short name, the video format the card is set to, and the formats
// detected on each input and on the reference. It adds no members and reads no register itself:
// every text comes from a card operation and a name table. Each query replaces the whole text;
// an absent, unknown or unreadable signal gives the empty text.

#include <string>
#include <string_view>

#include "kivo/card/card.h"

class CKIVOStatus : public CKIVOCard {
 public:
  CKIVOStatus(uint16_t boardNumber = 0, bool displayErrorMessage = false, uint16_t boardType = 0,
              const char* hostName = nullptr)
      : CKIVOCard(boardNumber, displayErrorMessage, boardType, hostName) {}
  ~CKIVOStatus() override = default;

  // The short name of GetDeviceID(): "???" for an unknown ID, "(Not Found)" without a device.
  virtual void GetDeviceString(std::string& text);
  // The name of channel 1's video format; "Unsupported format" when the card's settings form
  // none (GetVideoFormat has then shown its own message).
  virtual void GetVideoFormatString(std::string& text);
  // The name of the format detected on SDI input 1 ... 8.
  virtual void GetSDIIn1FormatString(std::string& text);
  virtual void GetSDIIn2FormatString(std::string& text);
  virtual void GetSDIIn3FormatString(std::string& text);
  virtual void GetSDIIn4FormatString(std::string& text);
  virtual void GetSDIIn5FormatString(std::string& text);
  virtual void GetSDIIn6FormatString(std::string& text);
  virtual void GetSDIIn7FormatString(std::string& text);
  virtual void GetSDIIn8FormatString(std::string& text);
  // The name of the format detected on the HDMI input, the analog input, the reference.
  virtual void GetHDMIInFormatString(std::string& text);
  virtual void GetAnalogInFormatString(std::string& text);
  virtual void GetReferenceFormatString(std::string& text);
  // The name of the format detected on `source` (progressive false).
  virtual void GetInputFormatString(KIVOInputSource source, std::string& text);
};

// Each input of the device (DeviceInput of hardware/device_inputs.h, 0-10) with its label on
// the status display ("SDI In 1", "HDMI In", "Reference"), its status text (the CKIVOStatus
// query for that input) and the format detected on it (KIVO_FORMAT_UNKNOWN without a signal).
// An input above 10 gives "", the empty text and KIVO_FORMAT_UNKNOWN.
std::string_view InputStatusLabel(uint32_t input);
void InputStatusText(CKIVOStatus& card, uint32_t input, std::string& text);
KIVOVideoFormat DetectedInputFormat(CKIVOStatus& card, uint32_t input);
