/*
 * Translates both ways between input sources and SDI inputs through one table; where several
 * sources name the same input, the reverse lookup settles on the lowest-numbered source.
 */
#include "kivo/card/interfaces/input_sources.h"

#include <iterator>

namespace {

constexpr int kNone = -1;
// The SDI input of every input source 0-25.
constexpr int kSDIInputOfSource[kNumInputSources] = {
    0, kNone, 1, kNone, 0, 1, 2, 3, 2, 3, 0, 1, 2, 3,  // 0-13
    4, 5,     6, 7,     4, 5, 6, 7, 4, 5, 6, 7,        // 14-25
};

}  // namespace

std::optional<uint32_t> SDIInputOfSource(KIVOInputSource source) {
  if (source >= std::size(kSDIInputOfSource) || kSDIInputOfSource[source] == kNone)
    return std::nullopt;
  return static_cast<uint32_t>(kSDIInputOfSource[source]);
}

std::optional<KIVOInputSource> SourceOfSDIInput(uint32_t input) {
  // The ascending order matters: input 2 is held by sources 6, 8 and 12, and 6 is returned.
  for (uint32_t source = 0; source < std::size(kSDIInputOfSource); ++source)
    if (kSDIInputOfSource[source] == static_cast<int>(input))
      return static_cast<KIVOInputSource>(source);
  return std::nullopt;
}
