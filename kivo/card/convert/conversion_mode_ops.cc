// Conversion modes: programming the converter's fields for a mode (and, on the converter card,
// the FPGA design the mode needs), and reading the mode back from the standards.

#include "kivo/card/card.h"
#include "kivo/card/convert/conversion_modes.h"
#include "kivo/card/convert/installed_design.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_table.h"
#include "kivo/video/video_format_table.h"

namespace {

constexpr uint32_t kHighestReadBackInputStandard = 4;

}  // namespace

bool CKIVOCard::SetConversionMode(KIVOConversionMode mode) {
  const ConversionModeRow* row = FindConversionMode(mode);
  if (!row) return false;
  const auto deviceID = static_cast<uint32_t>(_boardID);
  bool ok = SetConverterInputStandard(row->inputStandard);
  ok = SetConverterOutputStandard(row->outputStandard) && ok;
  // A second converter runs at the rates of the mode's formats (modes without formats set none).
  if (DeviceCountFormatConverters(deviceID) == 2 && row->input != KIVO_FORMAT_UNKNOWN) {
    ok = SetConverterInputFrameRate(GetFrameRateForFormat(row->input)) && ok;
    ok = SetConverterOutputFrameRate(GetFrameRateForFormat(row->output)) && ok;
  }
  ok = SetConversionControlBit6(row->bit6) && ok;
  ok = SetConversionControlBit15(row->bit15) && ok;
  if (deviceID == DEVICE_ID_MARAV_SLATE && row->design != 0 &&
      row->design != InstalledDesign(*this))
    ok = SwitchBitfile(deviceID, row->design) && ok;
  return ok;
}

bool CKIVOCard::GetConversionMode(KIVOConversionMode* mode) {
  return mode && GetConversionMode(*mode);
}

bool CKIVOCard::GetConversionMode(KIVOConversionMode& mode) {
  mode = KIVO_CONVERSION_MODE_NONE;
  KIVOStandard input = KIVO_STANDARD_UNKNOWN, output = KIVO_STANDARD_UNKNOWN;
  if (!GetConverterInputStandard(input) || !GetConverterOutputStandard(output)) return false;
  if (input > kHighestReadBackInputStandard) return false;
  mode = GetConversionModeForStandards(input, output);
  return true;
}
