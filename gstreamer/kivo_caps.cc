// The two format tables and the caps built from them.

#include "gstreamer/kivo_caps.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "kivo/hardware/device_caps.h"
#include "kivo/video/format_descriptor.h"
#include "kivo/video/frame_buffer_formats.h"
#include "kivo/video/video_format_table.h"
#include "kivo/video/video_names.h"

namespace kivo::gst {
namespace {

// The frame-buffer formats whose descriptor names a GStreamer layout (byte for byte the same),
// in the order caps offer them: YCbCr before RGB, fewer bits first, then 4-byte pixels before
// 3-byte ones, then by format number.
const std::vector<PixelFormatRow>& PixelFormats() {
  // Built once, on first use; C++ makes that initialisation thread-safe. The row order matters
  // beyond the caps: the lookups below return the first row that matches.
  static const std::vector<PixelFormatRow> rows = [] {
    uint32_t count = 0;
    const kivo::video::FrameBufferFormatInfo* infos = kivo::video::FrameBufferFormats(count);
    std::vector<const kivo::video::FrameBufferFormatInfo*> named;
    for (uint32_t n = 0; n < count; ++n)
      if (infos[n].gstFormat) named.push_back(&infos[n]);
    // Tuples compare field by field. `false` sorts before `true`, which puts YCbCr first, and the
    // negated size puts 4 bytes (-4) ahead of 3 (-3). The format number settles ties, since
    // std::sort keeps no order among equal keys.
    auto key = [](const kivo::video::FrameBufferFormatInfo* f) {
      return std::tuple(f->colour != kivo::video::ColourClass::kYCbCr, f->depth,
                        -int{f->bytesPerGroup}, f->format);
    };
    std::sort(named.begin(), named.end(), [&](auto* x, auto* y) { return key(x) < key(y); });
    std::vector<PixelFormatRow> out;
    for (const auto* f : named)
      out.push_back({gst_video_format_from_string(f->gstFormat), f->format});
    return out;
  }();
  return rows;
}

// Lookups and caps both walk this table from the top, so row order is the order in which caps
// offer formats within each scan group. No two rows share raster, rate and scan; VideoFormatOf
// would never reach the second of such a pair. Rates are in lowest terms because they are compared
// number by number, and they count frames: 1080i 59.94 is 30000/1001, not 60000/1001.
constexpr PictureFormatRow kPictureFormats[] = {
    {KIVO_FORMAT_525_5994, 720, 486, 30000, 1001, kBottomFieldFirst},
    {KIVO_FORMAT_625_5000, 720, 576, 25, 1, kTopFieldFirst},
    {KIVO_FORMAT_720p_2398, 1280, 720, 24000, 1001, kProgressive},
    {KIVO_FORMAT_720p_2500, 1280, 720, 25, 1, kProgressive},
    {KIVO_FORMAT_720p_50, 1280, 720, 50, 1, kProgressive},
    {KIVO_FORMAT_720p_5994, 1280, 720, 60000, 1001, kProgressive},
    {KIVO_FORMAT_720p_6000, 1280, 720, 60, 1, kProgressive},
    {KIVO_FORMAT_1080i_5000, 1920, 1080, 25, 1, kTopFieldFirst},
    {KIVO_FORMAT_1080i_5994, 1920, 1080, 30000, 1001, kTopFieldFirst},
    {KIVO_FORMAT_1080i_6000, 1920, 1080, 30, 1, kTopFieldFirst},
    {KIVO_FORMAT_1080p_2398, 1920, 1080, 24000, 1001, kProgressive},
    {KIVO_FORMAT_1080p_2400, 1920, 1080, 24, 1, kProgressive},
    {KIVO_FORMAT_1080p_2500, 1920, 1080, 25, 1, kProgressive},
    {KIVO_FORMAT_1080p_2997, 1920, 1080, 30000, 1001, kProgressive},
    {KIVO_FORMAT_1080p_3000, 1920, 1080, 30, 1, kProgressive},
    {KIVO_FORMAT_1080p_5000_A, 1920, 1080, 50, 1, kProgressive},
    {KIVO_FORMAT_1080p_5994_A, 1920, 1080, 60000, 1001, kProgressive},
    {KIVO_FORMAT_1080p_6000_A, 1920, 1080, 60, 1, kProgressive},
    {KIVO_FORMAT_1080p_2K_2398, 2048, 1080, 24000, 1001, kProgressive},
    {KIVO_FORMAT_1080p_2K_2400, 2048, 1080, 24, 1, kProgressive},
    {KIVO_FORMAT_1080p_2K_25, 2048, 1080, 25, 1, kProgressive},
    {KIVO_FORMAT_2048x1080p_2997, 2048, 1080, 30000, 1001, kProgressive},
    {KIVO_FORMAT_2048x1080p_3000, 2048, 1080, 30, 1, kProgressive},
    {KIVO_FORMAT_2048x1080p_4795_A, 2048, 1080, 48000, 1001, kProgressive},
    {KIVO_FORMAT_2048x1080p_4800_A, 2048, 1080, 48, 1, kProgressive},
    {KIVO_FORMAT_2048x1080p_5000_A, 2048, 1080, 50, 1, kProgressive},
    {KIVO_FORMAT_2048x1080p_5994_A, 2048, 1080, 60000, 1001, kProgressive},
    {KIVO_FORMAT_2048x1080p_6000_A, 2048, 1080, 60, 1, kProgressive},
    // Segmented frames carry progressive pictures: only the rasters that no progressive format
    // has (SD stays interlaced, as SD pictures are).
    {KIVO_FORMAT_1556psf_2K_1498, 2048, 1556, 15000, 1001, kProgressive},
    {KIVO_FORMAT_1556psf_2K_1500, 2048, 1556, 15, 1, kProgressive},
    {KIVO_FORMAT_1556psf_2K_2398, 2048, 1556, 24000, 1001, kProgressive},
    {KIVO_FORMAT_1556psf_2K_2400, 2048, 1556, 24, 1, kProgressive},
    {KIVO_FORMAT_1556psf_2K_2500, 2048, 1556, 25, 1, kProgressive},
    // UHD and 4K: one picture in the four quadrants of a quad raster.
    {KIVO_FORMAT_4x1920x1080p_2398, 3840, 2160, 24000, 1001, kProgressive},
    {KIVO_FORMAT_4x1920x1080p_2400, 3840, 2160, 24, 1, kProgressive},
    {KIVO_FORMAT_4x1920x1080p_2500, 3840, 2160, 25, 1, kProgressive},
    {KIVO_FORMAT_4x1920x1080p_2997, 3840, 2160, 30000, 1001, kProgressive},
    {KIVO_FORMAT_4x1920x1080p_3000, 3840, 2160, 30, 1, kProgressive},
    {KIVO_FORMAT_4x1920x1080p_5000, 3840, 2160, 50, 1, kProgressive},
    {KIVO_FORMAT_4x1920x1080p_5994, 3840, 2160, 60000, 1001, kProgressive},
    {KIVO_FORMAT_4x1920x1080p_6000, 3840, 2160, 60, 1, kProgressive},
    {KIVO_FORMAT_4x2048x1080p_2398, 4096, 2160, 24000, 1001, kProgressive},
    {KIVO_FORMAT_4x2048x1080p_2400, 4096, 2160, 24, 1, kProgressive},
    {KIVO_FORMAT_4x2048x1080p_2500, 4096, 2160, 25, 1, kProgressive},
    {KIVO_FORMAT_4x2048x1080p_2997, 4096, 2160, 30000, 1001, kProgressive},
    {KIVO_FORMAT_4x2048x1080p_3000, 4096, 2160, 30, 1, kProgressive},
    {KIVO_FORMAT_4x2048x1080p_4795, 4096, 2160, 48000, 1001, kProgressive},
    {KIVO_FORMAT_4x2048x1080p_4800, 4096, 2160, 48, 1, kProgressive},
    {KIVO_FORMAT_4x2048x1080p_5000, 4096, 2160, 50, 1, kProgressive},
    {KIVO_FORMAT_4x2048x1080p_5994, 4096, 2160, 60000, 1001, kProgressive},
    {KIVO_FORMAT_4x2048x1080p_6000, 4096, 2160, 60, 1, kProgressive},
    {KIVO_FORMAT_4x2048x1080p_11988, 4096, 2160, 120000, 1001, kProgressive},
    {KIVO_FORMAT_4x2048x1080p_12000, 4096, 2160, 120, 1, kProgressive},
};

// The structure of one video format with the given list of format names.
GstStructure* PictureStructure(const PictureFormatRow& row, const GValue& formats) {
  // "interleaved" means that both fields lie line by line in one buffer, so height and frame rate
  // describe the whole frame for interlaced rows as well.
  GstStructure* s = gst_structure_new(
      "video/x-raw", "width", G_TYPE_INT, row.width, "height", G_TYPE_INT, row.height, "framerate",
      GST_TYPE_FRACTION, row.rateNumerator, row.rateDenominator, "interlace-mode", G_TYPE_STRING,
      row.scan == kProgressive ? "progressive" : "interleaved", nullptr);
  // Field order has a meaning only with two fields; progressive caps leave it out.
  if (row.scan != kProgressive)
    gst_structure_set(s, "field-order", G_TYPE_STRING,
                      row.scan == kTopFieldFirst ? "top-field-first" : "bottom-field-first",
                      nullptr);
  // The structure stores a copy, so the list still belongs to the caller, which must unset it.
  gst_structure_set_value(s, "format", &formats);
  return s;
}

void AppendFormat(GValue& list, GstVideoFormat format) {
  GValue name = G_VALUE_INIT;
  g_value_init(&name, G_TYPE_STRING);
  g_value_set_string(&name, gst_video_format_to_string(format));
  // The list takes over the value with its string, so `name` must not be unset here.
  gst_value_list_append_and_take_value(&list, &name);
}

// The pixel formats that have a raster in `format`'s standard, `preferred` first.
GValue FormatList(KIVOVideoFormat format, std::optional<KIVOFrameBufferFormat> preferred) {
  // Returned by value with its contents; the caller releases it with g_value_unset.
  GValue list = G_VALUE_INIT;
  g_value_init(&list, GST_TYPE_LIST);
  // A preferred format without a GStreamer layout, or without a raster in this standard, is passed
  // over, and the list then simply keeps the table's order.
  if (preferred && GstFormatOf(*preferred) != GST_VIDEO_FORMAT_UNKNOWN &&
      CardRasterOf(format, *preferred).lineBytes)
    AppendFormat(list, GstFormatOf(*preferred));
  // The preferred format is skipped here because it was either put in front already or cannot be
  // offered; each name thus appears at most once.
  for (const PixelFormatRow& row : PixelFormats())
    if ((!preferred || row.fbFormat != *preferred) && CardRasterOf(format, row.fbFormat).lineBytes)
      AppendFormat(list, row.gstFormat);
  return list;
}

void AppendPicture(GstCaps* caps, const PictureFormatRow& row,
                   std::optional<KIVOFrameBufferFormat> preferred) {
  // A video format for which no pixel format has a raster adds nothing: a structure with an empty
  // format list could match no caps. Otherwise the caps take ownership of the new structure.
  GValue formats = FormatList(row.format, preferred);
  if (gst_value_list_get_size(&formats) > 0)
    gst_caps_append_structure(caps, PictureStructure(row, formats));
  g_value_unset(&formats);
}

}  // namespace

// When several frame-buffer formats share one layout, the one sorted first in PixelFormats is
// chosen.
std::optional<KIVOFrameBufferFormat> FrameBufferFormatOf(GstVideoFormat format) {
  for (const PixelFormatRow& row : PixelFormats())
    if (row.gstFormat == format) return row.fbFormat;
  return std::nullopt;
}

GstVideoFormat GstFormatOf(KIVOFrameBufferFormat format) {
  for (const PixelFormatRow& row : PixelFormats())
    if (row.fbFormat == format) return row.gstFormat;
  return GST_VIDEO_FORMAT_UNKNOWN;
}

std::optional<KIVOVideoFormat> VideoFormatOf(const GstVideoInfo& info) {
  // The same raster and rate can stand for two formats: 1920x1080 at 25/1 is
  // KIVO_FORMAT_1080i_5000 when interlaced and KIVO_FORMAT_1080p_2500 when progressive.
  const bool interlaced = GST_VIDEO_INFO_IS_INTERLACED(&info);
  for (const PictureFormatRow& row : kPictureFormats)
    if (row.width == GST_VIDEO_INFO_WIDTH(&info) && row.height == GST_VIDEO_INFO_HEIGHT(&info) &&
        row.rateNumerator == GST_VIDEO_INFO_FPS_N(&info) &&
        row.rateDenominator == GST_VIDEO_INFO_FPS_D(&info) &&
        (row.scan != kProgressive) == interlaced)
      return row.format;
  return std::nullopt;
}

// The pointer leads into the constant table and stays valid for good. DeviceCaps relies on it
// being the row itself, since it compares addresses.
const PictureFormatRow* PictureOf(KIVOVideoFormat format) {
  for (const PictureFormatRow& row : kPictureFormats)
    if (row.format == format) return &row;
  return nullptr;
}

const PictureFormatRow* PictureNamed(std::string_view name) {
  for (const PictureFormatRow& row : kPictureFormats)
    if (GetVideoFormatName(row.format) == name) return &row;
  return nullptr;
}

GstCaps* DeviceCaps(uint32_t deviceId, std::optional<KIVOVideoFormat> first,
                    std::optional<KIVOFrameBufferFormat> preferred, bool only) {
  GstCaps* caps = gst_caps_new_empty();
  // Null when no first format is asked for or the table lacks it; the caps then begin with the
  // progressive rows, or stay empty with `only`.
  const PictureFormatRow* lead = first ? PictureOf(*first) : nullptr;
  if (lead && DeviceSupportsVideoFormat(deviceId, lead->format))
    AppendPicture(caps, *lead, preferred);
  // Without a supported first format the caps are still empty here, and that is the answer.
  if (only) return caps;
  // One pass for each scan, progressive first. The lead row is left out so that it does not appear
  // twice: with 1080i 50 as `first`, the caps hold it, then the supported progressive rows, then
  // the other interlaced ones.
  for (bool interlaced : {false, true})
    for (const PictureFormatRow& row : kPictureFormats)
      if (&row != lead && (row.scan != kProgressive) == interlaced &&
          DeviceSupportsVideoFormat(deviceId, row.format))
        AppendPicture(caps, row, preferred);
  return caps;
}

// Asks no device, so it can run at class setup before a card is open. Device caps come from the
// same rows through AppendPicture, which keeps them within the template, as GStreamer expects of a
// pad's caps.
GstCaps* TemplateCaps() {
  GstCaps* caps = gst_caps_new_empty();
  for (bool interlaced : {false, true})
    for (const PictureFormatRow& row : kPictureFormats)
      if ((row.scan != kProgressive) == interlaced) AppendPicture(caps, row, std::nullopt);
  return caps;
}

void AddTemplatePad(GstElementClass* klass, const char* name, GstPadDirection direction) {
  GstCaps* caps = TemplateCaps();
  gst_element_class_add_pad_template(klass,
                                     gst_pad_template_new(name, direction, GST_PAD_ALWAYS, caps));
  // The pad template holds its own reference to the caps; this drops ours.
  gst_caps_unref(caps);
}

GstCaps* AudioCaps() {
  // The order is a preference: fixating caps that leave the channel count open takes the first
  // structure, 16 channels. GStreamer wants a channel mask above two channels, and a mask of 0
  // says that the channels have no speaker positions. Stereo needs none.
  return gst_caps_from_string(
      "audio/x-raw, format=S32LE, layout=interleaved, rate=48000, channels=16, "
      "channel-mask=(bitmask)0; audio/x-raw, format=S32LE, layout=interleaved, rate=48000, "
      "channels=8, channel-mask=(bitmask)0; audio/x-raw, format=S32LE, layout=interleaved, "
      "rate=48000, channels=2");
}

void AddAudioTemplatePad(GstElementClass* klass, const char* name, GstPadDirection direction) {
  GstCaps* caps = AudioCaps();
  gst_element_class_add_pad_template(klass,
                                     gst_pad_template_new(name, direction, GST_PAD_ALWAYS, caps));
  gst_caps_unref(caps);
}

// The one place where a card raster is worked out. FormatList reads a `lineBytes` of 0 as "this
// pair cannot be carried" and leaves the pixel format out of the caps.
CardRaster CardRasterOf(KIVOVideoFormat format, KIVOFrameBufferFormat fbFormat) {
  const KIVOFormatDescriptor d = GetPictureDescriptor(format, fbFormat);
  // A descriptor without lines or pitch gives the all-zero raster, before the casts below could
  // turn a negative number into a huge one.
  if (d.numLines <= 0 || d.linePitch <= 0) return {};
  // The pitch counts 32-bit words: 960 words are 3840 bytes a line.
  return {static_cast<uint32_t>(d.linePitch) * 4, static_cast<uint32_t>(d.numLines)};
}

}  // namespace kivo::gst
