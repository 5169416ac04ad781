#pragma once
// The errors both elements post on the bus, in GStreamer's error domains.

#include <gst/gst.h>

#include <string>

namespace kivo::gst {

// RESOURCE / NOT_FOUND: the board did not open or lacks the channel (`why` says which).
void PostOpenError(GstElement* element, const std::string& why);
// RESOURCE / SETTINGS: a property names what the card does not have, or the card refused to be
// set up as the caps ask (`why` says which).
void PostSettingsError(GstElement* element, const std::string& why);
// STREAM / FORMAT: the device cannot carry `caps` ("The card cannot carry ...").
void PostRefusedCaps(GstElement* element, const GstCaps* caps);

// True when every structure of `caps` names one width, one height and one frame rate: a
// picture format decided upstream, which either fits the device or cannot be played at all.
bool IsDecidedPicture(const GstCaps* caps);

}  // namespace kivo::gst
