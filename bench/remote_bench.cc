// Remote register access through the whole path (CKIVOCard -> remote client -> TCP -> kivod's
// serving loop -> the served simulated card), beside its floor: a bare TCP ping-pong of the
// same request and response sizes on loopback. Also the per-register cost of a 510-element
// multiple read; a 32-connection route applied through kivod as one batch and as 32 single
// writes; and a 1080p UYVY frame written and read by DMA through kivod beside its floor, a bare
// TCP stream of the same bytes on loopback (request, frame, answer), and a local memcpy. kivod's
// serving loop and the peers' far ends run on threads of this program.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_peers.h"
#include "bench/wide_route.h"
#include "kivo/card/card.h"
#include "kivo/device/remote_protocol.h"
#include "server/server.h"

namespace {

using namespace kivo::remote;

// A register read's request and response: header, "Read1Q"/"Read1R" and its zero, 24 bytes.
const size_t kReadPacketBytes =
    kHeaderSize + std::strlen(MessageTag(3, kMsgRead1Q)) + 1 + kRegisterBodyBytes;

// kivod's serving loop on a thread, on the first free address of 127.0.99.2-9.
class InProcessKivod {
 public:
  InProcessKivod() {
    if (pipe(stop_) != 0) return;
    for (int last = 2; last < 10 && address_.empty(); ++last) {
      const std::string candidate = "127.0.99." + std::to_string(last);
      if (!Free(candidate)) continue;
      address_ = candidate;
      kivod::ServerOptions options;
      options.listenAddress = address_;
      thread_ = std::thread([options, this] { kivod::RunServer(options, stop_[0]); });
    }
    // Ready when a card opens there.
    for (int i = 0; i < 200 && !address_.empty(); ++i) {
      CKIVOCard probe(0, false, 0, address_.c_str());
      if (probe.IsOpen()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~InProcessKivod() {
    if (write(stop_[1], "x", 1) == 1 && thread_.joinable()) thread_.join();
    close(stop_[0]);
    close(stop_[1]);
  }
  const char* host() const { return address_.c_str(); }

 private:
  static bool Free(const std::string& address) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(kPort);
    inet_pton(AF_INET, address.c_str(), &at.sin_addr);
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    const bool free = bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    close(s);
    return free;
  }
  int stop_[2] = {-1, -1};
  std::string address_;
  std::thread thread_;
};

InProcessKivod& Server() {
  static InProcessKivod server;
  return server;
}

void BM_RemoteRegisterRead(benchmark::State& state) {
  CKIVOCard card(0, false, 0, Server().host());
  if (!card.IsOpen()) return state.SkipWithError("no kivod");
  for (auto _ : state) {
    uint32_t value = 0;
    if (!card.ReadRegister(9, &value, 0x3000000, 24)) return state.SkipWithError("read failed");
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RemoteRegisterRead)->UseRealTime();

void BM_RemoteMultiRead510(benchmark::State& state) {
  CKIVOCard card(0, false, 0, Server().host());
  if (!card.IsOpen()) return state.SkipWithError("no kivod");
  std::vector<RegisterInfo> elements(510);
  for (uint32_t i = 0; i < elements.size(); ++i) elements[i] = {i, 0, 0xFFFFFFFF, 0};
  for (auto _ : state) {
    uint32_t failed = 0;
    if (!card.ReadRegisterMulti(510, &failed, elements.data()))
      return state.SkipWithError("multiple read failed");
    benchmark::DoNotOptimize(elements.data());
  }
  state.SetItemsProcessed(state.iterations() * 510);
  state.counters["ns_per_register"] = benchmark::Counter(
      state.iterations() * 510.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RemoteMultiRead510)->UseRealTime();

// Two connected TCP sockets on loopback with the options the remote client and kivod set.
struct LoopbackPair {
  LoopbackPair() {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size) != 0)
      return;
    client = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(client, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return;
    peer = accept(listener, nullptr, nullptr);
    const int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~LoopbackPair() {
    for (int s : {client, peer, listener})
      if (s >= 0) close(s);
  }
  bool ok() const { return peer >= 0; }
  // Ends the far side's loop: it sees the client's end of stream.
  void CloseClient() {
    shutdown(client, SHUT_RDWR);
  }
  int listener = -1, client = -1, peer = -1;
};

// Receives exactly `bytes` into `to`; false at the end of the stream.
bool ReceiveAll(int socket, uint8_t* to, size_t bytes) {
  for (size_t have = 0; have < bytes;) {
    const ssize_t got = recv(socket, to + have, bytes - have, 0);
    if (got <= 0) return false;
    have += static_cast<size_t>(got);
  }
  return true;
}

bool SendAll(int socket, const uint8_t* from, size_t bytes) {
  for (size_t sent = 0; sent < bytes;) {
    const ssize_t put = send(socket, from + sent, bytes - sent, MSG_NOSIGNAL);
    if (put <= 0) return false;
    sent += static_cast<size_t>(put);
  }
  return true;
}

// The floor: the same packet sizes bounced between two sockets on loopback, with the same
// socket options, and nothing else.
void BM_LoopbackPingPong(benchmark::State& state) {
  LoopbackPair pair;
  if (!pair.ok()) return state.SkipWithError("no loopback socket pair");
  std::thread echo([peer = pair.peer] {
    std::vector<uint8_t> packet(kReadPacketBytes);
    while (ReceiveAll(peer, packet.data(), packet.size()) &&
           SendAll(peer, packet.data(), packet.size())) {
    }
  });
  std::vector<uint8_t> packet(kReadPacketBytes, 0x5A);
  for (auto _ : state) {
    if (!SendAll(pair.client, packet.data(), packet.size()) ||
        !ReceiveAll(pair.client, packet.data(), packet.size()))
      break;
  }
  state.SetItemsProcessed(state.iterations());
  pair.CloseClient();
  echo.join();
}
BENCHMARK(BM_LoopbackPingPong)->UseRealTime();

// A 32-connection route through kivod: one multiple-write request, or 32 single writes.
void BM_RemoteApplyRoute32AsOneBatch(benchmark::State& state) {
  CKIVOCard card(0, false, 0, Server().host());
  if (!card.IsOpen()) return state.SkipWithError("no kivod");
  kivo::bench::ApplyRouteAsOneBatch(state, card);
}
BENCHMARK(BM_RemoteApplyRoute32AsOneBatch)->UseRealTime();

void BM_RemoteApplyRoute32OneByOne(benchmark::State& state) {
  CKIVOCard card(0, false, 0, Server().host());
  if (!card.IsOpen()) return state.SkipWithError("no kivod");
  kivo::bench::ApplyRouteOneByOne(state, card);
}
BENCHMARK(BM_RemoteApplyRoute32OneByOne)->UseRealTime();

// A 1080p 4:2:2 8-bit frame.
constexpr uint32_t kHdFrameBytes = 1920 * 1080 * 2;

// One frame by DMA through kivod, towards the card (write) or the host (read).
void RemoteFrame(benchmark::State& state, bool toHost) {
  CKIVOCard card(0, false, 0, Server().host());
  if (!card.IsOpen() || !card.SetVideoFormat(KIVO_FORMAT_1080p_2997) ||
      !card.SetFrameBufferFormat(0, KIVO_FBF_8BIT_YCBCR))
    return state.SkipWithError("no kivod");
  std::vector<uint32_t> frame(kHdFrameBytes / 4, 0x80108010);
  for (auto _ : state) {
    const bool ok = toHost ? card.DmaReadFrame(1, 1, frame.data(), kHdFrameBytes, true)
                           : card.DmaWriteFrame(1, 1, frame.data(), kHdFrameBytes, true);
    if (!ok) return state.SkipWithError("the transfer failed");
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * int64_t{kHdFrameBytes});
}
void BM_RemoteFrameWrite1080(benchmark::State& state) { RemoteFrame(state, false); }
void BM_RemoteFrameRead1080(benchmark::State& state) { RemoteFrame(state, true); }
BENCHMARK(BM_RemoteFrameWrite1080)->UseRealTime();
BENCHMARK(BM_RemoteFrameRead1080)->UseRealTime();

// The floor of a frame through kivod: a bare TCP stream of the same bytes between two threads.
// Towards the card: a request and the frame, answered by a small packet; towards the host: a
// small request answered by a packet and the frame. Each side keeps its frame buffer.
void LoopbackFrameStream(benchmark::State& state, bool toHost) {
  constexpr size_t kSmall = kHeaderSize + 40;  // a tag and a fixed body
  LoopbackPair pair;
  if (!pair.ok()) return state.SkipWithError("no loopback socket pair");
  std::thread far([peer = pair.peer, toHost] {
    std::vector<uint8_t> frame(kHdFrameBytes, 0x10), small(kSmall, 0);
    for (;;) {
      if (toHost) {
        if (!ReceiveAll(peer, small.data(), kSmall) || !SendAll(peer, small.data(), kSmall) ||
            !SendAll(peer, frame.data(), frame.size()))
          return;
      } else if (!ReceiveAll(peer, small.data(), kSmall) ||
                 !ReceiveAll(peer, frame.data(), frame.size()) ||
                 !SendAll(peer, small.data(), kSmall)) {
        return;
      }
    }
  });
  std::vector<uint8_t> frame(kHdFrameBytes, 0x80), small(kSmall, 0x5A);
  for (auto _ : state) {
    const bool ok = toHost ? SendAll(pair.client, small.data(), kSmall) &&
                                 ReceiveAll(pair.client, small.data(), kSmall) &&
                                 ReceiveAll(pair.client, frame.data(), frame.size())
                           : SendAll(pair.client, small.data(), kSmall) &&
                                 SendAll(pair.client, frame.data(), frame.size()) &&
                                 ReceiveAll(pair.client, small.data(), kSmall);
    if (!ok) return state.SkipWithError("the stream broke");
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * int64_t{kHdFrameBytes});
  pair.CloseClient();
  far.join();
}
void BM_LoopbackFrameStreamWrite1080(benchmark::State& state) { LoopbackFrameStream(state, false); }
void BM_LoopbackFrameStreamRead1080(benchmark::State& state) { LoopbackFrameStream(state, true); }
BENCHMARK(BM_LoopbackFrameStreamWrite1080)->UseRealTime();
BENCHMARK(BM_LoopbackFrameStreamRead1080)->UseRealTime();

// The same bytes copied once in this process.
void BM_FrameMemcpy1080(benchmark::State& state) {
  std::vector<uint8_t> from(kHdFrameBytes, 0x80), to(kHdFrameBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kHdFrameBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * int64_t{kHdFrameBytes});
}
BENCHMARK(BM_FrameMemcpy1080)->UseRealTime();

KIVO_BENCH_PEER("BM_RemoteFrameWrite1080/real_time", "BM_LoopbackFrameStreamWrite1080/real_time",
                "1080p UYVY frames written by DMA through kivod per bare TCP stream of the bytes "
                "(goal: 0.9)");
KIVO_BENCH_PEER("BM_RemoteFrameRead1080/real_time", "BM_LoopbackFrameStreamRead1080/real_time",
                "1080p UYVY frames read by DMA through kivod per bare TCP stream of the bytes "
                "(goal: 0.9)");
KIVO_BENCH_PEER("BM_RemoteFrameWrite1080/real_time", "BM_FrameMemcpy1080/real_time",
                "1080p UYVY frames written by DMA through kivod per local memcpy of the frame");
KIVO_BENCH_PEER("BM_RemoteFrameRead1080/real_time", "BM_FrameMemcpy1080/real_time",
                "1080p UYVY frames read by DMA through kivod per local memcpy of the frame");

KIVO_BENCH_PEER("BM_RemoteApplyRoute32AsOneBatch/real_time",
                "BM_RemoteApplyRoute32OneByOne/real_time",
                "32-connection route through kivod: one batch vs 32 single writes (goal: 10)");
KIVO_BENCH_PEER("BM_RemoteRegisterRead/real_time", "BM_LoopbackPingPong/real_time",
                "remote register reads per bare TCP round trip of the same sizes (goal: 0.9)");

}  // namespace
