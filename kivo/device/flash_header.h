#pragma once
// Decoding of the FPGA bitfile header kept at the start of the configuration flash.

#include <cstddef>
#include <cstdint>

#include "kivo/hardware/driver_types.h"

namespace kivo {

// Decodes a bitfile header (prefix, fields 'a' design, 'b' part, 'c' date, 'd' time, 'e'
// configuration length) and checks the sync word: where the part name puts it, else where a
// bitfile's header ends when it is opened (CKIVOBitfile::Open), so that every bitfile that opens
// reads back from the flash it was programmed into. On success fills
// the date, time, design name, part name and bitfile length of `info` and answers true; any
// mismatch answers false. Reads at most `size` bytes of `data`.
bool DecodeFlashBitfileHeader(const uint8_t* data, size_t size, BitfileInformation& info);

}  // namespace kivo
