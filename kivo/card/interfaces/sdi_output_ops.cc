// SDI outputs: the standard each transmits, its control bits and the direction of the
// bidirectional connectors. An output index above 7 is refused without an access; a connector
// index above 7 uses connector 0's bit. The field operations are the rows of
// sdi_format_fields.inc and sdi_extended_fields.inc, defined here.

#include <iterator>

#include "kivo/card/field_accessors.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/register_map.h"
#include "kivo/hardware/register_tables.h"

namespace {

constexpr RegisterField kStandardField{0x7, 0};
// The direction bit of connectors 0-7 in the direction control register; every connector
// number past the table shares connector 0's bit.
constexpr uint32_t kDirectionBits[] = {28, 29, 30, 31, 24, 25, 26, 27};
RegisterField DirectionBit(uint32_t connector) {
  return BitField(connector < std::size(kDirectionBits) ? kDirectionBits[connector]
                                                        : kDirectionBits[0]);
}

}  // namespace

// The rows, after the fields they name.
#include "kivo/card/interfaces/sdi_extended_fields.inc"
#include "kivo/card/interfaces/sdi_format_fields.inc"

bool CKIVOCard::SetSDIDirection(uint32_t connector, bool flag) {
  return WriteFlag(*this, kRegSDIDirectionControl, DirectionBit(connector), flag);
}
bool CKIVOCard::GetSDIDirection(uint32_t connector, bool* flag) {
  return flag && GetSDIDirection(connector, *flag);
}
bool CKIVOCard::GetSDIDirection(uint32_t connector, bool& flag) {
  return ReadFlag(*this, kRegSDIDirectionControl, DirectionBit(connector), flag);
}
