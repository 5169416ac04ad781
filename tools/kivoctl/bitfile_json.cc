/*
 * Builds one JSON object from the given path and the getters of an open bitfile. The device ID is
 * fetched once: a negative one makes both deviceId and device null, otherwise they hold its hex
 * text and its name.
 */
#include "tools/kivoctl/bitfile_json.h"

#include "kivo/hardware/device_table.h"

namespace kivoctl {

nlohmann::json BitfileJson(CKIVOBitfile& bitfile, const std::string& path) {
  const int32_t device = bitfile.GetDesignDeviceID();
  const auto id = static_cast<uint32_t>(device);
  return {
      {"file", path},
      {"design", bitfile.GetDesignName()},
      {"part", bitfile.GetPartName()},
      {"date", bitfile.GetDate()},
      {"time", bitfile.GetTime()},
      {"fileLength", bitfile.GetFileStreamLength()},
      {"configurationLength", bitfile.GetProgramStreamLength()},
      {"configurationOffset", bitfile.GetProgramStreamOffset()},
      {"deviceId", device < 0 ? nlohmann::json(nullptr) : nlohmann::json(HexWord(id))},
      {"device", device < 0 ? nlohmann::json(nullptr) : nlohmann::json(DeviceIDToName(id, false))}};
}

}  // namespace kivoctl
