// The control panel against the simulated card, without the event loop: the window and its
// widgets, the title, what each refresh shows, and what each callback writes.

#include "procdesk/vidproc_panel.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kivo/platform/error_box.h"
#include "procdesk/command_line.h"
#include "procdesk/panel_state.h"
#include "kivo/sim/sim_store.h"
#include "tests/support/sim_dir.h"

namespace {

using kivo::sim::LoadWord;
using kivo::sim::StoreWord;
using procdesk::VidProcPanel;

// Lives at namespace scope because the handler is installed as a plain function and has no fixture
// to write to. Each test starts with it cleared and must end with it empty.
std::vector<std::string> g_errorBoxes;
void CollectErrorBox(const char* title, const char* text) {
  g_errorBoxes.push_back(std::string(title) + ": " + text);
}

// Board 0 is the default simulated card: PellinTempest, four video processors.
class PanelTest : public kivo::testing::SimCardTest {
 protected:
  // Old messages are dropped before the handler goes in, so anything found in TearDown belongs to
  // this test. The mapping gives the tests their own route to the card's registers, separate from
  // the panel's, so they can change the hardware behind the panel and check what it wrote.
  void SetUp() override {
    g_errorBoxes.clear();
    kivo::platform::SetErrorBoxHandler(CollectErrorBox);
    mapping_ = kivo::sim::MapCard(kivo::sim::ListCards().at(0));
    ASSERT_NE(mapping_, nullptr);
  }
  void TearDown() override {
    kivo::platform::SetErrorBoxHandler(nullptr);
    // The streamed front() is evaluated only when the expectation fails, which means the vector
    // holds at least one entry, so it never runs on an empty one.
    EXPECT_TRUE(g_errorBoxes.empty()) << g_errorBoxes.front();
  }

  VidProcPanel& Build(int32_t board, uint32_t vidProc) {
    // The new panel is constructed before the assignment destroys the previous one. References and
    // widget pointers from an earlier Build dangle after this line, so tests that build in a loop
    // must fetch them again on each pass.
    panel_ = std::make_unique<VidProcPanel>(board, vidProc);
    panel_->BuildPanelWindow();
    return *panel_;
  }

  // Goes straight to the mapped registers, so it still works while the card is marked unplugged.
  // The unplugged test relies on that to change register 9 and read it back.
  uint32_t Reg(uint32_t n) { return LoadWord(*mapping_->view().Register(n)); }
  void SetReg(uint32_t n, uint32_t value) { StoreWord(*mapping_->view().Register(n), value); }
  std::vector<uint32_t> Registers() {
    std::vector<uint32_t> all(512);
    for (uint32_t r = 0; r < all.size(); ++r) all[r] = Reg(r);
    return all;
  }
  // Registers that differ from `before`.
  std::vector<uint32_t> Changed(const std::vector<uint32_t>& before) {
    // Register numbers come out in ascending order, so callers can compare with a literal vector.
    // Only values are compared: a write that stores what was already there goes unnoticed, so a
    // test must first put the register in a state that the expected write will alter.
    std::vector<uint32_t> changed;
    for (uint32_t r = 0; r < before.size(); ++r) {
      if (Reg(r) != before[r]) changed.push_back(r);
    }
    return changed;
  }
  void SetUnplugged(bool unplugged) {
    StoreWord(mapping_->view().header->unplugged, unplugged ? 1 : 0);
  }
  void FailReads(uint32_t reg) {
    // Uses the first fault slot only, so a second call replaces the register chosen by the first.
    // The slot is filled before faults are armed, so that arming takes effect with the right
    // register in place.
    StoreWord(mapping_->view().header->failRead[0], reg);
    StoreWord(mapping_->view().header->faultsArmed, 1);
  }
  static std::string Snapshot(const VidProcPanel& panel) {
    return procdesk::DescribePanel(panel, 0);
  }
  // A value of the form "key=value" in a snapshot.
  static std::string Shown(const VidProcPanel& panel, const std::string& key) {
    const std::string text = Snapshot(panel);
    // The leading line feed ties the key to the start of a line, so "mode" cannot match the tail
    // of a longer key. It also means the first line of the snapshot, "refresh=", cannot be looked
    // up this way.
    const size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) return "<missing " + key + ">";
    // Skips the line feed, the key and the equals sign: for "\nmode=Mix" found at p, the value
    // starts at p + 6. If no line feed follows, the length passed to substr is huge and is clamped
    // to the end of the text.
    const size_t start = at + key.size() + 2;
    return text.substr(start, text.find('\n', start) - start);
  }

  // Declared before panel_, so it is destroyed after it: the test's mapping of the card outlives
  // the panel.
  std::shared_ptr<kivo::sim::SimMapping> mapping_;
  std::unique_ptr<VidProcPanel> panel_;
};

TEST_F(PanelTest, WindowAndWidgetsAreLaidOutAsTheOperatorSeesThem) {
  const VidProcPanel& panel = Build(0, 1);
  const Fl_Double_Window* window = panel.window();
  EXPECT_EQ(window->w(), 530);
  EXPECT_EQ(window->h(), 200);
  EXPECT_EQ(window->resizable(), nullptr);
  // Fatal, because the child(0) to child(3) calls below do no range check of their own.
  ASSERT_EQ(window->children(), 4);

  struct Expected {
    const Fl_Widget* widget;
    const char* label;
    int x, y, w, h;
  };
  const Fl_Widget* modeGroup = window->child(0);
  const Fl_Widget* foregroundGroup = window->child(1);
  const Fl_Widget* backgroundGroup = window->child(2);
  // Coordinates are relative to the window, also for buttons inside a group. Buttons sit 5 pixels
  // inside their frame at a pitch of 25: the fourth mode button starts at 28 + 3 * 25 = 103 and
  // ends at 123, 5 above the frame's bottom edge at 23 + 105 = 128.
  const Expected widgets[] = {
      {modeGroup, "Video Processing Mode:", 5, 23, 170, 105},
      {panel.modeButton(0), "Foreground On", 10, 28, 160, 20},
      {panel.modeButton(1), "Mix", 10, 53, 160, 20},
      {panel.modeButton(2), "Split", 10, 78, 160, 20},
      {panel.modeButton(3), "Foreground Off", 10, 103, 160, 20},
      {foregroundGroup, "Foreground Control:", 180, 23, 170, 80},
      {panel.foregroundButton(0), "Full Raster", 185, 28, 160, 20},
      {panel.foregroundButton(1), "Shaped", 185, 53, 160, 20},
      {panel.foregroundButton(2), "Unshaped", 185, 78, 160, 20},
      {backgroundGroup, "Background Control:", 355, 23, 170, 80},
      {panel.backgroundButton(0), "Full Raster", 360, 28, 160, 20},
      {panel.backgroundButton(1), "Shaped", 360, 53, 160, 20},
      {panel.backgroundButton(2), "Unshaped", 360, 78, 160, 20},
      {window->child(3), "Mix Position", 5, 150, 520, 17},
  };
  for (const Expected& e : widgets) {
    SCOPED_TRACE(e.label);
    EXPECT_EQ(e.widget->x(), e.x);
    EXPECT_EQ(e.widget->y(), e.y);
    EXPECT_EQ(e.widget->w(), e.w);
    EXPECT_EQ(e.widget->h(), e.h);
    // The slider's label follows the mode; the fresh card is in mode 0.
    if (e.widget == panel.mixSlider()) continue;
    EXPECT_STREQ(e.widget->label(), e.label);
  }
  for (const Fl_Widget* group : {modeGroup, foregroundGroup, backgroundGroup}) {
    EXPECT_EQ(group->box(), FL_ENGRAVED_FRAME);
    EXPECT_EQ(group->align(), FL_ALIGN_TOP_LEFT);
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(panel.modeButton(i)->parent(), modeGroup);
    EXPECT_EQ(panel.modeButton(i)->type(), FL_RADIO_BUTTON);
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(panel.foregroundButton(i)->parent(), foregroundGroup);
    EXPECT_EQ(panel.backgroundButton(i)->parent(), backgroundGroup);
    EXPECT_EQ(panel.foregroundButton(i)->type(), FL_RADIO_BUTTON);
    EXPECT_EQ(panel.backgroundButton(i)->type(), FL_RADIO_BUTTON);
  }
  const Fl_Slider* slider = panel.mixSlider();
  EXPECT_EQ(window->child(3), slider);
  EXPECT_EQ(slider->type(), FL_HOR_SLIDER);
  EXPECT_EQ(slider->align(), FL_ALIGN_TOP_LEFT);
  EXPECT_EQ(slider->minimum(), 0);
  EXPECT_EQ(slider->maximum(), 4096);
  EXPECT_EQ(slider->step(), 1);
  // Split starts out inactive on the fresh card, although the slider follows split mode when the
  // hardware is in it.
  EXPECT_FALSE(panel.modeButton(2)->active());
}

TEST_F(PanelTest, TitleNamesTheCardAndTheProcessor) {
  // There is no space between the card name and "Video"; the comparison is exact. Numbers on both
  // sides of the range 1 to 4 fall back to the plain title even though board 0 itself opens.
  const std::pair<uint32_t, const char*> cases[] = {
      {1, "PellinTempestVideo Processing 1 Control"},
      {2, "PellinTempestVideo Processing 2 Control"},
      {3, "PellinTempestVideo Processing 3 Control"},
      {4, "PellinTempestVideo Processing 4 Control"},
      {0, "Video Processing Control"},
      {5, "Video Processing Control"},
      {7, "Video Processing Control"},
  };
  for (const auto& [vidProc, title] : cases) {
    EXPECT_STREQ(Build(0, vidProc).window()->label(), title) << "vid-proc " << vidProc;
  }
  // A card that does not open leaves the plain title.
  EXPECT_STREQ(Build(3, 1).window()->label(), "Video Processing Control");
}

TEST_F(PanelTest, CommandLineChoosesTheProcessorByTruncation) {
  // "2.9" must give 2, not 3. The title shows which processor was chosen, and the click confirms
  // it, since 247 is the control register of processor 2.
  const procdesk::Settings settings = procdesk::ParseCommandLine({"procdesk", "0", "2.9"});
  const VidProcPanel& panel = Build(settings.boardNumber, settings.vidProcNumber);
  EXPECT_STREQ(panel.window()->label(), "PellinTempestVideo Processing 2 Control");
  const auto before = Registers();
  panel.modeButton(3)->do_callback();
  EXPECT_EQ(Changed(before), std::vector<uint32_t>{247});
  EXPECT_EQ(Reg(247) >> 24 & 3, 3u);
}

// What a refresh shows for each mode of the hardware (vid-proc 1, register 9, coefficient 11).
TEST_F(PanelTest, RefreshShowsTheModeOnButtonsAndSlider) {
  struct Case {
    uint32_t mode, coefficient;
    const char* button;
    bool sliderActive;
    int sliderValue;
    const char* label;  // escaped as the snapshot shows it
  };
  // The rows run on one panel and their order matters, because the slider follows the coefficient
  // only in mix mode. There its value is the coefficient divided by 16, rounded down: 0x8000 gives
  // 2048, or 50.0 percent, and 0x1 gives 0. In row two 0x4000 would give 1024, but the mode is 0,
  // so 2048 stays from row one. Likewise the last row keeps 0 despite its 0x8000.
  const Case cases[] = {
      {1, 0x8000, "Mix", true, 2048, "Mix Position 50.0 Percent Foreground\\n"},
      {0, 0x4000, "Foreground On", false, 2048, "               "},
      {1, 0x10000, "Mix", true, 4096, "Mix Position 100.0 Percent Foreground\\n"},
      {3, 0x0, "Foreground Off", false, 4096, "              "},
      {2, 0x0, "Split", true, 4096, "Split Position"},
      {1, 0x1, "Mix", true, 0, "Mix Position 0.0 Percent Foreground\\n"},
      {2, 0x8000, "Split", true, 0, "Split Position"},
  };
  VidProcPanel& panel = Build(0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " coefficient " +
                 std::to_string(c.coefficient));
    // The mode sits in bits 24 and 25. Writing the whole register also sets both layer fields to
    // 0.
    SetReg(9, c.mode << 24);
    SetReg(11, c.coefficient);
    panel.RefreshPanel();
    EXPECT_EQ(Shown(panel, "mode"), c.button);
    EXPECT_EQ(panel.mixSlider()->active() != 0, c.sliderActive);
    EXPECT_EQ(panel.mixSlider()->value(), c.sliderValue);
    EXPECT_EQ(Shown(panel, "slider_label"), c.label);
  }
  // The label text is exact, line feed included; split stays selected though inactive.
  SetReg(9, 1u << 24);
  SetReg(11, 0x8000);
  panel.RefreshPanel();
  EXPECT_STREQ(panel.mixSlider()->label(), "Mix Position 50.0 Percent Foreground\n");
  SetReg(9, 2u << 24);
  panel.RefreshPanel();
  EXPECT_TRUE(panel.modeButton(2)->value());
  EXPECT_FALSE(panel.modeButton(2)->active());
  EXPECT_FALSE(panel.modeButton(1)->value());
}

TEST_F(PanelTest, RefreshShowsBothLayerControlsAndKeepsButtonsForControl3) {
  VidProcPanel& panel = Build(0, 4);  // register 488
  struct Case {
    uint32_t foreground, background;
    const char* shownForeground;
    const char* shownBackground;
  };
  // Order matters here too: a field value of 3 must leave the selection of the row before. Row two
  // keeps Shaped from row one, and row three keeps the Full Raster that row two set for the
  // background.
  const Case cases[] = {
      {1, 2, "Shaped", "Unshaped"},
      {3, 0, "Shaped", "Full Raster"},  // foreground 3: the buttons stay as they were
      {2, 3, "Unshaped", "Full Raster"},
      {0, 1, "Full Raster", "Shaped"},
  };
  for (const Case& c : cases) {
    // Foreground is bits 20 and 21, background bits 22 and 23. Row one writes 2 << 22 | 1 << 20,
    // which is 0x900000.
    SetReg(488, c.background << 22 | c.foreground << 20);
    panel.RefreshPanel();
    EXPECT_EQ(Shown(panel, "foreground"), c.shownForeground);
    EXPECT_EQ(Shown(panel, "background"), c.shownBackground);
  }
}

// Each button writes one field of the chosen processor's control register and nothing else.
TEST_F(PanelTest, ButtonsWriteTheirFieldOfTheChosenProcessorOnly) {
  // Indexed by processor number minus one. The register numbers follow no regular step, so they
  // are listed rather than computed.
  const uint32_t controlRegs[] = {9, 247, 485, 488};
  for (uint32_t vidProc = 1; vidProc <= 4; ++vidProc) {
    const uint32_t reg = controlRegs[vidProc - 1];
    VidProcPanel& panel = Build(0, vidProc);
    struct Click {
      Fl_Widget* button;
      uint32_t shift, value;
    };
    const Click clicks[] = {
        {panel.modeButton(1), 24, 1},       {panel.modeButton(3), 24, 3},
        {panel.modeButton(2), 24, 2},       {panel.modeButton(0), 24, 0},
        {panel.foregroundButton(2), 20, 2}, {panel.foregroundButton(1), 20, 1},
        {panel.foregroundButton(0), 20, 0}, {panel.backgroundButton(1), 22, 1},
        {panel.backgroundButton(2), 22, 2}, {panel.backgroundButton(0), 22, 0},
    };
    for (const Click& click : clicks) {
      SCOPED_TRACE(std::string(click.button->label()) + " of vid-proc " + std::to_string(vidProc));
      // Every other bit set, the field one value off.
      SetReg(reg, ~(3u << click.shift) | (click.value ^ 1) << click.shift);
      const auto before = Registers();
      // Runs the callback without a mouse press, so the radio button's own value is not switched
      // on first. The written field has to follow from which button was called.
      click.button->do_callback();
      EXPECT_EQ(Changed(before), std::vector<uint32_t>{reg});
      EXPECT_EQ(Reg(reg), ~(3u << click.shift) | click.value << click.shift);
    }
  }
}

TEST_F(PanelTest, SliderWritesTheCoefficientOnlyInMixMode) {
  VidProcPanel& panel = Build(0, 3);  // control 485, coefficient 486
  Fl_Slider* slider = panel.mixSlider();

  SetReg(485, 1u << 24);
  SetReg(486, 0x8000);
  panel.RefreshPanel();
  // Setting the value does not run the callback, so the snapshot taken next still shows the old
  // coefficient. The callback then writes 4096 * 16 = 65536.
  slider->value(4096);
  auto before = Registers();
  slider->do_callback();
  EXPECT_EQ(Changed(before), std::vector<uint32_t>{486});
  EXPECT_EQ(Reg(486), 65536u);
  panel.RefreshPanel();
  EXPECT_EQ(slider->value(), 4096);
  EXPECT_EQ(Shown(panel, "slider_label"), "Mix Position 100.0 Percent Foreground\\n");

  slider->value(1234.9);  // truncated
  slider->do_callback();
  // Truncation comes before scaling: 1234 * 16 = 19744, whereas scaling 1234.9 first would give
  // 19758.
  EXPECT_EQ(Reg(486), 1234u * 16);

  // Split (and every mode but mix): moving the slider writes nothing.
  for (const uint32_t mode : {2u, 0u, 3u}) {
    // The mode is set before the snapshot, so the test's own write is not counted. The coefficient
    // still holds 19744, and position 100 would write 1600, so a stray write would show.
    SetReg(485, mode << 24);
    panel.RefreshPanel();
    slider->value(100);
    before = Registers();
    slider->do_callback();
    EXPECT_TRUE(Changed(before).empty()) << "mode " << mode;
  }
}

TEST_F(PanelTest, UnpluggedCardLeavesTheWidgetsSilently) {
  VidProcPanel& panel = Build(0, 1);
  // Mix, background Unshaped and foreground Shaped: distinct from the defaults, so the later
  // comparison proves the widgets were kept and not reset.
  SetReg(9, 1u << 24 | 2u << 22 | 1u << 20);
  SetReg(11, 0x4000);
  panel.RefreshPanel();
  const std::string shown = Snapshot(panel);
  ASSERT_NE(shown.find("mode=Mix"), std::string::npos) << shown;

  SetUnplugged(true);
  // The hardware moves on while unplugged. A refresh that still read it would show Foreground Off,
  // and a click on Foreground On that got through would clear the mode field checked below.
  SetReg(9, 3u << 24);
  SetReg(11, 0);
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  panel.RefreshPanel();
  panel.modeButton(0)->do_callback();
  panel.foregroundButton(2)->do_callback();
  panel.mixSlider()->do_callback();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Snapshot(panel), shown);
  EXPECT_EQ(Reg(9), 3u << 24);

  // The same panel must pick up the card again without being rebuilt.
  SetUnplugged(false);
  panel.RefreshPanel();
  EXPECT_EQ(Shown(panel, "mode"), "Foreground Off");
}

TEST_F(PanelTest, CardThatNeverOpensKeepsTheToolkitDefaults) {
  VidProcPanel& panel = Build(1, 1);  // no board 1
  EXPECT_STREQ(panel.window()->label(), "Video Processing Control");
  EXPECT_EQ(Snapshot(panel),
            "refresh=0\ntitle=Video Processing Control\nmode=none\nforeground=none\n"
            "background=none\nsplit_active=0\nslider_active=1\nslider_value=0\n"
            "slider_label=Mix Position\n");
  // These are the registers of board 0, the mapped card, so the check shows that a panel for a
  // board that is not there does not write to this one instead.
  const auto before = Registers();
  panel.modeButton(1)->do_callback();
  panel.backgroundButton(1)->do_callback();
  panel.mixSlider()->value(50);
  panel.mixSlider()->do_callback();
  panel.RefreshPanel();
  EXPECT_TRUE(Changed(before).empty());
}

// A board number beyond the 16-bit board index names no card; it must not wrap onto board 0.
TEST_F(PanelTest, BoardNumberBeyondTheBoardIndexOpensNoCard) {
  // Both numbers have all of their low 16 bits zero, so cutting either down to 16 bits would give
  // board 0. Register 9 is set to mix beforehand: a wrapped panel would show Mix instead of none,
  // and the click would change the register.
  for (const int32_t board : {65536, -65536}) {
    SetReg(9, 1u << 24);
    VidProcPanel& panel = Build(board, 1);
    EXPECT_STREQ(panel.window()->label(), "Video Processing Control");
    const auto before = Registers();
    panel.modeButton(3)->do_callback();
    panel.RefreshPanel();
    EXPECT_TRUE(Changed(before).empty());
    EXPECT_EQ(Shown(panel, "mode"), "none");
  }
}

TEST_F(PanelTest, ProcessorOutsideOneToFourDoesNothing) {
  SetReg(9, 1u << 24 | 1u << 20);
  VidProcPanel& panel = Build(0, 7);
  const std::string shown = Snapshot(panel);
  EXPECT_NE(shown.find("mode=none"), std::string::npos) << shown;
  const auto before = Registers();
  for (int i = 0; i < 4; ++i) panel.modeButton(i)->do_callback();
  for (int i = 0; i < 3; ++i) panel.foregroundButton(i)->do_callback();
  for (int i = 0; i < 3; ++i) panel.backgroundButton(i)->do_callback();
  panel.mixSlider()->value(99);
  panel.mixSlider()->do_callback();
  panel.RefreshPanel();
  EXPECT_TRUE(Changed(before).empty());
  // Puts back the position the test itself moved, since the snapshot includes the slider value;
  // everything else must already match.
  panel.mixSlider()->value(0);
  EXPECT_EQ(Snapshot(panel), shown);
}

// A register that cannot be read leaves the widgets it feeds as they were.
TEST_F(PanelTest, FailedReadsLeaveTheirWidgets) {
  VidProcPanel& panel = Build(0, 2);
  SetReg(247, 1u << 24 | 1u << 22 | 2u << 20);
  SetReg(248, 0x8000);
  panel.RefreshPanel();
  const std::string shown = Snapshot(panel);
  // Puts a different mode behind the failing read, so a refresh that did get through would change
  // the snapshot. Only control register 247 fails; coefficient register 248 stays readable and
  // unchanged.
  SetReg(247, 3u << 24);
  FailReads(247);
  panel.RefreshPanel();
  EXPECT_EQ(Snapshot(panel), shown);
}

// While the operator holds the mouse on a widget (dragging the slider), refreshes wait; once it
// is released they follow the card again, with no further mouse movement needed.
TEST_F(PanelTest, RefreshWaitsWhileAWidgetIsHeld) {
  VidProcPanel& panel = Build(0, 1);
  SetReg(9, 1u << 24);
  SetReg(11, 0x8000);
  panel.RefreshPanel();
  // Stands for a drag in progress. The callback is not run, so the card keeps 0x8000 and the
  // widget and hardware disagree.
  panel.mixSlider()->value(100);
  const std::string dragging = Snapshot(panel);
  Fl::pushed(panel.mixSlider());
  panel.RefreshPanel();
  // The pushed widget is global toolkit state, so it is released before the check and cannot hold
  // back later refreshes, in this test or another.
  Fl::pushed(nullptr);
  EXPECT_EQ(Snapshot(panel), dragging);
  panel.RefreshPanel();
  // The card wins once the widget is released: 0x8000 / 16 = 2048 replaces the 100 left by the
  // drag.
  EXPECT_EQ(panel.mixSlider()->value(), 2048);
}

}  // namespace
