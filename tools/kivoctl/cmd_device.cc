// Device subcommands: list, info, read, write, dump.

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "kivo/card/convert/converter_designs.h"
#include "kivo/device/bitfile.h"
#include "kivo/hardware/device_table.h"
#include "kivo/platform/driver_port.h"
#include "tools/kivoctl/hex_text.h"
#include "tools/kivoctl/kivoctl.h"

namespace kivoctl {
namespace {

using nlohmann::json;

// Lists and describes boards and gives raw access to their registers. AddDeviceCommands binds the
// arguments to static variables, and each callback turns its text into numbers, opens the card,
// does the work and prints text or JSON. The info command is built from functions that print their
// own text and return the same part as JSON, so that `info --all` can join several of them.
// Malformed arguments raise CommandError, failed register reads and writes OperationError; list
// and dump finish their output before reporting what failed.
constexpr uint32_t kRegBoardID = 50;
constexpr uint32_t kRegSlotCode = 10371;

// Gives "number name", or the number alone when the register has no display name.
std::string RegisterLabel(uint32_t number) {
  std::string name = RegisterDisplayName(number);
  return name.empty() ? std::to_string(number) : std::to_string(number) + " " + name;
}

// Text output pads the label to 40 columns and shows the value in hex and decimal; JSON holds the
// plain number, and an empty name for an unnamed register.
void PrintRegister(const GlobalOptions& options, uint32_t number, uint32_t value) {
  if (options.json) {
    PrintJson(json{{"register", number}, {"name", RegisterDisplayName(number)}, {"value", value}});
  } else {
    std::printf("%-40s %s  %u\n", RegisterLabel(number).c_str(), HexWord(value).c_str(), value);
  }
}

// Mask and shift are kept as text so that hex is accepted and a bad value is reported by ParseU32
// when the command runs. The defaults select the whole register.
struct FieldOptions {
  std::string mask = "0xFFFFFFFF";
  std::string shift = "0";
  // The parser keeps references to the two members, so the object must live until parsing is done;
  // the callers use statics.
  void Add(CLI::App* cmd) {
    cmd->add_option("--mask", mask, "Field mask (decimal or 0x hex)")->capture_default_str();
    cmd->add_option("--shift", shift, "Field shift")->capture_default_str();
  }
  uint32_t Mask() const { return ParseU32(mask, "mask"); }
  uint32_t Shift() const {
    uint32_t s = ParseU32(shift, "shift");
    // Shifting a 32-bit value by 32 or more is undefined in C++, so 31 is the largest shift let
    // through. The value is unsigned and needs no lower test.
    if (s > 31) throw CommandError("shift must be 0-31: '" + shift + "'");
    return s;
  }
};

// Lists every board; a board that cannot be opened is listed with the reason and, like a card
// directory that cannot be used, makes the command fail after the list.
void List(const GlobalOptions& options) {
  json boards = json::array();
  const bool local = options.host.empty();
  // Enumeration covers only this machine. For a remote host the vector stays empty, so it must not
  // be indexed on that path.
  const auto devices = local ? kivo::platform::GetDriverPort().Enumerate()
                             : std::vector<kivo::platform::DeviceInfo>{};
  const int count = local ? static_cast<int>(devices.size())
                          : 16;  // a remote host is asked board by board until one fails
  std::string problems;
  for (int board = 0; board < count; ++board) {
    CKIVOCard card(static_cast<uint16_t>(board), false, 0, options.host.c_str());
    if (!card.IsOpen()) {
      // On a remote host the first board that does not open marks the end of the list, not a
      // problem: if boards 0 and 1 open and 2 does not, two are listed. This also leaves the loop
      // before devices[board] is used.
      if (!local) break;
      const std::string why = WhyBoardCannotOpen(devices[board].path);
      // Reasons are collected into one line, such as "board 0: ...; board 2: ...", while the loop
      // goes on to the remaining boards.
      problems += (problems.empty() ? "" : "; ") + ("board " + std::to_string(board) + ": " + why);
      boards.push_back({{"board", board}, {"open", false}, {"error", why}});
      if (!options.json) std::printf("%d  (cannot open: %s)\n", board, why.c_str());
      continue;
    }
    const auto id = static_cast<uint32_t>(card.GetDeviceID());
    boards.push_back({{"board", board},
                      {"open", true},
                      {"deviceId", HexWord(id)},
                      {"name", DeviceIDToName(id, true)},
                      {"shortName", DeviceIDToName(id, false)}});
    if (!options.json)
      std::printf("%d  %s  \"%s\"  %s\n", board, HexWord(id).c_str(), DeviceIDToName(id, true),
                  DeviceIDToName(id, false));
  }
  if (options.json) PrintJson(boards);
  if (local) {
    // Local card images are checked even when every enumerated board opened, and their problems
    // join the same message.
    const std::string images = LocalCardProblems();
    if (!images.empty()) problems += (problems.empty() ? "" : "; ") + images;
  }
  if (!problems.empty()) throw CommandError(problems);
}

// Reads a whole register; a failed read is a failed operation.
uint32_t ReadOrFail(CKIVOCard& card, uint32_t number) {
  uint32_t value = 0;
  // The full mask with shift 0 asks for all 32 bits in place.
  if (!card.ReadRegister(number, &value, 0xFFFFFFFF, 0))
    throw OperationError("reading register " + RegisterLabel(number) + " failed");
  return value;
}

}  // namespace

// Collects everything first, then prints it as text unless JSON was asked for, and returns the
// JSON object in both modes. The board ID, slot code and driver version must be readable or the
// command fails; label, serial number and the text forms are shown as the strings stand after the
// calls.
json ShowIdentity(const GlobalOptions& options) {
  auto card = OpenCard(options);
  const uint32_t id = ReadOrFail(*card, kRegBoardID);
  const uint32_t slot = ReadOrFail(*card, kRegSlotCode);
  uint32_t driverVersion = 0;
  if (!card->GetDriverVersion(driverVersion))
    throw OperationError("reading the driver version failed");
  std::string label, serial, driverText;
  card->GetDeviceLabel(label);
  card->GetSerialNumberString(serial);
  card->GetDriverVersionString(driverText);
  // The installed bitfile: its design from the header's design field, and its date.
  BitfileInformation bitfile{};
  std::string bitfileDate, bitfileDesign;
  const bool bitfileKnown = card->DriverGetBitFileInformation(bitfile, 0);
  // strnlen stops at the end of the array, so a design name that fills the whole field without a
  // terminating zero is still read within bounds.
  if (bitfileKnown)
    bitfileDesign = DesignNameFromField(std::string(
        bitfile.designNameStr, strnlen(bitfile.designNameStr, sizeof bitfile.designNameStr)));
  // The loaded FPGA design: the bitfile's type code, named by what it does (the converter
  // card's designs) or else by the bitfile's design name.
  const uint32_t design = bitfileKnown ? bitfile.bitfileType : 0;
  std::string designName(GetConverterDesignName(design));
  if (designName.empty()) designName = bitfileDesign;
  card->GetBitfileDateString(bitfileDate, 0);
  // IDs, slot code and driver version are hex strings here, while counts and sizes stay numbers.
  // An empty host means a local board.
  json info{{"board", options.board},
            {"host", options.host},
            {"deviceId", HexWord(id)},
            {"name", DeviceIDToName(id, true)},
            {"shortName", DeviceIDToName(id, false)},
            {"videoProcessors", DeviceCountMixers(id)},
            {"frameUnits", DeviceCountFrameUnits(id)},
            {"frameBufferSize", card->GetFrameBufferByteSize()},
            {"frameBuffers", card->GetNumFrameBuffers()},
            {"slotCode", HexWord(slot)},
            {"driverVersion", HexWord(driverVersion)},
            {"label", label},
            {"serialNumber", serial},
            {"driverVersionText", driverText},
            {"bitfileDesign", bitfileDesign},
            {"bitfileDate", bitfileDate},
            {"loadedDesign", design},
            {"loadedDesignName", designName}};
  // Returning before the first printf keeps JSON output to the one document that the caller
  // prints.
  if (options.json) return info;
  // The temporary string behind c_str() lives until the end of the full statement, so the pointer
  // is valid while printf runs. Splitting it out into a const char* variable would leave that
  // pointer dangling.
  std::printf("Board:             %d%s\n", options.board,
              options.host.empty() ? " (local)" : (" on " + options.host).c_str());
  std::printf("Device ID:         %s\n", HexWord(id).c_str());
  std::printf("Name:              %s (%s)\n", DeviceIDToName(id, true), DeviceIDToName(id, false));
  std::printf("Video processors:  %u\n", DeviceCountMixers(id));
  std::printf("Frame memory:      %u units of 8 MB\n", DeviceCountFrameUnits(id));
  std::printf("Frame buffers:     %u of %u bytes\n", card->GetNumFrameBuffers(),
              card->GetFrameBufferByteSize());
  std::printf("Slot code:         %s\n", HexWord(slot).c_str());
  std::printf("Driver version:    %s (%s)\n", driverText.c_str(), HexWord(driverVersion).c_str());
  std::printf("Label:             %s\n", label.c_str());
  std::printf("Serial number:     %s\n", serial.c_str());
  std::printf("Bitfile:           %s%s%s\n", bitfileDesign.c_str(),
              bitfileDesign.empty() ? "" : ", ", bitfileDate.c_str());
  if (design == 0)
    std::printf("Loaded design:     none\n");
  else
    std::printf("Loaded design:     %u%s\n", design,
                designName.empty() ? "" : (" (" + designName + ")").c_str());
  return info;
}

namespace {

// `info`, and with `all` every show form after it under its own heading (in JSON, one object
// with a member per part).
void Info(const GlobalOptions& options, bool all) {
  // ShowIdentity prints its text while the argument is evaluated, and its returned object goes to
  // PrintJsonIf.
  if (!all) return PrintJsonIf(options, ShowIdentity(options));
  // One section of the full report: its JSON member name, its text heading, and the function that
  // prints the section and returns its JSON. A new section needs a function with this signature
  // and a unique key.
  struct Part {
    const char* key;
    const char* heading;
    json (*show)(const GlobalOptions&);
  };
  constexpr Part kParts[] = {
      {"identity", "Identity", ShowIdentity}, {"status", "Status", ShowStatus},
      {"inputs", "Inputs", ShowInputs},       {"sdi", "SDI outputs", ShowSdiOutputs},
      {"route", "Route", ShowRoute},          {"channels", "Channels", ShowChannels},
  };
  json everything = json::object();
  for (const Part& part : kParts) {
    // Comparing the key pointers is enough to recognise the first row, which gets no blank line
    // before its heading.
    if (!options.json) std::printf("%s%s\n", part.key == kParts[0].key ? "" : "\n", part.heading);
    // Text sections appear in table order, but nlohmann::json sorts object members by key, so the
    // JSON starts with "channels".
    everything[part.key] = part.show(options);
  }
  PrintJsonIf(options, everything);
}

}  // namespace

// The argument variables are static because the callbacks run after this function has returned,
// during parsing; `options` must live as long.
void AddDeviceCommands(CLI::App& app, GlobalOptions& options) {
  app.add_subcommand("list", "List the boards with device ID and names")->callback([&options] {
    List(options);
  });
  auto* info = app.add_subcommand("info", "Describe one board");
  static bool all = false;
  info->add_flag("--all", all,
                 "Show everything about the board: identity, status, inputs, SDI outputs, route "
                 "and channels");
  info->callback([&options] { Info(options, all); });

  auto* read = app.add_subcommand("read", "Read a register (or a field of it)");
  static std::string readReg;
  static FieldOptions readField;
  read->add_option("REG", readReg, "Register number or name")->required();
  readField.Add(read);
  // The arguments are all parsed before the card is opened, so a mistyped one is reported without
  // touching the board. The value printed is what ReadRegister returns for this mask and shift,
  // not necessarily the whole register.
  read->callback([&options] {
    const uint32_t reg = ParseRegister(readReg);
    const uint32_t mask = readField.Mask(), shift = readField.Shift();
    auto card = OpenCard(options);
    uint32_t value = 0;
    if (!card->ReadRegister(reg, &value, mask, shift))
      throw OperationError("reading register " + RegisterLabel(reg) + " failed");
    PrintRegister(options, reg, value);
  });

  auto* write = app.add_subcommand("write", "Write a register (or a field of it)");
  static std::string writeReg, writeValue;
  static FieldOptions writeField;
  write->add_option("REG", writeReg, "Register number or name")->required();
  write->add_option("VALUE", writeValue, "Value (decimal or 0x hex)")->required();
  writeField.Add(write);
  write->callback([&options] {
    const uint32_t reg = ParseRegister(writeReg);
    const uint32_t value = ParseU32(writeValue, "value");
    const uint32_t mask = writeField.Mask(), shift = writeField.Shift();
    auto card = OpenCard(options);
    if (!card->WriteRegister(reg, value, mask, shift))
      throw OperationError("writing register " + RegisterLabel(reg) + " failed");
    // Reads the whole register back after the write, so the output also shows bits outside the
    // mask and can differ from VALUE.
    PrintRegister(options, reg, ReadOrFail(*card, reg));
  });

  auto* dump = app.add_subcommand("dump", "Read registers FIRST to LAST");
  static std::string first, last;
  dump->add_option("FIRST", first, "First register (number or name)")->required();
  dump->add_option("LAST", last, "Last register (number or name)")->required();
  dump->callback([&options] {
    const uint32_t from = ParseRegister(first), to = ParseRegister(last);
    // Has to come before the subtraction below: with FIRST 10 and LAST 5 the unsigned difference
    // would wrap to 4294967291.
    if (to < from) throw CommandError("LAST is below FIRST");
    // The difference is one less than the count, so 0 to 65535 is the largest range from 0 that
    // passes, with 65536 registers.
    if (to - from >= 65536) throw CommandError("at most 65536 registers at once");
    auto card = OpenCard(options);
    json all = json::array();
    uint32_t failed = 0;
    // The loop has no condition and leaves at the bottom once `reg` equals `to`. A test of reg <=
    // to would never fail for LAST 0xFFFFFFFF, because ++reg wraps to 0.
    for (uint32_t reg = from;; ++reg) {
      uint32_t value = 0;
      const bool ok = card->ReadRegister(reg, &value, 0xFFFFFFFF, 0);
      // A failed read is counted and shown in its place, and the dump goes on to the next
      // register.
      if (!ok) ++failed;
      if (options.json) {
        all.push_back(
            ok ? json{{"register", reg}, {"name", RegisterDisplayName(reg)}, {"value", value}}
               : json{{"register", reg}, {"error", "read failed"}});
      } else if (ok) {
        PrintRegister(options, reg, value);
      } else {
        std::printf("%-40s (read failed)\n", RegisterLabel(reg).c_str());
      }
      if (reg == to) break;
    }
    // JSON entries are gathered into one array and printed once, while text lines appear as each
    // register is read.
    if (options.json) PrintJson(all);
    // Comes after the output so that the good values are not lost. Two failures in 10 to 14 give
    // "2 of 5 register reads failed"; the + 1 counts both ends.
    if (failed)
      throw OperationError(std::to_string(failed) + " of " + std::to_string(to - from + 1) +
                           " register reads failed");
  });
}

}  // namespace kivoctl
