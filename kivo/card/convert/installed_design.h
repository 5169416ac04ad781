#pragma once
// The FPGA design a card runs, as the driver reports it.

#include <cstdint>

class CKIVOCard;

// The bitfile type code of the main FPGA's bitfile information; 0 when the driver cannot tell.
uint32_t InstalledDesign(CKIVOCard& card);
