// kivo.Card: opening and closing, identity and capabilities, register access by number or name
// and register batches. kivo.Error and the argument helpers every binding file uses.

#include <set>
#include <vector>

#include "kivo/card/channel/channel_verticals.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_inputs.h"
#include "kivo/hardware/device_table.h"
#include "kivo/hardware/register_map.h"
#include "kivo/platform/driver_port.h"
#include "python/src/bindings.h"

namespace kivo::python {

// The text in `what` completes the sentence, so a failed read of register 5 raises "cannot read
// register 5". The callers here pass the result of RegisterAccess, which has taken the GIL back by
// the time this throws.
void Require(bool ok, const std::string& what) {
  if (!ok) throw Error("cannot " + what);
}

namespace {

// The name of a value's type, for messages.
std::string TypeName(py::handle value) { return py::str(value.get_type().attr("__name__")); }

// The int `value` (a bool counts as one, as in Python); ArgumentError naming `what` for another
// type, Error for an int beyond 64 bits.
long long WholeNumber(py::handle value, const char* what) {
  // Python's bool is a subclass of int and passes this test, while a float such as 1.0 is refused
  // rather than truncated.
  if (!py::isinstance<py::int_>(value))
    throw ArgumentError(std::string(what) + " must be an int, not " + TypeName(value));
  const long long number = PyLong_AsLongLong(value.ptr());
  // PyLong_AsLongLong answers -1 both for the number -1 and for an overflow, so only a pending
  // Python error tells them apart. That error must be cleared before the message is built, because
  // py::str calls back into Python and a different exception is about to be raised.
  if (number == -1 && PyErr_Occurred()) {
    PyErr_Clear();
    throw Error(std::string(what) + " is out of range: " + std::string(py::str(value)));
  }
  return number;
}

}  // namespace

uint32_t ChannelIndex(py::handle channel) {
  const long long number = WholeNumber(channel, "channel");
  // The range is checked before the subtraction: 1 becomes index 0 and 8 becomes 7, whereas 0
  // would turn into -1 and wrap to 4294967295 in the unsigned result.
  if (number < 1 || number > 8) throw Error("channel must be 1-8, not " + std::to_string(number));
  return static_cast<uint32_t>(number - 1);
}

int IntArgument(py::handle value) {
  const long long number = WholeNumber(value, "the value");
  // The number is still 64 bits wide here, so 2147483648 is caught instead of changing its value
  // in the narrowing cast.
  if (number < INT32_MIN || number > INT32_MAX)
    throw Error("the value is out of range: " + std::to_string(number));
  return static_cast<int>(number);
}

uint32_t WordArgument(py::handle value) { return U32(value, "the value"); }

std::string TextArgument(py::handle value) {
  if (!py::isinstance<py::str>(value))
    throw ArgumentError("the value must be a str, not " + TypeName(value));
  return value.cast<std::string>();
}

uint32_t U32(py::handle value, const char* what) {
  const long long number = WholeNumber(value, what);
  // A negative number is refused rather than wrapped, so a mask of all ones has to be given as
  // 0xFFFFFFFF and not as -1.
  if (number < 0 || number > 0xFFFFFFFFll)
    throw Error(std::string(what) + " does not fit in 32 bits: " + std::to_string(number));
  return static_cast<uint32_t>(number);
}

// A str is looked up by name, and an int needs only to fit 32 bits: it is not compared with the
// register map, so registers without a name can be reached by number.
uint32_t RegisterNumber(py::handle reg) {
  if (py::isinstance<py::str>(reg)) {
    const std::string name = reg.cast<std::string>();
    if (const auto number = FindRegisterByName(name)) return *number;
    throw Error("no register named '" + name + "'");
  }
  if (!py::isinstance<py::int_>(reg))
    throw ArgumentError("a register is a number or a register name, not " + TypeName(reg));
  return U32(reg, "register");
}

Card::Card(int board, std::string host) : board_(board), host_(std::move(host)) {
  // This check is what makes the 16-bit cast in Open() exact; without it board 65536 would become
  // board 0 and open another card.
  if (board < 0 || board > 0xFFFF)
    throw Error("board numbers are 0-65535, not " + std::to_string(board));
}

Card& Card::Open() {
  // Opening an open card keeps the device it has, so a with block may follow open(). Leaving that
  // block still closes the card, whichever call opened it.
  if (card_) return *this;
  const auto board = static_cast<uint16_t>(board_);
  // The new device stays in this local until IsOpen() has confirmed it. A failed open therefore
  // destroys it and leaves card_ null, and card_ is assigned only after the GIL has been taken
  // back.
  std::unique_ptr<CKIVOTestPattern> card;
  {
    py::gil_scoped_release release;  // a remote open waits for the network
    if (host_.empty()) {
      // Only a local board is compared with the enumeration, which lists this computer's boards:
      // with 2 present, board 2 is refused and 0 and 1 go on. For a served card the open itself
      // decides.
      const size_t count = kivo::platform::GetDriverPort().Enumerate().size();
      if (board >= count) {
        py::gil_scoped_acquire acquire;
        throw Error("no board " + std::to_string(board) + " (" + std::to_string(count) +
                    " present)");
      }
    }
    card = std::make_unique<CKIVOTestPattern>(board, false, 0, false, host_.c_str(), 0);
  }
  if (!card->IsOpen())
    throw Error("cannot open board " + std::to_string(board) +
                (host_.empty() ? " (unplugged or in exclusive use)" : " on " + host_));
  card_ = std::move(card);
  return *this;
}

void Card::Close() {
  // card_ is emptied while the GIL is still held, so other Python threads see the card as closed
  // at once and none can take a new hold on the device being released. On a closed card the
  // pointer is null and the rest does nothing.
  std::shared_ptr<CKIVOTestPattern> card = std::move(card_);
  py::gil_scoped_release release;  // closing a served card says goodbye to kivod
  // The reset has to be explicit. Locals are destroyed in reverse order, so without it the GIL
  // would be taken back first and the device destroyed while holding it. If a Hold() is still
  // outstanding, this only drops one reference and the last holder destroys the device.
  card.reset();
}

// The temporary hold ends with this call, so the reference is good only while card_ keeps the
// device. Use it with the GIL held throughout, which keeps Close() in another thread out; code
// that releases the GIL needs Hold() or WithoutGil().
CKIVOTestPattern& Card::Get() { return *Hold(); }

// Call this with the GIL held, since the GIL is what guards card_ against a concurrent Open() or
// Close(). The returned copy shares ownership and keeps the device alive after card_ is emptied.
std::shared_ptr<CKIVOTestPattern> Card::Hold() {
  if (!card_) throw Error("the card is not open (use open() or a with block)");
  return card_;
}

namespace {

uint32_t DeviceID(Card& self) {
  const int32_t id = self.Get().GetDeviceID();
  // -1 is the failure answer and must be tested while the ID is signed; cast to unsigned it would
  // pass for an ID of 0xFFFFFFFF.
  if (id == -1) throw Error("cannot read the device ID");
  return static_cast<uint32_t>(id);
}

// What the device has, as Python reads it: counts and flags of the device table.
py::dict Capabilities(uint32_t id) {
  // Everything here follows from the ID alone, so no register is accessed once DeviceID() has
  // supplied it.
  py::dict caps;
  caps["video_processors"] = DeviceCountMixers(id);
  caps["frame_units"] = DeviceCountFrameUnits(id);
  caps["video_outputs"] = DeviceCountVideoOutputs(id);
  caps["video_inputs"] = DeviceCountVideoInputs(id);
  caps["audio_systems"] = DeviceCountAudioSystems(id);
  caps["cscs"] = DeviceCountCSCs(id);
  caps["luts"] = DeviceCountLUTs(id);
  caps["format_converters"] = DeviceCountFormatConverters(id);
  caps["per_channel_formats"] = DeviceSupportsPerChannelFormats(id);
  caps["quadrant_raster"] = DeviceSupportsQuadrantRaster(id);
  caps["color_correction"] = DeviceSupportsColorCorrection(id);
  caps["top_down_dma"] = DeviceSupportsTopDownDMA(id);
  caps["widget_based"] = DeviceIsWidgetBased(id);
  py::list inputs;
  for (uint32_t input = 0; input < kNumDeviceInputs; ++input)
    if (DeviceHasInput(id, input)) inputs.append(std::string(DeviceInputName(input)));
  caps["inputs"] = inputs;
  return caps;
}

// A batch item: (register, value) or (register, value, mask, shift).
RegisterInfo BatchItem(py::handle item) {
  // A str is itself a sequence, and one of two or four characters would pass the length test
  // below, so it is excluded here to get the message about the item's shape.
  if (!py::isinstance<py::sequence>(item) || py::isinstance<py::str>(item))
    throw ArgumentError("a register write is (register, value) or (register, value, mask, shift)");
  const auto t = py::reinterpret_borrow<py::sequence>(item);
  if (t.size() != 2 && t.size() != 4)
    throw ArgumentError("a register write is (register, value) or (register, value, mask, shift)");
  // The short form writes the whole register: all mask bits set and no shift. In the long form,
  // value 5 with mask 0xF0 and shift 4 is meant for bits 4 to 7, giving 0x50 there.
  RegisterInfo info{RegisterNumber(t[0]), U32(t[1], "value"), 0xFFFFFFFF, 0};
  if (t.size() == 4) {
    info.registerMask = U32(t[2], "mask");
    info.registerShift = U32(t[3], "shift");
    // Shifting a 32-bit value by 32 or more is undefined in C++, so 31 is the largest shift let
    // through.
    if (info.registerShift > 31) throw Error("shift must be 0-31");
  }
  return info;
}

// The same limit for the single read and write, which call this before Hold(), so a bad shift is
// reported even on a closed card.
uint32_t Shift(uint32_t shift) {
  if (shift > 31) throw Error("shift must be 0-31, not " + std::to_string(shift));
  return shift;
}

// The card's texts, each the answer of one CKIVOCard query.
struct TextPropertyRow {
  const char* name;
  bool (CKIVOCard::*query)(std::string&);
  const char* doc;
};
const TextPropertyRow kTextProperties[] = {
    {"serial", &CKIVOCard::GetSerialNumberString,
     "The serial number text (CKIVOCard::GetSerialNumberString)."},
    {"label", &CKIVOCard::GetDeviceLabel,
     "\"<short name> - <board>\" (CKIVOCard::GetDeviceLabel)."},
    {"driver_version", &CKIVOCard::GetDriverVersionString,
     "The driver version text (CKIVOCard::GetDriverVersionString)."},
};

}  // namespace

// Two patterns recur below. Property getters that need the device use Get() and keep the GIL.
// Register operations first convert their Python arguments, then take a Hold(), and only then
// enter RegisterAccess, inside which no Python object may be touched because the GIL may be
// released.
void AddCard(py::module_& m, py::class_<Card>& card) {
  for (const TextPropertyRow& row : kTextProperties)
    card.def_property_readonly(
        row.name,
        [row](Card& self) {
          std::string text;
          (self.Get().*row.query)(text);
          return text;
        },
        row.doc);
  card.def(py::init([](Int board, py::object host) {
             return Card(board, host.is_none() ? std::string() : TextArgument(host));
           }),
           py::arg("board") = 0, py::arg("host") = py::none(),
           "A card: board `board` of this computer, or of the kivod on `host`. Nothing is opened\n"
           "until open() or a with block (CKIVOCard(boardNumber, ..., hostName)).")
      .def("open", &Card::Open, py::return_value_policy::reference,
           "Opens the card (CKIVOCard::Open); raises kivo.Error when it is missing, unplugged or\n"
           "in exclusive use. Returns the card.")
      .def("close", &Card::Close, "Closes the card (CKIVOCard::Close); closing twice is harmless.")
      .def("__enter__", &Card::Open, py::return_value_policy::reference)
      .def("__exit__", [](Card& self, py::args) { self.Close(); })
      .def_property_readonly("is_open", &Card::IsOpen, "True between open() and close().")
      .def_property_readonly("board", &Card::board, "The board number.")
      .def_property_readonly(
          "host",
          [](Card& self) -> py::object {
            // An empty host means a local card throughout the class, and the constructor turns
            // None into it, so None comes back here.
            if (self.host().empty()) return py::none();
            return py::str(self.host());
          },
          "The kivod host serving the card, or None for a card of this computer.")
      .def("__repr__",
           [](Card& self) {
             // Uses only what the Card object itself stores, so it works on a closed card, for
             // example "<kivo.Card board 0 (closed)>".
             return "<kivo.Card board " + std::to_string(self.board()) +
                    (self.host().empty() ? "" : " on " + self.host()) +
                    (self.IsOpen() ? "" : " (closed)") + ">";
           })
      .def_property_readonly("device_id", DeviceID, "The device ID (CKIVOCard::GetDeviceID).")
      .def_property_readonly(
          "name", [](Card& self) { return std::string(DeviceIDToName(DeviceID(self), true)); },
          "The model's display name.")
      .def_property_readonly(
          "short_name",
          [](Card& self) { return std::string(DeviceIDToName(DeviceID(self), false)); },
          "The model's short name (\"PellinTempest\").")
      .def_property_readonly(
          "serial_number", [](Card& self) { return self.Get().GetSerialNumber(); },
          "The serial number as a 64-bit number (CKIVOCard::GetSerialNumber).")
      .def_property_readonly(
          "is_remote", [](Card& self) { return self.Get().IsRemote(); },
          "True for a card served by kivod.")
      .def_property_readonly(
          "frame_count", [](Card& self) { return self.Get().GetNumFrameBuffers(); },
          "Frame buffers the card holds at its present frame size (GetNumFrameBuffers).")
      .def_property_readonly(
          "frame_bytes", [](Card& self) { return self.Get().GetFrameBufferByteSize(); },
          "Bytes of one frame buffer (GetFrameBufferByteSize).")
      .def_property_readonly(
          "channels",
          [](Card& self) {
            py::list channels;
            // Channel indexes run 0-7 in the library and 1-8 in Python, hence the c + 1 in the
            // list.
            for (uint32_t c = 0; c < 8; ++c)
              if (CardHasChannel(self.Get(), c)) channels.append(c + 1);
            return channels;
          },
          "The card's frame-buffer channels, numbered from 1.")
      .def_property_readonly(
          "capabilities", [](Card& self) { return Capabilities(DeviceID(self)); },
          "Counts and flags of the model (the device table): processors, inputs, LUTs, ...")
      .def_property_readonly(
          "supported_formats",
          [](Card& self) {
            // The set hands the formats over once each in ascending numeric order, and that is the
            // order of the Python list.
            std::set<KIVOVideoFormat> formats;
            self.Get().GetSupportedVideoFormats(formats);
            py::list list;
            for (KIVOVideoFormat f : formats) list.append(ToEnum(Vocabulary::kVideoFormat, f));
            return list;
          },
          "The video formats the model supports (GetSupportedVideoFormats).")
      .def(
          "read",
          [](Card& self, py::object reg, Word mask, Word shift) {
            const uint32_t number = RegisterNumber(reg);
            Shift(shift);
            uint32_t value = 0;
            // The hold lasts until the lambda returns, so a close() from another thread during a
            // remote read cannot destroy the device under it.
            const auto held = self.Hold();
            CKIVOTestPattern& c = *held;
            Require(RegisterAccess(c, [&] { return c.ReadRegister(number, &value, mask, shift); }),
                    "read register " + std::to_string(number));
            return value;
          },
          py::arg("register"), py::arg("mask") = 0xFFFFFFFFu, py::arg("shift") = 0,
          "The register (a number or a name such as 'RegGlobalControl') masked and shifted\n"
          "down (CKIVODriverInterface::ReadRegister).")
      .def(
          "write",
          [](Card& self, py::object reg, py::object value, Word mask, Word shift) {
            const uint32_t number = RegisterNumber(reg);
            // The value is taken as a plain object and converted here so that an error message
            // names it "value"; a Word parameter would say "the value".
            const uint32_t v = U32(value, "value");
            Shift(shift);
            const auto held = self.Hold();
            CKIVOTestPattern& c = *held;
            Require(RegisterAccess(c, [&] { return c.WriteRegister(number, v, mask, shift); }),
                    "write register " + std::to_string(number));
          },
          py::arg("register"), py::arg("value"), py::arg("mask") = 0xFFFFFFFFu,
          py::arg("shift") = 0,
          "Writes value shifted up into the masked bits of the register\n"
          "(CKIVODriverInterface::WriteRegister).")
      .def(
          "read_registers",
          [](Card& self, py::iterable registers) {
            // Names and numbers are reduced to one set of numbers, so a register given twice is
            // read once. The result is keyed by number even where a name was given: [7, 3, 7]
            // yields the keys 3 and 7.
            std::set<uint32_t> numbers;
            for (py::handle reg : registers) numbers.insert(RegisterNumber(reg));
            std::map<uint32_t, uint32_t> values;
            const auto held = self.Hold();
            CKIVOTestPattern& c = *held;
            Require(RegisterAccess(c, [&] { return c.ReadRegisters(numbers, values); }),
                    "read every register of the batch");
            return values;
          },
          py::arg("registers"),
          "Reads the registers whole in one driver message: {number: value}\n"
          "(CKIVOCard::ReadRegisters).")
      .def(
          "write_registers",
          [](Card& self, py::iterable writes) {
            // A vector keeps the order and any repeats, so two writes to different fields of one
            // register both go out. All items are converted before the device is touched, so a
            // malformed item raises with nothing written.
            std::vector<RegisterInfo> infos;
            for (py::handle item : writes) infos.push_back(BatchItem(item));
            const auto held = self.Hold();
            CKIVOTestPattern& c = *held;
            Require(RegisterAccess(c, [&] { return c.WriteRegisters(infos); }),
                    "write every register of the batch");
          },
          py::arg("writes"),
          "Writes (register, value) or (register, value, mask, shift) items in order, in one\n"
          "driver message (CKIVOCard::WriteRegisters).");

  m.def(
      "register_name", [](Word number) { return std::string(GetRegisterName(number)); },
      py::arg("number"), "The register's name ('' when it has none).");
  m.def(
      "register_number", [](py::object reg) { return RegisterNumber(reg); }, py::arg("name"),
      "The number of a register name (a number is checked and returned).");
  m.def(
      "boards",
      [] {
        // Enumeration runs without the GIL; the lambda returns a plain count, which becomes a
        // Python int only after the GIL is held again.
        py::gil_scoped_release release;
        return kivo::platform::GetDriverPort().Enumerate().size();
      },
      "The number of boards of this computer.");
}

}  // namespace kivo::python
