/*
 * Maps a device ID to the design name, type code and further accepted names of its bitfiles, all
 * from one constant table searched by FindRow. An ID without a row gives an empty name, 0 or an
 * empty list. The alias list is kept separately and has to be maintained alongside the table.
 */
#include "kivo/hardware/design_names.h"

#include "kivo/hardware/device_table.h"

namespace kivo {
namespace {

struct DesignRow {
  uint32_t deviceID;
  uint32_t typeCode;  // bitfile type code of the installed design
  const char* design;
  // An empty initializer leaves both pointers null, and a row with one name leaves the second
  // null, so readers must test each entry.
  const char* accepted[2];  // further names the device takes, nullptr when unused
};

const DesignRow kDesigns[] = {
    {DEVICE_ID_PELLIN_BREEZE, 22, "pellinbreezepcie", {}},
    {DEVICE_ID_MARAV_BASALT, 27, "top_fennic", {}},
    {DEVICE_ID_MARAV_TARSALITE, 28, "dravik_00_pcie", {}},
    {DEVICE_ID_PELLIN_GUST, 23, "top_pgust", {}},
    {DEVICE_ID_MARAV_GALE, 24, "MGale_top", {"MGale_tetra", "MGale_p2p"}},
    {DEVICE_ID_PELLIN_GALE, 29, "pellingale_pcie", {}},
    {DEVICE_ID_MARAV_GALE_TETRA, 30, "MGale_tetra", {"MGale_top", "MGale_tetra_p2p"}},
    {DEVICE_ID_MARAV_QUARTZ_PLUS, 31, "quartz_12_pcie", {}},
    {DEVICE_ID_TARSA_EDGE, 32, "top_TARSA_EDGE", {}},
    {DEVICE_ID_PELLIN_SQUALL, 33, "pellinsquall_tetra", {}},
    {DEVICE_ID_V_SPUR, 35, "v_spur_top", {}},
    {DEVICE_ID_TARSA_PEAK, 37, "TARSA_PEAK", {"TARSA_PEAK_MORPH"}},
    {DEVICE_ID_TARSA_PEAK_MORPH, 38, "TARSA_PEAK_MORPH", {"TARSA_PEAK"}},
    {DEVICE_ID_MARAV_SUMMIT, 39, "marav_summit_tetra", {"marav_summit_morph"}},
    {DEVICE_ID_MARAV_SUMMIT_MORPH, 40, "marav_summit_morph", {"marav_summit_tetra"}},
    {DEVICE_ID_PELLIN_TEMPEST, 41, "pellin_tempest", {"PELLINTEMPEST"}},
    {DEVICE_ID_PELLIN_MONSOON, 42, "pellin_monsoon", {}},
};

const DesignRow* FindRow(uint32_t deviceID) {
  for (const DesignRow& row : kDesigns)
    if (row.deviceID == deviceID) return &row;
  return nullptr;
}

}  // namespace

std::string DeviceDesignName(uint32_t deviceID) {
  const DesignRow* row = FindRow(deviceID);
  // A missing row must become an empty literal here, since building a std::string from a null
  // pointer is undefined.
  return row ? row->design : "";
}

uint32_t DeviceBitfileTypeCode(uint32_t deviceID) {
  const DesignRow* row = FindRow(deviceID);
  return row ? row->typeCode : 0;
}

std::vector<std::string> DeviceAcceptedDesignNames(uint32_t deviceID) {
  std::vector<std::string> names;
  if (const DesignRow* row = FindRow(deviceID))
    for (const char* name : row->accepted)
      if (name) names.emplace_back(name);
  return names;
}

// Each alias also stands in the accepted list of its device, but is no row's own design name.
// TARSA_PEAK_MORPH, accepted by another device, is absent because it has a row of its own. The
// list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<DesignAlias>& DesignNameAliases() {
  static const std::vector<DesignAlias> aliases = {
      {"MGale_tetra_p2p", DEVICE_ID_MARAV_GALE_TETRA},
      {"MGale_p2p", DEVICE_ID_MARAV_GALE},
      {"PELLINTEMPEST", DEVICE_ID_PELLIN_TEMPEST},
  };
  return aliases;
}

}  // namespace kivo
