#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "kivo/hardware/device_table.h"
#include "kivo/hardware/register_map.h"
#include "kivo/platform/driver_port.h"
#include "kivo/sim/sim_store.h"
#include "tools/kivoctl/kivoctl.h"

namespace kivoctl {

CLI::Validator BoardNumberCheck() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const bool digits =
            !text.empty() && text.size() <= 5 && std::all_of(text.begin(), text.end(), [](char c) {
              return std::isdigit(static_cast<unsigned char>(c));
            });
        if (digits && std::stoul(text) <= 0xFFFF) return {};
        return "board numbers are 0-65535: '" + text + "'";
      },
      "0-65535");
}

uint32_t ParseU32(const std::string& text, const char* what) {
  const char* s = text.c_str();
  char* end = nullptr;
  errno = 0;
  const bool hex = text.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  unsigned long long value = std::strtoull(hex ? s + 2 : s, &end, hex ? 16 : 10);
  if (text.empty() || s[0] == '-' || s[0] == '+' ||
      std::isspace(static_cast<unsigned char>(s[0])) || end == (hex ? s + 2 : s) || *end != '\0')
    throw CommandError(std::string(what) + " is not a number: '" + text + "'");
  if (errno == ERANGE || value > 0xFFFFFFFFull)
    throw CommandError(std::string(what) + " does not fit in 32 bits: '" + text + "'");
  return static_cast<uint32_t>(value);
}

uint32_t ParseRegister(const std::string& text) {
  if (auto named = FindRegisterByName(text)) return *named;
  if (!text.empty() && std::isalpha(static_cast<unsigned char>(text[0])))
    throw CommandError("no register named '" + text + "' (kivoctl regs lists them)");
  return ParseU32(text, "register");
}

uint32_t ParseDevice(const std::string& text) {
  uint32_t id = 0;
  if (!DeviceIDFromText(text, &id))
    throw CommandError("unknown device '" + text +
                       "' (a short name such as PellinTempest, or an ID)");
  return id;
}

std::string RegisterDisplayName(uint32_t number) { return std::string(GetRegisterName(number)); }

std::unique_ptr<CKIVOTestPattern> OpenCard(const GlobalOptions& options, bool showErrors) {
  if (options.board > 0xFFFF) throw CommandError("no board " + std::to_string(options.board));
  const auto board = static_cast<uint16_t>(options.board);
  if (options.host.empty()) {
    const auto devices = kivo::platform::GetDriverPort().Enumerate();
    if (devices.empty())
      if (std::string problem = kivo::sim::CardDirectoryProblem(false); !problem.empty())
        throw CommandError(problem);
    if (board >= devices.size())
      throw CommandError("no board " + std::to_string(board) + " (" +
                         std::to_string(devices.size()) + " present)");
    if (!devices[board].problem.empty())
      throw CommandError("cannot open board " + std::to_string(board) + ": " +
                         devices[board].problem);
  }
  auto card = std::make_unique<CKIVOTestPattern>(board, showErrors, 0, false, options.host.c_str(), 0);
  if (!card->IsOpen()) {
    if (options.host.empty())
      throw CommandError("cannot open board " + std::to_string(board) +
                         " (unplugged or in exclusive use)");
    throw CommandError("cannot open board " + std::to_string(board) + " on " + options.host);
  }
  return card;
}

}  // namespace kivoctl
