// Text forms of the calculator's numbers: reading the multiplier field and printing a
// quantity of bytes with a decimal prefix.
#pragma once

#include <string>
#include <string_view>

namespace bitflow {

// Reads a decimal floating-point number from the start of `text`: leading white space, an
// optional sign, digits, an optional decimal point with digits and an optional exponent.
// Reading stops at the first character that does not fit; text holding no number gives 0.
// The value is rounded once, to single precision.
float ParseMultiplier(std::string_view text);

// The quantity as "<number> <prefix>Bytes": x is divided by the largest power of 1000 (up to
// 1000^6, prefixes K M G T P E) that it strictly exceeds and printed with two decimals, e.g.
// 10487102 -> "10.49 MBytes". Quantities of at most 1000 (zero, negative, not a number) are
// printed as they are: 1000 -> "1000.00 Bytes".
std::string FormatQuantity(float x);

}  // namespace bitflow
