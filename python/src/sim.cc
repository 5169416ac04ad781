// kivo.sim: the simulated cards of this computer (in $KIVO_SIM_DIR): create, list, remove and
// reset them, change what they report, put signals on their inputs and inject faults. Boards
// are numbered as the library enumerates them.

#include "kivo/hardware/device_inputs.h"
#include "kivo/hardware/device_table.h"
#include "kivo/sim/sim_inputs.h"
#include "kivo/sim/sim_store.h"
#include "python/src/bindings.h"

namespace kivo::python {
namespace {

using kivo::sim::LoadWord;
using kivo::sim::StoreWord;

// Finds a board by its position in a fresh listing. Numbers are therefore good only until the set
// of cards changes: after one of three boards is removed, board 2 no longer exists. The returned
// pointer must be held while the view is in use.
std::shared_ptr<kivo::sim::SimMapping> BoardImage(Int board) {
  const auto cards = kivo::sim::ListCards();
  // Negative numbers are refused before they can be used as an index. With no cards at all, every
  // number ends up here and the message says "0 present".
  if (board < 0 || board >= static_cast<int>(cards.size()))
    throw Error("no simulated board " + std::to_string(board) + " (" +
                std::to_string(cards.size()) + " present)");
  std::string error;
  auto mapping = kivo::sim::MapCard(cards[board], &error);
  // A null mapping means the image was listed but could not be mapped; the reason is in the text
  // MapCard filled in.
  if (!mapping) throw Error(error);
  return mapping;
}

uint32_t DeviceArg(py::handle device) {
  // A number is used as the device ID without asking whether a model with that ID is known. Only
  // text has to be recognised by DeviceIDFromText.
  if (py::isinstance<py::int_>(device)) return U32(device, "device ID");
  const std::string text = py::str(device);
  uint32_t id = 0;
  if (!DeviceIDFromText(text, &id))
    throw Error("unknown device '" + text + "' (a short name such as PellinTempest, or an ID)");
  return id;
}

// Taking the array by reference keeps its length in the type, so only a list of exactly
// kMaxRegisterFaults words is accepted.
py::list Faults(const uint32_t (&list)[kivo::sim::kMaxRegisterFaults]) {
  py::list registers;
  // An empty slot is skipped and does not end the list, so a fault stored behind a free slot is
  // still reported.
  for (uint32_t r : list)
    if (LoadWord(r) != kivo::sim::kNoRegister) registers.append(LoadWord(r));
  return registers;
}

py::dict Describe(size_t board, const std::string& path, const kivo::sim::SimCardView& card) {
  // The ID comes from the register and not from the copy in the header, so it is the value the
  // board reports. set_device_id writes both.
  const uint32_t id = LoadWord(card.regs->main[50]);
  py::dict d;
  d["board"] = board;
  d["path"] = path;
  d["device_id"] = id;
  d["short_name"] = std::string(DeviceIDToName(id, false));
  d["unplugged"] = LoadWord(card.header->unplugged) != 0;
  d["latency_us"] = LoadWord(card.header->latencyUs);
  d["refuse_messages"] = LoadWord(card.header->refuseMessages) != 0;
  d["fail_reads"] = Faults(card.header->failRead);
  d["fail_writes"] = Faults(card.header->failWrite);
  py::dict inputs;
  // The condition holds for a nonzero format only, so inputs without a signal are left out here,
  // unlike in Card.inputs, where they appear as None.
  for (uint32_t input = 0; input < kNumDeviceInputs; ++input)
    if (const KIVOVideoFormat f = kivo::sim::SimInputSignal(card, input))
      inputs[py::str(std::string(DeviceInputName(input)))] = ToEnum(Vocabulary::kVideoFormat, f);
  d["inputs"] = inputs;
  return d;
}

// One header word set from Python: its name, the docstring and the largest value.
struct HeaderWordRow {
  const char* name;
  // A pointer to a member, so one function body can store to any 32-bit word of the header.
  uint32_t kivo::sim::SimCardHeader::*word;
  uint32_t max;
  const char* doc;
};
// Each row becomes one function of kivo.sim in the loop at the end of AddSim. Another setting of
// this kind needs only a row here, as long as its word is a uint32_t of the header. A largest
// value of 1 makes the word a switch.
const HeaderWordRow kHeaderWords[] = {
    {"set_latency", &kivo::sim::SimCardHeader::latencyUs, 1000000,
     "Adds `value` microseconds (0-1000000) to every driver call of the board."},
    {"refuse_messages", &kivo::sim::SimCardHeader::refuseMessages, 1,
     "With True the board's driver refuses batch register messages."},
};

}  // namespace

// Adds the functions of kivo.sim. They are given a board number, and all but create and list look
// the board up again through BoardImage; this code keeps no mapping from one call to the next.
void AddSim(py::module_& sim) {
  sim.doc() =
      "The simulated cards of this computer ($KIVO_SIM_DIR): create, list, remove, set "
      "input signals and inject faults.";
  sim.def("directory", &kivo::sim::CardDirectory, "The directory the card images live in.");
  sim.def(
      "create",
      [](py::object device, const std::string& slot, bool blank) {
        // The model is resolved first, so an unknown name raises before any card image is made.
        const uint32_t id = DeviceArg(device);
        std::string error;
        const std::string path = kivo::sim::CreateCard(
            id, slot, &error, blank ? kivo::sim::PowerOn::kBlank : kivo::sim::PowerOn::kBooted);
        // An empty path is how CreateCard reports failure.
        if (path.empty()) throw Error(error);
        // The number cannot be taken from the count of cards, because the new one may be listed
        // between others. It is looked up by path once the card exists.
        const int board = kivo::sim::BoardOfCard(path);
        if (board < 0) throw Error("the new card " + path + " is not listed");
        return board;
      },
      py::arg("device") = "PellinTempest", py::arg("slot") = "", py::arg("blank") = false,
      "Creates a simulated card of model `device` (a short name or a device ID) with an\n"
      "optional slot text ('DB01'), booted as a real card or, with `blank`, with every\n"
      "register 0; returns its board number.");
  sim.def(
      "list",
      [] {
        py::list all;
        const auto cards = kivo::sim::ListCards();
        // The number is the position in the listing, even when some image cannot be mapped. If the
        // second of three fails, boards 0 and 2 are returned, and those numbers still fit
        // BoardImage.
        for (size_t board = 0; board < cards.size(); ++board)
          if (auto mapping = kivo::sim::MapCard(cards[board]))
            all.append(Describe(board, cards[board], mapping->view()));
        return all;
      },
      "Every simulated card: board, path, device ID, short name, faults and input signals.");
  sim.def(
      "remove",
      [](Int board) {
        std::string error;
        // The temporary mapping lives until the end of the whole expression, so the path stays
        // valid while RemoveCard runs.
        if (!kivo::sim::RemoveCard(BoardImage(board)->path(), &error)) throw Error(error);
      },
      py::arg("board"), "Removes the board's card image.");
  sim.def(
      "reset",
      [](Int board, bool blank) {
        // The temporary pointer from BoardImage keeps the image mapped until ResetCard has
        // returned. The same holds for the one-line functions below.
        kivo::sim::ResetCard(BoardImage(board)->view(),
                             blank ? kivo::sim::PowerOn::kBlank : kivo::sim::PowerOn::kBooted);
      },
      py::arg("board"), py::arg("blank") = false,
      "Returns every register of the board to power-on (booted, or with `blank` all 0) and\n"
      "clears its faults and input signals.");
  sim.def(
      "set_device_id",
      [](Int board, py::object device) {
        const uint32_t id = DeviceArg(device);
        // Kept in a local because two words are written through it: the register the board reports
        // its ID from and the copy in the header. They have to stay equal.
        auto mapping = BoardImage(board);
        StoreWord(mapping->view().regs->main[50], id);
        StoreWord(mapping->view().header->deviceId, id);
      },
      py::arg("board"), py::arg("device"), "Makes the board report another device ID.");
  sim.def(
      "unplug", [](Int board) { StoreWord(BoardImage(board)->view().header->unplugged, 1); },
      py::arg("board"), "Unplugs the board: opening it and every access fail.");
  sim.def(
      "plug", [](Int board) { StoreWord(BoardImage(board)->view().header->unplugged, 0); },
      py::arg("board"), "Plugs the board back in.");
  // Defines fail_read on the first pass and fail_write on the second. The lambda captures the flag
  // by value because it is called long after the loop has ended.
  for (const bool write : {false, true})
    sim.def(
        write ? "fail_write" : "fail_read",
        [write](Int board, py::object reg) {
          // The register is resolved before the board is looked up, so a bad register is reported
          // first.
          const uint32_t number = RegisterNumber(reg);
          // A false result means that the fault list for this direction is full. Reads and writes
          // have separate lists, so a full one does not block the other.
          if (!kivo::sim::ArmRegisterFault(BoardImage(board)->view(), write, number))
            throw Error(std::string("at most 16 ") + (write ? "write" : "read") +
                        " faults at once");
        },
        py::arg("board"), py::arg("register"),
        write ? "Makes every write of the register fail."
              : "Makes every read of the register fail.");
  // The two functions above only add faults, so slots are freed here or by reset.
  sim.def(
      "clear_faults", [](Int board) { kivo::sim::ClearRegisterFaults(BoardImage(board)->view()); },
      py::arg("board"), "Clears every register fault of the board.");
  // The row is copied into the lambda, so the function does not depend on the loop's reference.
  for (const HeaderWordRow& row : kHeaderWords)
    sim.def(
        row.name,
        [row](Int board, Word value) {
          // The largest value is itself allowed: set_latency takes 1000000 and refuses 1000001.
          // The check comes before the board is looked up, so nothing is written for a value that
          // is too large.
          if (value > row.max)
            throw Error(std::string(row.name) + " takes 0-" + std::to_string(row.max));
          StoreWord(BoardImage(board)->view().header->*row.word, value);
        },
        py::arg("board"), py::arg("value"), row.doc);
  sim.def(
      "set_input",
      [](Int board, const Text& input, py::object format) {
        const auto number = DeviceInputFromName(input.value);
        if (!number)
          throw Error("no input '" + input.value + "' (sdi1-sdi8, hdmi, analog or reference)");
        // None becomes the unknown format, so setting and removing a signal take the same path
        // below.
        const auto f =
            format.is_none()
                ? KIVO_FORMAT_UNKNOWN
                : static_cast<KIVOVideoFormat>(FromEnum(Vocabulary::kVideoFormat, format));
        std::string error;
        // The reason comes from the library; the board number is put in front because that text is
        // not given it.
        if (!kivo::sim::SetSimInputSignal(BoardImage(board)->view(), *number, f, &error))
          throw Error("board " + std::to_string(board) + ": " + error);
      },
      py::arg("board"), py::arg("input"), py::arg("format"),
      "Puts a signal of `format` on an input ('sdi1'-'sdi8', 'hdmi', 'analog', 'reference')\n"
      "of the board, or removes it with None.");
}

}  // namespace kivo::python
