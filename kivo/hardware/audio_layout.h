#pragma once
// How an audio system's control register lays out its channel count and buffer, shared by the
// card's audio operations and the simulated card that fills the buffer.

#include <cstdint>

#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_table.h"

// Control register: bit 20 selects 16 channels; otherwise bit 16 selects 8 channels over 6.
inline constexpr uint32_t kAudio16ChannelsBit = 20;
inline constexpr uint32_t kAudio8ChannelsBit = 16;
// Control register bits 29-30: the buffer size code.
inline constexpr uint32_t kAudioBufferSizeMask = 0x60000000;
inline constexpr uint32_t kAudioBufferSizeShift = 29;

// The channel count the control register selects: 16, 8 or 6.
constexpr uint32_t AudioChannelsOfControl(uint32_t control) {
  if ((control >> kAudio16ChannelsBit) & 1) return 16;
  return ((control >> kAudio8ChannelsBit) & 1) ? 8 : 6;
}

// Bytes of an audio buffer for a buffer size code: 1 is 4 MB, 3 is 8 MB, any other 1 MB.
constexpr uint32_t AudioBufferBytes(uint32_t sizeCode) {
  return sizeCode == 1 ? 0x400000 : sizeCode == 3 ? 0x800000 : 0x100000;
}
// Where the hardware wraps to the start of the buffer: 255/256 of its size.
constexpr uint32_t AudioWrapAddress(uint32_t sizeCode) {
  return AudioBufferBytes(sizeCode) / 256 * 255;
}

// The record side of an audio system: it writes sample frames of `channels` 32-bit samples at
// 48 kHz into its input buffer, and the input last address register holds the byte offset of
// the last frame it wrote, wrapping to 0 at the wrap address. It records while control bit 0
// is set (cleared, it is stopped with the offset back at 0); while bit 11 is set as well it is
// paused where it is. A sample is 24 bits, signed, in the upper 24 bits of its 32-bit word (the
// low byte is 0), so that the word reads as a 32-bit signed sample.
//
// The play side reads sample frames of the same layout from its output buffer at 48 kHz while
// control bit 9 is set, and the output last address register then holds the byte offset of the
// frame it plays, wrapping at the wrap address the same way (starting at 0 each time play is
// started; stopped, the register keeps what was written to it).
inline constexpr uint32_t kAudioSampleRate = 48000;
inline constexpr uint32_t kAudioBytesPerSample = 4;
inline constexpr uint32_t kAudioSampleShift = 8;  // the 24-bit sample's place in its word
inline constexpr uint32_t kAudioRecordRunBit = 0;
inline constexpr uint32_t kAudioPlayRunBit = 9;
inline constexpr uint32_t kAudioRecordPauseBit = 11;

// The audio system an SDI output carries, in the output's control register (kSDIOutControlRegs):
// a 3-bit number whose bits 2, 1 and 0 lie in these register bits, for the first and the
// second data stream.
inline constexpr uint32_t kSDIOutputAudioSystemBits[2][3] = {{18, 28, 30}, {19, 29, 31}};
// The audio system the first data stream of an SDI output with control word `control` carries.
constexpr uint32_t SDIOutputAudioSystemOfControl(uint32_t control) {
  uint32_t system = 0;
  for (uint32_t bit : kSDIOutputAudioSystemBits[0]) system = system << 1 | ((control >> bit) & 1);
  return system;
}

constexpr uint32_t AudioBufferSizeCodeOfControl(uint32_t control) {
  return (control & kAudioBufferSizeMask) >> kAudioBufferSizeShift;
}
constexpr bool AudioRecordRunning(uint32_t control) { return (control >> kAudioRecordRunBit) & 1; }
constexpr bool AudioRecordPaused(uint32_t control) { return (control >> kAudioRecordPauseBit) & 1; }
constexpr bool AudioPlayRunning(uint32_t control) { return (control >> kAudioPlayRunBit) & 1; }

// Where an audio system's buffers lie in on-board memory: each in an 8 MB unit of its own,
// counted down from the top of memory (DeviceMemoryTop, or the end of the frame units on
// devices without top-down DMA) as the top-down transfers count: system s's output buffer in
// unit 2s, its input buffer in unit 2s + 1 (so DmaReadTopDown with index 2s + 1 reads the input
// buffer of system s).
inline constexpr uint32_t kAudioBufferUnitBytes = 0x800000;
constexpr uint32_t AudioBufferTopDownIndex(uint32_t system, bool input) {
  return 2 * system + (input ? 1 : 0);
}
// The top of the memory the buffers are counted down from.
inline uint64_t AudioMemoryTop(uint32_t deviceId) {
  if (const uint32_t top = DeviceMemoryTop(deviceId)) return top;
  return uint64_t{DeviceCountFrameUnits(deviceId)} * kAudioBufferUnitBytes;
}
// The byte address of the buffer in the device's memory; 0 when it would lie below address 0.
inline uint64_t AudioBufferAddress(uint32_t deviceId, uint32_t system, bool input) {
  const uint64_t top = AudioMemoryTop(deviceId);
  const uint64_t below =
      (uint64_t{AudioBufferTopDownIndex(system, input)} + 1) * kAudioBufferUnitBytes;
  return below <= top ? top - below : 0;
}
