// The reference source of the outputs' timing: bits 10-12 of register 0, extended to sources
// 8-11 by bit 0 of register 267 on devices with more than four channels.

#include "kivo/card/card.h"
#include "kivo/card/card_fields.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/register_map.h"

namespace {

constexpr RegisterField kReferenceField{0x1C00, 10};
constexpr RegisterField kReferenceExtensionField{0x1, 0};
// Bits 4-5 of register 95: the reference port's selection. Writing 2 clears bit 4 (LTC input
// off) and sets bit 5.
constexpr RegisterField kReferencePortField{0x30, 4};
constexpr uint32_t kReferencePortToReference = 2;

constexpr uint32_t kVirtualRegisterReference = 10120;
constexpr uint32_t kFirstExtendedSource = 8;
constexpr uint32_t kExtendedChannelThreshold = 4;

bool HasReferenceExtension(int32_t deviceID) {
  return DeviceCountVideoOutputs(static_cast<uint32_t>(deviceID)) > kExtendedChannelThreshold;
}

}  // namespace

bool CKIVOCard::SetReference(KIVOReferenceSource source) {
  const auto id = static_cast<uint32_t>(_boardID);
  if (DeviceSharesLTCWithReference(id) && source == 0)
    WriteField(*this, kRegFS1ReferenceSelect, kReferencePortField, kReferencePortToReference);
  const bool extension = source >= kFirstExtendedSource;
  const uint32_t value = extension ? source - kFirstExtendedSource : source;
  if (HasReferenceExtension(_boardID))
    WriteFlag(*this, kRegGlobalControl2, kReferenceExtensionField, extension);
  return WriteField(*this, RegGlobalControl, kReferenceField, value);
}
bool CKIVOCard::GetReference(KIVOReferenceSource& source) {
  uint32_t value = 0;
  if (!ReadField(*this, RegGlobalControl, kReferenceField, value)) return false;
  bool extension = false;
  if (HasReferenceExtension(_boardID) &&
      ReadFlag(*this, kRegGlobalControl2, kReferenceExtensionField, extension) && extension &&
      value < 4)
    value += kFirstExtendedSource;
  source = static_cast<KIVOReferenceSource>(value);
  return true;
}

bool CKIVOCard::SetReferenceField(uint32_t value, bool throughVirtualRegister) {
  if (!throughVirtualRegister) return WriteField(*this, RegGlobalControl, kReferenceField, value);
  const uint32_t selection = value == 0 ? 1 : value == 3 ? 0 : 2;
  return WriteRegister(kVirtualRegisterReference, selection);
}
bool CKIVOCard::GetReferenceField(uint32_t& value) {
  return ReadField(*this, RegGlobalControl, kReferenceField, value);
}
