// VPID words of the SDI inputs (received) and outputs (inserted). An input register holds the
// four VPID bytes in reverse order and is valid only while the input's 3G status flags it; an
// output's words are inserted while bits 26 and 27 of its control register are set.

#include "kivo/card/card_fields.h"
#include "kivo/hardware/input_status_layout.h"
#include "kivo/hardware/register_map.h"
#include "kivo/hardware/register_tables.h"
#include "kivo/video/vpid.h"

namespace {

constexpr RegisterField kInsertBit27 = BitField(27);
constexpr RegisterField kInsertBit26 = BitField(26);
// Output 2's fixed getter reads word A from output 1's word B register on this device.
constexpr int32_t kDeviceOut2VPIDQuirk = 0x10196500;

// Reads word `which` of the input when its presence bit is set; `word` stays 0 otherwise.
// False when the status or the word cannot be read.
bool ReadPresentWord(CKIVOCard& card, const SDIInput3GGroup& group, uint32_t presentBit,
                     uint32_t reg, uint32_t& word) {
  bool present = false;
  if (!ReadFlag(card, group.registerNumber, BitField(group.shift + presentBit), present))
    return false;
  return !present || ReadField(card, reg, kWholeRegister, word);
}

// Reads word A, then word B of an output; the outputs are written only when both reads
// succeed, and a null output is skipped.
bool ReadOutputWords(CKIVOCard& card, uint32_t regA, uint32_t regB, uint32_t* vpidA,
                     uint32_t* vpidB) {
  uint32_t a = 0, b = 0;
  if (!ReadField(card, regA, kWholeRegister, a) || !ReadField(card, regB, kWholeRegister, b))
    return false;
  if (vpidA) *vpidA = a;
  if (vpidB) *vpidB = b;
  return true;
}

}  // namespace

bool CKIVOCard::GetSDIInputVPID(uint32_t input, uint32_t* vpidA, uint32_t* vpidB) {
  const auto group = SDIInput3GStatusGroup(input);
  if (!group) return false;
  uint32_t a = 0, b = 0;
  if (!ReadPresentWord(*this, *group, k3GVPIDAPresentBit, kSDIInVPIDARegs[input], a) ||
      !ReadPresentWord(*this, *group, k3GVPIDBPresentBit, kSDIInVPIDBRegs[input], b))
    return false;
  if (vpidA) *vpidA = ReverseVPIDBytes(a);
  if (vpidB) *vpidB = ReverseVPIDBytes(b);
  return true;
}
bool CKIVOCard::GetSDIInputVPID(uint32_t input, uint32_t& vpidA, uint32_t& vpidB) {
  return GetSDIInputVPID(input, &vpidA, &vpidB);
}

#define KIVO_SDI_IN_VPID(n)                                             \
  bool CKIVOCard::GetSDIIn##n##VPID(uint32_t* vpidA, uint32_t* vpidB) { \
    return GetSDIInputVPID(n - 1, vpidA, vpidB);                        \
  }                                                                     \
  bool CKIVOCard::GetSDIIn##n##VPID(uint32_t& vpidA, uint32_t& vpidB) { \
    return GetSDIInputVPID(n - 1, &vpidA, &vpidB);                      \
  }
KIVO_SDI_IN_VPID(1)
KIVO_SDI_IN_VPID(2)
KIVO_SDI_IN_VPID(3)
KIVO_SDI_IN_VPID(4)
#undef KIVO_SDI_IN_VPID

bool CKIVOCard::SetSDIOutputVPID(uint32_t vpidA, uint32_t vpidB, uint32_t output) {
  const auto control = ChannelRegister(kSDIOutControlRegs, output);
  if (!control) return false;
  const uint32_t regA = kSDIOutVPIDARegs[output], regB = kSDIOutVPIDBRegs[output];
  if (vpidA != 0)
    return WriteField(*this, regA, kWholeRegister, vpidA) &&
           WriteField(*this, regB, kWholeRegister, vpidB) &&
           WriteFlag(*this, *control, kInsertBit27, true) &&
           WriteFlag(*this, *control, kInsertBit26, true);
  return WriteFlag(*this, *control, kInsertBit27, false) &&
         WriteFlag(*this, *control, kInsertBit26, false) &&
         WriteField(*this, regA, kWholeRegister, 0) && WriteField(*this, regB, kWholeRegister, 0);
}
bool CKIVOCard::GetSDIOutputVPID(uint32_t* vpidA, uint32_t* vpidB, uint32_t output) {
  return vpidA && vpidB && GetSDIOutputVPID(*vpidA, *vpidB, output);
}
bool CKIVOCard::GetSDIOutputVPID(uint32_t& vpidA, uint32_t& vpidB, uint32_t output) {
  if (output >= RegisterTableEntries(kSDIOutVPIDARegs)) return false;
  return ReadOutputWords(*this, kSDIOutVPIDARegs[output], kSDIOutVPIDBRegs[output], &vpidA, &vpidB);
}

// The fixed forms of output n; `regA` is the register its getter reads word A from.
#define KIVO_SDI_OUT_VPID(n, regA)                                              \
  bool CKIVOCard::SetSDIOut##n##VPID(uint32_t vpidA, uint32_t vpidB) {          \
    return SetSDIOutputVPID(vpidA, vpidB, n - 1);                               \
  }                                                                             \
  bool CKIVOCard::GetSDIOut##n##VPID(uint32_t* vpidA, uint32_t* vpidB) {        \
    return ReadOutputWords(*this, regA, kSDIOutVPIDBRegs[n - 1], vpidA, vpidB); \
  }                                                                             \
  bool CKIVOCard::GetSDIOut##n##VPID(uint32_t& vpidA, uint32_t& vpidB) {        \
    return GetSDIOut##n##VPID(&vpidA, &vpidB);                                  \
  }
KIVO_SDI_OUT_VPID(1, kRegSDIOut1VPIDA)
KIVO_SDI_OUT_VPID(2, GetDeviceID() == kDeviceOut2VPIDQuirk ? kRegSDIOut1VPIDB : kRegSDIOut2VPIDA)
KIVO_SDI_OUT_VPID(3, kRegSDIOut3VPIDA)
KIVO_SDI_OUT_VPID(4, kRegSDIOut4VPIDA)
KIVO_SDI_OUT_VPID(5, kRegSDIOut5VPIDA)
KIVO_SDI_OUT_VPID(6, kRegSDIOut6VPIDA)
KIVO_SDI_OUT_VPID(7, kRegSDIOut7VPIDA)
KIVO_SDI_OUT_VPID(8, kRegSDIOut8VPIDA)
#undef KIVO_SDI_OUT_VPID
