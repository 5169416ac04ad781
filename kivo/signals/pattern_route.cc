// The test pattern's output route as a table: one row per format class, channel range and
// dual-link setting, each a list of (input crosspoint, output crosspoint) connections.

#include "kivo/signals/pattern_route.h"

#include <array>

#include "kivo/video/frame_buffer_formats.h"

namespace kivo::signals {
namespace {

using kivo::video::ColourClass;

ColourClass ClassOf(KIVOFrameBufferFormat format) {
  const kivo::video::FrameBufferFormatInfo* info = kivo::video::FindFrameBufferFormat(format);
  return info ? info->colour : ColourClass::kNone;
}

enum class DualLink { kAny, kSet, kClear };

struct Connection {
  KIVOInputCrosspointID input;
  KIVOOutputCrosspointID output;
};

struct RouteRow {
  ColourClass formatClass;
  uint32_t firstChannel, lastChannel;
  DualLink dualLink;
  uint32_t count;
  std::array<Connection, 5> connections;
};

constexpr RouteRow kRoutes[] = {
    {ColourClass::kYCbCr,
     0,
     0,
     DualLink::kAny,
     3,
     {{{KIVO_XptHDMIOutInput, KIVO_XptFrameBuffer1YUV},
       {KIVO_XptAnalogOutInput, KIVO_XptFrameBuffer1YUV},
       {KIVO_XptSDIOut1Input, KIVO_XptFrameBuffer1YUV}}}},
    {ColourClass::kYCbCr,
     1,
     1,
     DualLink::kAny,
     3,
     {{{KIVO_XptAnalogOutInput, KIVO_XptFrameBuffer2YUV},
       {KIVO_XptHDMIOutInput, KIVO_XptFrameBuffer2YUV},
       {KIVO_XptSDIOut2Input, KIVO_XptFrameBuffer2YUV}}}},
    {ColourClass::kYCbCr,
     2,
     2,
     DualLink::kAny,
     3,
     {{{KIVO_XptAnalogOutInput, KIVO_XptFrameBuffer3YUV},
       {KIVO_XptHDMIOutInput, KIVO_XptFrameBuffer3YUV},
       {KIVO_XptSDIOut3Input, KIVO_XptFrameBuffer3YUV}}}},
    {ColourClass::kYCbCr,
     3,
     3,
     DualLink::kAny,
     3,
     {{{KIVO_XptAnalogOutInput, KIVO_XptFrameBuffer4YUV},
       {KIVO_XptHDMIOutInput, KIVO_XptFrameBuffer4YUV},
       {KIVO_XptSDIOut4Input, KIVO_XptFrameBuffer4YUV}}}},
    {ColourClass::kRgb,
     0,
     0,
     DualLink::kSet,
     3,
     {{{KIVO_XptDualLinkOut1Input, KIVO_XptFrameBuffer1RGB},
       {KIVO_XptSDIOut1Input, KIVO_XptDuallinkOut1},
       {KIVO_XptSDIOut2Input, KIVO_XptDuallinkOut1}}}},
    {ColourClass::kRgb,
     0,
     0,
     DualLink::kClear,
     2,
     {{{KIVO_XptCSC1VidInput, KIVO_XptFrameBuffer1RGB},
       {KIVO_XptSDIOut1Input, KIVO_XptCSC1VidYUV}}}},
    {ColourClass::kRgb,
     1,
     7,
     DualLink::kAny,
     5,
     {{{KIVO_XptCSC2VidInput, KIVO_XptFrameBuffer2RGB},
       {KIVO_XptSDIOut1Input, KIVO_XptCSC2VidYUV},
       {KIVO_XptHDMIOutInput, KIVO_XptCSC2VidYUV},
       {KIVO_XptAnalogOutInput, KIVO_XptCSC2VidYUV},
       {KIVO_XptSDIOut2Input, KIVO_XptCSC2VidYUV}}}},
    {ColourClass::kCompressed,
     0,
     0,
     DualLink::kAny,
     5,
     {{{KIVO_XptCompressionModInput, KIVO_XptFrameBuffer1YUV},
       {KIVO_XptSDIOut2Input, KIVO_XptCompressionModule},
       {KIVO_XptHDMIOutInput, KIVO_XptCompressionModule},
       {KIVO_XptAnalogOutInput, KIVO_XptCompressionModule},
       {KIVO_XptSDIOut1Input, KIVO_XptCompressionModule}}}},
    {ColourClass::kCompressed,
     1,
     7,
     DualLink::kAny,
     4,
     {{{KIVO_XptCompressionModInput, KIVO_XptFrameBuffer1YUV},
       {KIVO_XptSDIOut2Input, KIVO_XptFrameBuffer2YUV},
       {KIVO_XptHDMIOutInput, KIVO_XptFrameBuffer2YUV},
       {KIVO_XptAnalogOutInput, KIVO_XptFrameBuffer2YUV}}}},
};

bool Matches(const RouteRow& row, ColourClass formatClass, uint32_t channel, bool dualLink) {
  if (row.formatClass != formatClass) return false;
  if (channel < row.firstChannel || channel > row.lastChannel) return false;
  return row.dualLink == DualLink::kAny || (row.dualLink == DualLink::kSet) == dualLink;
}

}  // namespace

void BuildPatternOutputRoute(KIVOFrameBufferFormat format, uint32_t channel, bool dualLink,
                             CKIVOSignalRouter& router) {
  const ColourClass formatClass = ClassOf(format);
  for (const RouteRow& row : kRoutes) {
    if (!Matches(row, formatClass, channel, dualLink)) continue;
    for (uint32_t n = 0; n < row.count; ++n)
      router.AddConnection(row.connections[n].input, row.connections[n].output);
    return;
  }
}

}  // namespace kivo::signals
