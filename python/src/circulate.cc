// Playout and capture through the auto-circulation engine as Python iterators. A capture
// yields each recorded frame as a new numpy array; a playout takes frames from any iterable of
// buffers and yields the count queued so far, then waits for the ring to run out. Both hold
// the channel's ring and vertical subscription until they end, are closed or leave a with
// block, and release the GIL while a transfer or a vertical wait blocks.

#include <cstring>
#include <optional>

#include "kivo/card/channel/channel_verticals.h"
#include "kivo/hardware/autocirculate_records.h"
#include "python/src/frame_layout.h"

namespace kivo::python {
namespace {

// Verticals waited for before a ring that makes no progress is given up (about a second at the
// slowest rates, as kivoctl waits).
constexpr int kVerticalTries = 20;

class Ring {
 public:
  Ring(Card& card, Channel channel, uint32_t frames, bool input)
      : held_(card.Hold()),
        card_(*held_),
        channel_(channel.index),
        input_(input),
        acChannel_(input ? kAcInputChannels[channel_] : kAcOutputChannels[channel_]) {
    if (frames < 2 || frames > 255) throw Error("a ring holds 2-255 frames");
    if (!CardHasChannel(card_, channel_))
      throw Error("the card has no channel " + std::to_string(channel.number()));
    layout_ = ChannelLayout(card_, channel_);
    bool ok;
    {
      py::gil_scoped_release release;
      card_.SetMode(channel_, input ? KIVOModeCapture : KIVOModeDisplay, true);
      ok = input ? card_.AutoCirculateInitInput(channel_, frames, 8, 0, 1)
                 : card_.AutoCirculateInitOutput(channel_, frames, 8, 0, 1);
    }
    if (!ok)
      throw Error("cannot set up a ring of " + std::to_string(frames) + " frames on channel " +
                  std::to_string(channel.number()) + " (busy, or not enough free frames)");
    if (!SubscribeChannelVertical(card_, channel_, input)) {
      card_.AutoCirculateAbort(acChannel_);
      throw Error("cannot subscribe to the vertical of channel " +
                  std::to_string(channel.number()));
    }
    open_ = true;
  }
  virtual ~Ring() { Close(); }

  // Stops the ring and ends the subscription; harmless twice.
  void Close() {
    if (!open_) return;
    open_ = false;
    py::gil_scoped_release release;
    card_.AutoCirculateStop(acChannel_);
    UnsubscribeChannelVertical(card_, channel_, input_);
  }

  py::dict Stats() {
    AutoCirculateStatusRecord status{};
    if (open_) {
      py::gil_scoped_release release;
      card_.AutoCirculateGetStatus(acChannel_, status);
      last_ = status;
    }
    py::dict d;
    d["frames_processed"] = last_.framesProcessed;
    d["frames_dropped"] = last_.framesDropped;
    d["buffer_level"] = last_.bufferLevel;
    return d;
  }

 protected:
  void RequireOpen() {
    if (!open_) throw py::stop_iteration();
  }
  // Moves one frame between `data` and the ring; false when the ring has none to give or no
  // room to take.
  bool Transfer(void* data) {
    AutoCirculateTransferDescription d =
        DescribeVideoTransfer(acChannel_, data, static_cast<uint32_t>(layout_.Bytes()),
                              static_cast<uint32_t>(layout_.Bytes()));
    AutoCirculateTransferStatus status{};
    py::gil_scoped_release release;
    return card_.TransferAutoCirculate(&d, &status);
  }
  // Waits for one vertical of the channel; Ctrl-C in Python interrupts between waits.
  void WaitVertical() {
    {
      py::gil_scoped_release release;
      input_ ? card_.WaitForInputVerticalInterrupt(channel_)
             : card_.WaitForOutputVerticalInterrupt(channel_);
    }
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }
  void Start() {
    if (started_) return;
    bool ok;
    {
      py::gil_scoped_release release;
      ok = card_.AutoCirculateStart(acChannel_);
    }
    Require(ok, "start the ring of channel " + std::to_string(channel_ + 1));
    started_ = true;
  }
  uint32_t BufferLevel() {
    AutoCirculateStatusRecord status{};
    py::gil_scoped_release release;
    card_.AutoCirculateGetStatus(acChannel_, status);
    last_ = status;
    return status.bufferLevel;
  }

  std::shared_ptr<CKIVOTestPattern> held_;  // the device stays open while the ring runs
  CKIVOTestPattern& card_;
  uint32_t channel_;
  bool input_;
  uint32_t acChannel_;
  FrameLayout layout_{};
  bool open_ = false, started_ = false;
  AutoCirculateStatusRecord last_{};
};

class Capture : public Ring {
 public:
  Capture(Card& card, Channel channel, std::optional<uint32_t> count, Word ring)
      : Ring(card, channel, ring, true), remaining_(count) {
    Start();
  }

  py::array Next() {
    RequireOpen();
    if (remaining_ && *remaining_ == 0) {
      Stats();
      Close();
      throw py::stop_iteration();
    }
    py::array frame = NewFrameArray(layout_);
    for (int tries = 0; !Transfer(frame.mutable_data()); ++tries) {
      if (tries == kVerticalTries)
        throw Error("no frame captured on channel " + std::to_string(channel_ + 1) +
                    " (is a signal routed to it?)");
      WaitVertical();
    }
    if (remaining_) --*remaining_;
    return frame;
  }

 private:
  std::optional<uint32_t> remaining_;
};

class Playout : public Ring {
 public:
  Playout(Card& card, py::iterable frames, Channel channel, Word ring)
      : Ring(card, channel, ring, false), source_(py::iter(frames)) {}

  uint32_t Next() {
    RequireOpen();
    py::object frame;
    try {
      frame = source_.attr("__next__")();
    } catch (py::error_already_set& e) {
      if (!e.matches(PyExc_StopIteration)) throw;
      Drain();
      throw py::stop_iteration();
    }
    const py::buffer_info info = py::reinterpret_borrow<py::buffer>(frame).request();
    if (size_t(info.size * info.itemsize) != layout_.Bytes())
      throw Error("frame " + std::to_string(queued_) + " is " +
                  std::to_string(info.size * info.itemsize) + " bytes; channel " +
                  std::to_string(channel_ + 1) + "'s frames are " +
                  std::to_string(layout_.Bytes()));
    std::vector<uint32_t> aligned;
    void* data = info.ptr;
    if (reinterpret_cast<uintptr_t>(data) % 4 != 0) {
      aligned.resize((layout_.Bytes() + 3) / 4);
      std::memcpy(aligned.data(), data, layout_.Bytes());
      data = aligned.data();
    }
    // A full ring takes the frame once one has gone on air.
    for (int tries = 0; !Transfer(data); ++tries) {
      Start();
      if (tries == kVerticalTries)
        throw Error("the ring of channel " + std::to_string(channel_ + 1) + " does not move");
      WaitVertical();
    }
    return ++queued_;
  }

 private:
  // Starts the ring when the frames ran out before it filled, waits until every queued frame
  // has gone on air, and stops.
  void Drain() {
    if (queued_ > 0) {
      Start();
      for (int tries = 0; BufferLevel() > 0 && tries < kVerticalTries * 16; ++tries) WaitVertical();
    }
    Close();
  }

  py::iterator source_;
  uint32_t queued_ = 0;
};

}  // namespace

void AddCirculate(py::module_& m, py::class_<Card>& card) {
  py::class_<Ring>(m, "_Ring")
      .def("close", &Ring::Close, "Stops the ring (AutoCirculateStop); harmless twice.")
      .def_property_readonly("stats", &Ring::Stats,
                             "{'frames_processed', 'frames_dropped', 'buffer_level'} of the ring "
                             "(AutoCirculateGetStatus).")
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", [](Ring& self, py::args) { self.Close(); })
      .def("__iter__", [](py::object self) { return self; });
  py::class_<Capture, Ring>(m, "Capture",
                            "Frames recorded by an input channel's ring, as numpy arrays.")
      .def("__next__", &Capture::Next);
  py::class_<Playout, Ring>(m, "Playout",
                            "Frames played out through a channel's ring; yields the count queued.")
      .def("__next__", &Playout::Next);

  card.def(
          "capture",
          [](Card& self, Channel channel, std::optional<Word> frames, Word ring) {
            return std::make_unique<Capture>(self, channel, frames, ring);
          },
          py::arg("channel") = 2, py::arg("frames") = py::none(), py::arg("ring") = 8,
          "Records from `channel` (in capture mode) through a ring of `ring` frames: an iterator\n"
          "of `frames` numpy arrays (endless with None) shaped as frame_layout(channel)\n"
          "(AutoCirculateInitInput, AutoCirculateStart, TransferAutoCirculate).")
      .def(
          "playout",
          [](Card& self, py::iterable frames, Channel channel, Word ring) {
            return std::make_unique<Playout>(self, frames, channel, ring);
          },
          py::arg("frames"), py::arg("channel") = 1, py::arg("ring") = 8,
          "Plays `frames` (an iterable of buffers of the channel's frame size) out of `channel`\n"
          "through a ring of `ring` frames. Iterating queues one frame per step and yields the\n"
          "count queued; at the end it waits until the last frame is on air\n"
          "(AutoCirculateInitOutput, TransferAutoCirculate, AutoCirculateStart).");
}

}  // namespace kivo::python
