#pragma once
// The output route of a test pattern: which outputs show a channel's frame buffer, by the class
// of the frame-buffer format (RGB, compressed, YCbCr), the channel and the dual-link setting.

#include <cstdint>

#include "kivo/routing/signal_router.h"
#include "kivo/video/video_types.h"

namespace kivo::signals {

// Adds to `router` the connections that show channel `channel` (0-7) in `format` on the
// outputs. Adds nothing for a format or channel that has no route (QRez; YCbCr on channels
// 4-7). RGB on channels 1-7 goes through frame buffer 2 and CSC 2, whatever the channel.
void BuildPatternOutputRoute(KIVOFrameBufferFormat format, uint32_t channel, bool dualLink,
                             CKIVOSignalRouter& router);

}  // namespace kivo::signals
