// A fresh simulated card boots as a real card: its design loaded, the installed bitfile in its
// flash, every channel at the device's default format in 8-bit YCbCr and display mode; a blank
// card (sim create --blank, sim reset --blank) has every register at 0 instead.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "kivo/card/card.h"
#include "kivo/hardware/design_names.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_table.h"
#include "kivo/hardware/register_tables.h"
#include "tests/support/kivoctl_run.h"
#include "tests/support/sim_card.h"

namespace {

using kivo::testing::RunKivoctl;
using kivo::testing::ToolResult;

class BootedCard : public kivo::testing::SimCardTest {
 protected:
  // Cards that enumeration creates here boot.
  BootedCard() { unsetenv("KIVO_SIM_BLANK"); }
};

TEST_F(BootedCard, EveryDeviceBootsItsDesignAndDefaultFormatOnEveryChannel) {
  for (uint32_t id : KnownDeviceIDs()) {
    SCOPED_TRACE(DeviceIDToName(id, false));
    kivo::testing::RemoveAllCards(sim_dir_);
    kivo::testing::SimCard sim(id, kivo::sim::PowerOn::kBooted);
    CKIVOCard card;
    ASSERT_TRUE(card.IsOpen());
    const KIVOVideoFormat expected = DeviceSupportsVideoFormat(id, KIVO_FORMAT_1080i_5994)
                                         ? KIVO_FORMAT_1080i_5994
                                         : KIVO_FORMAT_525_5994;
    KIVOVideoFormat format = KIVO_FORMAT_UNKNOWN;
    ASSERT_TRUE(card.GetVideoFormat(format, 0));
    EXPECT_EQ(format, expected);
    for (uint32_t channel = 0; channel < kivo::sim::PoweredChannels(id); ++channel) {
      KIVOFrameBufferFormat fb = KIVO_FBF_ARGB;
      KIVOMode mode = KIVOModeCapture;
      EXPECT_TRUE(card.GetFrameBufferFormat(channel, fb));
      EXPECT_TRUE(card.GetMode(channel, mode));
      EXPECT_EQ(fb, KIVO_FBF_8BIT_YCBCR) << "channel " << channel + 1;
      EXPECT_EQ(mode, KIVOModeDisplay) << "channel " << channel + 1;
      EXPECT_EQ(sim.Get(kGlobalControlRegs[channel]), sim.Get(0)) << "channel " << channel + 1;
    }
    // The loaded design and the installed bitfile, from the flash or the driver.
    BitfileInformation info{};
    ASSERT_TRUE(card.DriverGetBitFileInformation(info, 0));
    EXPECT_EQ(info.bitfileType, kivo::DeviceBitfileTypeCode(id));
    std::string date, time;
    uint32_t length = 0;
    ASSERT_TRUE(card.GetInstalledBitfileInfo(length, date, time));
    EXPECT_EQ(date, kivo::sim::kInstalledDate);
    EXPECT_EQ(time, kivo::sim::kInstalledTime);
    EXPECT_EQ(std::string(info.partNameStr), kivo::sim::kInstalledPart);
  }
}

TEST_F(BootedCard, KivoctlShowsTheBootedCardAndBlankOnesOnRequest) {
  ToolResult status = RunKivoctl("status");  // enumeration makes board 0
  ASSERT_EQ(status.status, 0) << status.err;
  EXPECT_NE(status.out.find("Video format: 1080i 59.94"), std::string::npos) << status.out;
  const ToolResult info = RunKivoctl("info");
  EXPECT_NE(info.out.find("Bitfile:           pellin_tempest, 2026/11/30 at 12:00:00"),
            std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("Loaded design:     41 (pellin_tempest)"), std::string::npos)
      << info.out;
  const ToolResult flash = RunKivoctl("flash info");
  EXPECT_NE(flash.out.find("Part:    7k325tffg900"), std::string::npos) << flash.out;

  // A blank card, created so or reset so, has no design and no format; a reset boots it again
  // (its flash keeps what it holds: erased, or the installed bitfile).
  ASSERT_EQ(RunKivoctl("sim create --blank").status, 0);
  const ToolResult blank = RunKivoctl("-b 1 info");
  EXPECT_NE(blank.out.find("Bitfile:           Unavailable"), std::string::npos) << blank.out;
  EXPECT_NE(blank.out.find("Loaded design:     none"), std::string::npos) << blank.out;
  EXPECT_NE(RunKivoctl("-b 1 status").out.find("Video format: Unsupported format"),
            std::string::npos);
  ASSERT_EQ(RunKivoctl("-b 1 sim reset").status, 0);
  EXPECT_NE(RunKivoctl("-b 1 status").out.find("Video format: 1080i 59.94"), std::string::npos);
  ASSERT_EQ(RunKivoctl("sim reset --blank").status, 0);
  EXPECT_NE(RunKivoctl("status").out.find("Video format: Unsupported format"), std::string::npos);
  EXPECT_NE(RunKivoctl("flash info").out.find("Part:    7k325tffg900"), std::string::npos);
}

TEST(BlankByDefaultInTests, TheTestSupportMakesBlankCards) {
  kivo::testing::SimDir dir;
  CKIVOCard card;  // enumeration creates board 0 under KIVO_SIM_BLANK=1
  ASSERT_TRUE(card.IsOpen());
  uint32_t global = 1, control = 1;
  EXPECT_TRUE(card.ReadRegister(0, &global));
  EXPECT_TRUE(card.ReadRegister(1, &control));
  EXPECT_EQ(global, 0u);
  EXPECT_EQ(control, 0u);
}

}  // namespace
