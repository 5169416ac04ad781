#include "bitflow/desktop_open.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace bitflow {

namespace {

// In the grandchild: quiet standard streams, then become the handler.
[[noreturn]] void ExecHandler(const char* address) {
  const int null_fd = open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    if (null_fd > STDERR_FILENO) close(null_fd);
  }
  char program[] = "xdg-open";
  char* const argv[] = {program, const_cast<char*>(address), nullptr};
  execvp(program, argv);
  _exit(127);
}

}  // namespace

std::string FirstOpenableAddress(std::initializer_list<const char*> addresses) {
  constexpr std::string_view kFileScheme = "file://";
  std::string chosen;
  for (const char* address : addresses) {
    chosen = address;
    if (!chosen.starts_with(kFileScheme) || access(chosen.c_str() + kFileScheme.size(), R_OK) == 0)
      break;
  }
  return chosen;
}

void OpenWithDesktop(const char* address) {
  // Fork twice so that the handler is adopted by init and reaped there, while this process
  // only waits for the short-lived middle child.
  const pid_t middle = fork();
  if (middle < 0) return;
  if (middle == 0) {
    if (fork() == 0) ExecHandler(address);
    _exit(0);
  }
  while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace bitflow
