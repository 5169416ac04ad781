// Routing: kivo.Router (a route held in memory, CKIVOSignalRouter) with crosspoints given by
// name or number, its two text forms, and the card's capture, apply, connect and clear.

#include <sstream>

#include "kivo/hardware/crosspoint_catalogue.h"
#include "kivo/hardware/crosspoint_presence.h"
#include "kivo/routing/signal_router.h"
#include "python/src/bindings.h"

namespace kivo::python {
namespace {

// A destination (input crosspoint) by one of its names or its number.
int32_t Destination(py::handle value) {
  // Text is looked up as a name and anything else goes through U32 as a number, so '7' in quotes
  // is a name to search for while 7 is a crosspoint ID.
  if (py::isinstance<py::str>(value)) {
    const std::string name = value.cast<std::string>();
    // A result of 0 or less counts as not found. Source below tests for 0 or more instead, because
    // 0 is a valid source number.
    if (const int32_t input = FindInputCrosspoint(name); input > 0) return input;
    // The name is looked up again among the sources only to choose the message: a swapped pair is
    // told apart from a name that exists on neither side.
    if (FindOutputCrosspoint(name) >= 0)
      throw Error("'" + name + "' is a source (output crosspoint), not a destination");
    throw Error("no crosspoint named '" + name + "'");
  }
  const uint32_t id = U32(value, "destination");
  // The number only has to be in the catalogue. Whether the card at hand has the crosspoint is
  // left to CheckConnection, so a Router can be built with no card open.
  if (!CrosspointInputDefined(static_cast<int32_t>(id)))
    throw Error("no destination crosspoint " + std::to_string(id));
  return static_cast<int32_t>(id);
}

// A source (output crosspoint) by one of its names or its number.
uint32_t Source(py::handle value) {
  if (py::isinstance<py::str>(value)) {
    const std::string name = value.cast<std::string>();
    // The signed 64-bit result leaves room for a negative "not found" beside every 32-bit source
    // number, so the cast below is made only after that case is ruled out.
    if (const int64_t output = FindOutputCrosspoint(name); output >= 0)
      return static_cast<uint32_t>(output);
    if (FindInputCrosspoint(name) > 0)
      throw Error("'" + name + "' is a destination (input crosspoint), not a source");
    throw Error("no crosspoint named '" + name + "'");
  }
  const uint32_t id = U32(value, "source");
  if (!CrosspointOutputDefined(id)) throw Error("no source crosspoint " + std::to_string(id));
  return id;
}

// Gives the display name with the number behind it, so that a message can be matched to the
// caller's argument whichever of the two forms was used.
std::string InputLabel(int32_t input) {
  return std::string(CrosspointInputName(input, true)) + " (" + std::to_string(input) + ")";
}

// Refuses a connection the device cannot make, naming why.
void CheckConnection(uint32_t device, int32_t input, uint32_t output) {
  // The tests run from the general to the particular, and the first that fails gives the message:
  // the destination itself, then the model's destinations, then its sources, then the range of the
  // select.
  if (!CrosspointIsRoutable(input))
    throw Error(InputLabel(input) + " has no select field and cannot be routed");
  if (!DeviceHasInputCrosspoint(device, input))
    throw Error("this device has no " + InputLabel(input));
  if (!DeviceHasOutputCrosspoint(device, output))
    throw Error("this device has no " + std::string(CrosspointOutputName(output, true)));
  // The limit is inclusive and belongs to the destination, so a source the device does have can
  // still be refused here. With a limit of 127, source 127 passes and 128 does not.
  if (output > CrosspointMaxSource(input))
    throw Error(InputLabel(input) + " takes only sources 0-" +
                std::to_string(CrosspointMaxSource(input)));
}

uint32_t DeviceOf(Card& card) {
  const int32_t id = card.Get().GetDeviceID();
  // The failure value must be caught before the cast: as an unsigned number -1 is 4294967295,
  // which the model checks would take for a device ID.
  if (id == -1) throw Error("cannot read the device ID");
  return static_cast<uint32_t>(id);
}

}  // namespace

// Adds kivo.Router, the routing methods of the card and the catalogue function. The card's class
// must exist already, and Router is registered before the card methods so that pybind11 can name
// it in their signatures.
void AddRouting(py::module_& m, py::class_<Card>& card) {
  py::class_<CKIVOSignalRouter>(m, "Router",
                                "A route in memory: destinations (input crosspoints) each fed by "
                                "one source (output crosspoint) (CKIVOSignalRouter).")
      .def(py::init<>())
      .def(py::init([](py::dict connections) {
             // The route is filled in a local object, so an unknown name anywhere in the dict
             // raises and no partly filled Router reaches Python.
             CKIVOSignalRouter router;
             for (auto [input, output] : connections)
               router.AddConnection(Destination(input), Source(output));
             return router;
           }),
           py::arg("connections"), "A router from {destination: source} (names or numbers).")
      .def(
          "add",
          [](CKIVOSignalRouter& r, py::object input, py::object output) {
            const int32_t in = Destination(input);
            // The check comes before the source is resolved, so an occupied destination is
            // reported first. If the source then turns out to be unknown, the route is still as it
            // was.
            if (r.IsInputRouted(in))
              throw Error(InputLabel(in) + " already has a source (remove it first)");
            r.AddConnection(in, Source(output));
          },
          py::arg("destination"), py::arg("source"),
          "Feeds the destination from the source (AddConnection); Error when it has one.")
      .def(
          "remove",
          [](CKIVOSignalRouter& r, py::object input, py::object output) {
            // Both ends are resolved first, so a misspelt name raises Error. False means that both
            // crosspoints exist in the catalogue but DropConnection removed nothing.
            return r.DropConnection(Destination(input), Source(output));
          },
          py::arg("destination"), py::arg("source"),
          "Removes the connection when present; True when removed (DropConnection).")
      .def("clear", &CKIVOSignalRouter::ClearConnections, "Empties the route (ClearConnections).")
      .def(
          "__contains__",
          [](const CKIVOSignalRouter& r, py::tuple connection) {
            // pybind11 checks only that the argument is a tuple, so its length is checked here
            // before the two elements are read.
            if (connection.size() != 2)
              throw ArgumentError("a connection is (destination, source)");
            return r.IsConnectionPresent(Destination(connection[0]), Source(connection[1]));
          },
          "(destination, source) in router (IsConnectionPresent).")
      .def("__len__", &CKIVOSignalRouter::ConnectionCount)
      .def_property_readonly(
          "connections",
          [](const CKIVOSignalRouter& r) {
            // Python dicts keep insertion order, so the order in which Connections() is walked is
            // the order the caller sees.
            py::dict d;
            for (const auto& [input, output] : r.Connections())
              d[py::str(std::string(CrosspointInputName(input, true)))] =
                  std::string(CrosspointOutputName(output, true));
            return d;
          },
          "{destination display name: source display name}, in increasing input order.")
      .def_property_readonly(
          "ids", [](const CKIVOSignalRouter& r) { return r.Connections(); },
          "{destination ID: source ID}.")
      .def(
          "summary",
          [](const CKIVOSignalRouter& r, bool verbose) {
            // WriteSummary writes to a stream, so the text is collected in memory and returned as
            // one Python string.
            std::ostringstream text;
            r.WriteSummary(text, verbose);
            return text.str();
          },
          py::arg("verbose") = true,
          "The summary text: \"SDI Out 1 <== FB 1 YUV\" lines, verbose with a count first and\n"
          "display names, compact with short names (WriteSummary).")
      .def(
          "source",
          [](const CKIVOSignalRouter& r, bool routerForm) {
            std::string text;
            // Only the choice between the two line forms is offered to Python; the other two
            // switches are always on.
            r.WriteAsSource(text, true, true, routerForm);
            return text;
          },
          py::arg("router_form") = false,
          "The route as C++ source, device.Connect(...) lines or, in router form,\n"
          "router.AddConnection(...) lines (WriteAsSource).")
      .def("__repr__", [](const CKIVOSignalRouter& r) {
        return "<kivo.Router of " + std::to_string(r.ConnectionCount()) + " connections>";
      });

  card.def(
          "route",
          [](Card& self) {
            // The router starts empty and is returned only when the capture succeeds. It is handed
            // over by value, so editing it changes nothing on the card until it is given to apply.
            CKIVOSignalRouter router;
            Require(self.Get().CaptureRouting(router), "read the card's routing");
            return router;
          },
          "The card's present route as a Router (CaptureRouting).")
      .def(
          "apply",
          [](Card& self, const CKIVOSignalRouter& router, bool replace) {
            // The device ID is read once, and the whole route is checked before anything is
            // written. If the third of ten connections is refused, ApplyRouter is not called and
            // none of the ten is made.
            const uint32_t device = DeviceOf(self);
            for (const auto& [input, output] : router.Connections())
              CheckConnection(device, input, output);
            Require(self.Get().ApplyRouter(router, replace), "apply the route");
          },
          py::arg("router"), py::arg("replace") = true,
          "Checks every connection against the device, then writes the route; with `replace`\n"
          "the selects it does not name are cleared first (ApplyRouter).")
      .def(
          "connect",
          [](Card& self, py::object input, py::object output) {
            // Both names are resolved before the device ID is read, so a wrong argument is
            // reported as such even when the card cannot be read.
            const int32_t in = Destination(input);
            const uint32_t out = Source(output);
            CheckConnection(DeviceOf(self), in, out);
            Require(self.Get().Connect(in, out), "connect " + InputLabel(in));
          },
          py::arg("destination"), py::arg("source"),
          "Feeds one destination from a source on the card (Connect).")
      .def(
          "clear_routes",
          [](Card& self) { Require(self.Get().ClearAllSelects(), "clear the crosspoint selects"); },
          "Clears every crosspoint select (ClearAllSelects).");

  // A function of the module and not of a card: it lists the whole catalogue, so a crosspoint
  // found here can still be refused by CheckConnection on a given model.
  m.def(
      "crosspoints",
      [](bool outputs) {
        py::dict d;
        if (outputs) {
          // Sources are looked for in the numbers 0 to 255, and numbers the catalogue does not
          // define are left out, so the keys can have gaps. A source defined above 255 would need
          // a higher bound.
          for (uint32_t id = 0; id < 256; ++id)
            if (CrosspointOutputDefined(id))
              d[py::int_(id)] = std::string(CrosspointOutputName(id, true));
        } else {
          // Both bounds are valid IDs, hence the <=. The keys are plain numbers that Destination
          // accepts as they are.
          for (int32_t id = kFirstInputCrosspoint; id <= kLastInputCrosspoint; ++id)
            if (CrosspointInputDefined(id))
              d[py::int_(id)] = std::string(CrosspointInputName(id, true));
        }
        return d;
      },
      py::arg("outputs") = false,
      "The catalogue: {ID: display name} of the destinations (input crosspoints) or, with\n"
      "`outputs`, of the sources.");
}

}  // namespace kivo::python
