// The design-name map: filled by one static maker object before main, emptied at exit.

#include <map>
#include <string>

#include "kivo/device/bitfile.h"
#include "kivo/hardware/design_names.h"
#include "kivo/hardware/device_table.h"

namespace {

std::map<std::string, int32_t>& DesignMap() {
  static std::map<std::string, int32_t> map;
  return map;
}

const CDesignNameToDeviceIDMapMaker g_designNameMapMaker;

}  // namespace

CDesignNameToDeviceIDMapMaker::CDesignNameToDeviceIDMapMaker() {
  // emplace never replaces a name already in the map.
  for (uint32_t id : KnownDeviceIDs())
    if (std::string name = kivo::DeviceDesignName(id); !name.empty())
      DesignMap().emplace(name, static_cast<int32_t>(id));
  for (const kivo::DesignAlias& alias : kivo::DesignNameAliases())
    DesignMap().emplace(alias.name, static_cast<int32_t>(alias.deviceID));
}

CDesignNameToDeviceIDMapMaker::~CDesignNameToDeviceIDMapMaker() { DesignMap().clear(); }

int32_t DesignNameToDeviceID(const std::string& designName) {
  const auto& map = DesignMap();
  auto it = map.find(designName);
  return it == map.end() ? -1 : it->second;
}

size_t DesignNameMapSize() { return DesignMap().size(); }
