#pragma once
// Runs the built kivoctl (from $KIVO_TOOLS_DIR) with a shell-quoted argument string and
// collects its exit status, standard output and standard error (apart or together); or starts
// it as a child process; or runs any shell command and collects its standard output.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace kivo::testing {

struct ToolResult {
  int status = -1;
  std::string out, err;
};

// Runs a shell command; answers its exit status and standard output (`err` stays empty: the
// command's standard error goes where the command line sends it).
inline ToolResult RunCommand(const std::string& command) {
  ToolResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    result.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The built kivoctl: in $KIVO_TOOLS_DIR, else in the current directory.
inline std::string KivoctlPath() {
  const char* dir = std::getenv("KIVO_TOOLS_DIR");
  return std::string(dir ? dir : ".") + "/kivoctl";
}

inline ToolResult RunKivoctl(const std::string& args) {
  char errPath[] = "/tmp/kivoctl-err-XXXXXX";
  const int errFd = mkstemp(errPath);
  if (errFd >= 0) close(errFd);
  ToolResult result = RunCommand(KivoctlPath() + " " + args + " 2>" + errPath);
  if (FILE* err = std::fopen(errPath, "r")) {
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), err)) > 0)
      result.err.append(buffer.data(), n);
    std::fclose(err);
  }
  std::remove(errPath);
  return result;
}

// Checks that a run was refused as bad input: exit status 2, nothing on standard output and
// one line on standard error.
inline void ExpectRefusedInOneLine(const ToolResult& r) {
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.empty()) << r.out;
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "expected one line: " << r.err;
}

// kivoctl's exit status and everything it printed: standard output, then standard error.
struct ToolOutput {
  int status = -1;
  std::string output;
};

inline ToolOutput RunKivoctlMerged(const std::string& args) {
  ToolResult r = RunKivoctl(args);
  return {r.status, std::move(r.out) + r.err};
}

// Starts kivoctl with `args` as a child process whose standard output (and, when `quiet`, its
// standard error) is discarded; answers its process ID, for the caller to wait for or kill.
inline pid_t StartKivoctl(const std::vector<std::string>& args, bool quiet = false) {
  const std::string tool = KivoctlPath();
  const pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (!std::freopen("/dev/null", "w", stdout) ||
        (quiet && !std::freopen("/dev/null", "w", stderr)))
      _exit(126);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  return child;
}

}  // namespace kivo::testing
