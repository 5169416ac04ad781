#pragma once
// Which SDI input a KIVOInputSource names. Besides the named values (0 SDI 1, 2 SDI 2, 6 SDI 3,
// 7 SDI 4, 14-17 SDI 5-8), the values 4, 5, 8-13 and 18-25 are further names of SDI inputs that
// the audio and timecode source selections accept. Pure lookups.

#include <cstdint>
#include <optional>

#include "kivo/card/interfaces/interface_types.h"

// The SDI input (0-7) `source` names; nothing for analog (1), HDMI (3) and values above 25.
std::optional<uint32_t> SDIInputOfSource(KIVOInputSource source);
// The first input source naming SDI input `input` (0-7): 0, 2, 6, 7, 14, 15, 16, 17; nothing
// above 7.
std::optional<KIVOInputSource> SourceOfSDIInput(uint32_t input);
