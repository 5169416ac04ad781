/*
 * Tells which registers survive a design load by testing the number against a short list of
 * ranges, both ends included.
 */
#include "kivo/hardware/design_load.h"

namespace kivo {
namespace {

struct RegisterRange {
  uint32_t first, last;
};
constexpr RegisterRange kKeptAcrossDesignLoad[] = {{17, 17}, {48, 48}, {51, 63}, {70, 125}};

}  // namespace

bool IsKeptAcrossDesignLoad(uint32_t reg) {
  for (const RegisterRange& range : kKeptAcrossDesignLoad)
    if (reg >= range.first && reg <= range.last) return true;
  return false;
}

}  // namespace kivo
