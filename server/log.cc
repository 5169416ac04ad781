/*
 * Formats log lines into a fixed buffer and writes them to standard error. Log and RefusalLog
 * share LogLine, and RefusalLog counts lines per window before it lets one through.
 */
#include "server/log.h"

#include <cstdarg>
#include <cstdio>

namespace kivod {
namespace {

void LogLine(const char* prefix, const char* format, va_list args) {
  char line[512];
  const int used = std::snprintf(line, sizeof line, "kivod: %s", prefix);
  // Overlong text is cut to fit the buffer, so `line` stays terminated.
  std::vsnprintf(line + used, sizeof line - used - 1, format, args);
  // One call writes text and line end together, which keeps threads from mixing their lines.
  std::fprintf(stderr, "%s\n", line);
}

}  // namespace

void Log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogLine("", format, args);
  va_end(args);
}

RefusalLog::RefusalLog(int clientId, int burst, std::chrono::steady_clock::duration window)
    : clientId_(clientId), burst_(burst), window_(window) {}

RefusalLog::~RefusalLog() { ReportSuppressed(); }

void RefusalLog::operator()(const char* format, ...) {
  const auto now = std::chrono::steady_clock::now();
  // A window opens with its first line, not on a timer. With a burst of 5, lines six to nine are
  // only counted, and the next line after the window reports 4 suppressed.
  if (linesInWindow_ == 0 || now - windowStart_ >= window_) {
    ReportSuppressed();
    windowStart_ = now;
    linesInWindow_ = 0;
  }
  if (linesInWindow_ >= burst_) {
    ++suppressed_;
    return;
  }
  ++linesInWindow_;
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "client %d: ", clientId_);
  va_list args;
  va_start(args, format);
  LogLine(prefix, format, args);
  va_end(args);
}

void RefusalLog::ReportSuppressed() {
  if (suppressed_ == 0) return;
  Log("client %d: %ld more lines about refused packets suppressed", clientId_, suppressed_);
  suppressed_ = 0;
}

}  // namespace kivod
