// Channel operations of kivo.Card: the video format and frame-buffer format of a channel, its
// mode and frame numbers. Channels are numbered from 1, as on the card's panel and in kivoctl.

#include "python/src/bindings.h"

namespace kivo::python {
namespace {

// One frame number of a channel: its getter and setter, and what the docstring says.
struct FrameNumberRow {
  // Doubles as the Python method name: AddChannels binds the getter under it and the setter under
  // "set_" plus it, so output_frame also gives set_output_frame.
  const char* name;
  // Answers success as a bool and the frame number through the reference, so the number counts
  // only when the call returned true.
  bool (CKIVOCard::*get)(uint32_t, uint32_t&);
  // Null means no member function has this shape for the row, and the binding goes through
  // SetAccessFrame instead.
  bool (CKIVOCard::*set)(uint32_t, uint32_t);
  const char* doc;
};

// SetPCIAccessFrame takes a third argument, so a pointer to it does not fit the `set` field of the
// table. This wrapper fixes that argument to false and gives the call the same form as the other
// setters.
bool SetAccessFrame(CKIVOCard& card, uint32_t channel, uint32_t frame) {
  return card.SetPCIAccessFrame(channel, frame, false);
}

// A new row adds a getter and a setter without further code in AddChannels. A row with a null
// setter ends in SetAccessFrame, so another property whose setter does not fit the pointer type
// needs its own branch there.
const FrameNumberRow kFrameNumbers[] = {
    {"output_frame", &CKIVOCard::GetOutputFrame, &CKIVOCard::SetOutputFrame,
     "The frame the channel plays out (GetOutputFrame / SetOutputFrame)."},
    {"input_frame", &CKIVOCard::GetInputFrame, &CKIVOCard::SetInputFrame,
     "The frame the channel records into (GetInputFrame / SetInputFrame)."},
    {"access_frame", &CKIVOCard::GetPCIAccessFrame, nullptr,
     "The frame the host may reach over the bus (GetPCIAccessFrame / SetPCIAccessFrame)."},
};

}  // namespace

void AddChannels(py::class_<Card>& card) {
  card.def(
          "video_format",
          [](Card& self, Channel channel) -> py::object {
            // Passed by reference and converted to Python only after the card call has succeeded.
            KIVOVideoFormat format = KIVO_FORMAT_UNKNOWN;
            // A false return is an ordinary answer here, a channel whose settings match no format,
            // so it becomes None and not an exception.
            if (!self.Get().GetVideoFormat(format, channel.index)) return py::none();
            return ToEnum(Vocabulary::kVideoFormat, format);
          },
          py::arg("channel") = 1,
          "The channel's video format, or None when its settings form none (GetVideoFormat).")
      .def(
          "set_video_format",
          [](Card& self, py::object format, Channel channel) {
            // FromEnum works on a Python object, so it has to run before WithoutGil lets go of the
            // interpreter lock. The lambda below then uses plain C++ values.
            const auto f = static_cast<KIVOVideoFormat>(FromEnum(Vocabulary::kVideoFormat, format));
            const uint32_t index = channel.index;
            self.WithoutGil([&](CKIVOTestPattern& c) { c.SetVideoFormat(f, false, false, index); });
          },
          py::arg("format"), py::arg("channel") = 1,
          "Programs a video format (a VideoFormat, its name or number) on the channel\n"
          "(SetVideoFormat).")
      .def(
          "frame_buffer_format",
          [](Card& self, Channel channel) {
            KIVOFrameBufferFormat format = KIVO_FBF_UNKNOWN;
            Require(self.Get().GetFrameBufferFormat(channel.index, format),
                    "read the frame-buffer format of channel " + std::to_string(channel.number()));
            return ToEnum(Vocabulary::kFrameBufferFormat, format);
          },
          py::arg("channel") = 1, "The channel's frame-buffer format (GetFrameBufferFormat).")
      .def(
          "set_frame_buffer_format",
          [](Card& self, py::object format, Channel channel) {
            const auto f = static_cast<KIVOFrameBufferFormat>(
                FromEnum(Vocabulary::kFrameBufferFormat, format));
            const uint32_t index = channel.index;
            // WithoutGil hands back what the lambda returns, so the card's answer can be judged
            // once the GIL is held again.
            const bool ok = self.WithoutGil(
                [&](CKIVOTestPattern& c) { return c.SetFrameBufferFormat(index, f); });
            // The message converts `f` back through ToEnum, so it shows the enum member even when
            // the caller passed a name or a number. That makes Python objects, which is why it is
            // not built inside the lambda above.
            if (!ok)
              throw Error("the card refused frame-buffer format " +
                          std::string(py::str(ToEnum(Vocabulary::kFrameBufferFormat, f))) +
                          " on channel " + std::to_string(channel.number()));
          },
          py::arg("format"), py::arg("channel") = 1,
          "Programs the channel's frame-buffer format (SetFrameBufferFormat).")
      .def(
          "mode",
          [](Card& self, Channel channel) {
            // A placeholder: Require stands between the card call and the conversion, so a failed
            // read does not come back as display mode.
            KIVOMode mode = KIVOModeDisplay;
            Require(self.Get().GetMode(channel.index, mode),
                    "read the mode of channel " + std::to_string(channel.number()));
            return ToEnum(Vocabulary::kMode, mode);
          },
          py::arg("channel") = 1, "Mode.DISPLAY or Mode.CAPTURE (GetMode).")
      .def(
          "set_mode",
          [](Card& self, py::object mode, Channel channel) {
            const auto m = static_cast<KIVOMode>(FromEnum(Vocabulary::kMode, mode));
            Require(self.Get().SetMode(channel.index, m),
                    "set the mode of channel " + std::to_string(channel.number()));
          },
          py::arg("mode"), py::arg("channel") = 1, "Sets the channel's mode (SetMode).")
      .def(
          "is_enabled",
          [](Card& self, Channel channel) {
            bool enabled = false;
            Require(self.Get().IsChannelEnabled(channel.index, enabled),
                    "read channel " + std::to_string(channel.number()));
            return enabled;
          },
          py::arg("channel") = 1, "True when the channel is enabled (IsChannelEnabled).")
      .def(
          "flip",
          [](Card& self, Channel channel) {
            const uint32_t index = channel.index;
            // The flip waits for the next vertical.
            const bool ok =
                self.WithoutGil([&](CKIVOTestPattern& c) { return c.FlipFrameBuffers(index); });
            // Checked outside the lambda, because raising a Python error needs the GIL that the
            // wait gave up.
            Require(ok, "flip the frame buffers of channel " + std::to_string(channel.number()));
          },
          py::arg("channel") = 1,
          "Puts the access frame on air and takes the frame that was (FlipFrameBuffers).");

  for (const FrameNumberRow& row : kFrameNumbers) {
    const std::string name = row.name;
    // The lambda copies the row, a few pointers to string literals and member functions, so it
    // does not depend on the loop variable after the loop ends.
    card.def(
        row.name,
        [row](Card& self, Channel channel) {
          uint32_t frame = 0;
          // The parentheses are needed: `row.get` is looked up first, then `.*` binds it to the
          // card, and the call applies to that result.
          Require((self.Get().*row.get)(channel.index, frame),
                  std::string("read the ") + row.name + " of channel " +
                      std::to_string(channel.number()));
          return frame;
        },
        py::arg("channel") = 1, row.doc);
    // The joined string lives just for this statement, which is enough because pybind11 copies a
    // function's name when it registers it.
    card.def(("set_" + name).c_str(),
             [row](Card& self, py::object frame, Channel channel) {
               // Converted before the card is touched, so a bad frame argument changes nothing on
               // the channel.
               const uint32_t f = U32(frame, "frame");
               const uint32_t index = channel.index;
               CKIVOCard& c = self.Get();
               // For output_frame and input_frame this calls the member in the row; for
               // access_frame, whose setter is null, it calls SetAccessFrame. Both paths return a
               // bool for the same check.
               const bool ok = row.set ? (c.*row.set)(index, f) : SetAccessFrame(c, index, f);
               Require(ok, std::string("set the ") + row.name + " of channel " +
                               std::to_string(channel.number()));
             },
             py::arg("frame"), py::arg("channel") = 1, row.doc);
  }
}

}  // namespace kivo::python
