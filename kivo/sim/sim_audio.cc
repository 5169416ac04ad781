#include "kivo/sim/sim_audio.h"

#include <sys/stat.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "kivo/hardware/audio_layout.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/register_tables.h"
#include "kivo/sim/sim_audio_tone.h"
#include "kivo/sim/sim_cables.h"
#include "kivo/sim/sim_driver.h"
#include "kivo/sim/sim_engine.h"
#include "kivo/sim/sim_frame_marks.h"
#include "kivo/sim/sim_inputs.h"
#include "kivo/sim/sim_store.h"
#include "kivo/sim/sim_wav.h"

namespace kivo::sim {
namespace {

constexpr uint64_t kNsPerSecond = 1000000000;
// Source select bits 0-15: the codes of the sources that carry embedded audio.
constexpr uint32_t kSourceKindMask = 0xFFFF;
constexpr uint32_t kSourceEmbedded = 1;
constexpr uint32_t kSourceHDMI = 10;
constexpr uint32_t kEmbeddedInputBit = 16, kEmbeddedInputHighBit = 23;

SimAudioState& AudioState(const SimCardView& card) {
  return *card.StateAt<SimAudioState>(kAudioStateOffset);
}

uint64_t LoadTime(const uint64_t& t) {
  return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(t)).load(std::memory_order_acquire);
}
void StoreTime(uint64_t& t, uint64_t value) {
  std::atomic_ref<uint64_t>(t).store(value, std::memory_order_release);
}

// The audio system whose `table` entry is `registerNumber`, when the device has that system.
int SystemOf(const SimCardView& card, const uint32_t (&table)[9], uint32_t registerNumber) {
  const uint32_t count = DeviceCountAudioSystems(card.header->deviceId);
  for (uint32_t s = 0; s < count && s < kSimAudioSystems; ++s)
    if (table[s] == registerNumber) return static_cast<int>(s);
  return -1;
}

// Sample frames in `ns` nanoseconds.
uint64_t FramesIn(uint64_t ns) {
  return ns / kNsPerSecond * kAudioSampleRate + ns % kNsPerSecond * kAudioSampleRate / kNsPerSecond;
}

// The position of a side that advances from its anchor while `advancing` (with `running`
// false it reads 0).
uint32_t OffsetOf(const SimAudioAnchor& anchor, bool running, bool advancing, uint64_t nowNs) {
  if (!running) return 0;
  const uint32_t control = LoadWord(anchor.control);
  const uint64_t frameBytes = uint64_t{AudioChannelsOfControl(control)} * kAudioBytesPerSample;
  const uint64_t wrap = AudioWrapAddress(AudioBufferSizeCodeOfControl(control));
  const uint64_t since = LoadTime(anchor.timeNs);
  const uint64_t frames = !advancing || nowNs < since ? 0 : FramesIn(nowNs - since);
  const uint64_t start = LoadWord(anchor.offset) % wrap / frameBytes;
  // The wrap address holds a whole number of frames for every channel count.
  return static_cast<uint32_t>((start + frames % (wrap / frameBytes)) * frameBytes % wrap);
}

// ---- What the inputs carry -------------------------------------------------------------------

// WAV files decoded in this process, by path; a file changed on disk is read again.
struct WavCache {
  struct Entry {
    timespec mtime{};
    off_t size = -1;
    std::shared_ptr<const WavAudio> audio;
  };
  std::mutex mutex;
  std::map<std::string, Entry> byPath;
};
WavCache& TheWavCache() {
  static WavCache* cache = new WavCache;
  return *cache;
}

std::shared_ptr<const WavAudio> CachedWav(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return nullptr;
  WavCache& cache = TheWavCache();
  std::lock_guard lock(cache.mutex);
  WavCache::Entry& entry = cache.byPath[path];
  if (entry.size != st.st_size || entry.mtime.tv_sec != st.st_mtim.tv_sec ||
      entry.mtime.tv_nsec != st.st_mtim.tv_nsec) {
    auto audio = std::make_shared<WavAudio>();
    entry.audio = ReadWav(path, *audio, nullptr) ? std::move(audio) : nullptr;
    entry.mtime = st.st_mtim;
    entry.size = st.st_size;
  }
  return entry.audio;
}

// The embedded audio an SDI output carries: the output buffer of the audio system that plays
// into it, read at its play position. Input sample number k (the monotonic clock's sample
// count) meets the frame played then; samples from before play was started, or last moved by
// a control write, are silence.
struct PlayedSound {
  std::shared_ptr<SimMapping> card;  // keeps the buffer mapped
  const uint8_t* buffer = nullptr;   // null: nothing plays into the output
  uint32_t channels = 0;
  uint64_t wrapFrames = 1, startFrame = 0;
  uint64_t anchorSample = 0;  // the sample number at which startFrame played

  uint32_t Word(uint32_t channel, uint64_t sample) const {
    if (!buffer || channel >= channels || sample < anchorSample) return 0;
    const uint64_t frame = (startFrame + (sample - anchorSample)) % wrapFrames;
    uint32_t word;
    std::memcpy(&word, buffer + (frame * channels + channel) * kAudioBytesPerSample, sizeof word);
    return word;
  }
};

// What SDI output `source.output` of `source.card` carries, by the audio system its control
// register names.
PlayedSound SoundOnOutput(const CableSource& source) {
  PlayedSound sound;
  const SimCardView& card = source.card->view();
  const uint32_t deviceId = LoadWord(card.header->deviceId);
  const uint32_t system =
      SDIOutputAudioSystemOfControl(LoadWord(*card.Register(kSDIOutControlRegs[source.output])));
  if (system >= std::min(DeviceCountAudioSystems(deviceId), kSimAudioSystems)) return sound;
  const SimAudioAnchor& anchor = AudioState(card).play[system];
  const uint32_t control = LoadWord(anchor.control);
  const uint32_t sizeCode = AudioBufferSizeCodeOfControl(control);
  const uint64_t base = AudioBufferAddress(deviceId, system, false);
  uint8_t* memory = source.card->frameMemory();
  if (!AudioPlayRunning(control) || !memory ||
      base + AudioBufferBytes(sizeCode) > source.card->frameMemorySize())
    return sound;
  sound.channels = AudioChannelsOfControl(control);
  const uint64_t frameBytes = uint64_t{sound.channels} * kAudioBytesPerSample;
  sound.wrapFrames = AudioWrapAddress(sizeCode) / frameBytes;
  sound.startFrame = LoadWord(anchor.offset) % AudioWrapAddress(sizeCode) / frameBytes;
  sound.anchorSample = FramesIn(LoadTime(anchor.timeNs));
  sound.buffer = memory + base;
  sound.card = source.card;
  return sound;
}

// The embedded audio arriving on one input: sample word of a channel at a sample number.
struct InputSound {
  uint32_t kind = kSimAudioSilence;
  std::shared_ptr<const WavAudio> wav;
  bool cabled = false;  // the input has a cable: it carries `played`
  PlayedSound played;

  uint32_t Word(uint32_t channel, uint64_t sample) const {
    if (cabled) return played.Word(channel, sample);
    switch (kind) {
      case kSimAudioTone:
        return ToneWord(channel, sample);
      case kSimAudioWav:
        if (!wav || channel >= wav->channels) return 0;
        return wav->words[sample % wav->frames * wav->channels + channel];
      default:
        return 0;
    }
  }
};

// The device input whose embedded audio the system's source select names, or none.
std::optional<uint32_t> SourceInput(const SimCardView& card, uint32_t system) {
  const uint32_t select = LoadWord(*card.Register(kAudioSourceSelectRegs[system]));
  const uint32_t kind = select & kSourceKindMask;
  if (kind == kSourceHDMI) return kDeviceInputHDMI;
  if (kind != kSourceEmbedded) return std::nullopt;
  const uint32_t deviceId = LoadWord(card.header->deviceId);
  const uint32_t low = (select >> kEmbeddedInputBit) & 1,
                 high = (select >> kEmbeddedInputHighBit) & 1;
  if (DeviceCountVideoInputs(deviceId) <= 2) return low;
  return low + 2 * high + (system >= 4 ? 4 : 0);
}

InputSound SoundOf(const SimMapping& mapping, uint32_t system) {
  InputSound sound;
  const SimCardView& card = mapping.view();
  const auto input = SourceInput(card, system);
  if (!input) return sound;  // silence
  if (SimCableOf(card, *input)) {
    sound.cabled = true;
    const auto source = CableSourceOf(mapping, *input);
    if (source && source->format != KIVO_FORMAT_UNKNOWN) sound.played = SoundOnOutput(*source);
    return sound;
  }
  if (SimInputSignal(card, *input) == 0) return sound;
  const SimInputAudio& audio = AudioState(card).inputs[*input];
  sound.kind = LoadWord(audio.kind);
  if (sound.kind == kSimAudioWav)
    sound.wav = CachedWav(std::string(audio.wavPath, strnlen(audio.wavPath, sizeof audio.wavPath)));
  return sound;
}

bool CarriesEmbeddedAudio(uint32_t input) {
  return input < kNumDeviceSDIInputs || input == kDeviceInputHDMI;
}

// ---- Filling the input buffers ----------------------------------------------------------------

// Writes the frames a recording system has recorded since its buffer was last filled (at most
// one buffer's worth, the latest). Engine lock held.
void FillSystemLocked(const SimMapping& mapping, uint32_t system, uint64_t nowNs) {
  const SimCardView& card = mapping.view();
  SimAudioState& state = AudioState(card);
  const SimAudioAnchor& anchor = state.systems[system];
  const uint32_t control = LoadWord(anchor.control);
  if (!AudioRecordRunning(control) || AudioRecordPaused(control)) return;
  const uint64_t since = LoadTime(anchor.timeNs);
  if (nowNs < since) return;
  SimAudioFill& fill = state.fill[system];
  const uint32_t channels = AudioChannelsOfControl(control);
  const uint32_t sizeCode = AudioBufferSizeCodeOfControl(control);
  const uint64_t frameBytes = uint64_t{channels} * kAudioBytesPerSample;
  const uint64_t wrapFrames = AudioWrapAddress(sizeCode) / frameBytes;
  // The frame at the current offset is written too: the offset names the last frame written.
  const uint64_t total = FramesIn(nowNs - since) + 1;
  const uint64_t from = std::max(fill.filled, total > wrapFrames ? total - wrapFrames : 0);
  fill.filled = total;
  const uint64_t base = AudioBufferAddress(LoadWord(card.header->deviceId), system, true);
  uint8_t* memory = mapping.frameMemory();
  if (from >= total || !memory || base + AudioBufferBytes(sizeCode) > mapping.frameMemorySize())
    return;
  const InputSound sound = SoundOf(mapping, system);
  const uint64_t start = LoadWord(anchor.offset) % AudioWrapAddress(sizeCode) / frameBytes;
  uint32_t frame[16];
  const FrameWrite write(card, base, AudioBufferBytes(sizeCode));
  for (uint64_t j = from; j < total; ++j) {
    const uint64_t sample = fill.sampleAtAnchor + j;
    for (uint32_t c = 0; c < channels; ++c) frame[c] = sound.Word(c, sample);
    std::memcpy(memory + base + (start + j) % wrapFrames * frameBytes, frame, frameBytes);
  }
}

void FillAllLocked(const SimMapping& mapping, uint64_t nowNs) {
  const uint32_t count =
      std::min(DeviceCountAudioSystems(mapping.view().header->deviceId), kSimAudioSystems);
  for (uint32_t s = 0; s < count; ++s) FillSystemLocked(mapping, s, nowNs);
}

}  // namespace

bool IsAudioControlRegister(uint32_t registerNumber) {
  for (uint32_t s = 0; s < kSimAudioSystems; ++s)
    if (kAudioControlRegs[s] == registerNumber) return true;
  return false;
}

bool IsAudioPositionRegister(uint32_t registerNumber) {
  for (uint32_t s = 0; s < kSimAudioSystems; ++s)
    if (kAudioInputLastAddrRegs[s] == registerNumber ||
        kAudioOutputLastAddrRegs[s] == registerNumber)
      return true;
  return false;
}

uint32_t AudioRecordOffset(const SimCardView& card, uint32_t system, uint64_t nowNs) {
  if (system >= kSimAudioSystems) return 0;
  const SimAudioAnchor& anchor = AudioState(card).systems[system];
  const uint32_t control = LoadWord(anchor.control);
  return OffsetOf(anchor, AudioRecordRunning(control), !AudioRecordPaused(control), nowNs);
}

uint32_t AudioPlayOffset(const SimCardView& card, uint32_t system, uint64_t nowNs) {
  if (system >= kSimAudioSystems) return 0;
  const SimAudioAnchor& anchor = AudioState(card).play[system];
  return OffsetOf(anchor, AudioPlayRunning(LoadWord(anchor.control)), true, nowNs);
}

void AudioBeforeRead(SimHandle& handle, uint32_t registerNumber) {
  const SimCardView& card = handle.card();
  const int input = SystemOf(card, kAudioInputLastAddrRegs, registerNumber);
  const int output = SystemOf(card, kAudioOutputLastAddrRegs, registerNumber);
  if (input < 0 && output < 0) return;
  EngineLock lock(*handle.mapping);
  const uint64_t now = MonotonicNs();
  if (input >= 0) {
    FillSystemLocked(*handle.mapping, input, now);
    StoreWord(*card.Register(registerNumber), AudioRecordOffset(card, input, now));
  } else if (AudioPlayRunning(LoadWord(AudioState(card).play[output].control))) {
    StoreWord(*card.Register(registerNumber), AudioPlayOffset(card, output, now));
  }
}

void AudioAfterWrite(SimHandle& handle, uint32_t registerNumber) {
  const SimCardView& card = handle.card();
  const int system = SystemOf(card, kAudioControlRegs, registerNumber);
  if (system < 0) return;
  EngineLock lock(*handle.mapping);
  SimAudioState& state = AudioState(card);
  const uint64_t now = MonotonicNs();
  const uint32_t control = LoadWord(*card.Register(registerNumber));

  // What every system of the card recorded under the old word is written first (a cable may
  // carry this system's play side); the input's sample clock goes on where it was unless the
  // system starts (or resumes) recording now.
  SimAudioAnchor& record = state.systems[system];
  SimAudioFill& fill = state.fill[system];
  FillAllLocked(*handle.mapping, now);
  const uint32_t was = LoadWord(record.control);
  const bool wasAdvancing = AudioRecordRunning(was) && !AudioRecordPaused(was);
  const uint64_t since = LoadTime(record.timeNs);
  if (wasAdvancing && now >= since) {
    fill.sampleAtAnchor += FramesIn(now - since);
    fill.filled = 1;  // the frame at the new anchor is written
  } else {
    fill.sampleAtAnchor = FramesIn(now);
    fill.filled = 0;
  }
  StoreWord(record.offset, AudioRecordRunning(control) ? AudioRecordOffset(card, system, now) : 0);
  StoreTime(record.timeNs, now);
  StoreWord(record.control, control);

  // Play: starts at offset 0 and runs on from where it is while it stays running.
  SimAudioAnchor& play = state.play[system];
  StoreWord(play.offset, AudioPlayRunning(control) ? AudioPlayOffset(card, system, now) : 0);
  StoreTime(play.timeNs, now);
  StoreWord(play.control, control);
}

void FillAudioInputs(const SimMapping& mapping) {
  const SimCardView& card = mapping.view();
  bool recording = false;
  for (const SimAudioAnchor& anchor : AudioState(card).systems)
    recording = recording || AudioRecordRunning(LoadWord(anchor.control));
  if (!recording) return;
  EngineLock lock(mapping);
  FillAllLocked(mapping, MonotonicNs());
}

bool SetSimInputAudio(const SimCardView& card, uint32_t input, const std::string& choice,
                      std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const std::string name(DeviceInputName(input));
  if (!DeviceHasInput(LoadWord(card.header->deviceId), input))
    return fail("this card has no input " + name);
  if (!CarriesEmbeddedAudio(input)) return fail("the " + name + " input carries no embedded audio");
  SimInputAudio& audio = AudioState(card).inputs[input];
  if (choice == "tone" || choice == "silence") {
    StoreWord(audio.kind, choice == "tone" ? kSimAudioTone : kSimAudioSilence);
    return true;
  }
  char resolved[PATH_MAX];
  if (!realpath(choice.c_str(), resolved))
    return fail(choice + ": cannot be read: " + std::strerror(errno));
  WavAudio wav;
  if (!ReadWav(resolved, wav, error)) {
    if (error) *error = choice + error->substr(std::strlen(resolved));
    return false;
  }
  const size_t length = std::strlen(resolved);
  if (length >= sizeof audio.wavPath)
    return fail(choice + ": the path is longer than " + std::to_string(sizeof audio.wavPath - 1) +
                " bytes");
  // Readers take the path once the kind says WAV: the kind is stored last.
  StoreWord(audio.kind, kSimAudioSilence);
  std::memset(audio.wavPath, 0, sizeof audio.wavPath);
  std::memcpy(audio.wavPath, resolved, length);
  StoreWord(audio.kind, kSimAudioWav);
  return true;
}

std::string SimInputAudioName(const SimCardView& card, uint32_t input) {
  if (input >= kNumDeviceInputs || !CarriesEmbeddedAudio(input)) return "none";
  const SimInputAudio& audio = AudioState(card).inputs[input];
  switch (LoadWord(audio.kind)) {
    case kSimAudioTone:
      return "tone";
    case kSimAudioWav:
      return std::string(audio.wavPath, strnlen(audio.wavPath, sizeof audio.wavPath));
    default:
      return "silence";
  }
}

void ResetSimAudio(const SimCardView& card) {
  SimAudioState& state = AudioState(card);
  for (SimAudioAnchor* side : {state.systems, state.play}) {
    for (uint32_t s = 0; s < kSimAudioSystems; ++s) {
      StoreTime(side[s].timeNs, 0);
      StoreWord(side[s].offset, 0);
      StoreWord(side[s].control, 0);
    }
  }
  for (SimAudioFill& fill : state.fill) fill = {};
  for (SimInputAudio& input : state.inputs) {
    StoreWord(input.kind, kSimAudioTone);
    std::memset(input.wavPath, 0, sizeof input.wavPath);
  }
}

}  // namespace kivo::sim
