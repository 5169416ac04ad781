#pragma once
// The connectors an element can be told to capture from or play out to, by name ("sdi1"-"sdi8",
// "hdmi", "analog"), with what each one is on the card's crosspoint. Pure lookups over one
// constant table.

#include <cstdint>
#include <string>
#include <string_view>

#include "kivo/card/interfaces/interface_types.h"
#include "kivo/hardware/crosspoint_types.h"

namespace kivo::gst {

struct ConnectorRow {
  const char* name;
  KIVOOutputCrosspointID picture;     // the crosspoint source its receiver feeds (0: none)
  KIVOInputSource input;              // the input whose format detection reports that picture
  KIVOInputCrosspointID transmitter;  // the crosspoint input its transmitter takes (0: none)
  int sdi;                            // SDI connector 0-7, -1 for the others
};

// The connector named `name` (case-insensitive); null when none has that name.
const ConnectorRow* ConnectorNamed(std::string_view name);
// The connector whose receiver feeds crosspoint source `source`; null when none does.
const ConnectorRow* ConnectorReceivingInto(uint32_t source);
// The names that receive (`transmitting` false) or transmit, for messages: "sdi1, ..., hdmi".
std::string ConnectorNames(bool transmitting);

// The crosspoint source of channel `channel`'s (0-7) frame buffer in YCbCr or RGB.
KIVOOutputCrosspointID FrameBufferSource(uint32_t channel, bool rgb);
// The channel (0-7) whose frame buffer is crosspoint source `source`; -1 when none is.
int ChannelOfFrameBufferSource(uint32_t source);
// The input crosspoint of channel `channel`'s (0-7) frame buffer.
KIVOInputCrosspointID FrameBufferInput(uint32_t channel);

}  // namespace kivo::gst
