// LUT banks, host access and downloads, for both LUT register layouts:
//   layout 1: registers 68 and 69 (colour-correction control) and bits 30-31 of register 0;
//   layout 2: register 376 (bits 0-7 host-access enable, 8-15 host-access bank, 16-23 bank
//             select, one bit per LUT).
// The host writes a LUT bank through three windows (registers 512, 1024 and 1536, one per colour
// component) while the bank is addressed; word k holds entry 2k in bits 6-15 and entry 2k + 1 in
// bits 22-31.

#include <cmath>
#include <cstdio>

#include "kivo/card/card_fields.h"
#include "kivo/card/csc/csc_widgets.h"
#include "kivo/card/csc/lut_access.h"
#include "kivo/hardware/device_caps.h"

namespace {

constexpr uint32_t kRegCh1ColorCorrection = 68;
constexpr uint32_t kRegCh2ColorCorrection = 69;
constexpr uint32_t kRegLUTControlV2 = 376;
constexpr uint32_t kWindowWords = 512;

RegisterField Bit(uint32_t bit) { return {1u << bit, bit}; }

// Layout 1: where each LUT's bank select bit lives.
struct BitPlace {
  uint32_t reg;
  uint32_t bit;
};
constexpr BitPlace kBankSelectV1[] = {{kRegCh1ColorCorrection, 16},
                                      {kRegCh2ColorCorrection, 16},
                                      {kRegCh2ColorCorrection, 30},
                                      {kRegCh2ColorCorrection, 31},
                                      {kRegCh1ColorCorrection, 21}};

// Layout 1: host-access banks come in three ranges, each addressed by a few field writes. A
// step writes `value`, or the bank minus the range's first bank when `value` is kBankOffset.
constexpr uint32_t kBankOffset = 0xFFFFFFFF;
struct BankStep {
  uint32_t reg;
  RegisterField field;
  uint32_t value;
};
constexpr RegisterField kBit28{0x10000000, 28};
constexpr RegisterField kBit29{0x20000000, 29};
constexpr RegisterField kBits30_31{0xC0000000, 30};
constexpr RegisterField kBit20{0x100000, 20};
struct BankRange {
  uint32_t first, last;
  bool clearBit28First;  // on devices with five LUTs and on 0x10478350
  BankStep steps[4];
  uint32_t stepCount;
};
constexpr BankRange kHostBankRangesV1[] = {
    {0, 3, true, {{kRegCh1ColorCorrection, kBit29, 0}, {0, kBits30_31, kBankOffset}}, 2},
    {4,
     7,
     true,
     {{kRegCh1ColorCorrection, kBit29, 1}, {kRegCh1ColorCorrection, kBits30_31, kBankOffset}},
     2},
    {8,
     9,
     false,
     {{kRegCh1ColorCorrection, kBit29, 0},
      {0, kBits30_31, 0},
      {kRegCh1ColorCorrection, kBit28, 1},
      {kRegCh1ColorCorrection, kBit20, kBankOffset}},
     4},
};
// Layout 1: the field a LUT's host-access bank is read from, and the bank it counts from.
struct BankRead {
  uint32_t reg;
  RegisterField field;
  uint32_t base;
};
constexpr BankRead kHostBankReadV1[] = {{0, kBits30_31, 0},
                                        {0, kBits30_31, 0},
                                        {kRegCh1ColorCorrection, kBits30_31, 4},
                                        {kRegCh1ColorCorrection, kBits30_31, 4},
                                        {kRegCh1ColorCorrection, kBit20, 8}};

bool IsLayout2(CKIVOCard& card) { return DeviceLUTGeneration(card.GetDeviceID()) == 2; }

// Entry value as stored: rounded half up and limited to 0-1023 in double first, so that no
// value (NaN included) overflows the conversion.
uint32_t EntryBits(double value) {
  const double v = value + 0.5;
  if (!(v >= 0)) return 0;
  if (v >= 1023) return 1023;
  return static_cast<uint32_t>(v);
}

}  // namespace

bool CKIVOCard::SetLUTBankSelect(uint32_t lut, uint32_t bank) {
  if (IsLayout2(*this)) return SetLUTBankSelectV2(lut, bank);
  if (lut >= std::size(kBankSelectV1) || bank > 1) return false;
  return WriteField(*this, kBankSelectV1[lut].reg, Bit(kBankSelectV1[lut].bit), bank);
}
bool CKIVOCard::GetLUTBankSelect(uint32_t lut, uint32_t* bank) {
  return bank && GetLUTBankSelect(lut, *bank);
}
bool CKIVOCard::GetLUTBankSelect(uint32_t lut, uint32_t& bank) {
  if (IsLayout2(*this)) return GetLUTBankSelectV2(lut, bank);
  if (lut >= std::size(kBankSelectV1)) return false;
  return ReadField(*this, kBankSelectV1[lut].reg, Bit(kBankSelectV1[lut].bit), bank);
}

bool CKIVOCard::SetLUTHostAccessBank(uint32_t bank) {
  if (IsLayout2(*this)) return SetLUTHostAccessBankV2(bank);
  const uint32_t id = GetDeviceID();
  for (const BankRange& range : kHostBankRangesV1) {
    if (bank < range.first || bank > range.last) continue;
    if (range.clearBit28First && (DeviceCountLUTs(id) == 5 || id == 0x10478350) &&
        !WriteField(*this, kRegCh1ColorCorrection, kBit28, 0))
      return false;
    for (uint32_t s = 0; s < range.stepCount; ++s) {
      const BankStep& step = range.steps[s];
      const uint32_t value = step.value == kBankOffset ? bank - range.first : step.value;
      if (!WriteField(*this, step.reg, step.field, value)) return false;
    }
    return true;
  }
  return false;
}
bool CKIVOCard::GetLUTHostAccessBank(uint32_t* bank, uint32_t lut) {
  return bank && GetLUTHostAccessBank(*bank, lut);
}
bool CKIVOCard::GetLUTHostAccessBank(uint32_t& bank, uint32_t lut) {
  if (IsLayout2(*this)) return GetLUTHostAccessBankV2(bank, lut);
  if (lut >= std::size(kHostBankReadV1)) return false;
  const BankRead& place = kHostBankReadV1[lut];
  uint32_t value = 0;
  if (!ReadField(*this, place.reg, place.field, value)) return false;
  bank = value + place.base;
  return true;
}

bool CKIVOCard::SetLUTHostAccessEnable(bool enable, uint32_t lut) {
  if (!IsLayout2(*this) || lut >= kLUTCount) return false;
  return WriteFlag(*this, kRegLUTControlV2, Bit(lut), enable);
}

bool CKIVOCard::SetLUTHostAccessBankV2(uint32_t bank) {
  if (bank >= kLUTCount * kLUTBanksPerLUT) return false;
  return WriteField(*this, kRegLUTControlV2, Bit(8 + bank / 2), bank & 1);
}
bool CKIVOCard::GetLUTHostAccessBankV2(uint32_t* bank, uint32_t lut) {
  return bank && GetLUTHostAccessBankV2(*bank, lut);
}
bool CKIVOCard::GetLUTHostAccessBankV2(uint32_t& bank, uint32_t lut) {
  uint32_t value = 0;
  if (lut >= kLUTCount || !ReadField(*this, kRegLUTControlV2, Bit(8 + lut), value)) return false;
  bank = value + 2 * lut;
  return true;
}
bool CKIVOCard::SetLUTBankSelectV2(uint32_t lut, uint32_t bank) {
  return lut < kLUTCount && bank <= 1 && WriteField(*this, kRegLUTControlV2, Bit(16 + lut), bank);
}
bool CKIVOCard::GetLUTBankSelectV2(uint32_t lut, uint32_t* bank) {
  return bank && GetLUTBankSelectV2(lut, *bank);
}
bool CKIVOCard::GetLUTBankSelectV2(uint32_t lut, uint32_t& bank) {
  return lut < kLUTCount && ReadField(*this, kRegLUTControlV2, Bit(16 + lut), bank);
}

bool CKIVOCard::WriteLUTTables(const double* table) {
  volatile uint32_t* windows[3];
  if (!table || !LUTWindows(*this, windows)) return false;
  for (uint32_t k = 0; k < kWindowWords; ++k) {
    const uint32_t word = (EntryBits(table[2 * k + 1]) << 22) | (EntryBits(table[2 * k]) << 6);
    for (volatile uint32_t* window : windows) window[k] = word;
  }
  return true;
}

bool CKIVOCard::DownloadLUT(const double* table, uint32_t lut, uint32_t bank) {
  if (DeviceCountLUTs(GetDeviceID()) == 0) return true;
  LUTHostAccess access(*this, lut, bank);
  return access.ok() && WriteLUTTables(table);
}

bool CKIVOCard::UpdateQ7LUTSelect(KIVOVideoFormat format, bool force) {
  uint32_t modeWord = 0;
  if (!(GetVirtualRegister10270(modeWord) && modeWord == 1) && !force) return true;
  std::fputs("UpdateQ7LUTSelect deprecated!!!\n", stdout);
  const uint32_t id = GetDeviceID();
  if (!DeviceSupportsColorCorrection(id)) return true;
  uint32_t mode = 0, range = 0;
  if (!ReadRegister(10043, &mode)) mode = 0;
  if (!ReadRegister(10045, &range)) range = 0;
  if (format == KIVO_FORMAT_UNKNOWN) GetVideoFormat(format, 0);
  const bool sd = IsSDVideoFormatCode(format);
  // The curve for each LUT mode: the power curve for SD, BT.709 for HD, in the video range
  // when the range flag is set.
  const KIVOLUTCurve power = range ? kLUTCurvePowerVideo : kLUTCurvePower;
  const KIVOLUTCurve rec709 = range ? kLUTCurveRec709Video : kLUTCurveRec709;
  KIVOLUTCurve curve = 2;
  switch (mode) {
    case 0:
      curve = 1;
      break;
    case 1:
      curve = sd ? power : rec709;
      break;
    case 3:
      curve = power;
      break;
    case 4:
      curve = rec709;
      break;
  }
  uint32_t override = 0;
  if (curve != 1 && ReadRegister(10267, &override) && override != 0) curve = override;
  uint32_t loaded = 0;
  const bool haveLoaded = ReadRegister(10044, &loaded);
  if (curve == 1 || (haveLoaded && curve == loaded)) return true;

  double table[kLUTEntries];
  bool ok = true;
  for (uint32_t direction = 0; direction < kLUTBanksPerLUT; ++direction) {
    GenerateLUTCurve(curve, direction, table);
    for (uint32_t lut = 0; lut < kLUTCount; ++lut)
      if (DeviceHasLUT(id, lut)) ok = DownloadLUT(table, lut, direction) && ok;
  }
  // Only a curve that reached every LUT counts as loaded.
  return ok && WriteRegister(10044, curve);
}
