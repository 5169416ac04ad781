// Routing subcommands: route show|set|clear|save|apply, and crosspoints (the catalogue with the
// crosspoints a device has). Every route given by the user is checked whole before the card is
// touched.

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "kivo/hardware/crosspoint_catalogue.h"
#include "kivo/hardware/crosspoint_presence.h"
#include "kivo/hardware/crosspoint_widgets.h"
#include "kivo/hardware/device_table.h"
#include "kivo/routing/signal_router.h"
#include "tools/kivoctl/kivoctl.h"
#include "tools/kivoctl/output_file.h"

namespace kivoctl {
namespace {

using nlohmann::json;

// Save writes this tag into each route file and RouteFromFile refuses a file that carries a
// different one, so changing the text makes files saved earlier unreadable.
constexpr const char* kRouteFileFormat = "kivo-route";
// RouteFromFile accepts this number alone. Its error text spells out "version 1" by hand, so the
// two have to change together.
constexpr int kRouteFileVersion = 1;
// 1 << 20 is 1,048,576 bytes. A file of exactly that size still passes, because ReadRouteFile
// refuses larger ones only.
constexpr std::uintmax_t kMaxRouteFileBytes = 1 << 20;

// Tests the shape, not the value: the first character must be a digit and the rest hex digits or
// 'x', so "12" and "0x1F" pass while "abc" does not. Odd mixes such as "1x2" pass too and are left
// for ParseU32 to judge. The empty test comes first because text[0] is read next, and the cast
// keeps std::isdigit defined for characters outside ASCII.
bool IsNumberText(const std::string& text) {
  return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) &&
         text.find_first_not_of("0123456789abcdefABCDEFx") == std::string::npos;
}

// Error messages carry both the display name and the number, since either form may have been typed
// by the user.
std::string InputLabel(int32_t input) {
  return std::string(CrosspointInputName(input, true)) + " (" + std::to_string(input) + ")";
}

std::string OutputLabel(uint32_t output) {
  return std::string(CrosspointOutputName(output, true)) + " (" + std::to_string(output) + ")";
}

// A destination given by one of its names or its number.
int32_t ParseDestination(const std::string& text) {
  // Names are tried before numbers, so a name that begins with a digit is still found. Destination
  // numbers start above 0, so a result of 0 or less means no match.
  if (const int32_t input = FindInputCrosspoint(text); input > 0) return input;
  if (IsNumberText(text)) {
    const uint32_t id = ParseU32(text, "destination");
    // The range is tested while the value is unsigned, so a huge number stays huge instead of
    // turning negative. The cast on the next line therefore cannot change the value: 133 is
    // returned as it is, while 0 and 134 end in the error below.
    if (id >= kFirstInputCrosspoint && id <= static_cast<uint32_t>(kLastInputCrosspoint))
      return static_cast<int32_t>(id);
    throw CommandError("no destination crosspoint " + text + " (inputs are 1-133)");
  }
  // Nothing matched as a destination. This last lookup serves the error text alone: a name that
  // exists on the source side gets a message saying the ends are mixed up.
  if (FindOutputCrosspoint(text) >= 0)
    throw CommandError("'" + text + "' is a source (output crosspoint), not a destination");
  throw CommandError("no crosspoint named '" + text + "' (kivoctl crosspoints lists them)");
}

// A source given by one of its names or its number.
uint32_t ParseSource(const std::string& text) {
  // Source 0 is valid, so the test is >= 0 and not > 0 as for destinations. The 64-bit result has
  // room for every uint32_t number as well as a negative "not found".
  if (const int64_t output = FindOutputCrosspoint(text); output >= 0)
    return static_cast<uint32_t>(output);
  if (IsNumberText(text)) {
    const uint32_t id = ParseU32(text, "source");
    // Source numbers have gaps, so a range test would not do; each number is looked up.
    if (CrosspointOutputDefined(id)) return id;
    throw CommandError("no source crosspoint " + text + " (kivoctl crosspoints --outputs)");
  }
  // The mirror of the check in ParseDestination: the name exists, but as a destination.
  if (FindInputCrosspoint(text) > 0)
    throw CommandError("'" + text + "' is a destination (input crosspoint), not a source");
  throw CommandError("no crosspoint named '" + text + "' (kivoctl crosspoints lists them)");
}

// Refuses a connection the device cannot make.
void CheckConnection(uint32_t deviceID, int32_t input, uint32_t output) {
  // The checks go from the input alone, to what the device has, to the pairing of the two ends,
  // and the first that fails decides the message. Set and RouteFromFile both call this before
  // anything is written to the card.
  const std::string device = DeviceIDToName(deviceID, false);
  if (!CrosspointIsRoutable(input))
    throw CommandError(InputLabel(input) + " has no select field and cannot be routed");
  if (!DeviceHasInputCrosspoint(deviceID, input))
    throw CommandError(device + " has no " + InputLabel(input));
  if (!DeviceHasOutputCrosspoint(deviceID, output))
    throw CommandError(device + " has no " + OutputLabel(output));
  // The largest source differs from input to input, so a source the device has can still be out of
  // reach for this one. With a limit of 255, for example, source 255 passes and 256 is refused.
  if (output > CrosspointMaxSource(input))
    throw CommandError(InputLabel(input) + " takes only sources 0-" +
                       std::to_string(CrosspointMaxSource(input)));
}

// The card returns the ID as a signed number with -1 for a failed read. Other negative values are
// IDs with the top bit set, and the cast gives their bits back unchanged.
uint32_t CardDeviceID(CKIVOCard& card) {
  const int32_t id = card.GetDeviceID();
  if (id == -1) throw OperationError("cannot read the device ID");
  return static_cast<uint32_t>(id);
}

// Reads the card's current connections into a new router, which Show and Save then work on without
// touching the card again. A failed read is an OperationError, the kind used here for card
// failures, while wrong user input raises CommandError.
CKIVOSignalRouter CaptureRoute(CKIVOCard& card, const GlobalOptions& options) {
  CKIVOSignalRouter router;
  if (!card.CaptureRouting(router))
    throw OperationError("cannot read the route of board " + std::to_string(options.board));
  return router;
}

// Makes a DOT string literal: a quote or backslash in the text gets a backslash in front, so a"b
// becomes "a\"b" and cannot end the label early.
std::string DotQuoted(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// A Graphviz digraph: sources on the left, destinations on the right, one edge per connection.
std::string RouteAsDot(const CKIVOSignalRouter& router) {
  // One source may feed several destinations, so the sources go through a set to be declared once
  // each. If source 7 feeds inputs 1 and 2, the graph has one node out7 and two edges. The set
  // also puts them in number order.
  std::set<uint32_t> sources;
  for (const auto& [input, output] : router.Connections()) sources.insert(output);
  std::ostringstream dot;
  dot << "digraph route {\n  rankdir=LR;\n  node [shape=box, fontname=\"Helvetica\"];\n";
  dot << "  { rank=source;\n";
  // Sources and destinations are numbered separately and the same number can occur on both sides.
  // The "out" and "in" prefixes keep source 5 and destination 5 two different nodes.
  for (uint32_t output : sources)
    dot << "    out" << output << " [label=" << DotQuoted(CrosspointOutputName(output, true))
        << "];\n";
  dot << "  }\n  { rank=sink;\n";
  for (const auto& [input, output] : router.Connections())
    dot << "    in" << input << " [label=" << DotQuoted(CrosspointInputName(input, true)) << "];\n";
  dot << "  }\n";
  for (const auto& [input, output] : router.Connections())
    dot << "  out" << output << " -> in" << input << ";\n";
  dot << "}\n";
  return dot.str();
}

// Gives both the identifier (false) and the display name (true) of each end, so a reader needs no
// second lookup. Set prints a single entry of this array, so a change to the shape shows in both
// commands.
json RouteAsJson(const CKIVOSignalRouter& router) {
  // Starting from an explicit array makes an empty route print as [] and not as null.
  json connections = json::array();
  for (const auto& [input, output] : router.Connections()) {
    connections.push_back({{"destination", input},
                           {"destinationName", CrosspointInputName(input, false)},
                           {"destinationDisplay", CrosspointInputName(input, true)},
                           {"source", output},
                           {"sourceName", CrosspointOutputName(output, false)},
                           {"sourceDisplay", CrosspointOutputName(output, true)}});
  }
  return connections;
}

// The route as a summary; with `source`, the program-source text of it follows. Answers the
// route's JSON document.
json Show(const GlobalOptions& options, bool dot, bool source) {
  auto card = OpenCard(options);
  const uint32_t deviceID = CardDeviceID(*card);
  const CKIVOSignalRouter router = CaptureRoute(*card, options);
  // Built in every mode, because the caller decides whether to print it; this function prints only
  // the text forms.
  const json shown{{"board", options.board},
                   {"device", DeviceIDToName(deviceID, false)},
                   {"connections", RouteAsJson(router)}};
  // The graph takes precedence over --json and --source. The callback of route show skips the JSON
  // in this case, so standard output holds nothing but the graph.
  if (dot) {
    std::printf("%s", RouteAsDot(router).c_str());
  } else if (!options.json) {
    // With --json nothing is printed here, which keeps the document the caller prints the only
    // output.
    std::ostringstream summary;
    router.WriteSummary(summary, true);
    std::printf("%s", summary.str().c_str());
    if (source) {
      std::string text;
      router.WriteAsSource(text, true, true, false);
      std::printf("\n%s", text.c_str());
    }
  }
  return shown;
}

void Set(const GlobalOptions& options, const std::string& dest, const std::string& src) {
  // Both ends are parsed before the card is opened, so a mistyped name fails without needing a
  // card. What depends on the device is checked by CheckConnection once the ID is known, and the
  // write comes last.
  const int32_t input = ParseDestination(dest);
  const uint32_t output = ParseSource(src);
  auto card = OpenCard(options);
  CheckConnection(CardDeviceID(*card), input, output);
  if (!card->Connect(input, output))
    throw OperationError("writing the select field of " + InputLabel(input) + " failed");
  if (options.json) {
    // A router holding just this connection lets RouteAsJson build the entry, so the output has
    // the same fields as an entry of route show. Index 0 exists because one connection has just
    // been added.
    CKIVOSignalRouter router;
    router.AddConnection(input, output);
    PrintJson(RouteAsJson(router)[0]);
  } else {
    std::printf("%s <== %s\n", std::string(CrosspointInputName(input, true)).c_str(),
                std::string(CrosspointOutputName(output, true)).c_str());
  }
}

// No crosspoint is given by the user, so there is nothing to check against the device before the
// write.
void Clear(const GlobalOptions& options) {
  auto card = OpenCard(options);
  if (!card->ClearAllSelects()) throw OperationError("clearing the crosspoint selects failed");
  if (options.json)
    PrintJson(json{{"board", options.board}, {"cleared", true}});
  else
    std::printf("Every crosspoint select of board %d shows black\n", options.board);
}

void Save(const GlobalOptions& options, const std::string& path) {
  auto card = OpenCard(options);
  const uint32_t deviceID = CardDeviceID(*card);
  const CKIVOSignalRouter router = CaptureRoute(*card, options);
  json connections = json::array();
  // The names written here are looked up again by ParseDestination and ParseSource when the file
  // is applied. Storing names and not numbers also keeps the file readable.
  for (const auto& [input, output] : router.Connections())
    connections.push_back({{"destination", CrosspointInputName(input, false)},
                           {"source", CrosspointOutputName(output, false)}});
  // The device is recorded for the reader of the file; RouteFromFile does not compare it. Each
  // connection is checked against the opened card instead, so a route can move to another model
  // that has all its crosspoints.
  const json file{{"format", kRouteFileFormat},
                  {"version", kRouteFileVersion},
                  {"device", DeviceIDToName(deviceID, false)},
                  {"connections", connections}};
  // The output file comes into play only after the route has been read whole, so a card that
  // cannot be read ends the command before this point.
  OutputFile out(path);
  out.Write(file.dump(2) + "\n");
  out.Commit();
  if (options.json)
    PrintJson(json{{"saved", router.ConnectionCount()}, {"file", path}});
  else
    std::printf("Saved %u connections to %s\n", router.ConnectionCount(), path.c_str());
}

json ReadRouteFile(const std::string& path) {
  std::error_code error;
  // This overload reports a failure through `error` and does not throw, so a missing file becomes
  // a CommandError with the path in it. The size is looked at first so that an oversized file is
  // refused before the parser loads it.
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) throw CommandError("cannot read route file " + path + ": " + error.message());
  if (size > kMaxRouteFileBytes)
    throw CommandError("route file " + path + " is too large (" + std::to_string(size) +
                       " bytes; at most " + std::to_string(kMaxRouteFileBytes) + ")");
  std::ifstream in(path);
  if (!in) throw CommandError("cannot read route file " + path + ": " + std::strerror(errno));
  try {
    // Any valid JSON gets through here, even a bare number or a list. RouteFromFile checks the
    // shape.
    return json::parse(in);
  } catch (const json::exception& e) {
    throw CommandError("route file " + path + " is not valid JSON: " + e.what());
  }
}

// A crosspoint of a route file: a name or a number.
std::string CrosspointText(const json& value, const std::string& where, const char* key) {
  // Numbers are turned back into text so that both kinds go through the same parsers: 5 and "5"
  // mean the same. A negative or fractional number such as -3 or 2.5 is not an unsigned one and
  // falls through to the error.
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_unsigned()) return std::to_string(value.get<uint64_t>());
  throw CommandError(where + ": \"" + key + "\" must be a crosspoint name or number");
}

// The route a file describes, checked whole against the device.
CKIVOSignalRouter RouteFromFile(const json& file, const std::string& path, uint32_t deviceID) {
  // The order matters: contains needs an object to find anything, and operator[] on a const json
  // requires the key to exist.
  if (!file.is_object() || !file.contains("connections") || !file["connections"].is_array())
    throw CommandError("route file " + path + " has no \"connections\" list");
  // A file without a format or version is accepted, so a handwritten one needs the connections
  // alone. A value of the wrong type compares unequal and is refused like a wrong one.
  if (file.contains("format") && file["format"] != kRouteFileFormat)
    throw CommandError("route file " + path + " is not a kivo route");
  if (file.contains("version") && file["version"] != kRouteFileVersion)
    throw CommandError("route file " + path + " has an unknown version " + file["version"].dump() +
                       " (this kivoctl reads version 1)");
  const json& connections = file["connections"];
  // A destination may appear once, and the highest destination number is kLastInputCrosspoint, so
  // a longer list must repeat one. It is refused here without going through the entries.
  if (connections.size() > static_cast<size_t>(kLastInputCrosspoint))
    throw CommandError("route file " + path + " has " + std::to_string(connections.size()) +
                       " connections; a route has at most " + std::to_string(kLastInputCrosspoint));
  CKIVOSignalRouter router;
  for (size_t i = 0; i < connections.size(); ++i) {
    // Counts from 1 for the message: index 0 is reported as "connection 1".
    const std::string where = path + ": connection " + std::to_string(i + 1);
    const json& entry = connections[i];
    if (!entry.is_object() || !entry.contains("destination") || !entry.contains("source"))
      throw CommandError(where + " needs a \"destination\" and a \"source\"");
    try {
      const int32_t input =
          ParseDestination(CrosspointText(entry["destination"], where, "destination"));
      const uint32_t output = ParseSource(CrosspointText(entry["source"], where, "source"));
      CheckConnection(deviceID, input, output);
      // A second entry for the same destination is refused even when it names the same source;
      // otherwise the order of the entries would matter.
      if (router.IsInputRouted(input)) throw CommandError(InputLabel(input) + " has two sources");
      router.AddConnection(input, output);
    } catch (const CommandError& e) {
      // The parsers and CheckConnection do not know which entry they work on, so the position is
      // put in front here. Messages from CrosspointText already begin with it, and rethrowing
      // those unchanged avoids naming the position twice.
      if (std::string_view(e.what()).starts_with(where)) throw;
      throw CommandError(where + ": " + e.what());
    }
  }
  return router;
}

void Apply(const GlobalOptions& options, const std::string& path, bool merge) {
  // The file is read and parsed before the card is opened. The device ID is needed for the checks,
  // so those follow the opening, and ApplyRouter is reached only when every entry has passed.
  const json file = ReadRouteFile(path);
  auto card = OpenCard(options);
  const CKIVOSignalRouter router = RouteFromFile(file, path, CardDeviceID(*card));
  // The second argument is the opposite of --merge: without the flag it is true, and the selects
  // the file does not name are cleared.
  if (!card->ApplyRouter(router, !merge)) throw OperationError("applying the route failed");
  if (options.json)
    PrintJson(json{{"applied", router.ConnectionCount()}, {"file", path}});
  else
    std::printf("Applied %u connections from %s\n", router.ConnectionCount(), path.c_str());
}

std::string SelectFieldText(int32_t input) {
  const XptSelectDescriptor field = CrosspointSelectDescriptor(input);
  // Register number 0 marks an input without a select field.
  if (field.registerNum == 0) return "-";
  const std::string reg = std::to_string(field.registerNum);
  if (field.mask == 0xFFFFFFFF) return reg + " whole";
  // The number of set bits is the width, which gives the right end only if the mask is one
  // unbroken run starting at `shift`. For mask 0x0000FF00 and shift 8 the width is 8 and the text
  // ends in "bits 8-15".
  const uint32_t width = static_cast<uint32_t>(std::popcount(field.mask));
  if (width == 1) return reg + " bit " + std::to_string(field.shift);
  return reg + " bits " + std::to_string(field.shift) + "-" +
         std::to_string(field.shift + width - 1);
}

// Joins with commas, {3, 7} giving "3,7", and returns "-" for an empty list so that the table
// column is not blank.
std::string WidgetsText(const std::vector<uint32_t>& widgets) {
  std::string text;
  for (uint32_t w : widgets) text += (text.empty() ? "" : ",") + std::to_string(w);
  return text.empty() ? "-" : text;
}

void Crosspoints(const GlobalOptions& options, bool inputsOnly, bool outputsOnly,
                 const std::string& device) {
  if (inputsOnly && outputsOnly) throw CommandError("give --inputs or --outputs, not both");
  uint32_t deviceID = 0;
  if (!device.empty()) {
    // A device given by the user is looked up without opening a card, so the catalogue can be
    // listed on a computer that has none.
    deviceID = ParseDevice(device);
  } else {
    auto card = OpenCard(options);
    deviceID = CardDeviceID(*card);
  }
  // Each loop fills the JSON array and the text table in one pass, and the end of the function
  // prints one of them. A new column therefore has to be added in both places.
  json inputs = json::array(), outputs = json::array();
  std::string text;
  char line[256];
  if (!outputsOnly) {
    text += "Destinations (input crosspoints)\n";
    // The column widths repeat those of the row format in the loop below; change them together or
    // the headings no longer line up.
    std::snprintf(line, sizeof line, "%4s  %-32s %-22s %-12s %-15s %-7s %s\n", "ID", "Identifier",
                  "Display name", "Short name", "Select field", "Widgets", "Present");
    text += line;
    for (int32_t input = kFirstInputCrosspoint; input <= kLastInputCrosspoint; ++input) {
      const std::string identifier(CrosspointInputName(input, false));
      const std::string display(CrosspointInputName(input, true));
      const std::string shortName(CrosspointInputShortName(input));
      const std::vector<uint32_t> widgets = WidgetsOfInput(input);
      const bool present = DeviceHasInputCrosspoint(deviceID, input);
      inputs.push_back({{"id", input},
                        {"identifier", identifier},
                        {"display", display},
                        {"shortName", shortName},
                        {"selectField", SelectFieldText(input)},
                        {"widgets", widgets},
                        {"present", present}});
      std::snprintf(line, sizeof line, "%4d  %-32s %-22s %-12s %-15s %-7s %s\n", input,
                    identifier.c_str(), display.c_str(),
                    shortName.empty() ? "-" : shortName.c_str(), SelectFieldText(input).c_str(),
                    WidgetsText(widgets).c_str(), present ? "yes" : "no");
      text += line;
    }
  }
  if (!inputsOnly) {
    // The blank line separates the two tables, so it is left out when the destinations were not
    // listed.
    text += std::string(text.empty() ? "" : "\n") + "Sources (output crosspoints)\n";
    std::snprintf(line, sizeof line, "%4s  %-34s %-24s %-12s %-7s %s\n", "ID", "Identifier",
                  "Display name", "Short name", "Widget", "Present");
    text += line;
    for (uint32_t output = 0; output <= kLastOutputCrosspoint; ++output) {
      // Unused numbers between the first and last source are skipped and get no row.
      if (!CrosspointOutputDefined(output)) continue;
      const std::string identifier(CrosspointOutputName(output, false));
      const std::string display(CrosspointOutputName(output, true));
      const std::string shortName(CrosspointOutputShortName(output));
      uint32_t widget = kNoWidget;
      // A source has at most one widget, handed back through `widget` when the call returns true.
      // The condition is evaluated before either branch, so `widget` is already filled when the
      // list is built. Using a list gives the JSON the same shape as for inputs and lets
      // WidgetsText print it.
      const std::vector<uint32_t> widgets =
          WidgetOfOutput(output, widget) ? std::vector<uint32_t>{widget} : std::vector<uint32_t>{};
      const bool present = DeviceHasOutputCrosspoint(deviceID, output);
      outputs.push_back({{"id", output},
                         {"identifier", identifier},
                         {"display", display},
                         {"shortName", shortName},
                         {"widgets", widgets},
                         {"present", present}});
      std::snprintf(line, sizeof line, "%4u  %-34s %-24s %-12s %-7s %s\n", output,
                    identifier.c_str(), display.c_str(),
                    shortName.empty() ? "-" : shortName.c_str(), WidgetsText(widgets).c_str(),
                    present ? "yes" : "no");
      text += line;
    }
  }
  if (options.json) {
    json all{{"device", DeviceIDToName(deviceID, false)}};
    // The side that was filtered out has no key at all, so a reader can tell "not asked for" from
    // an empty list.
    if (!outputsOnly) all["inputs"] = inputs;
    if (!inputsOnly) all["outputs"] = outputs;
    PrintJson(all);
  } else {
    std::printf("Device: %s\n\n%s", DeviceIDToName(deviceID, false), text.c_str());
  }
}

}  // namespace

// Besides returning the document, this prints the summary when --json is off, because Show does;
// callers print the returned document for JSON only.
json ShowRoute(const GlobalOptions& options) { return Show(options, false, false); }

// CLI11 writes the parsed values into the bound variables and runs the callbacks during parsing,
// after this function has returned. That is why the option variables are static, and why
// `options`, captured by reference, must outlive the app.
void AddRouteCommands(CLI::App& app, GlobalOptions& options) {
  auto* route = app.add_subcommand("route", "Show, set, clear, save or apply the card's route");
  auto* show = route->add_subcommand("show", "Print the card's current route");
  static bool dot = false, source = false;
  show->add_flag("--dot", dot, "Print a Graphviz digraph (draw it with dot -Tsvg)");
  show->add_flag("--source", source, "Print the route's program-source text after the summary");
  show->callback([&options] {
    const json shown = Show(options, dot, source);
    // With --dot the graph has already been printed, and a JSON document after it would spoil the
    // output.
    if (!dot) PrintJsonIf(options, shown);
  });
  // A bare "route" behaves like "route show" without flags.
  ShowWhenBare(route, [&options] { PrintJsonIf(options, ShowRoute(options)); });

  auto* set = route->add_subcommand("set", "Feed destination DEST from source SRC");
  static std::string dest, src;
  set->add_option("DEST", dest, "Destination: input crosspoint name, short name or number")
      ->required();
  set->add_option("SRC", src, "Source: output crosspoint name, short name or number")->required();
  set->callback([&options] { Set(options, dest, src); });

  route->add_subcommand("clear", "Set every crosspoint select to black")->callback([&options] {
    Clear(options);
  });

  auto* save = route->add_subcommand("save", "Save the card's route as a JSON route file");
  static std::string savePath;
  save->add_option("FILE", savePath, "Route file to write")->check(NonEmpty("FILE"))->required();
  save->callback([&options] { Save(options, savePath); });

  auto* apply = route->add_subcommand("apply", "Apply a route file in one batch");
  static std::string applyPath;
  static bool merge = false;
  apply->add_option("FILE", applyPath, "Route file to read")->required();
  // The flag is passed on as it is; Apply inverts it for ApplyRouter.
  apply->add_flag("--merge", merge,
                  "Keep the selects the file does not name (default: clear them)");
  apply->callback([&options] { Apply(options, applyPath, merge); });

  auto* crosspoints =
      app.add_subcommand("crosspoints", "List the crosspoint catalogue and which the device has");
  // CLI11 accepts both flags together here, and Crosspoints refuses the pair.
  static bool inputsOnly = false, outputsOnly = false;
  static std::string device;
  crosspoints->add_flag("--inputs", inputsOnly, "Only destinations (input crosspoints)");
  crosspoints->add_flag("--outputs", outputsOnly, "Only sources (output crosspoints)");
  crosspoints->add_option("--device", device,
                          "Device short name or ID (default: the board's device)");
  crosspoints->callback([&options] { Crosspoints(options, inputsOnly, outputsOnly, device); });
}

}  // namespace kivoctl
