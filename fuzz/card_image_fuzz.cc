// Fuzz target: damaged card images. Each input damages a fresh card image (patches of its
// control area: header, registers and the state of every part of the card, and a cut to a
// shorter length), then opens it through the simulated driver and serves it through a kivod
// session, which reads and writes back its registers, reads its flash, its rings and its
// bitfile, runs a ring and moves a frame. Nothing may crash, whatever the image holds.
//
// Input: one byte that chooses a cut (below 200: none), four bytes of the cut's length in
// pages, then patches, each a 32-bit offset into the control area, a length byte and that many
// bytes.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "kivo/device/remote_protocol.h"
#include "kivo/hardware/autocirculate_records.h"
#include "kivo/hardware/device_table.h"
#include "kivo/sim/sim_driver.h"
#include "kivo/sim/sim_store.h"
#include "server/byte_buffer.h"
#include "server/session.h"

namespace {

using namespace kivo::remote;

struct Card {
  std::string dir, path;
  uint64_t bytes = 0;
  std::vector<uint8_t> pristine;  // the control area of a fresh card
  ~Card() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

// One card image in a private directory, made once and removed at exit.
Card& FreshCard() {
  static Card card;
  if (!card.path.empty()) return card;
  char dir[] = "/tmp/kivo-fuzz-XXXXXX";
  if (!mkdtemp(dir)) abort();
  card.dir = dir;
  setenv("KIVO_SIM_DIR", dir, 1);
  std::string error;
  card.path = kivo::sim::CreateCard(DEVICE_ID_PELLIN_TEMPEST, "", &error);
  if (card.path.empty()) abort();
  const int fd = open(card.path.c_str(), O_RDONLY);
  card.bytes = static_cast<uint64_t>(lseek(fd, 0, SEEK_END));
  card.pristine.resize(kivo::sim::kControlMapSize);
  if (pread(fd, card.pristine.data(), card.pristine.size(), 0) !=
      static_cast<ssize_t>(card.pristine.size()))
    abort();
  close(fd);
  return card;
}

// The image of `card` damaged as `data` says.
void Damage(const Card& card, const uint8_t* data, size_t size) {
  const int fd = open(card.path.c_str(), O_RDWR);
  if (fd < 0) abort();
  if (ftruncate(fd, static_cast<off_t>(card.bytes)) != 0 ||
      pwrite(fd, card.pristine.data(), card.pristine.size(), 0) !=
          static_cast<ssize_t>(card.pristine.size()))
    abort();
  size_t at = 0;
  if (size >= 5) {
    uint32_t pages;
    std::memcpy(&pages, data + 1, 4);
    if (data[0] >= 200) ftruncate(fd, static_cast<off_t>((uint64_t{pages} * 4096) % card.bytes));
    at = 5;
  }
  while (at + 5 <= size) {
    uint32_t offset;
    std::memcpy(&offset, data + at, 4);
    const size_t length = std::min<size_t>(data[at + 4], size - at - 5);
    pwrite(fd, data + at + 5, length, offset % kivo::sim::kControlMapSize);
    at += 5 + length;
  }
  // Injected latency is time, not damage (up to a second per call): none.
  const uint32_t none = 0;
  pwrite(fd, &none, 4, offsetof(kivo::sim::SimCardHeader, latencyUs));
  close(fd);
}

// A client of a kivod session, speaking the newest protocol.
class Client {
 public:
  Client() : session_(kNewestVersion, 1) {}

  // Sends a request of `type` whose body `fill` lays out; answers the reply's body (empty
  // when the session refused the packet).
  template <typename Fill>
  Body Ask(uint32_t type, size_t bodyBytes, Fill fill) {
    Body body;
    const size_t size = BeginPacket(request_, kNewestVersion, type, bodyBytes, body);
    if (size == 0) abort();
    fill(body);
    const uint8_t* dataAt = nullptr;
    size_t dataBytes = 0;
    if (session_.Answer(request_.bytes.data(), size, size, kivod::SocketTail{}, reply_, data_,
                        dataAt, dataBytes) == 0)
      return {};
    return BodyAfterTag(reply_, MessageTag(kNewestVersion, type + 1));
  }
  bool Open() {
    handle_ = Ask(kMsgOpenQ, kOpenBodyBytes, [](Body&) {}).Word(word::kOpenHandle);
    return static_cast<int32_t>(handle_) > 0;
  }
  uint32_t handle() const { return handle_; }

 private:
  kivod::Session session_;
  PacketBuffer request_, reply_;
  kivod::ByteBuffer data_;
  uint32_t handle_ = 0;
};

// Everything a served card is asked, through one session.
void Serve() {
  Client client;
  if (!client.Open()) return;
  const uint32_t h = client.handle();
  // Every register a card answers: read, and written back as read (so that every register's
  // write side runs on the damaged state), but the design load (it pauses the card).
  std::vector<uint32_t> numbers;
  for (uint32_t r = 0; r < 512; ++r) numbers.push_back(r);
  for (uint32_t r = 2048; r < 2114; ++r) numbers.push_back(r);
  for (uint32_t r = 5120; r < 5632; r += 7) numbers.push_back(r);
  for (uint32_t r = 10000; r < 10400; ++r) numbers.push_back(r);
  for (uint32_t r : numbers) {
    const Body read = client.Ask(kMsgRead1Q, kRegisterBodyBytes, [&](Body& b) {
      b.SetWord(word::kHandle, h), b.SetWord(word::kRegNumber, r);
      b.SetWord(word::kRegMask, 0xFFFFFFFF);
    });
    if (r == 10050 || r == 58) continue;
    client.Ask(kMsgWrite1Q, kRegisterBodyBytes, [&](Body& b) {
      b.SetWord(word::kHandle, h), b.SetWord(word::kRegNumber, r);
      b.SetWord(word::kRegValue, read.Word(word::kRegValue));
      b.SetWord(word::kRegMask, 0xFFFFFFFF);
    });
  }
  // The flash: a read command and its word.
  for (const auto& write : {std::pair{59u, 0u}, std::pair{58u, 11u}})
    client.Ask(kMsgWrite1Q, kRegisterBodyBytes, [&](Body& b) {
      b.SetWord(word::kHandle, h), b.SetWord(word::kRegNumber, write.first);
      b.SetWord(word::kRegValue, write.second), b.SetWord(word::kRegMask, 0xFFFFFFFF);
    });
  client.Ask(kMsgGetBFIQ, kBitfileBodyBytes, [&](Body& b) { b.SetWord(word::kHandle, h); });
  // Every ring's status; then a ring run and a frame moved.
  auto control = [&](uint32_t command, uint32_t channel) {
    client.Ask(kMsgACCtrlQ, kACCtrlBodyBytes, [&](Body& b) {
      b.SetWord(word::kHandle, h), b.SetWord(word::kAcCommand, command);
      b.SetWord(word::kAcChannel, channel);
    });
  };
  for (uint32_t ac = 0; ac < 18; ++ac)
    client.Ask(kMsgGetACQ, kGetACQBodyBytes,
               [&](Body& b) { b.SetWord(word::kHandle, h), b.SetWord(word::kAcChannel, ac); });
  client.Ask(kMsgACInitQ, kACInitBodyBytes, [&](Body& b) {
    b.SetWord(word::kHandle, h), b.SetWord(word::kInitChannel, kivo::kAcInputChannels[0]);
    b.SetWord(word::kInitLastFrame, 3), b.SetWord(word::kInitCount, 1);
  });
  for (uint32_t command : {kivo::kAcStart, kivo::kAcFlush, kivo::kAcPause, kivo::kAcStop})
    control(command, kivo::kAcInputChannels[0]);
  client.Ask(kMsgWaitIntQ, kWaitBodyBytes, [&](Body& b) {
    b.SetWord(word::kHandle, h), b.SetWord(word::kWaitType, 2), b.SetWord(word::kWaitTimeout, 1);
  });
  client.Ask(kMsgDmaQ, kDmaQBodyBytes, [&](Body& b) {
    b.SetWord(word::kHandle, h), b.SetWord(word::kDmaEngine, 1), b.SetWord(word::kDmaToHost, 1);
    b.SetWord(word::kDmaBytes, 4096), b.SetWord(word::kDmaFinal, 1);
  });
  for (uint32_t ac = 0; ac < 18; ++ac) control(kivo::kAcAbort, ac);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Card& card = FreshCard();
  Damage(card, data, size);
  // The driver's own look at the image: the check before mapping, enumeration.
  std::string error;
  kivo::sim::MapCard(card.path, &error);
  kivo::sim::TheSimDriver().Enumerate();
  Serve();
  return 0;
}
