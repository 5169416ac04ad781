// Verticals of the simulated card through the card's interrupt operations: pacing by the
// programmed rate, counts shared between processes, field waits, the channel tables and the
// refusal of types and channels outside them.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "kivo/card/card.h"
#include "kivo/sim/sim_store.h"
#include "tests/support/opened_card.h"

namespace {

using kivo::sim::LoadWord;
using Clock = std::chrono::steady_clock;

constexpr double kFieldSeconds5994 = 1001.0 / 60000.0;

class Verticals : public kivo::testing::OpenedCardTest {
 protected:
  uint32_t EnableWord(int i) { return LoadWord(Header().interruptEnable[i]); }
};

TEST_F(Verticals, SixtyWaitsOnA5994ChannelSpanOneSecond) {
  ASSERT_TRUE(card_.SetVideoFormat(KIVO_FORMAT_525_5994));  // 59.94 fields per second
  ASSERT_TRUE(card_.EnableOutputInterrupt(0));
  ASSERT_TRUE(card_.SubscribeOutputVerticalEvent(0));
  ASSERT_TRUE(card_.WaitForOutputVerticalInterrupt(0));  // line up on a vertical
  uint32_t first = 0, last = 0;
  ASSERT_TRUE(card_.GetOutputVerticalInterruptCount(first, 0));
  const auto start = Clock::now();
  int answered = 0;
  for (int i = 0; i < 60; ++i) answered += card_.WaitForOutputVerticalInterrupt(0);
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  ASSERT_TRUE(card_.GetOutputVerticalInterruptCount(last, 0));

  EXPECT_EQ(answered, 60);
  // Every wait ended at a vertical of its own, so 60 verticals passed, and the count follows
  // the monotonic clock: it never runs ahead of the time that passed.
  EXPECT_GE(last - first, 60u);
  EXPECT_GE(elapsed, 59 * kFieldSeconds5994);
  EXPECT_LE(last - first, elapsed / kFieldSeconds5994 + 1);
  uint32_t events = 0;
  ASSERT_TRUE(card_.GetOutputVerticalEventCount(events, 0));
  EXPECT_EQ(events, 61u);
}

TEST_F(Verticals, CountsStopWhileDisabledAndResume) {
  // A vertical within five waits of 50 ms: a process starved by a busy machine still sees one.
  auto vertical = [this] {
    for (int i = 0; i < 5; ++i)
      if (card_.WaitForInputVerticalInterrupt(2)) return true;
    return false;
  };
  ASSERT_TRUE(card_.EnableInputInterrupt(2));
  ASSERT_TRUE(card_.SubscribeInputVerticalEvent(2));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(vertical());
  ASSERT_TRUE(card_.DisableInputInterrupt(2));
  uint32_t held = 0, later = 0;
  ASSERT_TRUE(card_.GetInputVerticalInterruptCount(held, 2));
  EXPECT_GE(held, 3u);
  EXPECT_FALSE(card_.WaitForInputVerticalInterrupt(2));  // a disabled type raises nothing
  ASSERT_TRUE(card_.GetInputVerticalInterruptCount(later, 2));
  EXPECT_EQ(later, held);
  ASSERT_TRUE(card_.EnableInputInterrupt(2));
  ASSERT_TRUE(vertical());
  ASSERT_TRUE(card_.GetInputVerticalInterruptCount(later, 2));
  EXPECT_GT(later, held);
}

TEST_F(Verticals, ASecondProcessSeesTheSameCountAndWakes) {
  ASSERT_TRUE(card_.EnableOutputInterrupt(0));
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  uint32_t before = 0, after = 0;
  ASSERT_TRUE(card_.GetOutputVerticalInterruptCount(before, 0));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CKIVOCard other;
    uint32_t answer[2] = {0, 0};
    other.GetOutputVerticalInterruptCount(answer[0], 0);
    answer[1] = other.SubscribeOutputVerticalEvent(0) && other.WaitForOutputVerticalInterrupt(0);
    (void)!write(pipeFds[1], answer, sizeof answer);
    _exit(0);
  }
  uint32_t answer[2] = {0, 0};
  ASSERT_EQ(read(pipeFds[0], answer, sizeof answer), static_cast<ssize_t>(sizeof answer));
  ASSERT_TRUE(card_.GetOutputVerticalInterruptCount(after, 0));
  int status = 0;
  waitpid(child, &status, 0);
  close(pipeFds[0]);
  close(pipeFds[1]);
  EXPECT_GE(answer[0], before);
  EXPECT_LE(answer[0], after);
  EXPECT_EQ(answer[1], 1u);  // the child's wait was answered by a vertical
}

// Another process disables the type: the waits here stop ending at verticals (each time that
// comes is checked before it counts); enabled there again, they end at verticals again.
TEST_F(Verticals, ATypeDisabledOrEnabledInAnotherProcessStopsOrResumesTheWaits) {
  auto vertical = [this] {
    for (int i = 0; i < 5; ++i)
      if (card_.WaitForOutputVerticalInterrupt(0)) return true;
    return false;
  };
  auto inAnotherProcess = [](bool enable) {
    const pid_t child = fork();
    if (child == 0) {
      CKIVOCard other;
      _exit(enable ? !other.EnableOutputInterrupt(0) : !other.DisableOutputInterrupt(0));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  ASSERT_TRUE(card_.EnableOutputInterrupt(0));
  ASSERT_TRUE(card_.SubscribeOutputVerticalEvent(0));
  ASSERT_TRUE(vertical());
  ASSERT_TRUE(inAnotherProcess(false));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(card_.WaitForOutputVerticalInterrupt(0));
  ASSERT_TRUE(inAnotherProcess(true));
  EXPECT_TRUE(vertical());
}

// Waits follow a change of the programmed rate: after at most one wait on the old rate's
// time, they end on the new rate's verticals.
TEST_F(Verticals, WaitsFollowARateChange) {
  ASSERT_TRUE(card_.SetVideoFormat(KIVO_FORMAT_525_5994));
  ASSERT_TRUE(card_.EnableOutputInterrupt(0));
  ASSERT_TRUE(card_.SubscribeOutputVerticalEvent(0));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(card_.WaitForOutputVerticalInterrupt(0));
  ASSERT_TRUE(card_.SetVideoFormat(KIVO_FORMAT_1080p_2400));
  ASSERT_TRUE(card_.WaitForOutputVerticalInterrupt(0));
  const auto start = Clock::now();
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(card_.WaitForOutputVerticalInterrupt(0));
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_GE(elapsed, 5.0 / 24);
  EXPECT_LE(elapsed, 6.0 / 24 + 0.1);
}

TEST_F(Verticals, FieldWaitsEndOnTheAskedField) {
  ASSERT_TRUE(card_.SetVideoFormat(KIVO_FORMAT_525_5994));
  for (uint32_t channel : {0u, 7u}) {
    ASSERT_TRUE(card_.EnableOutputInterrupt(channel));
    ASSERT_TRUE(card_.EnableInputInterrupt(channel));
    ASSERT_TRUE(card_.SubscribeOutputVerticalEvent(channel));
    ASSERT_TRUE(card_.SubscribeInputVerticalEvent(channel));
  }
  struct Case {
    bool input;
    uint32_t channel, reg, bit;
  };
  // Output 1 on register 21 bit 23; input 8 on register 265 bit 11.
  for (const Case& c : {Case{false, 0, 21, 23}, Case{true, 7, 265, 11}}) {
    for (uint32_t field : {1u, 0u, 1u}) {
      const bool waited = c.input ? card_.WaitForInputFieldID(field, c.channel)
                                  : card_.WaitForOutputFieldID(field, c.channel);
      EXPECT_TRUE(waited);
      uint32_t word = 0;
      ASSERT_TRUE(card_.ReadRegister(c.reg, &word));
      EXPECT_EQ((word >> c.bit) & 1, field) << c.reg << " bit " << c.bit;
    }
  }
}

TEST_F(Verticals, ProgressiveFieldOneTakesTwoWaits) {
  ASSERT_TRUE(card_.SetVideoFormat(KIVO_FORMAT_720p_5994));
  ASSERT_TRUE(card_.EnableOutputInterrupt(0));
  ASSERT_TRUE(card_.SubscribeOutputVerticalEvent(0));
  EXPECT_TRUE(card_.WaitForOutputFieldID(1, 0));  // the field stays 0: a second wait answers
  uint32_t events = 0;
  ASSERT_TRUE(card_.GetOutputVerticalEventCount(events, 0));
  EXPECT_EQ(events, 2u);
  EXPECT_TRUE(card_.WaitForOutputFieldID(0, 0));
  ASSERT_TRUE(card_.GetOutputVerticalEventCount(events, 0));
  EXPECT_EQ(events, 3u);
}

// The auxiliary vertical comes once per frame of channel 1's format: half as often as the
// field verticals of an interlaced format, and paced by it.
TEST_F(Verticals, AuxVerticalComesOncePerFrameOfChannelOne) {
  ASSERT_TRUE(card_.SetVideoFormat(KIVO_FORMAT_1080i_5994));
  ASSERT_TRUE(card_.EnableOutputInterrupt(0));
  ASSERT_TRUE(card_.EnableAuxVerticalInterrupt());
  ASSERT_TRUE(card_.SubscribeAuxVerticalInterrupt());
  ASSERT_TRUE(card_.WaitForInterrupt(eAuxVerticalInterrupt, 200));  // line up on a frame
  uint32_t aux0 = 0, aux1 = 0, out0 = 0, out1 = 0;
  ASSERT_TRUE(card_.GetAuxVerticalInterruptCount(&aux0));
  ASSERT_TRUE(card_.GetOutputVerticalInterruptCount(out0, 0));
  const auto start = Clock::now();
  int answered = 0;
  for (int i = 0; i < 6; ++i) answered += card_.WaitForInterrupt(eAuxVerticalInterrupt, 200);
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  ASSERT_TRUE(card_.GetAuxVerticalInterruptCount(&aux1));
  ASSERT_TRUE(card_.GetOutputVerticalInterruptCount(out1, 0));
  EXPECT_EQ(answered, 6);
  EXPECT_GE(aux1 - aux0, 6u);
  EXPECT_GE(elapsed, 5 * 2 * kFieldSeconds5994);
  EXPECT_LE(aux1 - aux0, elapsed / (2 * kFieldSeconds5994) + 1);
  // Two fields per frame, give or take the vertical between the two reads.
  EXPECT_NEAR(double(out1 - out0), 2.0 * (aux1 - aux0), 2.0);
  // Disabled, it raises nothing.
  ASSERT_TRUE(card_.DisableAuxVerticalInterrupt());
  EXPECT_FALSE(card_.WaitForInterrupt(eAuxVerticalInterrupt, 80));
}

TEST_F(Verticals, ChannelTablesAndBounds) {
  const InterruptType outputs[8] = {eOutput1, eOutput2, eOutput3, eOutput4,
                                    eOutput5, eOutput6, eOutput7, eOutput8};
  const InterruptType inputs[8] = {eInput1, eInput2, eInput3, eInput4,
                                   eInput5, eInput6, eInput7, eInput8};
  for (uint32_t channel = 0; channel < 8; ++channel) {
    for (bool input : {false, true}) {
      const InterruptType type = (input ? inputs : outputs)[channel];
      ASSERT_TRUE(input ? card_.EnableInputInterrupt(channel)
                        : card_.EnableOutputInterrupt(channel));
      EXPECT_EQ(EnableWord(type / 32), 1u << (type % 32)) << "channel " << channel;
      ASSERT_TRUE(input ? card_.DisableInputInterrupt(channel)
                        : card_.DisableOutputInterrupt(channel));
      EXPECT_EQ(EnableWord(type / 32), 0u);
    }
  }
  // Channel 8 and type 41 are outside the tables: refused, nothing changes.
  uint32_t count = 5;
  EXPECT_FALSE(card_.EnableOutputInterrupt(8));
  EXPECT_FALSE(card_.SubscribeInputVerticalEvent(8));
  EXPECT_FALSE(card_.GetInputVerticalInterruptCount(count, 8));
  EXPECT_FALSE(card_.WaitForInputFieldID(0, 8));
  const auto bad = static_cast<InterruptType>(41);
  EXPECT_FALSE(card_.EnableInterrupt(bad));
  EXPECT_FALSE(card_.SubscribeEvent(bad));
  EXPECT_FALSE(card_.GetEventCount(bad, count));
  EXPECT_FALSE(card_.SetEventCount(bad, 1));
  EXPECT_FALSE(card_.getInterruptCount(bad, count));
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(EnableWord(0) | EnableWord(1), 0u);
  // The fixed count forms refuse a null pointer.
  EXPECT_FALSE(card_.GetOutput1InterruptCount(nullptr));
  EXPECT_FALSE(card_.GetAudioInterruptCount(nullptr));
  EXPECT_FALSE(card_.GetInput8EventCount(nullptr));
  // Event-count setters and getters meet on the same member.
  ASSERT_TRUE(card_.SetInput8EventCount(42));
  ASSERT_TRUE(card_.GetInputVerticalEventCount(count, 7));
  EXPECT_EQ(count, 42u);
}

}  // namespace
