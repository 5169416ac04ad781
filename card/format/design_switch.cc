// The format-driven FPGA design switch.

#include "card/card.h"

bool CKIVOCard::SwitchDesignForFormat(KIVOVideoFormat /*format*/) {
  // Only one device changes designs with the formats, and it judges by the detected input
  // format, which this library does not read yet: no format calls for a switch.
  return false;
}
