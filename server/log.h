#pragma once
// kivod's log: one line per event on standard error, each written whole so that lines from
// several client threads never interleave.

#include <chrono>

namespace kivod {

// printf-style; "kivod: " goes in front and a line end after.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One client's lines about refused packets and requests, limited so that a client cannot flood
// the log: at most `burst` lines in each `window`. The lines held back are counted and
// reported in one summary line when the next window opens with another line, and when the
// limiter is destroyed. Used from one thread.
class RefusalLog {
 public:
  explicit RefusalLog(int clientId, int burst = 5,
                      std::chrono::steady_clock::duration window = std::chrono::seconds(10));
  ~RefusalLog();
  RefusalLog(const RefusalLog&) = delete;
  RefusalLog& operator=(const RefusalLog&) = delete;

  // Logs "client N: " and the formatted text, unless the limit holds it back.
  void operator()(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  void ReportSuppressed();

  const int clientId_;
  const int burst_;
  const std::chrono::steady_clock::duration window_;
  std::chrono::steady_clock::time_point windowStart_{};
  int linesInWindow_ = 0;
  long suppressed_ = 0;
};

}  // namespace kivod
