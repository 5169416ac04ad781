// kivoctl's mixer subcommand against the simulated card: the names it takes and shows are those
// of the processor's control register fields (the names procdesk's buttons carry), and bad
// names, processors and combinations are refused with one line and nothing written.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kivo/card/card.h"
#include "tests/support/kivoctl_run.h"
#include "tests/support/sim_dir.h"

namespace {

using kivo::testing::RunKivoctl;
using kivo::testing::ToolResult;

class KivoctlMixer : public kivo::testing::SimCardTest {
 protected:
  void SetUp() override { ASSERT_EQ(RunKivoctl("list").status, 0); }  // four processors
};

TEST_F(KivoctlMixer, SetsByNameAndShowsWhatTheRegisterHolds) {
  ToolResult r = RunKivoctl("mixer -p 3 --mode 'foreground off' --background UNSHAPED");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Video processor 3: Foreground Off, foreground Full Raster, background Unshaped\n");

  CKIVOCard card;
  VidProcMode mode{};
  VidProcLayerControl background{};
  ASSERT_TRUE(card.GetMixerMode(2, mode));
  ASSERT_TRUE(card.GetMixerBackgroundControl(2, background));
  EXPECT_EQ(mode, VidProcModeForegroundOff);
  EXPECT_EQ(background, LayerControlUnshaped);

  // A layer control without a name shows as its number.
  ASSERT_TRUE(card.SetMixerForegroundControl(0, static_cast<VidProcLayerControl>(3)));
  r = RunKivoctl("--json mixer");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto all = nlohmann::json::parse(r.out);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0]["foreground"], "3");
  EXPECT_EQ(all[2]["mode"], "Foreground Off");
}

TEST_F(KivoctlMixer, RefusesBadNamesAndProcessorsWithoutWriting) {
  const struct {
    const char* args;
    const char* error;
  } kCases[] = {
      {"mixer -p 1 --mode blend",
       "kivoctl: unknown mode 'blend' (one of 'Foreground On', 'Mix', 'Split', 'Foreground "
       "Off')\n"},
      {"mixer -p 1 --mode mix --foreground soft",
       "kivoctl: unknown layer control 'soft' (one of 'Full Raster', 'Shaped', 'Unshaped')\n"},
      {"mixer --mode mix", "kivoctl: --mode, --foreground and --background need --processor\n"},
  };
  for (const auto& c : kCases) {
    const ToolResult r = RunKivoctl(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.err, c.error) << c.args;
  }
  CKIVOCard card;
  VidProcMode mode{};
  ASSERT_TRUE(card.GetMixerMode(0, mode));
  EXPECT_EQ(mode, VidProcModeForegroundOn);
}

}  // namespace
