/*
 * Loads a WAV file into memory as 32-bit sample words. ReadWav walks the RIFF chunks in file
 * order: fmt sets the sample layout, unknown chunks are skipped, and the first data chunk decides
 * the outcome, so fmt has to come before it. The layout is checked only once data is reached, then
 * SampleWord converts each sample. The output is written after the last check, so a refused file
 * leaves the caller's WavAudio as it was.
 */
#include "kivo/sim/sim_wav.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "kivo/hardware/audio_layout.h"

namespace kivo::sim {
namespace {

constexpr uint16_t kFormatPCM = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint32_t kMaxChannels = 16;
// A WAV file's data is read whole; longer files are refused rather than exhausting memory.
constexpr uint64_t kMaxDataBytes = 1ull << 30;

// Builds the value from the last byte down, so p[0] ends up lowest: 80 BB 00 00 gives 0xBB80, or
// 48000. At most 4 bytes fit the result.
uint32_t Le(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

bool Fail(std::string* error, const std::string& path, const std::string& why) {
  if (error) *error = path + ": " + why;
  return false;
}

// The sample word of a little-endian PCM sample of `bytes` bytes (8-bit WAV samples are unsigned).
uint32_t SampleWord(const uint8_t* p, uint32_t bytes) {
  const uint32_t raw = Le(p, static_cast<int>(bytes));
  // A 16-bit 0x1234 becomes 0x12340000. The size has to be 1 to 4 bytes, as 0 would shift by the
  // full 32 bits, which is undefined.
  const uint32_t word = raw << (32 - 8 * bytes);   // the sample's top bit becomes bit 31
  return word & ~((1u << kAudioSampleShift) - 1);  // 24 bits kept
}

}  // namespace

bool ReadWav(const std::string& path, WavAudio& audio, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, path, std::string("cannot be read: ") + std::strerror(errno));
  uint8_t riff[12];
  if (!in.read(reinterpret_cast<char*>(riff), sizeof riff) || std::memcmp(riff, "RIFF", 4) ||
      std::memcmp(riff + 8, "WAVE", 4))
    return Fail(error, path, "not a WAV file (no RIFF/WAVE header)");

  uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
  uint32_t rate = 0;
  bool haveFormat = false;
  for (;;) {
    uint8_t chunk[8];
    if (!in.read(reinterpret_cast<char*>(chunk), sizeof chunk))
      return Fail(error, path,
                  haveFormat ? "not a WAV file (no data chunk)" : "not a WAV file (no fmt chunk)");
    const uint32_t size = Le(chunk + 4, 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      uint8_t fmt[40] = {};
      if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), std::min<uint32_t>(size, 40)))
        return Fail(error, path, "not a WAV file (short fmt chunk)");
      if (size > 40) in.seekg(size - 40, std::ios::cur);
      format = static_cast<uint16_t>(Le(fmt, 2));
      channels = static_cast<uint16_t>(Le(fmt + 2, 2));
      rate = Le(fmt + 4, 4);
      blockAlign = static_cast<uint16_t>(Le(fmt + 12, 2));
      bits = static_cast<uint16_t>(Le(fmt + 14, 2));
      // Extensible: the sub-format GUID starts with the plain format code.
      if (format == kFormatExtensible && size >= 26)
        format = static_cast<uint16_t>(Le(fmt + 24, 2));
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return Fail(error, path, "not a WAV file (data before fmt)");
      if (format != kFormatPCM)
        return Fail(error, path, "not linear PCM (format " + std::to_string(format) + ")");
      if (rate != kAudioSampleRate)
        return Fail(error, path, std::to_string(rate) + " Hz; inputs carry 48000 Hz audio");
      if (channels == 0 || channels > kMaxChannels)
        return Fail(error, path, std::to_string(channels) + " channels; inputs carry 1-16");
      // Samples have to be packed without padding, since the conversion steps by bits / 8: 24-bit
      // stereo needs a blockAlign of 6, and 8 is refused. This also keeps blockAlign above zero
      // for the division below.
      if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) ||
          blockAlign != channels * bits / 8)
        return Fail(error, path, std::to_string(bits) + "-bit samples; 8, 16, 24 or 32 are read");
      // A file written as a stream may give its data size as 0xFFFFFFFF: what is there counts.
      const std::streamoff at = in.tellg();
      in.seekg(0, std::ios::end);
      const uint64_t present = static_cast<uint64_t>(in.tellg() - at);
      in.seekg(at);
      const uint64_t bytes = std::min<uint64_t>(size, present);
      // The limit applies to the smaller of the declared and present sizes, so a declared
      // 0xFFFFFFFF alone refuses nothing.
      if (bytes > kMaxDataBytes) return Fail(error, path, "more than 1 GB of samples");
      std::vector<uint8_t> data(bytes);
      in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(bytes));
      // Counts the bytes actually read and drops a partial last frame: 1003 bytes at blockAlign 4
      // give 250 frames.
      const uint64_t frames = static_cast<uint64_t>(in.gcount()) / blockAlign;
      if (frames == 0) return Fail(error, path, "holds no samples");
      const uint32_t sampleBytes = bits / 8;
      audio.channels = channels;
      audio.frames = frames;
      audio.words.resize(frames * channels);
      for (uint64_t i = 0; i < audio.words.size(); ++i) {
        audio.words[i] = SampleWord(data.data() + i * sampleBytes, sampleBytes);
        // Flipping the top bit moves the unsigned midpoint to zero: 0x80 becomes 0, and 0x00
        // becomes 0x80000000, the lowest signed value.
        if (sampleBytes == 1) audio.words[i] ^= 0x80000000u;  // unsigned 8-bit samples
      }
      return true;
    } else {
      in.seekg(size + (size & 1), std::ios::cur);  // chunks are padded to even sizes
    }
  }
}

}  // namespace kivo::sim
