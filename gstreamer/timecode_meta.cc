// RP188 timecode <-> GstVideoTimeCodeMeta.

#include "gstreamer/timecode_meta.h"

namespace kivo::gst {
namespace {

// Video frames per timecode frame: 1 up to 30 frames a second, 2 up to 60, 4 above.
guint FramesPerCount(const GstVideoInfo& info) {
  const double rate = double(GST_VIDEO_INFO_FPS_N(&info)) / GST_VIDEO_INFO_FPS_D(&info);
  // For example, 30/1 gives 1, 60000/1001 (59.94) gives 2 and 120/1 gives 4.
  return rate > 61 ? 4 : rate > 31 ? 2 : 1;
}

// The flag that marks the second frame of a pair at `info`'s rate.
uint32_t PairFlag(const GstVideoInfo& info) {
  // The denominator test matters: 60000 is also a multiple of 25, but 60000/1001 must take the
  // field mark, while 50/1 takes binary group 2.
  return GST_VIDEO_INFO_FPS_N(&info) % 25 == 0 && GST_VIDEO_INFO_FPS_D(&info) == 1
             ? kTimecodeBinaryGroup2
             : kTimecodeFieldMark;
}

}  // namespace

void AddTimecodeMeta(GstBuffer* buffer, const GstVideoInfo& info, const KIVOTimecode& tc) {
  const guint per = FramesPerCount(info);
  // At 50 frames a second, card frame 12 becomes 24, or 25 when the pair flag is set.
  const guint frames = tc.frames * per + (per == 2 && (tc.flags & PairFlag(info)) ? 1 : 0);
  auto flags = GST_VIDEO_TIME_CODE_FLAGS_NONE;
  if (tc.flags & kTimecodeDropFrame)
    flags = static_cast<GstVideoTimeCodeFlags>(flags | GST_VIDEO_TIME_CODE_FLAGS_DROP_FRAME);
  if (GST_VIDEO_INFO_IS_INTERLACED(&info))
    flags = static_cast<GstVideoTimeCodeFlags>(flags | GST_VIDEO_TIME_CODE_FLAGS_INTERLACED);
  gst_buffer_add_video_time_code_meta_full(buffer, static_cast<guint>(GST_VIDEO_INFO_FPS_N(&info)),
                                           static_cast<guint>(GST_VIDEO_INFO_FPS_D(&info)), nullptr,
                                           flags, tc.hours, tc.minutes, tc.seconds, frames, 0);
}

// Reverses AddTimecodeMeta, provided `info` has the rate the meta's frames were counted at. A
// buffer without the meta gives nullopt, which stays distinct from a timecode of zero.
std::optional<KIVOTimecode> TimecodeOfBuffer(GstBuffer* buffer, const GstVideoInfo& info) {
  const GstVideoTimeCodeMeta* meta = gst_buffer_get_video_time_code_meta(buffer);
  if (!meta) return std::nullopt;
  const guint per = FramesPerCount(info);
  KIVOTimecode tc;
  tc.hours = meta->tc.hours;
  tc.minutes = meta->tc.minutes;
  tc.seconds = meta->tc.seconds;
  // Integer division drops the position within the pair, which the flag below keeps: at 50 frames
  // a second, 25 becomes frame 12 with the flag set.
  tc.frames = meta->tc.frames / per;
  if (meta->tc.config.flags & GST_VIDEO_TIME_CODE_FLAGS_DROP_FRAME) tc.flags |= kTimecodeDropFrame;
  if (per == 2 && meta->tc.frames % 2) tc.flags |= PairFlag(info);
  return tc;
}

}  // namespace kivo::gst
