#include "kivo/card/identity/identity_texts.h"

namespace {

bool IsSerialCharacter(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ' ||
         c == '-';
}

}  // namespace

std::string SerialNumberText(uint64_t serialNumber) {
  std::string text;
  for (int i = 0; i < 8; ++i) {
    const auto c = static_cast<unsigned char>(serialNumber >> (8 * i));
    if (c == 0) break;
    if (!IsSerialCharacter(c)) return "";
    text += static_cast<char>(c);
  }
  return text;
}

DriverVersionParts SplitDriverVersion(uint32_t word) {
  return {static_cast<uint16_t>((word >> 4) & 0xF),
          static_cast<uint16_t>(word & 0xF),
          static_cast<uint16_t>((word >> 8) & 0xF),
          static_cast<uint16_t>(word >> 16),
          (word & (1u << 13)) != 0,
          (word & (1u << 14)) != 0,
          (word & (1u << 15)) != 0};
}

std::string DriverVersionText(uint32_t word) {
  const DriverVersionParts v = SplitDriverVersion(word);
  // Drivers after 6.5, and 6.5 drivers with a build number, report four parts.
  const bool withBuild = v.major > 6 || (v.major == 6 && v.minor > 5) ||
                         (v.major == 6 && v.minor == 5 && v.build != 0);
  std::string text = std::to_string(v.major) + "." + std::to_string(v.minor);
  if (withBuild) {
    text +=
        "." + std::to_string(v.point) + (v.isBeta ? " beta " : " build ") + std::to_string(v.build);
  } else {
    text += (v.isBeta ? " beta " : ".") + std::to_string(v.point);
  }
  if (v.is64Bit) text += " 64bit";
  if (v.isDebug) text += " debug";
  return text;
}
