// Frames as numpy arrays: Card.read_frame and Card.write_frame move a frame between the card
// and an array by DMA, straight into or out of the array's memory, with the GIL released while
// the transfer runs. kivo.frame_layout gives the array shape of a raster in a pixel format (from
// the format's descriptor) and kivo.to_rgb8 decodes a frame into 8-bit RGB.

#include <algorithm>
#include <cstring>

#include "kivo/video/frame_buffer_formats.h"
#include "kivo/video/line_formats.h"
#include "kivo/video/video_format_table.h"
#include "python/src/frame_layout.h"

namespace kivo::python {
namespace {

// Transfer uses this one engine for reads and writes alike.
constexpr uint32_t kDmaEngine = 7;

}  // namespace

// Starts from the plain word layout and returns it unchanged at the first test that fails, so a
// caller gets a usable shape for a format without a descriptor too. Bytes() is the same either
// way, since it depends on lines and pitch and not on the shape.
FrameLayout LayoutOf(KIVOFrameBufferFormat format, uint32_t width, uint32_t lines,
                     uint32_t pitchWords) {
  // The fallback shape: one row per line, one little-endian 32-bit word per element.
  FrameLayout layout{format, width, lines, pitchWords, {lines, pitchWords}, "<u4"};
  // A format whose pixels are whole bytes of 8- or 16-bit components, or one 32-bit word, takes
  // the shape of its pixels (the descriptor's one-pixel groups); packed groups stay words.
  const kivo::video::FrameBufferFormatInfo* info = kivo::video::FindFrameBufferFormat(format);
  if (!info || info->pixelsPerGroup != 1) return layout;
  const uint32_t pixelBytes = info->bytesPerGroup;
  const bool big = info->layout.bigEndian;
  // The component depth is tested before the pixel size, so a 4-byte pixel of 8-bit components
  // becomes four u1 elements, while a 4-byte pixel of another depth becomes a single u4. Anything
  // else has no numpy type here and stays words.
  const char* dtype = info->depth == 8    ? "u1"
                      : info->depth == 16 ? (big ? ">u2" : "<u2")
                      : pixelBytes == 4   ? (big ? ">u4" : "<u4")
                                          : nullptr;
  if (!dtype) return layout;
  // Elements per pixel: 3 bytes of u1 give 3, 6 bytes of u2 give 3, and one 32-bit word of u4
  // gives 1.
  const uint32_t perPixel = pixelBytes / static_cast<uint32_t>(py::dtype(dtype).itemsize());
  // Only a line that holds exactly its pixels takes the pixel shape.
  if (size_t{width} * pixelBytes != size_t{pitchWords} * 4) return layout;
  // Reached when the line has no padding. For example, 1920 pixels of three u1 components take
  // 5760 bytes, exactly 1440 words, and the shape becomes (lines, 1920, 3). With a longer pitch
  // the array would be smaller than Bytes() and a DMA into it would overrun.
  layout.dtype = dtype;
  layout.shape = {lines, width};
  // A pixel of one element keeps the two-axis shape instead of gaining a last axis of length 1.
  if (perPixel > 1) layout.shape.push_back(perPixel);
  return layout;
}

FrameLayout ChannelLayout(CKIVOTestPattern& card, uint32_t channel) {
  KIVOFrameBufferFormat format = KIVO_FBF_10BIT_YCBCR;
  Require(card.GetFrameBufferFormat(channel, format),
          "read the frame-buffer format of channel " + std::to_string(channel + 1));
  // GetChannelRaster takes no format argument, so the channel's own format is set on the card
  // object before the raster is asked for.
  card.SetTestPatternFrameBufferFormat(format);
  // Zeros make a raster call that fills in nothing fail the product test below.
  uint32_t lines = 0, width = 0, pitch = 0, first = 0;
  card.GetChannelRaster(channel, lines, width, pitch, first);
  if (uint64_t{lines} * pitch == 0)
    throw Error("channel " + std::to_string(channel + 1) +
                "'s format and raster do not make a frame");
  // The pitch counts 32-bit words, hence the 4: 1080 lines of 1280 words are 5,529,600 bytes. The
  // product is widened to 64 bits so that it cannot wrap and slip past the limit. Both frame
  // transfers take their length from a layout that has passed here.
  if (uint64_t{lines} * pitch * 4 > card.GetFrameBufferByteSize())
    throw Error("a frame of channel " + std::to_string(channel + 1) +
                "'s raster does not fit the card's frames");
  return LayoutOf(format, width, lines, pitch);
}

namespace {

py::dict LayoutDict(const FrameLayout& layout) {
  py::dict d;
  d["format"] = ToEnum(Vocabulary::kFrameBufferFormat, layout.format);
  d["width"] = layout.width;
  d["lines"] = layout.lines;
  d["line_bytes"] = layout.pitchWords * 4;
  // The vector casts to a Python list; the tuple matches what numpy gives as an array's shape.
  d["shape"] = py::tuple(py::cast(layout.shape));
  d["dtype"] = py::dtype(layout.dtype);
  return d;
}

// None stands for the frame the channel is playing out at the time of the call. The range check
// below applies to that number as well as to one the caller gave.
uint32_t FrameOf(CKIVOTestPattern& card, uint32_t channel, py::object frame) {
  uint32_t number = 0;
  if (frame.is_none())
    Require(card.GetOutputFrame(channel, number), "read the output frame");
  else
    number = U32(frame, "frame");
  // Frames count from 0, so the count itself is already out of range: with 8 frames the last is 7.
  if (number >= card.GetNumFrameBuffers())
    throw Error("no frame " + std::to_string(number) + " (the card holds " +
                std::to_string(card.GetNumFrameBuffers()) + ")");
  return number;
}

// DMA between the card's frame and `bytes` bytes at `data`, the GIL released.
void Transfer(CKIVOTestPattern& card, bool read, uint32_t frame, void* data, size_t bytes) {
  bool ok;
  {
    // The inner block ends this release before Require runs, since an error must be raised with
    // the GIL held.
    py::gil_scoped_release release;
    // The pointer is handed over as 32-bit words, so callers must pass 4-byte aligned memory that
    // stays alive until the call returns.
    ok = card.DmaTransfer(kDmaEngine, read, frame, static_cast<uint32_t*>(data), 0,
                          static_cast<uint32_t>(bytes), true);
  }
  Require(ok, std::string(read ? "read frame " : "write frame ") + std::to_string(frame) +
                  (read ? " from" : " to") + " the card");
}

}  // namespace

// Without a data pointer numpy allocates and owns the memory, C-contiguous by default, so a frame
// can be transferred into it in one piece.
py::array NewFrameArray(const FrameLayout& layout) {
  return py::array(py::dtype(layout.dtype), layout.shape);
}

void AddFrames(py::module_& m, py::class_<Card>& card) {
  card.def(
          "frame_layout",
          [](Card& self, Channel channel) {
            py::dict layout = LayoutDict(ChannelLayout(self.Get(), channel.index));
            // Stays false if the card does not set it.
            bool sd = false;
            self.Get().IsSDStandard(sd, channel.index);
            layout["sd"] = sd;
            return layout;
          },
          py::arg("channel") = 1,
          "The frame of the channel: its frame-buffer format, width, lines, line bytes, the\n"
          "numpy shape and dtype read_frame answers, and `sd`, whether it is at an SD standard\n"
          "(to_rgb8's matrix) (GetChannelRaster, IsSDStandard).")
      .def(
          "read_frame",
          [](Card& self, Channel channel, py::object frame, py::object out) {
            // Transfer releases the GIL, so another Python thread can run and drop or close the
            // card meanwhile. The held pointer keeps the device object alive until this call is
            // done.
            const auto held = self.Hold();
            CKIVOTestPattern& c = *held;
            const uint32_t index = channel.index;
            const FrameLayout layout = ChannelLayout(c, index);
            const uint32_t number = FrameOf(c, index, frame);
            py::array array;
            if (out.is_none()) {
              array = NewFrameArray(layout);
            } else {
              // The borrow does not check the type, so `array` must not be used before the
              // isinstance test that follows.
              array = py::reinterpret_borrow<py::array>(out);
              // The isinstance test comes first and short-circuits, so flags and size are not read
              // from an object that is no array. Shape and dtype are not compared: a flat uint8
              // array of the right byte count is accepted.
              if (!py::isinstance<py::array>(out) || !(array.flags() & py::array::c_style) ||
                  !array.writeable() || size_t(array.nbytes()) != layout.Bytes())
                throw Error("out must be a writable C-contiguous array of " +
                            std::to_string(layout.Bytes()) + " bytes");
            }
            Transfer(c, true, number, array.mutable_data(), layout.Bytes());
            // With `out` given this is the caller's own array, not a copy.
            return array;
          },
          py::arg("channel") = 1, py::arg("frame") = py::none(), py::arg("out") = py::none(),
          "Reads frame `frame` (default: the one the channel plays out) by DMA into a new numpy\n"
          "array shaped as frame_layout(channel) says, or into `out` (any C-contiguous array of\n"
          "the frame's bytes) (CKIVOCard::DmaTransfer).")
      .def(
          "write_frame",
          [](Card& self, py::buffer data, Channel channel, py::object frame) {
            const auto held = self.Hold();
            CKIVOTestPattern& c = *held;
            const uint32_t index = channel.index;
            const FrameLayout layout = ChannelLayout(c, index);
            const uint32_t number = FrameOf(c, index, frame);
            // The buffer view lasts to the end of the lambda, so the exporter keeps the memory in
            // place while the DMA runs without the GIL.
            const py::buffer_info info = data.request();
            const auto* first = static_cast<const uint8_t*>(info.ptr);
            bool contiguous = true;
            // Walks from the last axis to the first, multiplying up the stride a packed array
            // would have: for uint8 data of shape (1080, 1920, 3) it expects 1, then 3, then 5760.
            // An axis of length 1 is never stepped along, so its stride may be anything.
            for (ssize_t d = info.ndim - 1, stride = info.itemsize; d >= 0;
                 stride *= info.shape[d--])
              contiguous = contiguous && (info.shape[d] == 1 || info.strides[d] == stride);
            if (!contiguous) throw Error("the frame must be C-contiguous");
            // Element count times element size equals the memory span just because contiguity was
            // established first.
            if (size_t(info.size * info.itemsize) != layout.Bytes())
              throw Error("a frame of channel " + std::to_string(channel.number()) + " is " +
                          std::to_string(layout.Bytes()) + " bytes, not " +
                          std::to_string(info.size * info.itemsize));
            // The DMA takes 32-bit aligned memory; numpy's allocations are, other buffers are
            // copied once.
            if (reinterpret_cast<uintptr_t>(first) % 4 == 0) {
              // Transfer has one pointer type for both directions. The const is cast away for
              // that, and with `read` false the memory is the source.
              Transfer(c, false, number, const_cast<uint8_t*>(first), layout.Bytes());
            } else {
              // A vector of uint32_t guarantees the alignment, and its size is rounded up to whole
              // words. It must outlive the transfer, so it is declared in the same block.
              std::vector<uint32_t> aligned((layout.Bytes() + 3) / 4);
              std::memcpy(aligned.data(), first, layout.Bytes());
              Transfer(c, false, number, aligned.data(), layout.Bytes());
            }
          },
          py::arg("data"), py::arg("channel") = 1, py::arg("frame") = py::none(),
          "Writes a frame (any C-contiguous buffer of the frame's bytes, such as the array\n"
          "read_frame answers) into frame `frame` (default: the output frame) by DMA\n"
          "(CKIVOCard::DmaTransfer).");

  // Needs no open card: the raster comes from the video format's standard and the pixel format's
  // descriptor.
  m.def(
      "frame_layout",
      [](py::object format, py::object videoFormat) {
        const auto f =
            static_cast<KIVOFrameBufferFormat>(FromEnum(Vocabulary::kFrameBufferFormat, format));
        const auto v =
            static_cast<KIVOVideoFormat>(FromEnum(Vocabulary::kVideoFormat, videoFormat));
        const KIVOFormatDescriptor d =
            GetFormatDescriptor(GetStandardForFormat(v), f, false, false, false);
        if (d.numLines <= 0) throw Error("that video format has no raster in that pixel format");
        // The descriptor's linePitch goes in as LayoutOf's pitch in 32-bit words, not bytes.
        return LayoutDict(LayoutOf(f, d.numPixels, d.numLines, d.linePitch));
      },
      py::arg("format"), py::arg("video_format"),
      "The layout of a frame (no ancillary lines) of `video_format` in pixel format `format`.");
  m.def(
      "to_rgb8",
      [](py::buffer frame, py::object format, Word width, bool sd) {
        const auto f =
            static_cast<KIVOFrameBufferFormat>(FromEnum(Vocabulary::kFrameBufferFormat, format));
        const py::buffer_info info = frame.request();
        const size_t bytes = size_t(info.size * info.itemsize);
        // The least a line can take, without padding; zero marks a format the decoder does not
        // handle.
        const uint32_t lineBytes = kivo::video::PackedLineBytes(f, width);
        if (lineBytes == 0) throw Error("frames in that pixel format cannot be decoded");
        // A flat buffer is taken as tightly packed lines: 6,220,800 bytes at 5760 a line make
        // 1080. Padded lines therefore need a 2-D or 3-D array, whose first axis gives the count.
        const size_t lines = info.ndim >= 2 ? size_t(info.shape[0]) : bytes / lineBytes;
        // Testing for zero lines first keeps the remainder and the division from dividing by zero.
        // Lines may be longer than their pixels need, but not shorter.
        if (lines == 0 || bytes % lines != 0 || bytes / lines < lineBytes)
          throw Error("the frame does not hold lines of " + std::to_string(width) + " pixels");
        py::array_t<uint8_t> rgb({lines, size_t{width}, size_t{3}});
        // `bytes / lines` is the real distance between lines, so the decoder can step over padding
        // that lineBytes does not count.
        kivo::video::DecodeFrameToRgb8(
            f, static_cast<const uint8_t*>(info.ptr), bytes, width, static_cast<uint32_t>(lines),
            static_cast<uint32_t>(bytes / lines), sd, rgb.mutable_data());
        return rgb;
      },
      py::arg("frame"), py::arg("format"), py::arg("width"), py::arg("sd") = false,
      "Decodes a frame (lines of `width` pixels in pixel format `format`, one line per first-axis\n"
      "row of a 2-D or 3-D array) into a (lines, width, 3) uint8 RGB array; `sd` selects the SD\n"
      "matrix for YCbCr. What `kivoctl frame save` writes into its PNG file.");
}

}  // namespace kivo::python
