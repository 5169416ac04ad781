// The connector table and the frame-buffer crosspoints.

#include "gstreamer/connectors.h"

#include <strings.h>

namespace kivo::gst {
namespace {

// Translates between connector names, channel numbers and crosspoint ids by scanning or indexing
// two constant tables, with no other state. The first matching row wins, so the order of rows with
// the same name matters. Name and source lookups return a pointer into the table, valid for the
// whole run, or null when nothing matches. FrameBufferSource and FrameBufferInput index by channel
// from 0 and do not check the range.
constexpr ConnectorRow kConnectors[] = {
    {"sdi1", KIVO_XptSDIIn1, KIVO_INPUTSOURCE_SDI1, KIVO_XptSDIOut1Input, 0},
    {"sdi2", KIVO_XptSDIIn2, KIVO_INPUTSOURCE_SDI2, KIVO_XptSDIOut2Input, 1},
    {"sdi3", KIVO_XptSDIIn3, KIVO_INPUTSOURCE_SDI3, KIVO_XptSDIOut3Input, 2},
    {"sdi4", KIVO_XptSDIIn4, KIVO_INPUTSOURCE_SDI4, KIVO_XptSDIOut4Input, 3},
    {"sdi5", KIVO_XptSDIIn5, KIVO_INPUTSOURCE_SDI5, KIVO_XptSDIOut5Input, 4},
    {"sdi6", KIVO_XptSDIIn6, KIVO_INPUTSOURCE_SDI6, KIVO_XptSDIOut6Input, 5},
    {"sdi7", KIVO_XptSDIIn7, KIVO_INPUTSOURCE_SDI7, KIVO_XptSDIOut7Input, 6},
    {"sdi8", KIVO_XptSDIIn8, KIVO_INPUTSOURCE_SDI8, KIVO_XptSDIOut8Input, 7},
    {"hdmi", KIVO_XptHDMIIn, KIVO_INPUTSOURCE_HDMI, KIVO_XptHDMIOutInput, -1},
    {"analog", KIVO_XptAnalogIn, KIVO_INPUTSOURCE_ANALOG, KIVO_XptAnalogOutInput, -1},
    // The HDMI receiver's RGB picture: found by its source, never by name (hdmi comes first).
    {"hdmi", KIVO_XptHDMIInRGB, KIVO_INPUTSOURCE_HDMI, KIVOInputCrosspointID(0), -1},
};

struct FrameBufferRow {
  KIVOOutputCrosspointID yuv, rgb;
  KIVOInputCrosspointID input;
};
// The row index is the channel counted from 0: row 2 holds frame buffer 3.
constexpr FrameBufferRow kFrameBuffers[8] = {
    {KIVO_XptFrameBuffer1YUV, KIVO_XptFrameBuffer1RGB, KIVO_XptFrameBuffer1Input},
    {KIVO_XptFrameBuffer2YUV, KIVO_XptFrameBuffer2RGB, KIVO_XptFrameBuffer2Input},
    {KIVO_XptFrameBuffer3YUV, KIVO_XptFrameBuffer3RGB, KIVO_XptFrameBuffer3Input},
    {KIVO_XptFrameBuffer4YUV, KIVO_XptFrameBuffer4RGB, KIVO_XptFrameBuffer4Input},
    {KIVO_XptFrameBuffer5YUV, KIVO_XptFrameBuffer5RGB, KIVO_XptFrameBuffer5Input},
    {KIVO_XptFrameBuffer6YUV, KIVO_XptFrameBuffer6RGB, KIVO_XptFrameBuffer6Input},
    {KIVO_XptFrameBuffer7YUV, KIVO_XptFrameBuffer7RGB, KIVO_XptFrameBuffer7Input},
    {KIVO_XptFrameBuffer8YUV, KIVO_XptFrameBuffer8RGB, KIVO_XptFrameBuffer8Input},
};

}  // namespace

// Lengths are compared first because strncasecmp looks at no more than name.size() characters:
// without that, "sdi" would match sdi1. A string_view need not end in a null, so strcasecmp would
// not do.
const ConnectorRow* ConnectorNamed(std::string_view name) {
  for (const ConnectorRow& row : kConnectors)
    if (name.size() == std::string_view(row.name).size() &&
        strncasecmp(row.name, name.data(), name.size()) == 0)
      return &row;
  return nullptr;
}

const ConnectorRow* ConnectorReceivingInto(uint32_t source) {
  for (const ConnectorRow& row : kConnectors)
    if (static_cast<uint32_t>(row.picture) == source) return &row;
  return nullptr;
}

std::string ConnectorNames(bool transmitting) {
  std::string names;
  for (const ConnectorRow& row : kConnectors) {
    const bool has = transmitting ? row.transmitter != 0 : row.picture != 0;
    // Keeps one entry per name: for the second hdmi row ConnectorNamed returns the first one,
    // whose address differs, so the name is not listed twice.
    if (!has || ConnectorNamed(row.name) != &row) continue;
    names += (names.empty() ? "" : ", ") + std::string(row.name);
  }
  return names;
}

KIVOOutputCrosspointID FrameBufferSource(uint32_t channel, bool rgb) {
  return rgb ? kFrameBuffers[channel].rgb : kFrameBuffers[channel].yuv;
}

// Either picture of a frame buffer leads back to its channel: the RGB or YCbCr source of frame
// buffer 3 gives 2.
int ChannelOfFrameBufferSource(uint32_t source) {
  for (int c = 0; c < 8; ++c)
    if (static_cast<uint32_t>(kFrameBuffers[c].yuv) == source ||
        static_cast<uint32_t>(kFrameBuffers[c].rgb) == source)
      return c;
  return -1;
}

KIVOInputCrosspointID FrameBufferInput(uint32_t channel) { return kFrameBuffers[channel].input; }

}  // namespace kivo::gst
