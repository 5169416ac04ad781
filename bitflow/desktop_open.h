// Hands an address (URL or file) to the desktop's default handler.
#pragma once

namespace bitflow {

// Starts `xdg-open address` in the background and returns at once. Whether the handler can be
// started or open the address is not reported: the call is fire-and-forget, its output goes to
// /dev/null, and no child is left behind as a zombie.
void OpenWithDesktop(const char* address);

}  // namespace bitflow
