// The format-driven FPGA design switch of the converter card: the design follows the line
// counts of the formats on the converter's two sides.

#include "kivo/card/card.h"
#include "kivo/card/convert/converter_designs.h"
#include "kivo/card/convert/installed_design.h"
#include "kivo/hardware/device_table.h"

namespace {

// Bit 30 of this driver-kept word blocks every format-driven design switch.
constexpr uint32_t kDesignSwitchFlagsRegister = 10100;
constexpr uint32_t kDesignSwitchBlocked = 0x40000000;

}  // namespace

uint32_t InstalledDesign(CKIVOCard& card) {
  BitfileInformation info{};
  return card.DriverGetBitFileInformation(info, 0) ? info.bitfileType : 0;
}

uint32_t CKIVOCard::GetDesignForFormat(uint32_t deviceID, KIVOVideoFormat format, bool force) {
  uint32_t keepDesign = 0;
  if (GetVirtualRegister10270(keepDesign) && keepDesign == 1) force = true;
  uint32_t flags = 0;
  ReadRegister(kDesignSwitchFlagsRegister, &flags);
  if (flags & kDesignSwitchBlocked) return 0;
  if (deviceID != DEVICE_ID_MARAV_SLATE) return 0;

  // f: the format of the frame-buffer side; s: the one on the converter's other side.
  KIVOVideoFormat f = format;
  if (f == KIVO_FORMAT_UNKNOWN) {
    KIVOVideoFormat programmed = KIVO_FORMAT_UNKNOWN;
    if (GetVideoFormat(programmed, 0)) f = programmed;
  }
  uint32_t other = 0;
  GetVirtualRegister10020(other);
  const auto s = static_cast<KIVOVideoFormat>(other);

  // Conversions run from the frame buffer to the other side, except while capturing a signal
  // that carries the other side's format.
  int comparison = CompareFormatLineCounts(f, s);
  KIVOMode mode = KIVOModeDisplay;
  GetMode(0, mode);
  if (mode == KIVOModeCapture) {
    uint32_t secondInput = 0;
    GetVirtualRegister10021(secondInput);
    const KIVOVideoFormat arriving = GetInputVideoFormat(
        secondInput == 1 ? KIVO_INPUTSOURCE_SDI2 : KIVO_INPUTSOURCE_SDI1, false);
    if (arriving == s && s != f) comparison = CompareFormatLineCounts(s, f);
  }
  const uint32_t wanted = GetConverterDesign(comparison, f, s);
  const uint32_t installed = InstalledDesign(*this);
  return force && wanted != 0 && wanted != installed ? wanted : 0;
}

bool CKIVOCard::SwitchDesignForFormat(KIVOVideoFormat format) {
  const auto deviceID = static_cast<uint32_t>(GetDeviceID());
  const uint32_t design = GetDesignForFormat(deviceID, format, false);
  return design != 0 && SwitchBitfile(deviceID, design);
}
