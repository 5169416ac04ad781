#include "server/log.h"

#include <cstdarg>
#include <cstdio>

namespace kivod {

void Log(const char* format, ...) {
  char line[512];
  int used = std::snprintf(line, sizeof line, "kivod: ");
  va_list args;
  va_start(args, format);
  std::vsnprintf(line + used, sizeof line - used - 1, format, args);
  va_end(args);
  std::fprintf(stderr, "%s\n", line);
}

}  // namespace kivod
