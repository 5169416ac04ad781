#pragma once
// The version of the kivo library a program runs with ("0.1.0"), as the build that made it
// named it: what `kivoctl --version` and `kivod --version` print.

namespace kivo::platform {

const char* GetLibraryVersion();

}  // namespace kivo::platform
