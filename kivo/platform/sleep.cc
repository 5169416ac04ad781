/*
 * Wraps std::this_thread::sleep_for, so a pause lasts at least the time given.
 */
#include "kivo/platform/sleep.h"

#include <chrono>
#include <thread>

namespace kivo::platform {
void SleepMilliseconds(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
}  // namespace kivo::platform
