#pragma once
// Support for the remote-device tests: a loopback address per test case, the real kivod binary
// as a child process, a probe that exposes a device object's connection, and shell commands.
//
// Addresses. Port 7474 is fixed, so every test case listens on a loopback address of its own:
// 127.F.A.C, where F is the test file's octet (each file passes its own constant, see
// kFileOctet in each file), C is 2 + the test case's index in the program (stable, whatever
// filter runs it) and A is the attempt (0 first). When the address is taken (another run of
// the same suite at the same time), the next attempt is tried. Cases may thus run in parallel
// under ctest -j.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kivo/card/card.h"
#include "kivo/device/remote_client.h"
#include "tests/support/kivoctl_run.h"

namespace kivo::testing {

inline constexpr int kAddressAttempts = 8;

// 2 + the index of the running test case among all cases of the program.
inline int CaseOctet() {
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  const ::testing::TestInfo* current = unit.current_test_info();
  int index = 0;
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const ::testing::TestSuite* suite = unit.GetTestSuite(s);
    for (int t = 0; t < suite->total_test_count(); ++t, ++index)
      if (suite->GetTestInfo(t) == current) return 2 + index;
  }
  ADD_FAILURE() << "running test case not found";
  return 2;
}

inline std::string LoopbackAddress(int fileOctet, int attempt) {
  return "127." + std::to_string(fileOctet) + "." + std::to_string(attempt) + "." +
         std::to_string(CaseOctet());
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

using CommandResult = ToolResult;

// kivoctl from the build tree (KIVO_TOOLS_DIR), with the given arguments.
inline std::string Kivoctl(const std::string& arguments) { return KivoctlPath() + " " + arguments; }

// The real kivod serving the cards of the current KIVO_SIM_DIR on a loopback address of this
// test case. Killed when destroyed (also when the test fails), and with the test process.
class Kivod {
 public:
  // Starts kivod with `arguments` added; fails the test when it cannot listen on any attempt.
  explicit Kivod(int fileOctet, const std::vector<std::string>& arguments = {}) {
    for (int attempt = 0; attempt < kAddressAttempts; ++attempt) {
      address_ = LoopbackAddress(fileOctet, attempt);
      if (Start(arguments)) return;
    }
    ADD_FAILURE() << "kivod could not listen on any address of this test";
  }
  ~Kivod() { Stop(); }
  Kivod(const Kivod&) = delete;
  Kivod& operator=(const Kivod&) = delete;

  const std::string& address() const { return address_; }
  const char* host() const { return address_.c_str(); }
  pid_t pid() const { return pid_; }
  std::string Log() const { return ReadFile(logPath_); }
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return false;
    }
    return true;
  }
  // Sends `signal` and waits (bounded) for kivod to end; answers its exit status, -1 when it
  // did not end by itself (it is then killed).
  int Stop(int signal = SIGTERM) {
    if (!Running()) return exitStatus_;
    kill(pid_, signal);
    for (int i = 0; i < 500 && Running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (Running()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      exitStatus_ = -1;
    }
    return exitStatus_;
  }

 private:
  bool Start(const std::vector<std::string>& arguments) {
    logPath_ = ::testing::TempDir() + "kivod-" + address_ + ".log";
    std::vector<std::string> argv = {KIVOD_PATH, "--listen", address_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const int log = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0) return false;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      dup2(log, 2);
      execv(args[0], args.data());
      _exit(127);
    }
    close(log);
    if (pid_ < 0) return false;
    // Ready when it says it listens; an exit means the address was taken.
    for (int i = 0; i < 1000; ++i) {
      if (Log().find("listening on") != std::string::npos) return true;
      if (!Running()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Stop(SIGKILL);
    return false;
  }

  std::string address_;
  std::string logPath_;
  pid_t pid_ = -1;
  int exitStatus_ = -1;
};

// A card whose connection to the remote host the test can see and use directly.
class RemoteCard : public CKIVOCard {
 public:
  using CKIVOCard::CKIVOCard;
  kivo::remote::Link link() const { return {_sockfd, _remoteHandle, _remoteProtocolVersion}; }
  int socket() const { return _sockfd; }
};

// One multiple read of the three `infos` that fails on the register of the second: checks the
// answer, the debug line and failing register it names, the value the first element takes
// (`firstValue`), and that the second and third keep the values they had.
inline void ExpectMultiReadFailsAtSecond(const RemoteCard& card, RegisterInfo (&infos)[3],
                                         uint32_t firstValue) {
  const uint32_t failing = infos[1].registerNum;
  const uint32_t kept[] = {infos[1].registerValue, infos[2].registerValue};
  uint32_t failed = 0;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(remote::ReadRegisters(card.link(), 3, &failed, infos), remote::kResultMultiFailed);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Read register multi failed on remote side on register number " +
                std::to_string(failing) + ".\n");
  EXPECT_EQ(failed, failing);
  EXPECT_EQ(infos[0].registerValue, firstValue);
  EXPECT_EQ(infos[1].registerValue, kept[0]);
  EXPECT_EQ(infos[2].registerValue, kept[1]);
}

// A raw TCP connection to a server, for bytes no client would send.
class RawClient {
 public:
  // Connects from `source` when given (a loopback address), else from the kernel's choice.
  explicit RawClient(const std::string& address, const char* source = nullptr) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (source) {
      sockaddr_in from{};
      from.sin_family = AF_INET;
      inet_pton(AF_INET, source, &from.sin_addr);
      EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    }
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(remote::kPort);
    inet_pton(AF_INET, address.c_str(), &at.sin_addr);
    EXPECT_EQ(connect(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  }
  ~RawClient() { close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;
  void Send(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // Receives exactly `count` bytes within `seconds`; fewer when the server closes or is silent.
  std::vector<uint8_t> Receive(size_t count, int seconds = 5) {
    std::vector<uint8_t> bytes(count);
    size_t got = 0;
    for (int i = 0; i < seconds * 10 && got < count; ++i) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      const ssize_t more = recv(fd_, bytes.data() + got, count - got, 0);
      if (more <= 0) break;
      got += static_cast<size_t>(more);
    }
    bytes.resize(got);
    return bytes;
  }
  // True when the server closed the connection within `seconds` (nothing else arriving).
  bool ClosedByServer(int seconds = 10) {
    for (int i = 0; i < seconds * 10; ++i) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        uint8_t byte;
        return recv(fd_, &byte, 1, 0) == 0;
      }
    }
    return false;
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// A request packet of `type` under `version` with body words set from `words`, followed by
// `data` (counted in the payload length).
inline std::vector<uint8_t> Packet(int32_t version, uint32_t type, size_t bodyBytes,
                                   const std::vector<std::pair<size_t, uint32_t>>& words,
                                   const std::vector<uint8_t>& data = {}) {
  remote::PacketBuffer packet;
  remote::Body body;
  const size_t size = remote::BeginPacket(packet, version, type, bodyBytes, body);
  for (const auto& [index, value] : words) body.SetWord(index, value);
  if (!data.empty()) remote::AddPayload(packet, data.size());
  std::vector<uint8_t> bytes(packet.bytes.begin(), packet.bytes.begin() + size);
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// Counts the lines of `text` that contain `needle`.
inline int CountLines(const std::string& text, const std::string& needle) {
  std::istringstream lines(text);
  int count = 0;
  for (std::string line; std::getline(lines, line);)
    count += line.find(needle) != std::string::npos;
  return count;
}

}  // namespace kivo::testing
