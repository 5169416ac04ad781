#pragma once
// Vocabulary of the colour-space converters (CSCs) and lookup tables (LUTs).

#include <cstdint>

// How a CSC with the extended register block is set up (bits 28-29 of its block register).
// 3 holds for a whole group of four CSCs and is allowed only on its first CSC (1 or 5).
using KIVOCSCMode = uint32_t;
inline constexpr KIVOCSCMode kCSCModeNone = 0;  // no CSC (the getter's answer for a bad index)
inline constexpr KIVOCSCMode kCSCModeField0 = 1;
inline constexpr KIVOCSCMode kCSCModeBit29 = 2;
inline constexpr KIVOCSCMode kCSCModeGroup = 3;

// The library's built-in transfer curves. 0-2 and any value above 7 are the identity.
using KIVOLUTCurve = uint32_t;
inline constexpr KIVOLUTCurve kLUTCurveIdentity = 0;
inline constexpr KIVOLUTCurve kLUTCurvePower = 3;            // power 11/9, full range
inline constexpr KIVOLUTCurve kLUTCurveRec709 = 4;           // BT.709 against a 1.8 power law
inline constexpr KIVOLUTCurve kLUTCurvePowerVideo = 5;       // curve 3 inside 64-940
inline constexpr KIVOLUTCurve kLUTCurveRec709Video = 6;      // curve 4 inside 64-940
inline constexpr KIVOLUTCurve kLUTCurveRangeConversion = 7;  // video range <-> full range
inline constexpr KIVOLUTCurve kLUTCurveLast = 7;

inline constexpr uint32_t kCSCCount = 8;  // CSC indexes 0-7
inline constexpr uint32_t kCSCCoefficientCount = 10;
inline constexpr uint32_t kLUTCount = 8;       // LUT indexes 0-7
inline constexpr uint32_t kLUTEntries = 1024;  // entries per colour component
inline constexpr uint32_t kLUTBanksPerLUT = 2;
