// Simulated-card subcommands: create, list, remove, reset, set-id, unplug, plug, fail,
// refuse-messages, latency, flash-fail, input.

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>

#include "kivo/hardware/device_table.h"
#include "kivo/sim/sim_audio.h"
#include "kivo/sim/sim_cables.h"
#include "kivo/sim/sim_flash.h"
#include "kivo/sim/sim_inputs.h"
#include "kivo/sim/sim_store.h"
#include "kivo/video/pattern_canvas.h"
#include "kivo/video/video_format_table.h"
#include "tools/kivoctl/hex_text.h"
#include "tools/kivoctl/kivoctl.h"
#include "tools/kivoctl/png_file.h"

namespace kivoctl {
namespace {

using kivo::sim::kMaxRegisterFaults;
using kivo::sim::kNoRegister;
using kivo::sim::LoadWord;
using kivo::sim::SimCardView;
using kivo::sim::StoreWord;

// Refuses --host, since these commands change image files on this computer. BoardPath calls it,
// which covers each command that acts on the board of --board; sim create and the listing do not
// go through BoardPath and call it themselves.
void RequireLocal(const GlobalOptions& options) {
  if (!options.host.empty())
    throw CommandError("sim commands act on the simulated cards of this computer; drop --host");
}

// Says what a command did: the sentence, or with --json {"board": N, "result": SENTENCE}.
[[gnu::format(printf, 2, 3)]] void Say(const GlobalOptions& options, const char* format, ...) {
  // vsnprintf cuts a sentence longer than 511 characters and still ends it with a zero, so a long
  // path shortens the message and does not overrun the buffer.
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  std::string sentence(text);
  // A newline at the end of the format is dropped: the JSON value should not contain one, and the
  // text form adds its own.
  if (!sentence.empty() && sentence.back() == '\n') sentence.pop_back();
  if (options.json)
    PrintJson(nlohmann::json{{"board", options.board}, {"result", sentence}});
  else
    std::printf("%s\n", sentence.c_str());
}

// The image path of the board chosen with --board (damaged images keep their board number).
std::string BoardPath(const GlobalOptions& options) {
  // Checked before the cards are listed, so a command with --host fails with that reason and not
  // with a missing board.
  RequireLocal(options);
  std::string error;
  const auto cards = kivo::sim::ListCards(&error);
  if (!error.empty()) throw CommandError(error);
  // A board number is a position in the list of images. With two cards present, 0 and 1 are valid
  // and --board 2 is refused.
  if (options.board >= static_cast<int>(cards.size()))
    throw CommandError("no simulated board " + std::to_string(options.board) + " (" +
                       std::to_string(cards.size()) + " present)");
  return cards[options.board];
}

// The mapped image of the board chosen with --board; a damaged one is refused with its reason.
std::shared_ptr<kivo::sim::SimMapping> BoardImage(const GlobalOptions& options) {
  std::string error;
  // The returned pointer keeps the image mapped, so a caller has to hold it for as long as it uses
  // the view. Stores through the view change the image itself, which is how the small commands
  // below work.
  auto mapping = kivo::sim::MapCard(BoardPath(options), &error);
  if (!mapping) throw CommandError("board " + std::to_string(options.board) + ": " + error);
  return mapping;
}

// The signals on the card's inputs, as "sdi1=1080i 50.00" items; inputs without one are left out.
nlohmann::json InputSignals(const SimCardView& card) {
  // An explicit object makes a card without signals print as {} and not as null.
  nlohmann::json inputs = nlohmann::json::object();
  for (uint32_t input = 0; input < kNumDeviceInputs; ++input)
    if (const KIVOVideoFormat format = kivo::sim::SimInputSignal(card, input))
      inputs[std::string(DeviceInputName(input))] = std::string(GetVideoFormatName(format));
  return inputs;
}

// The embedded audio of the inputs that carry a signal, as "sdi1": "tone" items.
nlohmann::json InputAudio(const SimCardView& card) {
  nlohmann::json audio = nlohmann::json::object();
  for (uint32_t input = 0; input < kNumDeviceInputs; ++input) {
    const std::string name = kivo::sim::SimInputAudioName(card, input);
    // The audio name is looked at together with the signal, because an input without a signal
    // should not be listed as carrying sound. "tone" is included here, while InputSignalsText
    // leaves it out as the usual case.
    if (kivo::sim::SimInputSignal(card, input) && name != "none")
      audio[std::string(DeviceInputName(input))] = name;
  }
  return audio;
}

// The signals as text; an input's audio is named when it is not the tone.
std::string InputSignalsText(const SimCardView& card) {
  std::string text;
  for (uint32_t input = 0; input < kNumDeviceInputs; ++input) {
    const KIVOVideoFormat format = kivo::sim::SimInputSignal(card, input);
    if (!format) continue;
    const std::string audio = kivo::sim::SimInputAudioName(card, input);
    // Builds items such as "sdi1=1080i 50.00, sdi2=1080i 50.00 (audio: silence)". The comma goes
    // in front of each item except the first.
    text += (text.empty() ? "" : ", ") + std::string(DeviceInputName(input)) + "=" +
            std::string(GetVideoFormatName(format)) +
            (audio == "tone" || audio == "none" ? "" : " (audio: " + audio + ")");
  }
  return text.empty() ? "none" : text;
}

// The option texts just as typed; SetInput does the parsing. An empty picture, pattern or audio
// means the option was not given. For audio that leaves the present audio alone, while an absent
// picture and pattern select the moving test signal.
struct InputRequest {
  std::string source, format, picture, pattern, audio;
};

// `sim input SOURCE FORMAT|none [--picture FILE.png | --pattern NAME] [--audio tone|silence|
// FILE.wav]`: puts a signal on an input of the card (with the picture and embedded audio it
// carries), or removes it. Everything is checked (the picture decoded) first; either all
// changes or nothing does.
void SetInput(const GlobalOptions& options, const InputRequest& request) {
  // Everything that can be judged from the text and the picture file alone comes first. The
  // board's image is mapped after that, so a mistyped name or an unreadable PNG fails before the
  // card is involved.
  const auto input = DeviceInputFromName(request.source);
  if (!input)
    throw CommandError("no input '" + request.source + "' (sdi1-sdi8, hdmi, analog or reference)");
  // "none" becomes the unknown format, which takes the signal off the input.
  const KIVOVideoFormat format =
      request.format == "none" ? KIVO_FORMAT_UNKNOWN : ParseVideoFormat(request.format);
  if (!request.picture.empty() && !request.pattern.empty())
    throw CommandError("--picture and --pattern exclude each other");
  // Without --picture and --pattern this default is still written to the card below, so a plain
  // "sim input" replaces a picture or pattern set earlier.
  auto kind = kivo::sim::kSimTestSignal;
  uint32_t pattern = 0;
  // Holds the decoded picture until SetSimInputPicture is handed a pointer to it; empty stands for
  // no picture and is passed as null.
  std::optional<kivo::video::RgbImage> image;
  if (!request.picture.empty()) {
    // Decoding here, with a limit on the side length, brings out a bad picture before any state of
    // the card has changed.
    image = ReadRgbPng(request.picture, kivo::sim::kMaxInputImageSide);
    kind = kivo::sim::kSimImage;
  } else if (!request.pattern.empty()) {
    pattern = ParsePatternName(request.pattern);
    kind = kivo::sim::kSimPattern;
  }
  auto mapping = BoardImage(options);
  std::string error;
  const std::string board = "board " + std::to_string(options.board) + ": ";
  // What a cabled input shows comes from the other end, so a signal of its own is refused until
  // the cable is taken off. The message gives the command that does it.
  if (kivo::sim::SimCableOf(mapping->view(), *input))
    throw CommandError(board + request.source + " has a cable plugged in (sim cable " +
                       request.source + " --remove)");
  // Audio and format are checked as they are set (each changes nothing when refused); what
  // was set before a refusal is put back.
  const SimCardView& card = mapping->view();
  // Both old values have to be read before the first change, as the undo below depends on them.
  const std::string audioBefore = kivo::sim::SimInputAudioName(card, *input);
  const KIVOVideoFormat previous = kivo::sim::SimInputSignal(card, *input);
  // Audio goes first. If it is refused nothing has changed yet, so this error needs no undo.
  if (!request.audio.empty() && !kivo::sim::SetSimInputAudio(card, *input, request.audio, &error))
    throw CommandError(board + error);
  // The || stops at the first refusal, so the picture is set only after the format has been
  // accepted. Either refusal leads to the same undo.
  if (!kivo::sim::SetSimInputSignal(card, *input, format, &error) ||
      !kivo::sim::SetSimInputPicture(*mapping, *input, kind, pattern, image ? &*image : nullptr,
                                     &error)) {
    // The undo passes no error string, so `error` still holds the reason of the refusal when it is
    // thrown. Audio is put back only if this command set it.
    kivo::sim::SetSimInputSignal(card, *input, previous, nullptr);
    if (!request.audio.empty()) kivo::sim::SetSimInputAudio(card, *input, audioBefore, nullptr);
    throw CommandError(board + error);
  }
  std::string what = "has no signal";
  if (format) {
    what = "carries " + std::string(GetVideoFormatName(format));
    // The moving test signal gets no mention: the sentence then names just the format.
    if (image)
      what += " with " + request.picture + " (" + std::to_string(image->width) + " x " +
              std::to_string(image->height) + ")";
    else if (kind == kivo::sim::kSimPattern)
      what += " with \"" + std::string(kivo::video::TestPatternName(pattern)) + "\"";
  }
  // The name is read back from the card, so the sentence shows what the card now holds and not
  // what was typed.
  if (!request.audio.empty()) what += ", audio: " + kivo::sim::SimInputAudioName(card, *input);
  Say(options, "%s%s %s", board.c_str(), std::string(DeviceInputName(*input)).c_str(),
      what.c_str());
}

// The board whose image has file name `name`; -1 when none has.
int BoardOfFile(const std::vector<std::string>& cards, const std::string& name) {
  // The cards are full paths and `name` is a bare file name, so the end of each path is compared.
  // An equal ending is not enough: for "b.img" the path "/d/ab.img" ends the same, but the
  // character before it is 'a' and not '/', so it does not match. The size tests come first
  // because the subtractions would wrap around on a shorter or equal path.
  for (size_t board = 0; board < cards.size(); ++board)
    if (cards[board].size() >= name.size() &&
        cards[board].compare(cards[board].size() - name.size(), name.size(), name) == 0 &&
        (cards[board].size() == name.size() ||
         cards[board][cards[board].size() - name.size() - 1] == '/'))
      return static_cast<int>(board);
  // Callers print this -1 as the board when a cable's other card is not in the list.
  return -1;
}

// The cables into the card's SDI inputs, by input: the board and SDI output at the other end.
nlohmann::json CablesJson(const SimCardView& card, const std::vector<std::string>& cards) {
  // A cable stores the file name of the other card, not its board number, so the number is looked
  // up at each listing and stays right when boards are renumbered.
  nlohmann::json cables = nlohmann::json::object();
  for (uint32_t input = 0; input < kNumDeviceSDIInputs; ++input)
    if (const auto cable = kivo::sim::SimCableOf(card, input))
      cables[std::string(DeviceInputName(input))] = {
          {"board", BoardOfFile(cards, cable->card)},
          {"output", "sdi" + std::to_string(cable->output + 1)}};
  return cables;
}

// "sdi3<-0:sdi2, ..." (input, then board:output of the other end); empty without cables.
std::string CablesText(const SimCardView& card, const std::vector<std::string>& cards) {
  // An empty result matters to ListSim, which then leaves out the cables line.
  std::string text;
  for (uint32_t input = 0; input < kNumDeviceSDIInputs; ++input)
    if (const auto cable = kivo::sim::SimCableOf(card, input))
      text += (text.empty() ? "" : ", ") + std::string(DeviceInputName(input)) + "<-" +
              std::to_string(BoardOfFile(cards, cable->card)) + ":sdi" +
              std::to_string(cable->output + 1);
  return text;
}

// One end of a cable, "[BOARD:]sdiN": the board (the global --board when not given) and the SDI
// connector (0-7).
struct CableEnd {
  int board;
  uint32_t connector;
};
// Takes "1:sdi2" apart into board 1 and connector 1. The same names serve for outputs and inputs,
// so the caller decides which end it has.
CableEnd ParseCableEnd(const GlobalOptions& options, const std::string& text) {
  // Starts with the board of --board, which stays in place when the text has no colon.
  CableEnd end{options.board, 0};
  std::string name = text;
  if (const size_t colon = text.find(':'); colon != std::string::npos) {
    const std::string board = text.substr(0, colon);
    // At least one and at most three digits, and nothing else, so std::stoi below can neither
    // throw nor overflow; the largest board it sees is 999. Whether the board exists is checked
    // when its image is mapped.
    if (board.empty() || board.size() > 3 ||
        board.find_first_not_of("0123456789") != std::string::npos)
      throw CommandError("'" + text + "' is not [BOARD:]sdiN");
    end.board = std::stoi(board);
    name = text.substr(colon + 1);
  }
  const auto connector = DeviceInputFromName(name);
  // The name lookup also knows inputs that are not SDI, such as hdmi. The SDI ones have the lowest
  // numbers, so the upper bound sorts out the others.
  if (!connector || *connector >= kNumDeviceSDIInputs)
    throw CommandError("'" + text + "' is not an SDI connector ([BOARD:]sdi1-sdi8)");
  end.connector = *connector;
  return end;
}

// BoardImage takes the board from the options, so a copy with another number is passed and the
// user's own options stay as they were.
std::shared_ptr<kivo::sim::SimMapping> BoardImageOf(const GlobalOptions& options, int board) {
  GlobalOptions other = options;
  other.board = board;
  return BoardImage(other);
}

// `sim cable SDIOUT SDIIN`: plugs a loopback cable from an SDI output into an SDI input;
// `sim cable [SDIOUT] SDIIN --remove` unplugs the input's cable.
void SetCable(const GlobalOptions& options, const std::vector<std::string>& ends, bool remove) {
  // Plugging needs both ends, while for --remove the input alone identifies the cable. CLI11 lets
  // one or two ends through, so the exact count is settled here.
  if (ends.size() != 2 && !(remove && ends.size() == 1))
    throw CommandError(remove ? "give the cable's SDI input (or both its ends)"
                              : "give the cable's SDI output and SDI input");
  // The input is the last argument in both forms, so back() finds it whether one or two ends were
  // given.
  const CableEnd in = ParseCableEnd(options, ends.back());
  auto to = BoardImageOf(options, in.board);
  std::string error;
  const std::string where = "board " + std::to_string(in.board) + ": ";
  const std::string input = std::string(DeviceInputName(in.connector));
  if (remove) {
    // The output end is not needed to unplug. When it is given it acts as a check, so the cable
    // stays in place if it comes from somewhere else.
    if (ends.size() == 2) {
      const CableEnd out = ParseCableEnd(options, ends.front());
      const auto cable = kivo::sim::SimCableOf(to->view(), in.connector);
      auto from = BoardImageOf(options, out.board);
      // Cables store the bare file name, so the directory is cut off before comparing. Without a
      // slash rfind returns npos, and npos + 1 wraps to 0, which keeps the whole path.
      const std::string fromFile = from->path().substr(from->path().rfind('/') + 1);
      // If the input has no cable there is nothing to compare, and RemoveSimCable decides how to
      // answer.
      if (cable && (cable->card != fromFile || cable->output != out.connector))
        throw CommandError(where + input + "'s cable does not come from " + ends.front());
    }
    if (!kivo::sim::RemoveSimCable(*to, in.connector, &error)) throw CommandError(where + error);
    Say(options, "%s%s has no cable", where.c_str(), input.c_str());
    return;
  }
  const CableEnd out = ParseCableEnd(options, ends.front());
  auto from = BoardImageOf(options, out.board);
  if (!kivo::sim::ConnectSimCable(*from, out.connector, *to, in.connector, &error))
    throw CommandError(where + error);
  // Read after plugging, so the sentence tells what arrives through the new cable; zero means the
  // output sends no format at the moment.
  const KIVOVideoFormat format = kivo::sim::SimInputSignal(to->view(), in.connector);
  // Connector numbers are stored from 0 and shown from 1, hence the + 1. The input's name already
  // counts from 1.
  Say(options, "board %d: SDI output %u -> board %d: %s (%s)", out.board, out.connector + 1,
      in.board, input.c_str(),
      format ? std::string(GetVideoFormatName(format)).c_str() : "no format on air");
}

// The card `sim create` made: board number, device ID and name, image file.
void PrintCreated(const GlobalOptions& options, size_t board, uint32_t id,
                  const std::string& path) {
  if (options.json)
    PrintJson(nlohmann::json{{"board", board},
                             {"deviceId", HexWord(id)},
                             {"name", DeviceIDToName(id, true)},
                             {"shortName", DeviceIDToName(id, false)},
                             {"image", path}});
  else
    std::printf("created board %zu: %s %s at %s\n", board, HexWord(id).c_str(),
                DeviceIDToName(id, true), path.c_str());
}

// A text that fills the whole field has no ending zero, so strnlen stops at the size of the field.
std::string SlotText(const kivo::sim::SimCardHeader& header) {
  return std::string(header.slot, strnlen(header.slot, sizeof header.slot));
}

void ListSim(const GlobalOptions& options) {
  RequireLocal(options);
  nlohmann::json all = nlohmann::json::array();
  std::string error;
  const auto cards = kivo::sim::ListCards(&error);
  if (!error.empty()) throw CommandError(error);
  // The index is the board number that --board takes.
  for (size_t board = 0; board < cards.size(); ++board) {
    auto mapping = kivo::sim::MapCard(cards[board], &error);
    // A damaged card is listed with its reason and the loop goes on. It keeps its number, so the
    // numbers of the boards after it match what BoardPath uses.
    if (!mapping) {
      all.push_back({{"board", board}, {"path", cards[board]}, {"damaged", error}});
      if (!options.json) std::printf("%zu  damaged: %s\n", board, error.c_str());
      continue;
    }
    const SimCardView& card = mapping->view();
    // Read from the card's register and not from the header. set-id writes both, so the listing
    // shows a changed ID.
    const uint32_t id = LoadWord(card.regs->main[50]);
    const bool unplugged = LoadWord(card.header->unplugged) != 0;
    const uint32_t latency = LoadWord(card.header->latencyUs);
    std::string faults;
    // Read and write faults sit in separate tables with the same number of slots, and kNoRegister
    // marks a free one. Slots are not assumed to be filled in order, so every one is looked at.
    for (uint32_t i = 0; i < kMaxRegisterFaults; ++i) {
      if (uint32_t r = LoadWord(card.header->failRead[i]); r != kNoRegister)
        faults += " read:" + std::to_string(r);
      if (uint32_t r = LoadWord(card.header->failWrite[i]); r != kNoRegister)
        faults += " write:" + std::to_string(r);
    }
    if (LoadWord(card.header->refuseMessages)) faults += " messages";
    // Every sector is asked in turn, so the sectors appear in rising order.
    for (uint32_t sector = 0; sector < kivo::sim::kFlashSectorCount; ++sector)
      if (kivo::sim::FlashSectorFails(card, sector))
        faults += " flash-sector:" + std::to_string(sector);
    all.push_back({{"board", board},
                   {"path", cards[board]},
                   {"deviceId", id},
                   {"shortName", DeviceIDToName(id, false)},
                   {"slot", SlotText(*card.header)},
                   {"unplugged", unplugged},
                   {"latencyUs", latency},
                   {"faults", faults},
                   {"inputs", InputSignals(card)},
                   {"audio", InputAudio(card)},
                   {"cables", CablesJson(card, cards)}});
    const std::string cables = CablesText(card, cards);
    // The text has two forms, so that a card without cables gets no cables line. The SlotText and
    // InputSignalsText temporaries live until the printf call has finished, which keeps their
    // c_str() pointers valid.
    if (!options.json && !cables.empty())
      std::printf(
          "%zu  0x%08X  %-16s slot=%-5s %s latency=%uus faults=%s  %s\n   inputs: %s\n"
          "   cables: %s\n",
          board, id, DeviceIDToName(id, false),
          SlotText(*card.header).empty() ? "-" : SlotText(*card.header).c_str(),
          unplugged ? "unplugged" : "plugged", latency, faults.empty() ? " none" : faults.c_str(),
          cards[board].c_str(), InputSignalsText(card).c_str(), cables.c_str());
    else if (!options.json)
      std::printf("%zu  0x%08X  %-16s slot=%-5s %s latency=%uus faults=%s  %s\n   inputs: %s\n",
                  board, id, DeviceIDToName(id, false),
                  SlotText(*card.header).empty() ? "-" : SlotText(*card.header).c_str(),
                  unplugged ? "unplugged" : "plugged", latency,
                  faults.empty() ? " none" : faults.c_str(), cards[board].c_str(),
                  InputSignalsText(card).c_str());
  }
  // Printed once after the loop, so that --json gives one array, empty when there are no cards.
  if (options.json) PrintJson(all);
}

}  // namespace

// Each subcommand binds its options to static variables, because CLI11 fills them and runs the
// callbacks after this function has returned. `options` is captured by reference and must live as
// long as the app. Most callbacks follow one pattern: check the text, map the board's image, store
// the change, and let Say report it.
void AddSimCommands(CLI::App& app, GlobalOptions& options) {
  auto* sim = app.add_subcommand("sim", "Manage simulated cards and inject faults");

  auto* create = sim->add_subcommand("create", "Create a simulated card (the next board number)");
  static std::string device = "PellinTempest", slot;
  create->add_option("--device", device, "Model: short name or device ID")->capture_default_str();
  create->add_option("--slot", slot, "Slot text of the instance ID, DB01 to DB11");
  // Create and reset both have a --blank flag and need a variable each, as every flag writes to
  // the one it is bound to.
  static bool blankCreate = false, blankReset = false;
  create->add_flag("--blank", blankCreate,
                   "Every register 0, no design loaded, an erased flash (default: booted)");
  create->callback([&options] {
    // There is no board to look up yet, so BoardPath is not involved and the --host check has to
    // be made here.
    RequireLocal(options);
    const uint32_t id = ParseDevice(device);
    std::string error;
    const std::string path = kivo::sim::CreateCard(
        id, slot, &error, blankCreate ? kivo::sim::PowerOn::kBlank : kivo::sim::PowerOn::kBooted);
    // An empty path is the sign of failure, with the reason in `error`.
    if (path.empty()) throw CommandError(error);
    // The number is looked up from the new image's path, since it depends on the other cards
    // present.
    if (const int board = kivo::sim::BoardOfCard(path); board >= 0)
      PrintCreated(options, static_cast<size_t>(board), id, path);
  });

  sim->add_subcommand("list", "List the simulated cards and their faults")->callback([&options] {
    ListSim(options);
  });
  // A bare "sim" prints the same list as "sim list".
  ShowWhenBare(sim, [&options] { ListSim(options); });

  sim->add_subcommand("remove", "Remove the simulated card of --board")->callback([&options] {
    std::string error;
    // Uses the path without mapping the image, so a damaged card, which BoardImage would refuse,
    // can still be removed.
    if (!kivo::sim::RemoveCard(BoardPath(options), &error)) throw CommandError(error);
    Say(options, "removed board %d", options.board);
  });

  auto* reset = sim->add_subcommand(
      "reset", "Return every register to power-on, clear all faults and input signals");
  reset->add_flag("--blank", blankReset, "Every register 0 and no design loaded (the flash stays)");
  reset->callback([&options] {
    // The image has to map for a reset, so a damaged card cannot be repaired this way; remove it
    // and create a new one.
    auto mapping = BoardImage(options);
    kivo::sim::ResetCard(mapping->view(),
                         blankReset ? kivo::sim::PowerOn::kBlank : kivo::sim::PowerOn::kBooted);
    Say(options, "board %d reset%s", options.board, blankReset ? " blank" : "");
  });

  auto* setId = sim->add_subcommand("set-id", "Change the device ID the card reports");
  static std::string newId;
  setId->add_option("DEVICE", newId, "Short name or device ID (any 32-bit value)")->required();
  setId->callback([&options] {
    uint32_t id = 0;
    // Names and IDs from the device table are tried first. Any other 32-bit number is then taken
    // as it is, which lets a test present a card of an unknown model; text that is no number is
    // refused by ParseU32.
    if (!DeviceIDFromText(newId, &id)) id = ParseU32(newId, "device ID");
    auto mapping = BoardImage(options);
    // The ID is kept in two places, the register that is read for it and the header. Both are
    // written so that they agree.
    StoreWord(mapping->view().regs->main[50], id);
    StoreWord(mapping->view().header->deviceId, id);
    Say(options, "board %d now reports 0x%08X %s", options.board, id, DeviceIDToName(id, true));
  });

  sim->add_subcommand("unplug", "Unplug the card: opens and accesses fail")->callback([&options] {
    // The temporary pointer from BoardImage lives until the end of the statement, so the image is
    // still mapped while the word is stored.
    StoreWord(BoardImage(options)->view().header->unplugged, 1);
    Say(options, "board %d unplugged", options.board);
  });
  sim->add_subcommand("plug", "Plug the card back in")->callback([&options] {
    StoreWord(BoardImage(options)->view().header->unplugged, 0);
    Say(options, "board %d plugged", options.board);
  });

  auto* fail = sim->add_subcommand("fail", "Make reads or writes of a register fail");
  // "sim fail" alone does nothing useful, so CLI11 asks for read, write or clear.
  fail->require_subcommand(1);
  // One subcommand per access that can be made to fail.
  static struct {
    const char* access;
    bool write;
    std::string reg;
  } faults[] = {{"read", false, {}}, {"write", true, {}}};
  // Taken by reference because the option and the callback keep referring to the element after the
  // loop. The array is static for the same reason; a copy would be gone by the time the callback
  // runs.
  for (auto& f : faults) {
    auto* cmd = fail->add_subcommand(f.access, std::string("Fail every ") + f.access + " of REG");
    cmd->add_option("REG", f.reg, "Register number or name")->required();
    cmd->callback([&options, &f] {
      // Parsed before the image is mapped, so an unknown register name is reported without
      // touching the card.
      const uint32_t reg = ParseRegister(f.reg);
      auto mapping = BoardImage(options);
      // A refusal is reported as the fault table being full. Reads and writes have tables of their
      // own, so the limit holds for each access separately.
      if (!kivo::sim::ArmRegisterFault(mapping->view(), f.write, reg))
        throw CommandError(std::string("at most 16 ") + f.access + " faults at once");
      // The "%ss" adds a plural s to the access: "read" becomes "reads".
      Say(options, "board %d: %ss of register %u fail", options.board, f.access, reg);
    });
  }
  // Clears read and write faults together. Failing flash sectors are cleared by "flash-fail
  // clear", and refused messages by "refuse-messages off".
  fail->add_subcommand("clear", "Clear every register fault")->callback([&options] {
    kivo::sim::ClearRegisterFaults(BoardImage(options)->view());
    Say(options, "board %d: register faults cleared", options.board);
  });

  auto* flashFail = sim->add_subcommand(
      "flash-fail", "Make a 64 KB sector of the configuration flash fail to erase and program");
  static std::string flashSector;
  flashFail->add_option("SECTOR", flashSector, "Sector number (0-255), or 'clear' for none")
      ->required();
  flashFail->callback([&options] {
    auto mapping = BoardImage(options);
    // The word is tested before the number is parsed, since ParseU32 would refuse it.
    if (flashSector == "clear") {
      kivo::sim::ClearFlashFaults(mapping->view());
      Say(options, "board %d: flash sector faults cleared", options.board);
      return;
    }
    const uint32_t sector = ParseU32(flashSector, "sector");
    // The range is checked by the call itself, which returns false for a sector the flash does not
    // have. The message works out the last number from the sector count.
    if (!kivo::sim::SetFlashSectorFault(mapping->view(), sector, true))
      throw CommandError("no flash sector " + flashSector + " (0-" +
                         std::to_string(kivo::sim::kFlashSectorCount - 1) + ")");
    Say(options, "board %d: flash sector %u fails to erase and program", options.board, sector);
  });

  auto* refuse = sim->add_subcommand(
      "refuse-messages", "Make the driver refuse (on) or take (off) batch register messages");
  static std::string refuseState;
  refuse->add_option("STATE", refuseState, "on or off")
      ->required()
      ->check(CLI::IsMember({"on", "off"}));
  refuse->callback([&options] {
    // The comparison is stored as 1 or 0, the form ListSim tests for.
    StoreWord(BoardImage(options)->view().header->refuseMessages, refuseState == "on");
    Say(options, "board %d: driver messages %s", options.board,
        refuseState == "on" ? "refused" : "taken");
  });

  auto* latency = sim->add_subcommand("latency", "Add latency to every driver call");
  static std::string micros;
  latency->add_option("MICROSECONDS", micros, "0 to 1000000")->required();
  latency->callback([&options] {
    const uint32_t us = ParseU32(micros, "latency");
    // The limit of one second is itself allowed: 1000000 passes and 1000001 is refused, before the
    // image is mapped.
    if (us > 1000000) throw CommandError("latency must be at most 1000000 microseconds");
    StoreWord(BoardImage(options)->view().header->latencyUs, us);
    Say(options, "board %d: %u us latency per driver call", options.board, us);
  });

  auto* input = sim->add_subcommand(
      "input", "Put a signal on an input of the card (SOURCE FORMAT), or remove it (none)");
  // The four options bound below and the format share this one request, and a field whose option
  // is not given stays empty, which SetInput reads as "not asked for".
  static InputRequest inputRequest;
  input->add_option("SOURCE", inputRequest.source, "sdi1-sdi8, hdmi, analog or reference")
      ->required();
  input->add_option("FORMAT", inputRequest.format, "Video format by name or number, or none")
      ->required();
  input->add_option("--picture", inputRequest.picture,
                    "PNG picture the input carries (scaled to fit; frame number and block row "
                    "burnt in)");
  input->add_option("--pattern", inputRequest.pattern,
                    "Test pattern the input carries, by name or number (default: the moving "
                    "test signal)");
  input->add_option("--audio", inputRequest.audio,
                    "What the embedded audio of an SDI or HDMI input carries: tone (the "
                    "default: channel n at n x 250 Hz, -20 dBFS), silence, or a 48 kHz PCM "
                    "WAV file played in a loop");
  input->callback([&options] { SetInput(options, inputRequest); });

  auto* cable = sim->add_subcommand(
      "cable", "Plug a loopback cable from an SDI output into an SDI input ([BOARD:]sdiN each)");
  static std::vector<std::string> cableEnds;
  static bool cableRemove = false;
  // One or two ends are let through because --remove works with the input alone; SetCable refuses
  // a single end without that flag.
  cable->add_option("ENDS", cableEnds, "SDIOUT SDIIN, e.g. sdi2 sdi3 or 0:sdi2 1:sdi1")
      ->required()
      ->expected(1, 2);
  cable->add_flag("--remove", cableRemove, "Unplug the cable of SDIIN");
  cable->callback([&options] { SetCable(options, cableEnds, cableRemove); });
}

}  // namespace kivoctl
