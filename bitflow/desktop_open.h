// Hands an address (URL or file) to the desktop's default handler.
#pragma once

#include <initializer_list>
#include <string>

namespace bitflow {

// Starts `xdg-open address` in the background and returns at once. Whether the handler can be
// started or open the address is not reported: the call is fire-and-forget, its output goes to
// /dev/null, and no child is left behind as a zombie.
void OpenWithDesktop(const char* address);

// The first of `addresses` that names something a handler can open: a "file://" address whose
// file exists, or an address of any other scheme. The last one when none does.
std::string FirstOpenableAddress(std::initializer_list<const char*> addresses);

}  // namespace bitflow
