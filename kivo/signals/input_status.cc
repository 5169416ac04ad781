/*
 * Answers an input number with its label, its status text or its detected format, the first two
 * from one table indexed by that number, and gives an empty or unknown result for a number out of
 * range.
 */
#include "kivo/hardware/device_inputs.h"
#include "kivo/signals/status.h"

namespace {

// Label and status text of each input, in DeviceInput order.
struct InputRow {
  const char* label;
  void (CKIVOStatus::*text)(std::string&);
};
// A new input needs its row here: a missing one still compiles and leaves null pointers at the
// end.
constexpr InputRow kInputRows[kNumDeviceInputs] = {
    {"SDI In 1", &CKIVOStatus::GetSDIIn1FormatString},
    {"SDI In 2", &CKIVOStatus::GetSDIIn2FormatString},
    {"SDI In 3", &CKIVOStatus::GetSDIIn3FormatString},
    {"SDI In 4", &CKIVOStatus::GetSDIIn4FormatString},
    {"SDI In 5", &CKIVOStatus::GetSDIIn5FormatString},
    {"SDI In 6", &CKIVOStatus::GetSDIIn6FormatString},
    {"SDI In 7", &CKIVOStatus::GetSDIIn7FormatString},
    {"SDI In 8", &CKIVOStatus::GetSDIIn8FormatString},
    {"HDMI In", &CKIVOStatus::GetHDMIInFormatString},
    {"Analog In", &CKIVOStatus::GetAnalogInFormatString},
    {"Reference", &CKIVOStatus::GetReferenceFormatString},
};

}  // namespace

std::string_view InputStatusLabel(uint32_t input) {
  return input < kNumDeviceInputs ? kInputRows[input].label : "";
}

void InputStatusText(CKIVOStatus& card, uint32_t input, std::string& text) {
  text.clear();
  if (input >= kNumDeviceInputs) return;
  const auto query = kInputRows[input].text;
  (card.*query)(text);
}

KIVOVideoFormat DetectedInputFormat(CKIVOStatus& card, uint32_t input) {
  // SDI inputs hold the lowest numbers, so the number is also the index: input 2, "SDI In 3", asks
  // for index 2.
  if (input < kNumDeviceSDIInputs) return card.GetSDIInputVideoFormat(input, false);
  if (input == kDeviceInputHDMI) return card.GetHDMIInputVideoFormat();
  if (input == kDeviceInputAnalog) return card.GetAnalogInputVideoFormat();
  if (input == kDeviceInputReference) return card.GetReferenceVideoFormat();
  return KIVO_FORMAT_UNKNOWN;
}
