// Bitfile and configuration-flash subcommands: bitfile info, flash program, flash verify,
// flash info.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>

#include "kivo/device/bitfile.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_table.h"
#include "tools/kivoctl/bitfile_json.h"
#include "tools/kivoctl/kivoctl.h"

namespace kivoctl {
namespace {

using nlohmann::json;

// Each path returns a string literal, so the result can go straight to a %s without a null check;
// a state with no case of its own reads as "working". The longest word, "programming", has 11
// letters, the width to which Update() pads the state on a terminal.
const char* StateName(uint32_t state) {
  switch (state) {
    case KIVOFlashErasing:
      return "erasing";
    case KIVOFlashProgramming:
      return "programming";
    case KIVOFlashVerifying:
      return "verifying";
    case KIVOFlashFinished:
      return "finished";
    default:
      return "working";
  }
}

// Shows flash progress: a bar redrawn in place on a terminal, otherwise one plain line at each
// change of state and every tenth of the work.
class ProgressDisplay {
 public:
  // The terminal question is asked once and the answer kept, because it decides for the whole run
  // between a redrawn bar and plain lines. The stream is only borrowed: nothing here closes it.
  explicit ProgressDisplay(FILE* out) : out_(out), terminal_(isatty(fileno(out)) != 0) {}
  // Closes an open bar also when an exception leaves the scope, so that whatever is printed next
  // starts on its own line.
  ~ProgressDisplay() { End(); }

  // May be called as often as the flash code likes: a report that changes neither the state nor
  // the whole percentage returns before anything is written.
  void Update(const FlashProgress& p) {
    // The product is taken in 64 bits, since 50,000,000 * 100 already exceeds 32 bits. The
    // division rounds down, so 3 of 8 gives 37. Capping done at the total keeps the result within
    // 100, and a total of 0 counts as complete instead of dividing by zero.
    const uint32_t percent =
        p.total ? static_cast<uint32_t>(uint64_t{std::min(p.done, p.total)} * 100 / p.total) : 100;
    const bool newState = p.state != state_;
    if (!newState && percent == percent_) return;
    if (terminal_) {
      constexpr int kWidth = 40;
      // Rounds down as well: 37% fills 14 of the 40 cells (1480 / 100) and 99% fills 39, so the
      // bar is full only at 100%.
      const int filled = static_cast<int>(percent * kWidth / 100);
      // The carriage return without a newline makes each drawing overwrite the last. The precision
      // of the first %s cuts `filled` characters from the row of hashes, which must therefore be
      // at least kWidth long, and the width of the second pads an empty string to the rest. The
      // padded state wipes out the tail of a longer word drawn before it.
      std::fprintf(out_, "\r[%.*s%*s] %3u%%  %-11s", filled,
                   "########################################", kWidth - filled, "", percent,
                   StateName(p.state));
      // The bar ends without a newline, so a line-buffered stream would hold it back if it were
      // not flushed here.
      std::fflush(out_);
      drawn_ = true;
    } else if (newState || percent / 10 != percent_ / 10) {
      // Going from 39 to 40 moves percent / 10 from 3 to 4 and prints a line; 41 to 49 print
      // nothing unless the state changes too.
      std::fprintf(out_, "progress: %3u%% %s\n", percent, StateName(p.state));
    }
    // Remembered even when no line was printed, so the next report is compared with the last one
    // seen and not with the last one shown.
    state_ = p.state;
    percent_ = percent;
  }

  // Clearing drawn_ makes a second call do nothing, which lets RunFlashOperation end the bar early
  // and the destructor run later. Plain lines never set drawn_, as they bring their own newline.
  void End() {
    if (drawn_) std::fprintf(out_, "\n");
    drawn_ = false;
  }

 private:
  FILE* out_;
  bool terminal_;
  bool drawn_ = false;
  uint32_t state_ = 0xFFFFFFFF;
  // A percentage is at most 100, so this start value differs from whatever comes first and the
  // first report is always shown.
  uint32_t percent_ = 0xFFFFFFFF;
};

// Only cards whose flash holds their bitfile's header (widget-based ones) can tell what is
// installed.
bool KeepsBitfileHeader(CKIVOCard& card) {
  return DeviceIsWidgetBased(static_cast<uint32_t>(card.GetDeviceID()));
}

// Why Installed() answers null.
const char* NoHeaderReason(CKIVOCard& card) {
  return KeepsBitfileHeader(card) ? "the flash holds no readable bitfile header"
                                  : "this card keeps no readable bitfile header";
}

// What the card reports as installed: design, part, date, time, length; null when the flash
// holds no readable header or the card keeps none.
json Installed(CKIVOCard& card) {
  BitfileInformation info{};
  // The card type is tested first, so the driver is not asked for a header on a card that keeps
  // none. The nullptr turns into a JSON null, which the callers test with is_null().
  if (!KeepsBitfileHeader(card) || !card.DriverGetBitFileInformation(info, 0)) return nullptr;
  // A fixed-size field may be filled to its last byte with no terminating zero; strnlen stops at
  // the field's size where strlen would read on.
  auto text = [](const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
  };
  // InstalledLine() and FlashInfo() look these keys up by name and by type, so a renamed key has
  // to change there as well. The design appears twice: as derived by DesignNameFromField and as
  // the whole field.
  return json{{"design", DesignNameFromField(text(info.designNameStr, sizeof info.designNameStr))},
              {"designField", text(info.designNameStr, sizeof info.designNameStr)},
              {"part", text(info.partNameStr, sizeof info.partNameStr)},
              {"date", text(info.dateStr, sizeof info.dateStr)},
              {"time", text(info.timeStr, sizeof info.timeStr)},
              {"length", info.bitfileLength},
              {"typeCode", info.bitfileType}};
}

// The null case has to be dealt with first, because a null value has no keys to look up.
std::string InstalledLine(CKIVOCard& card, const json& installed) {
  if (installed.is_null()) return std::string("none (") + NoHeaderReason(card) + ")";
  return installed["design"].get<std::string>() + ", " + installed["date"].get<std::string>() +
         " at " + installed["time"].get<std::string>();
}

void BitfileInfo(const GlobalOptions& options, const std::string& path) {
  // Works from the file alone; no card is opened, so the command also runs on a machine without
  // one.
  CKIVOBitfile bitfile;
  if (!bitfile.Open(path)) throw CommandError(path + ": " + bitfile.GetLastError());
  if (options.json) {
    PrintJson(BitfileJson(bitfile, path));
    return;
  }
  // A negative ID stands for a design with no known device. The test further down uses this signed
  // value, since its unsigned copy `id` can never be below zero.
  const int32_t device = bitfile.GetDesignDeviceID();
  const auto id = static_cast<uint32_t>(device);
  std::printf("File:                 %s\n", path.c_str());
  std::printf("Design:               %s\n", bitfile.GetDesignName().c_str());
  std::printf("Part:                 %s\n", bitfile.GetPartName().c_str());
  std::printf("Date:                 %s\n", bitfile.GetDate().c_str());
  std::printf("Time:                 %s\n", bitfile.GetTime().c_str());
  std::printf("File length:          %d bytes\n", bitfile.GetFileStreamLength());
  std::printf("Configuration length: %d bytes from byte %u\n", bitfile.GetProgramStreamLength(),
              bitfile.GetProgramStreamOffset());
  if (device < 0)
    std::printf("Device:               none known for this design\n");
  else
    std::printf("Device:               %s %s (%s)\n", HexWord(id).c_str(),
                DeviceIDToName(id, false), DeviceIDToName(id, true));
}

// Filled by the parser for "flash program". `force` is handed on to ProgramFlash, while `verify`
// adds a separate pass after a successful write.
struct FlashOptions {
  std::string file;
  bool verify = false;
  bool force = false;
};

// Runs `operation` on the card with progress shown, and reports the installed bitfile before
// and after. A failure after the flash was worked on (a progress step was reported) throws
// OperationError; one before that, a refusal such as a design for another card, CommandError.
void RunFlashOperation(const GlobalOptions& options, const std::string& what,
                       const std::string& path, const std::function<bool(CKIVOCard&)>& operation) {
  // A file that is no usable bitfile is refused before the card is touched.
  CKIVOBitfile bitfile;
  if (!bitfile.Open(path)) throw CommandError(path + ": " + bitfile.GetLastError());
  // Opening the file was only a check: the operation receives the card alone and brings its own
  // path.
  bitfile.Close();
  auto card = OpenCard(options);
  // Has to be read now, as a successful write replaces the header it comes from.
  const json before = Installed(*card);
  if (!options.json) std::printf("Installed before: %s\n", InstalledLine(*card, before).c_str());
  std::fflush(stdout);
  // In JSON mode the progress goes to stderr, which leaves stdout with nothing but the JSON
  // answer.
  ProgressDisplay display(options.json ? stderr : stdout);
  bool worked = false;
  // The observer refers to two locals of this function, so it is taken off the card again as soon
  // as the operation returns.
  card->SetFlashProgressObserver([&display, &worked](const FlashProgress& p) {
    worked = true;
    display.Update(p);
  });
  const bool ok = operation(*card);
  // Ends the bar's line before a result or an error message is printed.
  display.End();
  card->SetFlashProgressObserver(nullptr);
  if (!ok && worked) throw OperationError(what + " failed: " + card->GetFlashError());
  if (!ok) throw CommandError(what + " failed: " + card->GetFlashError());
  // Read from the card again, so the report tells what the flash now holds and not what the file
  // promised. Both values may be null in the JSON answer.
  const json after = Installed(*card);
  if (options.json) {
    PrintJson(json{{"result", "ok"}, {"before", before}, {"after", after}});
    return;
  }
  std::printf("%s: ok\n", what.c_str());
  std::printf("Installed after:  %s\n", InstalledLine(*card, after).c_str());
}

void FlashInfo(const GlobalOptions& options) {
  auto card = OpenCard(options);
  const json installed = Installed(*card);
  if (options.json) {
    json answer{{"installed", installed}};
    // The reason is present only beside a null "installed", so its absence tells a script that a
    // header was read.
    if (installed.is_null()) answer["reason"] = NoHeaderReason(*card);
    PrintJson(answer);
    return;
  }
  if (installed.is_null()) {
    std::printf("Flash: %s\n", InstalledLine(*card, installed).c_str());
    return;
  }
  std::printf("Design:  %s (field \"%s\")\n", installed["design"].get<std::string>().c_str(),
              installed["designField"].get<std::string>().c_str());
  std::printf("Part:    %s\n", installed["part"].get<std::string>().c_str());
  std::printf("Date:    %s\n", installed["date"].get<std::string>().c_str());
  std::printf("Time:    %s\n", installed["time"].get<std::string>().c_str());
  std::printf("Length:  %u bytes of configuration data\n", installed["length"].get<uint32_t>());
  std::printf("Type:    %u\n", installed["typeCode"].get<uint32_t>());
}

}  // namespace

// The callbacks run during parsing, after this function has returned. The values they read are
// therefore function-local statics, and the object behind `options` must outlive the parse. The
// inner lambdas can use the statics without capturing them.
void AddFlashCommands(CLI::App& app, GlobalOptions& options) {
  auto* bitfile = app.add_subcommand("bitfile", "Inspect FPGA bitfiles");
  bitfile->require_subcommand(1);
  // The global options (--json, --board, --host) may also follow the subcommands.
  bitfile->fallthrough();
  auto* info = bitfile->add_subcommand("info", "Decode a bitfile's header");
  static std::string infoFile;
  info->add_option("FILE", infoFile, "The bitfile")->required();
  info->fallthrough();
  info->callback([&options] { BitfileInfo(options, infoFile); });

  auto* flash = app.add_subcommand("flash", "Program, verify or inspect the configuration flash");
  flash->fallthrough();
  static FlashOptions programOptions;
  auto* program = flash->add_subcommand("program", "Write a bitfile into the configuration flash");
  program->add_option("FILE", programOptions.file, "The bitfile")->required();
  program->fallthrough();
  program->add_flag("--verify", programOptions.verify,
                    "Read the flash back against the file once more afterwards");
  program->add_flag("--force", programOptions.force,
                    "Program even when the bitfile's design is not for this card");
  program->callback([&options] {
    RunFlashOperation(options, "program", programOptions.file, [](CKIVOCard& card) {
      const char* path = programOptions.file.c_str();
      // The second pass runs only after a successful write, and a mismatch it finds makes the
      // whole "program" command fail.
      if (!card.ProgramFlash(path, programOptions.force)) return false;
      return !programOptions.verify || card.VerifyFlash(path);
    });
  });

  static std::string verifyFile;
  auto* verify = flash->add_subcommand("verify", "Compare the configuration flash with a bitfile");
  verify->add_option("FILE", verifyFile, "The bitfile")->required();
  verify->fallthrough();
  verify->callback([&options] {
    RunFlashOperation(options, "verify", verifyFile,
                      [](CKIVOCard& card) { return card.VerifyFlash(verifyFile.c_str()); });
  });

  auto* flashInfo = flash->add_subcommand("info", "Show the bitfile header the flash holds");
  flashInfo->fallthrough();
  flashInfo->callback([&options] { FlashInfo(options); });
  // Unlike "bitfile", "flash" does not require a subcommand: given alone it answers as "flash
  // info" does.
  ShowWhenBare(flash, [&options] { FlashInfo(options); });
}

}  // namespace kivoctl
