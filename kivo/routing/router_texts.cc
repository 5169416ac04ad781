// The two text forms of a route: the summary and the program source.

#include <string>

#include "kivo/hardware/crosspoint_catalogue.h"
#include "kivo/routing/signal_router.h"

std::ostream& CKIVOSignalRouter::WriteSummary(std::ostream& stream, bool verbose) const {
  if (verbose) stream << ConnectionCount() << " routing entries:" << std::endl;
  for (const auto& [input, output] : Connections()) {
    if (verbose) {
      stream << CrosspointInputName(input, true) << " <== " << CrosspointOutputName(output, true);
    } else {
      stream << CrosspointInputShortName(input) << " <== " << CrosspointOutputShortName(output);
    }
    // Not std::endl, which would flush the stream after each connection.
    stream << '\n';
  }
  return stream;
}

bool CKIVOSignalRouter::WriteAsSource(std::string& text, bool comment, bool declaration,
                                      bool routerForm) const {
  // Emptied first because everything below appends.
  text.clear();
  if (comment) {
    // One connection gives "//  1 routing entry:"; none gives "//  0 routing entries:".
    text += "//  " + std::to_string(ConnectionCount()) + " routing " +
            (ConnectionCount() == 1 ? "entry:" : "entries:") + "\n";
  }
  if (declaration) text += routerForm ? "CKIVOSignalRouter  router;\n" : "CKIVOCard  device;\n";
  // The object named here must match the one declared above, or the printed source would not
  // compile.
  const std::string call = routerForm ? "router.AddConnection (" : "device.Connect (";
  for (const auto& [input, output] : Connections()) {
    text += call;
    // The false flag asks for identifiers, which the printed source needs, where WriteSummary
    // passes true for display names.
    text += CrosspointInputName(input, false);
    text += ", ";
    text += CrosspointOutputName(output, false);
    text += ");\n";
  }
  return true;
}
