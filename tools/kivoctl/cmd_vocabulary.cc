// Vocabulary subcommands: regs (the register map) and formats (the video format table).

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_table.h"
#include "kivo/hardware/register_map.h"
#include "kivo/video/video_format_table.h"
#include "kivo/video/video_names.h"
#include "tools/kivoctl/kivoctl.h"

namespace kivoctl {
namespace {

using nlohmann::json;

// std::tolower is undefined for a negative char, so each byte is passed as unsigned char.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Every named register, in number order, whose name contains `filter` (any case).
void ListRegisters(const GlobalOptions& options, const std::string& filter) {
  // An explicit array, so that a filter matching nothing prints [] rather than null.
  json all = json::array();
  auto show = [&](uint32_t number) {
    const std::string name(GetRegisterName(number));
    // Both sides are lowered before the search. An empty filter is found at position 0 of any
    // name, so without FILTER this line drops nothing.
    if (Lower(name).find(Lower(filter)) == std::string::npos) return;
    if (options.json) {
      all.push_back({{"register", number}, {"name", name}});
    } else {
      std::printf("%5u  %s\n", number, name.c_str());
    }
  };
  for (uint32_t n = 0; n < kNumMainRegisters; ++n) show(n);
  // The SDI receiver registers are numbered from their own base, so the index is shifted to the
  // real register number before the name is looked up.
  for (uint32_t i = 0; i < kNumSDIReceiverRegisters; ++i) show(kFirstSDIReceiverRegister + i);
  if (options.json) PrintJson(all);
}

std::string RasterText(KIVOFrameGeometry geometry) {
  const KIVORaster raster = GetFrameGeometryRaster(geometry);
  return std::to_string(raster.width) + "x" + std::to_string(raster.lines);
}

// The named video formats with their standard, geometry, register frame rate and flags; with
// a device, whether it supports each.
void ListFormats(const GlobalOptions& options, const std::string& deviceText) {
  // Filled in only when a device is given. Without one it stays 0, and the tests of withDevice
  // keep it from being used.
  uint32_t deviceID = 0;
  const bool withDevice = !deviceText.empty();
  // Refused before the heading is printed, so an unknown device leaves nothing on standard output.
  if (withDevice && !DeviceIDFromText(deviceText, &deviceID))
    throw CommandError("unknown device '" + deviceText +
                       "' (a short name such as PellinTempest, or an ID)");
  json all = json::array();
  if (!options.json) {
    if (withDevice)
      std::printf("Formats of %s (0x%08X); * = supported\n", DeviceIDToName(deviceID, false),
                  deviceID);
    // With a device the heading starts with two spaces, the width of the "* " mark on the rows, so
    // the columns stay aligned.
    std::printf("%s%5s  %-22s %-9s %-16s %-7s %s\n", withDevice ? "  " : "", "#", "Name",
                "Standard", "Geometry", "Rate", "Flags");
  }
  for (uint32_t v = 0; v < kNumVideoFormats; ++v) {
    const auto format = static_cast<KIVOVideoFormat>(v);
    const std::string name(GetVideoFormatName(format));
    // A number without a name is a gap in the format numbering and gets no row.
    if (name.empty()) continue;
    const KIVOStandard standard = GetStandardForFormat(format);
    const KIVOFrameGeometry geometry = GetFrameGeometryForFormat(format);
    const std::string rate(GetFrameRateName(GetRegisterFrameRateForFormat(format)));
    const bool progressive = IsVideoFormatProgressivePicture(format);
    const bool smpte372 = IsVideoFormatSMPTE372(format);
    const std::string flags =
        std::string(progressive ? "progressive" : "interlaced") + (smpte372 ? " smpte372" : "");
    const bool supported = withDevice && DeviceSupportsVideoFormat(deviceID, format);
    if (options.json) {
      json row = VideoFormatJson(format);
      row["progressive"] = progressive;
      row["smpte372"] = smpte372;
      // The key is left out when no device was given, so a reader can tell "not asked" from "not
      // supported".
      if (withDevice) row["supported"] = supported;
      all.push_back(row);
    } else {
      // Geometry number and raster share one column: geometry 1 gives "1 1920x1080".
      const std::string geometryText = std::to_string(geometry) + " " + RasterText(geometry);
      std::printf("%s%5u  %-22s %-9s %-16s %-7s %s\n", withDevice ? (supported ? "* " : "  ") : "",
                  v, name.c_str(), std::string(GetStandardName(standard)).c_str(),
                  geometryText.c_str(), rate.c_str(), flags.c_str());
    }
  }
  if (options.json) PrintJson(all);
}

}  // namespace

void AddVocabularyCommands(CLI::App& app, GlobalOptions& options) {
  auto* regs = app.add_subcommand("regs", "List the register map (number and name)");
  // CLI11 keeps a reference to this string and fills it during the parse, after this function has
  // returned, so it needs static lifetime. The same holds for the device string below, and
  // options, captured by reference, must outlive the parse too.
  static std::string filter;
  regs->add_option("FILTER", filter, "Show only names containing this text (any case)");
  regs->callback([&options] { ListRegisters(options, filter); });

  auto* formats = app.add_subcommand(
      "formats", "List the video formats with standard, geometry, frame rate and flags");
  static std::string device;
  formats->add_option("--device", device, "Mark the formats this device supports (name or ID)");
  formats->callback([&options] { ListFormats(options, device); });
}

}  // namespace kivoctl
