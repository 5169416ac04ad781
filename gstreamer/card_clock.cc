// KivoClock: the monotonic clock calibrated against a channel's verticals.

#include "gstreamer/card_clock.h"

#include <mutex>

namespace {

// Verticals between two observations past which the count starts again (a pause, a restart).
constexpr uint64_t kLongestGap = 64;

struct ClockState {
  std::mutex lock;            // observations come from the streaming thread
  GstClockTime period = 0;    // between two verticals
  bool counting = false;      // a vertical has been seen since the period was set
  uint64_t vertical = 0;      // the last vertical seen
  GstClockTime cardTime = 0;  // the card's time at that vertical
};

}  // namespace

struct _KivoClock {
  GstSystemClock parent;
  ClockState* state;
};

G_DEFINE_TYPE(KivoClock, kivo_clock, GST_TYPE_SYSTEM_CLOCK)

namespace {

void Finalize(GObject* object) {
  delete KIVO_CLOCK(object)->state;
  G_OBJECT_CLASS(kivo_clock_parent_class)->finalize(object);
}

// The clock's time at internal (monotonic) time `internal`.
GstClockTime CalibratedTime(GstClock* clock, GstClockTime internal) {
  GstClockTime cinternal, cexternal, num, denom;
  gst_clock_get_calibration(clock, &cinternal, &cexternal, &num, &denom);
  return gst_clock_adjust_with_calibration(clock, internal, cinternal, cexternal, num, denom);
}

}  // namespace

static void kivo_clock_class_init(KivoClockClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = Finalize;
}

static void kivo_clock_init(KivoClock* clock) { clock->state = new ClockState; }

GstClock* kivo_clock_new(const char* name) {
  auto* clock = static_cast<GstClock*>(
      g_object_new(KIVO_TYPE_CLOCK, "name", name, "clock-type", GST_CLOCK_TYPE_MONOTONIC, nullptr));
  gst_object_ref_sink(clock);
  return clock;
}

void kivo_clock_set_vertical_period(GstClock* clock, GstClockTime period) {
  ClockState& s = *KIVO_CLOCK(clock)->state;
  std::lock_guard<std::mutex> hold(s.lock);
  s.period = period;
  s.counting = false;
}

void kivo_clock_observe(GstClock* clock, uint64_t vertical, uint64_t atNs) {
  ClockState& s = *KIVO_CLOCK(clock)->state;
  std::lock_guard<std::mutex> hold(s.lock);
  if (!s.period || (s.counting && vertical == s.vertical)) return;
  if (!s.counting || vertical < s.vertical || vertical - s.vertical > kLongestGap) {
    // Counting starts from the time the clock shows at that vertical.
    s.counting = true;
    s.vertical = vertical;
    s.cardTime = CalibratedTime(clock, atNs);
    return;
  }
  s.cardTime += (vertical - s.vertical) * s.period;
  s.vertical = vertical;
  gdouble fit = 0;
  gst_clock_add_observation(clock, atNs, s.cardTime, &fit);
}
