#pragma once
// What `kivoctl bitfile info` reports about an open bitfile, as JSON.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "kivo/device/bitfile.h"
#include "tools/kivoctl/hex_text.h"

namespace kivoctl {

// The header of `bitfile` (opened from `path`): design, part, date, time, the lengths and the
// device the design is for (null when none is known).
nlohmann::json BitfileJson(CKIVOBitfile& bitfile, const std::string& path);

}  // namespace kivoctl
