#include "kivo/sim/sim_audio.h"

#include <atomic>

#include "kivo/hardware/audio_layout.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/register_tables.h"
#include "kivo/sim/sim_driver.h"
#include "kivo/sim/sim_engine.h"

namespace kivo::sim {
namespace {

constexpr uint64_t kNsPerSecond = 1000000000;

SimAudioState& AudioState(const SimCardView& card) {
  return *card.StateAt<SimAudioState>(kAudioStateOffset);
}

uint64_t LoadTime(const uint64_t& t) {
  return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(t)).load(std::memory_order_acquire);
}

// The audio system whose `table` entry is `registerNumber`, when the device has that system.
int SystemOf(const SimCardView& card, const uint32_t (&table)[9], uint32_t registerNumber) {
  const uint32_t count = DeviceCountAudioSystems(card.header->deviceId);
  for (uint32_t s = 0; s < count && s < kSimAudioSystems; ++s)
    if (table[s] == registerNumber) return static_cast<int>(s);
  return -1;
}

// Sample frames recorded in `ns` nanoseconds.
uint64_t FramesIn(uint64_t ns) {
  return ns / kNsPerSecond * kAudioSampleRate + ns % kNsPerSecond * kAudioSampleRate / kNsPerSecond;
}

}  // namespace

bool IsAudioControlRegister(uint32_t registerNumber) {
  for (uint32_t s = 0; s < kSimAudioSystems; ++s)
    if (kAudioControlRegs[s] == registerNumber) return true;
  return false;
}

bool IsAudioInputPositionRegister(uint32_t registerNumber) {
  for (uint32_t s = 0; s < kSimAudioSystems; ++s)
    if (kAudioInputLastAddrRegs[s] == registerNumber) return true;
  return false;
}

uint32_t AudioRecordOffset(const SimCardView& card, uint32_t system, uint64_t nowNs) {
  if (system >= kSimAudioSystems) return 0;
  const SimAudioAnchor& anchor = AudioState(card).systems[system];
  const uint32_t control = LoadWord(anchor.control);
  if (!AudioRecordRunning(control)) return 0;
  const uint64_t frameBytes = uint64_t{AudioChannelsOfControl(control)} * kAudioBytesPerSample;
  const uint64_t wrap = AudioWrapAddress(AudioBufferSizeCodeOfControl(control));
  const uint64_t since = LoadTime(anchor.timeNs);
  const uint64_t frames = AudioRecordPaused(control) || nowNs < since ? 0 : FramesIn(nowNs - since);
  const uint64_t start = LoadWord(anchor.offset) % wrap / frameBytes;
  // The wrap address holds a whole number of frames for every channel count.
  return static_cast<uint32_t>((start + frames % (wrap / frameBytes)) * frameBytes % wrap);
}

void AudioBeforeRead(SimHandle& handle, uint32_t registerNumber) {
  const SimCardView& card = handle.card();
  const int system = SystemOf(card, kAudioInputLastAddrRegs, registerNumber);
  if (system < 0) return;
  EngineLock lock(*handle.mapping);
  StoreWord(*card.Register(registerNumber), AudioRecordOffset(card, system, MonotonicNs()));
}

void AudioAfterWrite(SimHandle& handle, uint32_t registerNumber) {
  const SimCardView& card = handle.card();
  const int system = SystemOf(card, kAudioControlRegs, registerNumber);
  if (system < 0) return;
  EngineLock lock(*handle.mapping);
  SimAudioAnchor& anchor = AudioState(card).systems[system];
  const uint64_t now = MonotonicNs();
  const uint32_t control = LoadWord(*card.Register(registerNumber));
  StoreWord(anchor.offset, AudioRecordRunning(control) ? AudioRecordOffset(card, system, now) : 0);
  std::atomic_ref<uint64_t>(anchor.timeNs).store(now, std::memory_order_release);
  StoreWord(anchor.control, control);
}

void ResetSimAudio(const SimCardView& card) {
  for (SimAudioAnchor& anchor : AudioState(card).systems) {
    std::atomic_ref<uint64_t>(anchor.timeNs).store(0, std::memory_order_release);
    StoreWord(anchor.offset, 0);
    StoreWord(anchor.control, 0);
  }
}

}  // namespace kivo::sim
