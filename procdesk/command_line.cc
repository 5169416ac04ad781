#include "procdesk/command_line.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace procdesk {

std::vector<std::string> SplitCommandLine(int argc, const char* const* argv) {
  return std::vector<std::string>(argv, argv + argc);
}

Settings ParseCommandLine(const std::vector<std::string>& arguments) {
  Settings settings;
  if (arguments.size() != 3) return settings;
  settings.boardNumber = TruncatedNumber(arguments[1]);
  // A negative number wraps to a vid-proc number far outside 1-4, which selects nothing.
  settings.vidProcNumber = static_cast<uint32_t>(TruncatedNumber(arguments[2]));
  return settings;
}

int32_t TruncatedNumber(const std::string& text) {
  const double value = std::trunc(std::strtod(text.c_str(), nullptr));
  if (std::isnan(value)) return 0;
  // Saturate rather than convert an out-of-range double, which has no defined result.
  if (value <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (value >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

}  // namespace procdesk
