// Remote register access through the whole path (CKIVOCard -> remote client -> TCP -> kivod's
// serving loop -> the served simulated card), beside its floor: a bare TCP ping-pong of the
// same request and response sizes on loopback. Also the per-register cost of a 510-element
// multiple read, and a 1080p UYVY frame written and read by DMA through kivod beside a local
// memcpy of the same bytes. kivod's serving loop and the ping-pong peer run on threads of this
// program.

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

// The floor: the same packet sizes bounced between two sockets on loopback, with the same
// socket options, and nothing else.
void BM_LoopbackPingPong(benchmark::State& state) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  if (bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size) != 0)
    return state.SkipWithError("no listener");
  const int client = socket(AF_INET, SOCK_STREAM, 0);
  connect(client, reinterpret_cast<sockaddr*>(&at), sizeof at);
  const int peer = accept(listener, nullptr, nullptr);
  const int one = 1;
  setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

  std::thread echo([peer] {
    std::vector<uint8_t> packet(kReadPacketBytes);
    for (;;) {
      size_t have = 0;
      while (have < packet.size()) {
        const ssize_t got = recv(peer, packet.data() + have, packet.size() - have, 0);
        if (got <= 0) return;
        have += static_cast<size_t>(got);
      }
      if (send(peer, packet.data(), packet.size(), MSG_NOSIGNAL) <= 0) return;
    }
  });
  std::vector<uint8_t> packet(kReadPacketBytes, 0x5A);
  for (auto _ : state) {
    send(client, packet.data(), packet.size(), MSG_NOSIGNAL);
    size_t have = 0;
    while (have < packet.size()) {
      const ssize_t got = recv(client, packet.data() + have, packet.size() - have, 0);
      if (got <= 0) break;
      have += static_cast<size_t>(got);
    }
  }
  state.SetItemsProcessed(state.iterations());
  close(client);
  echo.join();
  close(peer);
  close(listener);
}
BENCHMARK(BM_LoopbackPingPong)->UseRealTime();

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

// The floor: the same bytes copied once in this process.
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

KIVO_BENCH_PEER("BM_RemoteFrameWrite1080/real_time", "BM_FrameMemcpy1080/real_time",
                "1080p UYVY frames written by DMA through kivod per local memcpy of the frame");
KIVO_BENCH_PEER("BM_RemoteFrameRead1080/real_time", "BM_FrameMemcpy1080/real_time",
                "1080p UYVY frames read by DMA through kivod per local memcpy of the frame");

KIVO_BENCH_PEER("BM_RemoteRegisterRead/real_time", "BM_LoopbackPingPong/real_time",
                "remote register reads per bare TCP round trip of the same sizes (goal: 0.9)");

}  // namespace
