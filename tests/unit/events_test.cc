// Auto-reset events given due times: a waiter sleeps to the time itself, a period repeats it,
// a replaced or withdrawn time that has come stays a signal, one still to come is gone, and a
// signaller's check decides on a time that came before it counts.

#include "kivo/platform/events.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace kivo::platform;
using Clock = std::chrono::steady_clock;

uint64_t NowNs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
          .count());
}

class Events : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(event_, kNoEvent); }
  void TearDown() override { EventClose(event_); }
  EventHandle event_ = EventCreate();
};

TEST_F(Events, AWaitEndsAtTheDueTimeNotBefore) {
  const uint64_t due = NowNs() + 30'000'000;
  ASSERT_TRUE(EventSignalAt(event_, due));
  EXPECT_TRUE(EventWait(event_, 1000));
  EXPECT_GE(NowNs(), due);
  EXPECT_FALSE(EventWait(event_, 50));  // once: the signal was taken
}

TEST_F(Events, APeriodRepeatsTheDueTimeAndSignalsCoalesce) {
  constexpr uint64_t kPeriod = 20'000'000;
  const uint64_t first = NowNs() + kPeriod;
  ASSERT_TRUE(EventSignalAt(event_, first, kPeriod));
  for (uint64_t k = 0; k < 3; ++k) {
    ASSERT_TRUE(EventWait(event_, 1000));
    EXPECT_GE(NowNs(), first + k * kPeriod);
  }
  // Three periods missed are one signal, and the next wait ends at the next due time.
  std::this_thread::sleep_for(std::chrono::nanoseconds(3 * kPeriod));
  const uint64_t late = NowNs();
  EXPECT_TRUE(EventWait(event_, 1000));
  EXPECT_LT(NowNs() - late, kPeriod / 2);
  EXPECT_TRUE(EventWait(event_, 1000));
  EXPECT_GE(NowNs() - late, kPeriod / 4);
}

TEST_F(Events, WithdrawnOrReplacedTimesStillToComeAreGoneButOneThatCameStays) {
  ASSERT_TRUE(EventSignalAt(event_, NowNs() + 20'000'000, 20'000'000));
  EventWithdraw(event_);
  EXPECT_FALSE(EventWait(event_, 80));

  ASSERT_TRUE(EventSignalAt(event_, NowNs() + 1'000'000));
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EventWithdraw(event_);  // it came: a signal
  ASSERT_TRUE(EventSignalAt(event_, NowNs() + 1'000'000));
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(EventSignalAt(event_, NowNs() + 10'000'000'000));  // replaced after it came
  EXPECT_TRUE(EventWait(event_, 0));
  EXPECT_FALSE(EventWait(event_, 50));
}

// What the check below does with the time that came, and how often it ran.
enum class Verdict { kConfirm, kWithdraw, kMove };
Verdict g_verdict = Verdict::kConfirm;
int g_checks = 0;
constexpr uint64_t kMovedByNs = 30'000'000;

void Check(EventHandle event) {
  ++g_checks;
  if (g_verdict == Verdict::kWithdraw) EventWithdraw(event);
  if (g_verdict == Verdict::kMove) EventSignalAt(event, NowNs() + kMovedByNs, 0, Check);
}

// A check runs once when a time comes, before it counts: confirmed, the time is a signal;
// withdrawn, it is none; given a new time, the one that came stays a signal and the new one
// follows (and is checked in its turn).
TEST_F(Events, ACheckConfirmsWithdrawsOrMovesATimeThatCame) {
  g_checks = 0;
  g_verdict = Verdict::kConfirm;
  ASSERT_TRUE(EventSignalAt(event_, NowNs() + 10'000'000, 0, Check));
  EXPECT_TRUE(EventWait(event_, 1000));
  EXPECT_EQ(g_checks, 1);

  g_verdict = Verdict::kWithdraw;
  ASSERT_TRUE(EventSignalAt(event_, NowNs() + 10'000'000, 0, Check));
  EXPECT_FALSE(EventWait(event_, 80));
  EXPECT_EQ(g_checks, 2);

  g_verdict = Verdict::kMove;
  ASSERT_TRUE(EventSignalAt(event_, NowNs() + 10'000'000, 0, Check));
  EXPECT_TRUE(EventWait(event_, 1000));
  g_verdict = Verdict::kConfirm;
  const uint64_t moved = NowNs();
  EXPECT_TRUE(EventWait(event_, 1000));
  EXPECT_GE(NowNs() - moved, kMovedByNs / 2);
  EXPECT_EQ(g_checks, 4);
}

TEST_F(Events, AWaiterBlockedBeforeTheTimeIsGivenWakesAtIt) {
  uint64_t due = 0;
  std::thread giver([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    due = NowNs() + 20'000'000;
    EventSignalAt(event_, due);
  });
  EXPECT_TRUE(EventWait(event_, 1000));
  const uint64_t woke = NowNs();
  giver.join();
  EXPECT_GE(woke, due);
  EXPECT_FALSE(EventSignalAt(kNoEvent, due));
}

}  // namespace
