// Interrupt enables, event subscriptions, counts and waits through the backend and the
// simulated driver.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kivo/card/card.h"
#include "kivo/platform/events.h"
#include "kivo/sim/sim_store.h"
#include "tests/support/opened_card.h"

namespace {

using kivo::sim::LoadWord;
using kivo::sim::StoreWord;

class Interrupts : public kivo::testing::OpenedCardTest {};

TEST_F(Interrupts, SubscribingTwiceCreatesOneEvent) {
  kivo::platform::EventHandle first = 0, second = 0;
  ASSERT_TRUE(card_.ConfigureSubscription(true, eAudioInWrap, first));
  EXPECT_NE(first, 0u);
  EXPECT_TRUE(card_.ConfigureSubscription(true, eAudioInWrap, second));
  EXPECT_EQ(second, first);

  // Cancelling sets the handle passed in to zero, so a copy goes in and first keeps the old value
  // for the probe below.
  kivo::platform::EventHandle gone = first;
  EXPECT_TRUE(card_.ConfigureSubscription(false, eAudioInWrap, gone));
  EXPECT_EQ(gone, 0u);
  EXPECT_FALSE(kivo::platform::EventSignal(first));                     // the event was closed
  EXPECT_TRUE(card_.ConfigureSubscription(false, eAudioInWrap, gone));  // nothing held
}

TEST_F(Interrupts, WaitConsumesOneSignalOfTheSubscribedEvent) {
  kivo::platform::EventHandle event = 0;
  ASSERT_TRUE(card_.ConfigureSubscription(true, eOutput1, event));
  // It does not matter whether the signal or the wait comes first: a signal sent early stays
  // pending in the auto-reset event until a wait takes it.
  std::thread raiser([event] { kivo::platform::EventSignal(event); });
  EXPECT_TRUE(card_.WaitForInterrupt(eOutput1, 2000));
  raiser.join();
  EXPECT_FALSE(card_.WaitForInterrupt(eOutput1, 20));  // auto-reset: the signal was consumed
}

TEST_F(Interrupts, CloseCancelsSubscriptions) {
  kivo::platform::EventHandle event = 0;
  ASSERT_TRUE(card_.ConfigureSubscription(true, eInput3, event));
  ASSERT_TRUE(card_.Close());
  EXPECT_FALSE(kivo::platform::EventSignal(event));
}

// Every held subscription goes with Close, whatever its type; after a reopen a subscription is
// made with the driver again.
TEST_F(Interrupts, CloseCancelsSubscriptionsOfEveryType) {
  const InterruptType types[] = {
      eInterruptMask,    eGetIntCount,    eWrapRate,          eAuxVerticalInterrupt,
      ePushButtonChange, eLowPower,       eDisplayFIFO,       eSATAChange,
      eTemp1High,        eTemp2High,      ePowerButtonChange, eUart2Tx,
      eUart2Rx,          eInterruptMask2, eOutput1,           eInput5};
  // Filled in the order of types, so that index i names the type of a handle that outlived Close.
  std::vector<kivo::platform::EventHandle> events;
  for (InterruptType type : types) {
    kivo::platform::EventHandle event = 0;
    ASSERT_TRUE(card_.ConfigureSubscription(true, type, event)) << type;
    events.push_back(event);
  }
  ASSERT_TRUE(card_.Close());
  for (size_t i = 0; i < events.size(); ++i)
    EXPECT_FALSE(kivo::platform::EventSignal(events[i])) << "type " << types[i] << " leaked";

  ASSERT_TRUE(card_.Open(0));
  for (InterruptType type : types) {
    // The driver takes an event record of type 12 for a count query: it holds no such
    // subscription, so its cancellation is refused (Close closed the event all the same).
    if (type == eGetIntCount) continue;
    kivo::platform::EventHandle event = 0;
    ASSERT_TRUE(card_.ConfigureSubscription(true, type, event)) << type;
    // A successful signal shows that the reopened card handed out a live event, not a handle left
    // over from before Close.
    EXPECT_TRUE(kivo::platform::EventSignal(event)) << type;
    // The driver knows the subscription: cancelling it succeeds.
    EXPECT_TRUE(card_.ConfigureSubscription(false, type, event)) << type;
    EXPECT_EQ(event, 0u);
  }
}

TEST_F(Interrupts, TypesAbove40AreRefused) {
  const auto type41 = static_cast<InterruptType>(41);
  kivo::platform::EventHandle event = 0;
  EXPECT_FALSE(card_.ConfigureSubscription(true, type41, event));
  EXPECT_EQ(event, 0u);
  EXPECT_FALSE(card_.ConfigureInterrupt(true, type41));
  // Starts at 5 rather than 0, so a refused query that still wrote a zero would be noticed.
  uint32_t count = 5;
  EXPECT_FALSE(card_.getInterruptCount(type41, count));
  EXPECT_EQ(count, 5u);
  EXPECT_FALSE(card_.WaitForInterrupt(type41, 1));
}

TEST_F(Interrupts, EnableBitsAndCounts) {
  // Each enable word holds 32 types: type 40 falls in word 1 at bit 40 - 32 = 8, so that word must
  // read 0x100.
  ASSERT_TRUE(card_.ConfigureInterrupt(true, eOutput8));  // type 40: second enable word
  ASSERT_TRUE(card_.ConfigureInterrupt(true, eInput1));
  EXPECT_EQ(LoadWord(Header().interruptEnable[0]), 1u << eInput1);
  EXPECT_EQ(LoadWord(Header().interruptEnable[1]), 1u << (eOutput8 - 32));
  ASSERT_TRUE(card_.ConfigureInterrupt(false, eOutput8));
  EXPECT_EQ(LoadWord(Header().interruptEnable[1]), 0u);
  EXPECT_FALSE(card_.ConfigureInterrupt(true, static_cast<InterruptType>(41)));

  // The count is planted in the simulated header, indexed by type, so no interrupt has to be
  // raised to have something to read.
  StoreWord(Header().interruptCount[eInput2], 7);
  uint32_t count = 0;
  ASSERT_TRUE(card_.getInterruptCount(eInput2, count));
  EXPECT_EQ(count, 7u);
}

TEST_F(Interrupts, SwitchingDesignKeepsInterruptsOffWithoutErrorBoxes) {
  ASSERT_TRUE(card_.ConfigureInterrupt(true, eOutput1));
  EXPECT_TRUE(card_.SwitchBitfile(static_cast<uint32_t>(card_.GetDeviceID()), 3));
  // The enable word must read zero after the design change although an interrupt was switched on
  // just before it.
  EXPECT_EQ(LoadWord(Header().interruptEnable[0]), 0u);
  EXPECT_EQ(LoadWord(Header().loadedDesign), 3u);
}

}  // namespace
