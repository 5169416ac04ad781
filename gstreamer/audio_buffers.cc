// The audio elements' access to an audio system's buffers.

#include "gstreamer/audio_buffers.h"

#include "kivo/hardware/audio_layout.h"
#include "kivo/hardware/device_caps.h"

namespace kivo::gst {
namespace {

constexpr uint32_t kAudioDmaEngine = 1;
// The top-down mode is one register for the whole card, taken by the next transfer of any
// program: a transfer that lost it to another program's is refused, moves nothing, and is
// tried again.
constexpr int kTopDownTries = 20;

}  // namespace

bool CheckAudioSystem(CKIVOCard& card, uint32_t board, const std::string& host, uint32_t system,
                      std::string& error) {
  const std::string where = "board " + std::to_string(board) + (host.empty() ? "" : " on " + host);
  if (!card.IsOpen()) {
    error = "cannot open " + where;
    return false;
  }
  const uint32_t systems = DeviceCountAudioSystems(static_cast<uint32_t>(card.GetDeviceID()));
  if (system < 1 || system > systems) {
    error = where + " has no audio system " + std::to_string(system) + " (it has " +
            std::to_string(systems) + ")";
    return false;
  }
  return true;
}

bool TransferAudio(CKIVOCard& card, uint32_t system, bool input, bool write, uint32_t* words,
                   uint32_t offset, uint32_t bytes) {
  const auto id = static_cast<uint32_t>(card.GetDeviceID());
  if (DeviceSupportsTopDownDMA(id)) {
    const uint32_t index = AudioBufferTopDownIndex(system, input);
    for (int tries = 0; tries < kTopDownTries; ++tries)
      if (write ? card.DmaWriteTopDown(kAudioDmaEngine, index, words, offset, bytes, true)
                : card.DmaReadTopDown(kAudioDmaEngine, index, words, offset, bytes, true))
        return true;
    return false;
  }
  // Without top-down transfers the buffer is reached as a part of the frame it lies in.
  const uint64_t address = AudioBufferAddress(id, system, input) + offset;
  const uint32_t frameBytes = card.GetFrameBufferByteSize();
  const auto frame = static_cast<uint32_t>(address / frameBytes);
  const auto at = static_cast<uint32_t>(address % frameBytes);
  return write ? card.DmaWrite(kAudioDmaEngine, frame, words, at, bytes, true)
               : card.DmaRead(kAudioDmaEngine, frame, words, at, bytes, true);
}

}  // namespace kivo::gst
