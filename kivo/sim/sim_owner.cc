#include "kivo/sim/sim_owner.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kivo/sim/sim_driver.h"

namespace kivo::sim {
namespace {

struct ProcessState {
  bool running;    // exists and has not ended (a zombie has ended)
  uint64_t start;  // clock ticks after boot; 0 when unknown
};

// Fields 3 (state) and 22 (start time) of /proc/PID/stat. The command name (field 2) may hold
// blanks and parentheses, so fields are counted after its last ')'.
ProcessState StateOf(uint32_t pid) {
  // Only a positive process ID names one process (kill(-1) would reach them all).
  if (pid == 0 || pid > static_cast<uint32_t>(INT32_MAX)) return {false, 0};
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%u/stat", pid);
  FILE* file = std::fopen(path, "re");
  if (!file) return {kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM, 0};
  char text[1024];
  const size_t got = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[got] = '\0';
  const char* at = std::strrchr(text, ')');
  if (!at || at[1] != ' ') return {true, 0};
  const char state = at[2];
  for (int field = 2; field < 22 && at; ++field) at = std::strchr(at + 1, ' ');
  return {state != 'Z' && state != 'X', at ? std::strtoull(at + 1, nullptr, 10) : 0};
}

uint32_t OwnPid() { return static_cast<uint32_t>(getpid()); }

// This process's start time, read again after a fork.
uint64_t OwnStart() {
  static std::atomic<uint32_t> pid{0};
  static std::atomic<uint64_t> start{0};
  if (pid.load(std::memory_order_acquire) != OwnPid()) {
    start.store(StateOf(OwnPid()).start, std::memory_order_relaxed);
    pid.store(OwnPid(), std::memory_order_release);
  }
  return start.load(std::memory_order_relaxed);
}

}  // namespace

SimOwner OwnerOf(const SimHandle& handle) {
  return {OwnPid(), handle.serial, OwnStart()};
}

bool IsOwner(const SimOwner& owner, const SimHandle& handle) {
  return owner.pid == OwnPid() && owner.open == handle.serial && owner.start == OwnStart();
}

bool OwnerGone(const SimOwner& owner) {
  if (owner.pid == 0) return true;
  if (owner.pid == OwnPid() && owner.start == OwnStart()) return !IsOpenSerial(owner.open);
  const ProcessState process = StateOf(owner.pid);
  if (!process.running) return true;
  // A process ID taken over by a newer process: the holder has gone.
  return process.start && owner.start && process.start != owner.start;
}

bool ProcessGone(uint32_t pid) { return pid != OwnPid() && !StateOf(pid).running; }

}  // namespace kivo::sim
