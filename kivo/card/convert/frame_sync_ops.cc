// The fields of the two frame synchronisers: selector false is frame sync 1 (register 132),
// true frame sync 2 (register 134).

#include "kivo/card/card_fields.h"
#include "kivo/hardware/register_map.h"

namespace {

// Only the register depends on the selector; mask and shift are the same for both synchronisers,
// so one row below serves the two.
constexpr uint32_t FrameSyncRegister(bool selector) {
  return selector ? kRegFrameSync2Control : kRegFrameSync1Control;
}

}  // namespace

// A row defines a setter and two getters, which CKIVOCard must declare under the same names. The
// pointer getter tests for null before it dereferences, then calls the reference overload. Mask
// and shift have to describe the same bits: 0x3F000000 with 24 gives field values 0-63, 0x700 with
// 8 gives 0-7.
#define KIVO_FRAME_SYNC_FIELD(Name, mask, shift)                                        \
  bool CKIVOCard::Set##Name(bool selector, uint32_t value) {                            \
    return WriteCheckedField(*this, FrameSyncRegister(selector), {mask, shift}, value); \
  }                                                                                     \
  bool CKIVOCard::Get##Name(bool selector, uint32_t* value) {                           \
    return value && Get##Name(selector, *value);                                        \
  }                                                                                     \
  bool CKIVOCard::Get##Name(bool selector, uint32_t& value) {                           \
    return ReadField(*this, FrameSyncRegister(selector), {mask, shift}, value);         \
  }

// clang-format off
KIVO_FRAME_SYNC_FIELD(FrameSyncBits24To29, 0x3F000000, 24)
KIVO_FRAME_SYNC_FIELD(FrameSyncBits8To10,  0x700,       8)
KIVO_FRAME_SYNC_FIELD(FrameSyncBits4To7,   0xF0,        4)
KIVO_FRAME_SYNC_FIELD(FrameSyncBits0To3,   0xF,         0)
// clang-format on

#undef KIVO_FRAME_SYNC_FIELD
