// Bits 0-3 of the DC1 register (354), each a flag: one definition per row of dc1_fields.inc.

#include "kivo/card/field_accessors.h"
#include "kivo/hardware/register_map.h"

// The rows, after the register names they use.
#include "kivo/card/convert/dc1_fields.inc"
