#include "kivo/signals/status.h"

#include "kivo/hardware/device_table.h"
#include "kivo/video/video_format_table.h"

namespace {

constexpr const char* kUnsupportedFormat = "Unsupported format";

// The display name of `format`; empty for 0 and every value without a name.
void FormatName(KIVOVideoFormat format, std::string& text) {
  text.assign(GetVideoFormatName(format));
}

}  // namespace

void CKIVOStatus::GetDeviceString(std::string& text) {
  DeviceIDToShortName(static_cast<uint32_t>(GetDeviceID()), text);
}

void CKIVOStatus::GetVideoFormatString(std::string& text) {
  KIVOVideoFormat format = KIVO_FORMAT_UNKNOWN;
  if (GetVideoFormat(format, 0))
    FormatName(format, text);
  else
    text.assign(kUnsupportedFormat);
}

#define KIVO_INPUT_FORMAT_STRING(Name, source) \
  void CKIVOStatus::Name(std::string& text) { GetInputFormatString(source, text); }
KIVO_INPUT_FORMAT_STRING(GetSDIIn1FormatString, KIVO_INPUTSOURCE_SDI1)
KIVO_INPUT_FORMAT_STRING(GetSDIIn2FormatString, KIVO_INPUTSOURCE_SDI2)
KIVO_INPUT_FORMAT_STRING(GetSDIIn3FormatString, KIVO_INPUTSOURCE_SDI3)
KIVO_INPUT_FORMAT_STRING(GetSDIIn4FormatString, KIVO_INPUTSOURCE_SDI4)
KIVO_INPUT_FORMAT_STRING(GetSDIIn5FormatString, KIVO_INPUTSOURCE_SDI5)
KIVO_INPUT_FORMAT_STRING(GetSDIIn6FormatString, KIVO_INPUTSOURCE_SDI6)
KIVO_INPUT_FORMAT_STRING(GetSDIIn7FormatString, KIVO_INPUTSOURCE_SDI7)
KIVO_INPUT_FORMAT_STRING(GetSDIIn8FormatString, KIVO_INPUTSOURCE_SDI8)
#undef KIVO_INPUT_FORMAT_STRING

void CKIVOStatus::GetHDMIInFormatString(std::string& text) {
  FormatName(GetHDMIInputVideoFormat(), text);
}

void CKIVOStatus::GetAnalogInFormatString(std::string& text) {
  FormatName(GetAnalogInputVideoFormat(), text);
}

void CKIVOStatus::GetReferenceFormatString(std::string& text) {
  FormatName(GetReferenceVideoFormat(), text);
}

void CKIVOStatus::GetInputFormatString(KIVOInputSource source, std::string& text) {
  FormatName(GetInputVideoFormat(source, false), text);
}
