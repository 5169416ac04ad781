#pragma once
// Progress of a configuration-flash operation, as the card publishes it in virtual registers
// 10368 (total work in bytes), 10369 (work done) and 10370 (state).

#include <cstdint>
#include <functional>

enum KIVOFlashState : uint32_t {
  KIVOFlashErasing = 0,
  KIVOFlashProgramming = 3,
  KIVOFlashVerifying = 4,
  KIVOFlashFinished = 5,
};

struct FlashProgress {
  uint32_t total = 0;
  uint32_t done = 0;
  uint32_t state = KIVOFlashFinished;
};

// Called by the flash operations each time they publish progress, on the calling thread.
using FlashProgressObserver = std::function<void(const FlashProgress&)>;
