#pragma once
// The modal error box. A GUI program installs a handler that shows a real alert; without one,
// the box becomes one line on standard error: "<title>: <text>".

namespace kivo::platform {

using ErrorBoxHandler = void (*)(const char* title, const char* text);

// Installs the handler used by ShowErrorBox (nullptr restores the standard-error line).
void SetErrorBoxHandler(ErrorBoxHandler handler);
// Shows `text` under `title` and returns once the user dismissed it.
void ShowErrorBox(const char* title, const char* text);

}  // namespace kivo::platform
