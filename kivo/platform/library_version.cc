/*
 * Answers the version text that the KIVO_VERSION_TEXT macro supplies at compile time.
 */
#include "kivo/platform/library_version.h"

namespace kivo::platform {

const char* GetLibraryVersion() { return KIVO_VERSION_TEXT; }

}  // namespace kivo::platform
