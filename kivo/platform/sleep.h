#pragma once
#include <cstdint>

namespace kivo::platform {
// Suspends the calling thread for `milliseconds`.
void SleepMilliseconds(uint32_t milliseconds);
}  // namespace kivo::platform
