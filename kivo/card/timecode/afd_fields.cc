// The AFD fields of the VANC grabber (register 167) and of the SDI 1 and 2 inserters (171,
// 172): one definition per row of afd_fields.inc, each one masked access of the field its row
// names.

#include "kivo/card/field_accessors.h"
#include "kivo/hardware/register_map.h"

namespace {

constexpr CardField Grabber(RegisterField f) { return {kRegAFDVANCGrabber, f}; }
constexpr CardField Inserter1(RegisterField f) { return {kRegAFDVANCInserterSDI1, f}; }
constexpr CardField Inserter2(RegisterField f) { return {kRegAFDVANCInserterSDI2, f}; }

constexpr RegisterField kBits0To3{0xF, 0};
constexpr RegisterField kBit4{0x10, 4};
constexpr RegisterField kBit7{0x80, 7};
constexpr RegisterField kBits12And13{0x3000, 12};
constexpr RegisterField kBits16To26{0x7FF0000, 16};

}  // namespace

#include "kivo/card/timecode/afd_fields.inc"
