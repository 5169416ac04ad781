// VPID words of the SDI inputs (received) and outputs (inserted). An input register holds the
// four VPID bytes in reverse order and is valid only while the input's 3G status flags it; an
// output's words are inserted while bits 26 and 27 of its control register are set. The
// fixed-input and fixed-output forms are the rows of vpid_rp188_fields.inc, defined here.

#include "kivo/card/field_accessors.h"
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

// The words fixed output `output` (0-7) inserts, as ReadOutputWords reads them; output 2's word A
// comes from output 1's word B register on the quirk device.
bool ReadFixedOutputWords(CKIVOCard& card, uint32_t output, uint32_t* vpidA, uint32_t* vpidB) {
  const uint32_t regA = output == 1 && card.GetDeviceID() == kDeviceOut2VPIDQuirk
                            ? kSDIOutVPIDBRegs[0]
                            : kSDIOutVPIDARegs[output];
  return ReadOutputWords(card, regA, kSDIOutVPIDBRegs[output], vpidA, vpidB);
}

}  // namespace

// The rows, after the helpers they call.
#include "kivo/card/timecode/vpid_rp188_fields.inc"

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
