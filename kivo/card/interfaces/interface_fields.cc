// The plain field operations of the connector registers: analog output and input control, SDI
// outputs 1 and 2, HDMI output, 3D and input control and status: one definition per row of
// output_control_fields.inc and connector_fields.inc, each one masked access of the field its
// row names.

#include "kivo/card/field_accessors.h"
#include "kivo/hardware/register_map.h"

// The rows, after the register names they use.
#include "kivo/card/interfaces/connector_fields.inc"
#include "kivo/card/interfaces/output_control_fields.inc"

// Bit 4 of the HDMI input control reads inverted: `cleared` is true when the bit is 0.
bool CKIVOCard::SetHDMIInputControlBit4Cleared(bool cleared) {
  return WriteFlag(*this, FieldOf(kRegHDMIInputControl, 0x10, 4), !cleared);
}
bool CKIVOCard::GetHDMIInputControlBit4Cleared(bool* cleared) {
  return cleared && GetHDMIInputControlBit4Cleared(*cleared);
}
bool CKIVOCard::GetHDMIInputControlBit4Cleared(bool& cleared) {
  bool set = false;
  if (!ReadFlag(*this, FieldOf(kRegHDMIInputControl, 0x10, 4), set)) return false;
  cleared = !set;
  return true;
}
