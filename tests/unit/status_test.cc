// CKIVOStatus's texts against the simulated card: a card carrying signals, a card without, a card
// whose status reads fail, and the card's own video format.

#include "kivo/signals/status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivo/hardware/device_table.h"
#include "kivo/platform/error_box.h"
#include "kivo/sim/sim_inputs.h"
#include "tests/support/sim_card.h"

namespace {

using kivo::sim::SetSimInputSignal;
using kivo::testing::SimCard;
using kivo::testing::SimCardTest;

// The error box handler is a plain function with no context argument, so what it records has to
// live at namespace scope. The list outlives a single test.
std::vector<std::string> errorBoxTexts;
void RecordErrorBox(const char*, const char* text) { errorBoxTexts.push_back(text); }

// Records error box messages for the length of one test. The constructor empties the list before
// it installs the recorder, so messages from an earlier test are not counted, and the destructor
// removes the recorder so that it does not stay active after the test.
class StatusTexts : public SimCardTest {
 protected:
  StatusTexts() {
    errorBoxTexts.clear();
    kivo::platform::SetErrorBoxHandler(RecordErrorBox);
  }
  ~StatusTexts() override { kivo::platform::SetErrorBoxHandler(nullptr); }

  // Every query's text, in slot order, each into a text that held something before.
  std::vector<std::string> AllInputTexts(CKIVOStatus& status) {
    // The expected lists rely on this order: positions 0 to 7 are the SDI inputs, 8 is HDMI, 9 is
    // analog and 10 is the reference.
    void (CKIVOStatus::*const queries[])(std::string&) = {
        &CKIVOStatus::GetSDIIn1FormatString,   &CKIVOStatus::GetSDIIn2FormatString,
        &CKIVOStatus::GetSDIIn3FormatString,   &CKIVOStatus::GetSDIIn4FormatString,
        &CKIVOStatus::GetSDIIn5FormatString,   &CKIVOStatus::GetSDIIn6FormatString,
        &CKIVOStatus::GetSDIIn7FormatString,   &CKIVOStatus::GetSDIIn8FormatString,
        &CKIVOStatus::GetHDMIInFormatString,   &CKIVOStatus::GetAnalogInFormatString,
        &CKIVOStatus::GetReferenceFormatString};
    std::vector<std::string> texts;
    for (auto query : queries) {
      // A query that left its argument alone or appended to it would show "stale" in the result.
      std::string text = "stale";
      (status.*query)(text);
      texts.push_back(text);
    }
    return texts;
  }
};

TEST_F(StatusTexts, NamesTheSignalOnEveryInput) {
  SimCard sim(DEVICE_ID_PELLIN_TEMPEST);
  const KIVOVideoFormat signals[] = {KIVO_FORMAT_1080i_5994,    KIVO_FORMAT_1080i_5000,
                                     KIVO_FORMAT_720p_5994,     KIVO_FORMAT_525_5994,
                                     KIVO_FORMAT_625_5000,      KIVO_FORMAT_1080p_2997,
                                     KIVO_FORMAT_1080p_2K_2400, KIVO_FORMAT_1556psf_2K_2500};
  // Input indexes are 0-based while the query names count from 1, so signals[4], 625 at 50, is
  // what GetSDIIn5FormatString reports.
  for (uint32_t input = 0; input < 8; ++input)
    ASSERT_TRUE(SetSimInputSignal(sim.view(), input, signals[input], nullptr));
  ASSERT_TRUE(
      SetSimInputSignal(sim.view(), kDeviceInputReference, KIVO_FORMAT_1080i_5000, nullptr));
  CKIVOStatus status;
  // The two empty texts are HDMI and analog, which were given no signal.
  EXPECT_EQ(AllInputTexts(status),
            (std::vector<std::string>{"1080i 59.94", "1080i 50.00", "720p 59.94", "525 59.94",
                                      "625 50.00", "1080p 29.97", "1080p 2K 24.00",
                                      "1556psf 2K 25.00", "", "", "1080i 50.00"}));
  std::string text = "stale";
  status.GetDeviceString(text);
  EXPECT_EQ(text, "PellinTempest");
  // Asking by source must give the same text as the input's own query, here SDI input 5.
  status.GetInputFormatString(KIVO_INPUTSOURCE_SDI5, text);
  EXPECT_EQ(text, "625 50.00");
  // Sources that are no format input, and values past the last source.
  for (uint32_t source : {4u, 12u, 18u, 25u, 200u}) {
    // The reset on each pass proves that this source produced the empty text, not the one before
    // it.
    text = "stale";
    status.GetInputFormatString(static_cast<KIVOInputSource>(source), text);
    EXPECT_EQ(text, "") << source;
  }
}

TEST_F(StatusTexts, HDMIAndAnalogThroughEitherQuery) {
  SimCard sim(DEVICE_ID_MARAV_BASALT);
  ASSERT_TRUE(SetSimInputSignal(sim.view(), kDeviceInputHDMI, KIVO_FORMAT_720p_50, nullptr));
  ASSERT_TRUE(SetSimInputSignal(sim.view(), kDeviceInputAnalog, KIVO_FORMAT_525_5994, nullptr));
  CKIVOStatus status;
  std::string hdmi, analog, bySource;
  status.GetHDMIInFormatString(hdmi);
  // This format's text has no decimals, unlike "1080i 50.00", so the rate cannot be assumed to be
  // printed in one style.
  EXPECT_EQ(hdmi, "720p 50");
  status.GetInputFormatString(KIVO_INPUTSOURCE_HDMI, bySource);
  EXPECT_EQ(bySource, hdmi);
  status.GetAnalogInFormatString(analog);
  EXPECT_EQ(analog, "525 59.94");
  status.GetInputFormatString(KIVO_INPUTSOURCE_ANALOG, bySource);
  EXPECT_EQ(bySource, analog);
}

TEST_F(StatusTexts, NoSignalAndUnreadableStatusGiveEmptyTexts) {
  SimCard sim(DEVICE_ID_PELLIN_TEMPEST);
  CKIVOStatus status;
  // A missing signal gives an empty text on all eleven queries. The same status object is used
  // again below, so the later results must come from fresh reads.
  EXPECT_EQ(AllInputTexts(status), std::vector<std::string>(11, ""));

  for (uint32_t input = 0; input < 8; ++input)
    ASSERT_TRUE(SetSimInputSignal(sim.view(), input, KIVO_FORMAT_1080i_5000, nullptr));
  ASSERT_TRUE(SetSimInputSignal(sim.view(), kDeviceInputReference, KIVO_FORMAT_525_5994, nullptr));
  // One failing register blanks every input it serves: 22 takes out SDI 1, SDI 2 and the
  // reference, and 459 takes out SDI 7 and 8. Inputs 3 to 6 still report. HDMI and analog are
  // empty because no signal was set on them.
  sim.FailReads({22, 459});  // inputs 1, 2 and the reference; inputs 7 and 8
  EXPECT_EQ(AllInputTexts(status),
            (std::vector<std::string>{"", "", "1080i 50.00", "1080i 50.00", "1080i 50.00",
                                      "1080i 50.00", "", "", "", "", ""}));
}

TEST_F(StatusTexts, VideoFormatOfChannelOne) {
  SimCard sim(DEVICE_ID_PELLIN_TEMPEST);
  CKIVOStatus status(0, true);  // failures shown in the error box
  std::string text = "stale";
  // The format text is formed from three separate settings, so standard, rate and geometry are all
  // set before the query.
  ASSERT_TRUE(status.SetStandard(KIVO_STANDARD_720));
  ASSERT_TRUE(status.SetFrameRate(KIVO_FRAMERATE_6000));
  ASSERT_TRUE(status.SetFrameGeometry(KIVO_FG_1280x720));
  status.GetVideoFormatString(text);
  EXPECT_EQ(text, "720p 60.00");
  EXPECT_TRUE(errorBoxTexts.empty());

  // A standard that forms no format: the fixed text, and the card's own message in the box.
  ASSERT_TRUE(status.SetStandard(KIVO_STANDARD_UNKNOWN));
  status.GetVideoFormatString(text);
  EXPECT_EQ(text, "Unsupported format");
  // The list has exactly one element, so setting the unknown standard raised no message of its own
  // and the query reported once.
  EXPECT_EQ(errorBoxTexts, std::vector<std::string>{"Unsupported video standard requested."});

  // 1080p at 120 outside quad geometry runs in no named format: empty, no message.
  errorBoxTexts.clear();
  ASSERT_TRUE(status.SetStandard(KIVO_STANDARD_1080p));
  ASSERT_TRUE(status.SetFrameRate(KIVO_FRAMERATE_12000));
  ASSERT_TRUE(status.SetFrameGeometry(KIVO_FG_1920x1080));
  text = "stale";
  status.GetVideoFormatString(text);
  // The empty text marks settings that are accepted but have no format name; "Unsupported format"
  // is kept for a standard that forms none.
  EXPECT_EQ(text, "");
  EXPECT_TRUE(errorBoxTexts.empty());
}

TEST_F(StatusTexts, DeviceNameOfUnknownAndMissingDevices) {
  SimCard sim(DEVICE_ID_PELLIN_TEMPEST);
  CKIVOStatus status;
  std::string text;
  // Register 50 is RegBoardID. Overwriting it after the status object was opened changes the
  // device name, so the name is looked up at query time.
  sim.Set(50, 0x12345678);
  status.GetDeviceString(text);
  EXPECT_EQ(text, "???");
  kivo::sim::StoreWord(sim.header().unplugged, 1);
  status.GetDeviceString(text);
  EXPECT_EQ(text, "(Not Found)");
}

}  // namespace
