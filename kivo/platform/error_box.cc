/*
 * Hands an error message to the installed handler or, without one, to standard error.
 */
#include "kivo/platform/error_box.h"

#include <atomic>
#include <cstdio>

namespace kivo::platform {
namespace {
std::atomic<ErrorBoxHandler> g_handler{nullptr};
}  // namespace

void SetErrorBoxHandler(ErrorBoxHandler handler) { g_handler = handler; }

void ShowErrorBox(const char* title, const char* text) {
  // Loaded once, so a concurrent reset cannot null the pointer before the call.
  if (ErrorBoxHandler handler = g_handler.load()) {
    handler(title, text);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", title, text);
  std::fflush(stderr);
}

}  // namespace kivo::platform
