// Interrupt enables, event subscriptions, counts and waits through the backend and the
// simulated driver.

#include <gtest/gtest.h>

#include <thread>

#include "card/card.h"
#include "platform/events.h"
#include "sim/sim_store.h"
#include "tests/support/sim_dir.h"

namespace {

using kivo::sim::LoadWord;
using kivo::sim::StoreWord;

class Interrupts : public kivo::testing::SimCardTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(card_.IsOpen());
    mapping_ = kivo::sim::MapCard(kivo::sim::ListCards().at(0));
  }
  kivo::sim::SimCardHeader& Header() { return *mapping_->view().header; }

  CKIVOCard card_;
  std::shared_ptr<kivo::sim::SimMapping> mapping_;
};

TEST_F(Interrupts, SubscribingTwiceCreatesOneEvent) {
  kivo::platform::EventHandle first = 0, second = 0;
  ASSERT_TRUE(card_.ConfigureSubscription(true, eAudioInWrap, first));
  EXPECT_NE(first, 0u);
  EXPECT_TRUE(card_.ConfigureSubscription(true, eAudioInWrap, second));
  EXPECT_EQ(second, first);

  kivo::platform::EventHandle gone = first;
  EXPECT_TRUE(card_.ConfigureSubscription(false, eAudioInWrap, gone));
  EXPECT_EQ(gone, 0u);
  EXPECT_FALSE(kivo::platform::EventSignal(first));  // the event was closed
  EXPECT_TRUE(card_.ConfigureSubscription(false, eAudioInWrap, gone));  // nothing held
}

TEST_F(Interrupts, WaitConsumesOneSignalOfTheSubscribedEvent) {
  kivo::platform::EventHandle event = 0;
  ASSERT_TRUE(card_.ConfigureSubscription(true, eOutput1, event));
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

TEST_F(Interrupts, EnableBitsAndCounts) {
  ASSERT_TRUE(card_.ConfigureInterrupt(true, eOutput8));  // type 40: second enable word
  ASSERT_TRUE(card_.ConfigureInterrupt(true, eInput1));
  EXPECT_EQ(LoadWord(Header().interruptEnable[0]), 1u << eInput1);
  EXPECT_EQ(LoadWord(Header().interruptEnable[1]), 1u << (eOutput8 - 32));
  ASSERT_TRUE(card_.ConfigureInterrupt(false, eOutput8));
  EXPECT_EQ(LoadWord(Header().interruptEnable[1]), 0u);
  EXPECT_FALSE(card_.ConfigureInterrupt(true, static_cast<InterruptType>(41)));

  StoreWord(Header().interruptCount[eInput2], 7);
  uint32_t count = 0;
  ASSERT_TRUE(card_.getInterruptCount(eInput2, count));
  EXPECT_EQ(count, 7u);
}

TEST_F(Interrupts, SwitchingDesignKeepsInterruptsOffWithoutErrorBoxes) {
  ASSERT_TRUE(card_.ConfigureInterrupt(true, eOutput1));
  EXPECT_TRUE(card_.SwitchBitfile(static_cast<uint32_t>(card_.GetDeviceID()), 3));
  EXPECT_EQ(LoadWord(Header().interruptEnable[0]), 0u);
  EXPECT_EQ(LoadWord(Header().loadedDesign), 3u);
}

}  // namespace
