#pragma once
// The picture `kivoctl lut show --png` draws: a LUT bank's three components against the input
// code, with axes, ticks and code values, a title and a legend.

#include <string>

#include "kivo/card/csc/lut_access.h"

namespace kivoctl {

// Writes the plot of `contents` titled `title` to `path` as a PNG picture. Each component has
// its colour (red, green, blue); where components coincide their line is drawn in turns of
// each colour, so that no component hides another. Throws OperationError when the file cannot
// be written.
void WriteLutPlot(const std::string& path, const LUTContents& contents, const std::string& title);

}  // namespace kivoctl
