// Every frame-buffer format that names a GStreamer layout: GStreamer knows the name, the caps
// table maps both ways, and GStreamer's line stride at each card raster is the card's pitch.

#include <gst/video/video.h>
#include <gtest/gtest.h>

#include "gstreamer/kivo_caps.h"
#include "kivo/video/format_descriptor.h"
#include "kivo/video/frame_buffer_formats.h"

namespace {

TEST(GstFormats, EachNamedLayoutIsGStreamersOwn) {
  uint32_t count = 0;
  const kivo::video::FrameBufferFormatInfo* rows = kivo::video::FrameBufferFormats(count);
  int named = 0;
  for (uint32_t n = 0; n < count; ++n) {
    const auto& f = rows[n];
    if (!f.gstFormat) {
      EXPECT_EQ(kivo::gst::GstFormatOf(f.format), GST_VIDEO_FORMAT_UNKNOWN) << n;
      continue;
    }
    ++named;
    SCOPED_TRACE(f.gstFormat);
    const GstVideoFormat gst = gst_video_format_from_string(f.gstFormat);
    ASSERT_NE(gst, GST_VIDEO_FORMAT_UNKNOWN);
    EXPECT_EQ(kivo::gst::GstFormatOf(f.format), gst);
    EXPECT_EQ(kivo::gst::FrameBufferFormatOf(gst), f.format);
    for (KIVOStandard s : {KIVO_STANDARD_1080, KIVO_STANDARD_720, KIVO_STANDARD_525}) {
      const KIVOFormatDescriptor d = GetFormatDescriptor(s, f.format, false, false, false);
      GstVideoInfo info;
      ASSERT_TRUE(gst_video_info_set_format(&info, gst, d.numPixels, d.numLines));
      EXPECT_EQ(GST_VIDEO_INFO_PLANE_STRIDE(&info, 0), d.linePitch * 4) << "standard " << s;
    }
  }
  EXPECT_EQ(named, 9);
}

}  // namespace
