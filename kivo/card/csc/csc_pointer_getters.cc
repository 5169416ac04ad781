// The pointer forms of the colour-conversion getters: each answers false for a null pointer and
// otherwise reads like its reference form.

#include "kivo/card/card.h"

// The && stops at a null pointer before *value is evaluated. *value is an lvalue, so the call
// resolves to the reference overload and not back to this one. False therefore means either a null
// pointer or a failed read.
bool CKIVOCard::GetColorCorrectionBits17And18(bool selector, uint32_t* value) {
  return value && GetColorCorrectionBits17And18(selector, *value);
}
bool CKIVOCard::GetLUTBankSelect(uint32_t lut, uint32_t* bank) {
  return bank && GetLUTBankSelect(lut, *bank);
}
bool CKIVOCard::GetLUTHostAccessBank(uint32_t* bank, uint32_t lut) {
  return bank && GetLUTHostAccessBank(*bank, lut);
}
bool CKIVOCard::GetColorCorrectionBits0To9(bool selector, uint32_t* value) {
  return value && GetColorCorrectionBits0To9(selector, *value);
}
bool CKIVOCard::GetCSCSDMatrixSelect(bool* sd, uint32_t csc) {
  return sd && GetCSCSDMatrixSelect(*sd, csc);
}
// Reads register 376 without looking at the device's LUT layout, whereas GetLUTHostAccessBank
// picks the layout first. The bank counts across LUTs, two for each: LUT 3 yields 6 or 7.
bool CKIVOCard::GetLUTHostAccessBankV2(uint32_t* bank, uint32_t lut) {
  return bank && GetLUTHostAccessBankV2(*bank, lut);
}
bool CKIVOCard::GetLUTBankSelectV2(uint32_t lut, uint32_t* bank) {
  return bank && GetLUTBankSelectV2(lut, *bank);
}
bool CKIVOCard::GetCSCCoefficients34Bit31(uint32_t* value, uint32_t csc) {
  return value && GetCSCCoefficients34Bit31(*value, csc);
}
bool CKIVOCard::GetCSCCoefficients12Bit31(uint32_t* value, uint32_t csc) {
  return value && GetCSCCoefficients12Bit31(*value, csc);
}
bool CKIVOCard::GetCSCCoefficients12Bit29(uint32_t* value, uint32_t csc) {
  return value && GetCSCCoefficients12Bit29(*value, csc);
}
bool CKIVOCard::GetCSCCoefficients12Bit28(bool* on, uint32_t csc) {
  return on && GetCSCCoefficients12Bit28(*on, csc);
}
// The parameter points to a whole array of ten, so the compiler rejects an array of another size.
// The reference form stores each pair as soon as its register is read, so a failure at the third
// register leaves the first four elements already overwritten.
bool CKIVOCard::GetCSCCoefficients(uint32_t (*coefficients)[10], uint32_t csc) {
  return coefficients && GetCSCCoefficients(*coefficients, csc);
}
bool CKIVOCard::GetCSCCoefficientsExtended(uint32_t (*coefficients)[10], uint32_t csc) {
  return coefficients && GetCSCCoefficientsExtended(*coefficients, csc);
}
bool CKIVOCard::GetColorCorrectionBit29(uint32_t* value) {
  return value && GetColorCorrectionBit29(*value);
}
bool CKIVOCard::GetFS1ProcAmpC1Y(uint32_t* value) { return value && GetFS1ProcAmpC1Y(*value); }
bool CKIVOCard::GetFS1ProcAmpC1CB(uint32_t* value) { return value && GetFS1ProcAmpC1CB(*value); }
bool CKIVOCard::GetFS1ProcAmpC1CR(uint32_t* value) { return value && GetFS1ProcAmpC1CR(*value); }
bool CKIVOCard::GetFS1ProcAmpC2CB(uint32_t* value) { return value && GetFS1ProcAmpC2CB(*value); }
bool CKIVOCard::GetFS1ProcAmpC2CR(uint32_t* value) { return value && GetFS1ProcAmpC2CR(*value); }
bool CKIVOCard::GetFS1ProcAmpOffsetY(uint32_t* value) {
  return value && GetFS1ProcAmpOffsetY(*value);
}
