// The control panel on a card served by kivod (what KIVO_HOST chooses for procdesk): clicks
// reach the served card and refreshes follow changes made there.

#include <gtest/gtest.h>

#include "kivo/card/card.h"
#include "procdesk/vidproc_panel.h"
#include "tests/remote/remote_test_support.h"
#include "tests/support/sim_dir.h"

namespace kivo::testing {
namespace {

constexpr int kFileOctet = 14;

class RemotePanelTest : public SimCardTest {
 protected:
  // The served card, seen locally (kivod shares this test's card directory).
  CKIVOCard local_;
};

TEST_F(RemotePanelTest, PanelDrivesAndFollowsTheServedCard) {
  Kivod server(kFileOctet);
  procdesk::VidProcPanel panel(0, 2, server.address());
  panel.BuildPanelWindow();
  EXPECT_STREQ(panel.window()->label(), "PellinTempestVideo Processing 2 Control");

  panel.modeButton(1)->do_callback();  // "Mix"
  uint32_t mode = 0;
  ASSERT_TRUE(local_.ReadRegister(247, &mode, 0x3000000, 24));
  EXPECT_EQ(mode, 1u);

  ASSERT_TRUE(local_.WriteRegister(247, 2, 0x3000000, 24));  // "Split", set elsewhere
  panel.RefreshPanel();
  EXPECT_TRUE(panel.modeButton(2)->value());
  EXPECT_FALSE(panel.modeButton(1)->value());
  EXPECT_GE(CountLines(server.Log(), "connection from"), 3);  // one per action
}

TEST_F(RemotePanelTest, PanelWithoutAServerShowsNoCard) {
  const std::string nobody = LoopbackAddress(kFileOctet, kAddressAttempts);
  procdesk::VidProcPanel panel(0, 1, nobody);
  panel.BuildPanelWindow();
  const uint32_t before = [&] {
    uint32_t v = 0;
    local_.ReadRegister(9, &v);
    return v;
  }();
  panel.modeButton(3)->do_callback();
  uint32_t after = 0;
  ASSERT_TRUE(local_.ReadRegister(9, &after));
  EXPECT_EQ(after, before);  // the local card is not touched
}

}  // namespace
}  // namespace kivo::testing
