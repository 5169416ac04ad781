/*
 * Answers name, mixer and frame memory questions for a device ID from one constant table. Each
 * query finds its row first, and an ID without one gets a placeholder row with zero counts. Frame
 * buffer size and frame count then combine the row with geometry and format through two separate
 * rules. Text lookup goes the other way, from a short name or number to a known ID.
 */
#include "kivo/hardware/device_table.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

// Picks the geometry and format rules for a device; kNone belongs to the placeholder rows and
// makes the frame unit size 0.
enum class MemoryGroup { kNone, kA, kB };

struct DeviceRow {
  uint32_t id;
  const char* displayName;
  const char* shortName;
  uint32_t mixers;
  uint32_t frameUnits;
  MemoryGroup group;
};

using G = MemoryGroup;
constexpr DeviceRow kDevices[] = {
    {0x10196500, "MARAV Slate", "MaravSlate", 0, 32, G::kA},
    {0x10244800, "Pellin Breeze", "Pellin", 0, 32, G::kA},
    {0x10266400, "MARAV Basalt", "MaravBasalt", 0, 32, G::kA},
    {0x10266401, "MARAV Basalt DVI", "MaravBasaltDVI", 0, 32, G::kA},
    {0x10266402, "MARAV Basalt S", "MaravBasaltS", 0, 32, G::kA},
    {0x10280300, "MARAV TarsaLite", "TarsaLite", 0, 16, G::kA},
    {0x10293000, "Pellin Gust", "PellinGust", 2, 64, G::kA},
    {0x10294700, "MARAV Gale", "MaravGale", 2, 56, G::kB},
    {0x10294900, "Pellin Gale", "PellinGale", 1, 32, G::kA},
    {0x10322950, "MARAV GALE TETRA", "MaravGaleTetra", 2, 64, G::kB},
    {0x10352300, "MARAV Quartz+", "MaravQuartz+", 1, 16, G::kA},
    {0x10378800, "TarsaEdge", "TarsaEdge", 1, 24, G::kA},
    {0x10402100, "Pellin Squall", "PellinSquall", 2, 64, G::kB},
    {0x10416000, "V-Spur", "VSpur", 0, 16, G::kA},
    {0x10478300, "TarsaPeak", "TarsaPeak", 2, 111, G::kB},
    {0x10478350, "TarsaPeak Morph", "TarsaPeakMorph", 2, 111, G::kB},
    {0x10518400, "MARAV Summit", "MaravSummit", 2, 111, G::kB},
    {0x10518450, "MARAV Summit Morph", "MaravSummitMorph", 2, 111, G::kB},
    {0x10538200, "Pellin Tempest", "PellinTempest", 4, 111, G::kB},
    {0x10565400, "Pellin Monsoon", "PellinMonsoon", 2, 111, G::kB},
};

constexpr DeviceRow kNotFound = {0xFFFFFFFF, "DEVICE NOT FOUND", "(Not Found)", 0, 0, G::kNone};
constexpr DeviceRow kUnknown = {0, "Unknown", "???", 0, 0, G::kNone};

// The result refers to constant storage, so name pointers taken from it stay valid for the whole
// program.
const DeviceRow& Row(uint32_t id) {
  for (const DeviceRow& row : kDevices)
    if (row.id == id) return row;
  return id == 0xFFFFFFFF ? kNotFound : kUnknown;
}

bool IsQuadGeometry(uint32_t geometry) { return geometry == 16 || geometry == 17; }

// Frame-buffer size multiplier: how many frame units one frame buffer takes.
uint32_t SizeMultiplier(MemoryGroup group, uint32_t geometry, uint32_t format) {
  switch (group) {
    case G::kA:
      return (geometry == 8 || (geometry >= 10 && geometry <= 13)) ? 2 : 1;
    case G::kB:
      switch (geometry) {
        case 0:
          return (format == 16 || format == 21 || format == 22) ? 2 : 1;
        case 4: case 5: case 8: case 10: case 11: case 12: case 13:
          return format == 22 ? 4 : 2;
        case 16:
          return (format == 16 || format == 21) ? 8 : 4;
        case 17:
          switch (format) {
            case 2: case 3: case 4: case 6: case 7: case 15: case 16: case 21:
              return 8;
            default:
              return 4;
          }
        default:
          return 1;
      }
    case G::kNone:
      break;
  }
  return 1;
}

// Frame count divisor: a separate rule from the multiplier, built up in steps.
uint32_t CountDivisor(MemoryGroup group, uint32_t geometry, uint32_t format) {
  uint32_t divisor = 1;
  if (group == G::kA && (geometry == 8 || (geometry >= 10 && geometry <= 13))) divisor = 2;
  if (group == G::kB) {
    if (geometry == 0 || geometry == 16) {
      if (format == 16 || format == 21 || format == 22) divisor = 2;
    } else if (geometry == 4 || geometry == 5 || geometry == 8 ||
               (geometry >= 10 && geometry <= 13) || geometry == 17) {
      divisor = format == 22 ? 4 : 2;
    }
    // Quad geometries scale the divisor chosen above, so this must come after it: geometry 16 with
    // format 21 gives 2 times 4, and 111 units then hold 13 frames.
    if (IsQuadGeometry(geometry)) divisor *= 4;
  }
  if (group != G::kNone && format == 16) divisor = 2;
  return divisor;
}

}  // namespace

const char* DeviceIDToName(uint32_t deviceID, bool displayName) {
  const DeviceRow& row = Row(deviceID);
  return displayName ? row.displayName : row.shortName;
}

void DeviceIDToShortName(uint32_t deviceID, std::string& name) { name = Row(deviceID).shortName; }

uint32_t DeviceCountMixers(uint32_t deviceID) { return Row(deviceID).mixers; }

uint32_t DeviceCountFrameUnits(uint32_t deviceID) { return Row(deviceID).frameUnits; }

uint32_t DeviceFrameUnitSize(uint32_t deviceID) {
  // Only the placeholder rows are in kNone, so this doubles as a test for a known ID, and
  // DeviceHasInput relies on it.
  return Row(deviceID).group == G::kNone ? 0 : 0x800000;
}

uint32_t DeviceFrameBufferSize(uint32_t deviceID, uint32_t frameGeometry,
                               uint32_t frameBufferFormat) {
  const DeviceRow& row = Row(deviceID);
  return DeviceFrameUnitSize(deviceID) * SizeMultiplier(row.group, frameGeometry, frameBufferFormat);
}

uint32_t DeviceCountFrames(uint32_t deviceID, uint32_t frameGeometry, uint32_t frameBufferFormat) {
  const DeviceRow& row = Row(deviceID);
  // The divisor is at least 1, and the division drops a partial frame: 111 units at divisor 2 give
  // 55.
  return row.frameUnits / CountDivisor(row.group, frameGeometry, frameBufferFormat);
}

const std::vector<uint32_t>& KnownDeviceIDs() {
  // Built once, on the first call; the language makes that initialisation thread-safe, and the
  // returned reference stays valid afterwards.
  static const std::vector<uint32_t> ids = [] {
    std::vector<uint32_t> all;
    for (const DeviceRow& row : kDevices) all.push_back(row.id);
    return all;
  }();
  return ids;
}

// Tries short names before numbers and writes *deviceID only when it returns true. Display names
// with blanks, such as "Pellin Gust", do not match.
bool DeviceIDFromText(const std::string& text, uint32_t* deviceID) {
  for (const DeviceRow& row : kDevices) {
    if (strcasecmp(text.c_str(), row.shortName) == 0) {
      *deviceID = row.id;
      return true;
    }
  }
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoull sets errno on overflow but does not clear it on success, so an old value must be
  // reset first.
  errno = 0;
  // Base 0 takes the radix from the prefix: 0x10196500 and 270099712 name the same device, while a
  // leading 0 alone means octal.
  unsigned long long value = std::strtoull(text.c_str(), &end, 0);
  // strtoull accepts a minus sign and wraps the value, and it stops quietly at the first character
  // it cannot use, hence the tests on text[0] and *end.
  if (errno != 0 || *end != '\0' || text[0] == '-' || value > 0xFFFFFFFFull) return false;
  const auto& ids = KnownDeviceIDs();
  if (std::find(ids.begin(), ids.end(), static_cast<uint32_t>(value)) == ids.end()) return false;
  *deviceID = static_cast<uint32_t>(value);
  return true;
}
