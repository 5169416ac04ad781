// Peer-to-peer DMA between simulated cards. A target announces a window of its frame memory in
// words 2-7 of the peer-to-peer description:
//   word 2  the target card (the low 32 bits of its image's inode)
//   word 3, 4  the window's card address, low and high half
//   word 5  the window's size in bytes
//   word 6  a check word over words 2-5, so that words no target issued are refused
//   word 7  0
// A transfer on any card (direction 2) takes these words back and copies from one of its own
// frames into the window. Record values (words 24-52):
//   target:   28 frame, 32 offset in the frame, 36 window bytes
//   transfer: 24 engine, 32 source frame, 36 offset in it, 40 bytes, 44 offset in the window,
//             48 and 52 zero

#include <sys/stat.h>

#include "kivo/hardware/driver_records.h"
#include "kivo/sim/sim_dma.h"

namespace kivo::sim {
namespace {

constexpr uint32_t kCheckSeed = 0x50325031;

struct Window {
  uint32_t card;
  uint64_t address;
  uint32_t bytes;
};

uint32_t CheckWord(const uint32_t (&words)[6]) {
  return kCheckSeed ^ words[0] ^ words[1] ^ words[2] ^ words[3];
}

bool CardToken(int fd, uint32_t& token) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  token = static_cast<uint32_t>(st.st_ino);
  return true;
}

// The mapped card whose token is `token`, or nullptr.
std::shared_ptr<SimMapping> FindCard(uint32_t token) {
  for (const std::string& path : ListCards()) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && static_cast<uint32_t>(st.st_ino) == token)
      return MapCard(path);
  }
  return nullptr;
}

bool AnnounceTarget(SimHandle& handle, P2PDmaRecord& record) {
  const uint32_t frame = record.values[1], offset = record.values[2], bytes = record.values[3];
  uint64_t address = 0;
  uint32_t token = 0;
  if (bytes == 0 || !FrameRange(*handle.mapping, frame, offset, bytes, address) ||
      !CardToken(handle.fd, token))
    return false;
  uint32_t(&words)[6] = record.p2pWords;
  words[0] = token;
  words[1] = static_cast<uint32_t>(address);
  words[2] = static_cast<uint32_t>(address >> 32);
  words[3] = bytes;
  words[4] = CheckWord(words);
  words[5] = 0;
  return true;
}

bool Transfer(SimHandle& handle, const P2PDmaRecord& record) {
  const uint32_t(&v)[8] = record.values;
  const uint32_t(&words)[6] = record.p2pWords;
  if (!IsDataEngine(v[0]) || v[6] != 0 || v[7] != 0 || words[4] != CheckWord(words) ||
      words[5] != 0)
    return false;
  const Window window{words[0], uint64_t{words[2]} << 32 | words[1], words[3]};
  const uint64_t bytes = v[4], into = v[5];
  uint64_t source = 0;
  if (into > window.bytes || bytes > window.bytes - into ||
      !FrameRange(*handle.mapping, v[2], v[3], bytes, source))
    return false;
  auto target = FindCard(window.card);
  return target && CopyBetweenCards(*handle.mapping, source, *target, window.address + into, bytes);
}

}  // namespace

bool HandleP2PDma(SimHandle& handle, platform::IoctlBuffer& io) {
  if (io.size != sizeof(P2PDmaRecord)) return false;
  auto& record = *static_cast<P2PDmaRecord*>(io.data);
  bool ok = false;
  if (record.header.direction == kDirectionGet)
    ok = AnnounceTarget(handle, record);
  else if (record.header.direction == kDirectionSet)
    ok = Transfer(handle, record);
  if (ok) io.bytesReturned = sizeof record;
  return ok;
}

}  // namespace kivo::sim
