// The calculator window, built and driven without showing it or running the event loop:
// entries are picked the way a choice's pop-up menu picks them, keys are typed and focus is
// moved as FLTK delivers them.
#include "bitflow/calculator_window.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_Item.H>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "bitflow/rate_catalogue.h"

namespace bitflow {
namespace {

// These tests build the calculator window through a fixture, change its widgets by feeding FLTK
// picks, key presses and focus moves, and read the three result fields back as text. A listener on
// the UI object bumps this counter at each recomputation, so a test can tell a rewrite from no
// rewrite even where the text stays the same. The counter is global because the listener is a free
// function with no access to the fixture, and SetUp must therefore clear it for each test.
int g_recomputations = 0;
void CountRecomputation(const RateCalculatorUI&) { ++g_recomputations; }

// Members are destroyed in reverse order: the window and the widgets it owns go first, then the UI
// object, and the images last. Keep that order, as the UI object is built from the images.
class CalculatorWindow : public testing::Test {
 protected:
  void SetUp() override {
    g_recomputations = 0;
    // The listener is in place before the window is built, so recomputations during construction
    // are counted too. The second reset drops them, and each test starts from zero.
    ui_.results_listener = CountRecomputation;
    window_.reset(ui_.MakeWindow());
    g_recomputations = 0;
  }

  // Picks `row` of `choice` as its pop-up menu does when the user releases on the entry.
  static void Pick(Fl_Choice* choice, int row) { choice->picked(&choice->menu()[row]); }

  // Delivers `text` to the focused widget as key presses.
  static void Type(const std::string& text) {
    for (char c : text) {
      // FLTK gets a pointer to this buffer, not a copy, so it has to outlive the handle() call
      // below.
      char key_text[2] = {c, '\0'};
      Fl::e_keysym = static_cast<unsigned char>(c);
      Fl::e_text = key_text;
      Fl::e_length = 1;
      // No modifiers held, so that a character is taken as text and not as a shortcut.
      Fl::e_state = 0;
      // No window is needed: FLTK sends a key press to the widget that has the focus, so a test
      // must call take_focus() first.
      Fl::handle(FL_KEYBOARD, nullptr);
    }
  }

  // Returns a copy, so a test can keep the old text while a later recomputation rewrites the
  // field.
  std::string Video() const { return ui_.video_result->value(); }
  std::string Audio() const { return ui_.audio_result->value(); }
  std::string Storage() const { return ui_.storage_result->value(); }

  CalculatorImages images_;
  RateCalculatorUI ui_{images_};
  std::unique_ptr<Fl_Double_Window> window_;
};

TEST_F(CalculatorWindow, StartsWithTheDefaultSelectionAndItsResults) {
  EXPECT_STREQ(ui_.frame_size->text(), "720x486 (NTSC)");
  EXPECT_STREQ(ui_.frame_rate->text(), "14.98 fps");
  EXPECT_STREQ(ui_.compression->text(), "8-bit YUV");
  EXPECT_STREQ(ui_.sample_rate->text(), "48.0 KHz");
  EXPECT_STREQ(ui_.sample_size->text(), "16");
  EXPECT_STREQ(ui_.channel_count->text(), "2");
  EXPECT_STREQ(ui_.time_span->text(), "1 hour");
  EXPECT_STREQ(ui_.multiplier->value(), "1");
  // 720 x 486 pixels x 2 bytes x 14.985 fps is about 10487102 bytes a second; the label shows the
  // rate cut to 14.98. Audio is 48000 x 2 bytes x 2 channels = 192000, and storage is the sum of
  // both x 3600 seconds.
  EXPECT_EQ(Video(), "10.49 MBytes/sec");
  EXPECT_EQ(Audio(), "192.00 KBytes/sec");
  EXPECT_EQ(Storage(), "38.44 GBytes");
  EXPECT_EQ(Fl::focus(), ui_.frame_size);
}

TEST_F(CalculatorWindow, WindowIsFixedSizeTitledAndGrey) {
  EXPECT_EQ(window_->w(), 360);
  EXPECT_EQ(window_->h(), 595);
  EXPECT_STREQ(window_->label(), "Tervak Data Rate Calculator");
  EXPECT_EQ(window_->resizable(), nullptr);
  // The logo picture is drawn on this same grey, so changing one without the other would show a
  // rectangle around the logo.
  EXPECT_EQ(window_->color(), fl_rgb_color(220, 220, 220));
  EXPECT_STREQ(window_->xclass(), "bitflow");
}

// Every child of the window in creation order: type, place, label.
struct ChildRow {
  // A reference, since type_info objects can't be copied.
  const std::type_info& type;
  int x, y, w, h;
  const char* label;
};

// The list is flat: the three groups are siblings of the widgets drawn inside their frames, not
// their parents. Each group comes before those widgets because FLTK draws children in order, and
// the frame would otherwise be painted over them.
const ChildRow kChildren[] = {
    {typeid(Fl_Button), 50, 10, 251, 35, nullptr},
    {typeid(Fl_Group), 20, 70, 320, 185, "Video"},
    {typeid(Fl_Choice), 40, 100, 195, 20, "Frame Size"},
    {typeid(Fl_Output), 60, 130, 40, 25, "X"},
    {typeid(Fl_Choice), 80, 130, 155, 20, "Frame Rate"},
    {typeid(Fl_Output), 60, 170, 40, 25, "X"},
    {typeid(Fl_Choice), 80, 170, 155, 20, "Compression"},
    {typeid(Fl_Box), 40, 205, 195, 5, nullptr},
    {typeid(Fl_Output), 80, 215, 155, 25, "=     "},
    {typeid(Fl_Group), 20, 280, 320, 150, "Audio"},
    {typeid(Fl_Choice), 80, 295, 155, 20, "Sample Rate"},
    {typeid(Fl_Output), 60, 325, 40, 25, "X"},
    {typeid(Fl_Choice), 175, 325, 60, 20, "Bits/Sample"},
    {typeid(Fl_Output), 60, 355, 40, 25, "X"},
    {typeid(Fl_Choice), 175, 355, 60, 20, "Channels"},
    {typeid(Fl_Box), 40, 380, 195, 5, nullptr},
    {typeid(Fl_Output), 80, 390, 155, 25, "=     "},
    {typeid(Fl_Group), 20, 455, 320, 120, "Storage"},
    {typeid(Fl_Output), 60, 470, 40, 25, "X"},
    {typeid(Fl_Choice), 80, 470, 155, 20, "Time"},
    {typeid(Fl_Output), 60, 500, 40, 25, "X"},
    {typeid(Fl_Float_Input), 175, 500, 60, 20, "Multiplier"},
    {typeid(Fl_Box), 40, 525, 195, 5, nullptr},
    {typeid(Fl_Output), 80, 535, 155, 25, "=     "},
};

TEST_F(CalculatorWindow, LaysOutEveryWidgetInOrder) {
  // Stops the test on a mismatch, so the loop can't read past the end of the table.
  ASSERT_EQ(window_->children(), static_cast<int>(std::size(kChildren)));
  for (int i = 0; i < window_->children(); ++i) {
    SCOPED_TRACE(i);
    Fl_Widget* child = window_->child(i);
    const ChildRow& row = kChildren[i];
    // Compares the dynamic type exactly; a widget of a derived class would not match its base.
    EXPECT_EQ(typeid(*child), row.type);
    EXPECT_EQ(child->x(), row.x);
    EXPECT_EQ(child->y(), row.y);
    EXPECT_EQ(child->w(), row.w);
    EXPECT_EQ(child->h(), row.h);
    if (row.label == nullptr) {
      EXPECT_EQ(child->label(), nullptr);
    } else {
      EXPECT_STREQ(child->label(), row.label);
    }
    if (const Fl_Group* group = child->as_group()) {
      EXPECT_EQ(group->children(), 0) << "groups only draw a frame and caption";
      EXPECT_EQ(group->box(), FL_PLASTIC_DOWN_BOX);
      EXPECT_EQ(group->labelfont(), FL_HELVETICA_BOLD);
      EXPECT_EQ(group->align(), FL_ALIGN_TOP | FL_ALIGN_LEFT);
    }
  }
}

TEST_F(CalculatorWindow, ChoicesListTheirCatalogueAndCallBackAsSpecified) {
  struct Expected {
    Fl_Choice* choice;
    const RateEntry* entries;
    std::size_t count;
    // Frame size alone uses FL_WHEN_CHANGED. picked() runs the callback for either setting, so
    // both kinds recompute on a new pick.
    Fl_When when;
  };
  const Expected expected[] = {
      {ui_.frame_size, kFrameSizes.data(), kFrameSizes.size(), FL_WHEN_CHANGED},
      {ui_.frame_rate, kFrameRates.data(), kFrameRates.size(), FL_WHEN_RELEASE},
      {ui_.compression, kCompressions.data(), kCompressions.size(), FL_WHEN_RELEASE},
      {ui_.sample_rate, kSampleRates.data(), kSampleRates.size(), FL_WHEN_RELEASE},
      {ui_.sample_size, kSampleSizes.data(), kSampleSizes.size(), FL_WHEN_RELEASE},
      {ui_.channel_count, kChannelCounts.data(), kChannelCounts.size(), FL_WHEN_RELEASE},
      {ui_.time_span, kTimeSpans.data(), kTimeSpans.size(), FL_WHEN_RELEASE},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.choice->label());
    ASSERT_EQ(e.choice->size(), static_cast<int>(e.count) + 1);  // items and the terminator
    for (std::size_t i = 0; i < e.count; ++i) {
      EXPECT_STREQ(e.choice->menu()[i].label(), e.entries[i].label);
    }
    EXPECT_EQ(e.choice->when(), e.when);
    EXPECT_EQ(e.choice->box(), FL_PLASTIC_DOWN_BOX);
    EXPECT_EQ(e.choice->down_box(), FL_PLASTIC_DOWN_BOX);
    EXPECT_EQ(e.choice->textfont(), FL_HELVETICA_BOLD);
    EXPECT_EQ(e.choice->textsize(), 12);
    EXPECT_EQ(e.choice->color(), FL_WHITE);
    EXPECT_EQ(e.choice->selection_color(), FL_SELECTION_COLOR);
    EXPECT_EQ(e.choice->labelfont(), FL_HELVETICA_BOLD);
    EXPECT_EQ(e.choice->labelsize(), 12);
    EXPECT_EQ(e.choice->labelcolor(), FL_FOREGROUND_COLOR);
    EXPECT_EQ(e.choice->align(), FL_ALIGN_RIGHT);
  }
  EXPECT_EQ(ui_.multiplier->when(), FL_WHEN_RELEASE);
  EXPECT_EQ(ui_.multiplier->box(), FL_PLASTIC_DOWN_BOX);
  EXPECT_EQ(ui_.multiplier->textfont(), FL_HELVETICA_BOLD);
  EXPECT_EQ(ui_.multiplier->textsize(), 12);
  EXPECT_EQ(ui_.multiplier->labelfont(), FL_HELVETICA_BOLD);
  EXPECT_EQ(ui_.multiplier->labelsize(), 12);
  EXPECT_EQ(ui_.multiplier->align(), FL_ALIGN_RIGHT);
}

TEST_F(CalculatorWindow, SignsResultsRulesAndLogoHaveTheirStyles) {
  for (int i = 0; i < window_->children(); ++i) {
    Fl_Widget* child = window_->child(i);
    SCOPED_TRACE(i);
    if (typeid(*child) == typeid(Fl_Output)) {
      auto* output = static_cast<Fl_Output*>(child);
      // Each output is either an "X" sign or a result labelled "=" with trailing spaces. A sign is
      // a bare label on an empty, frameless field, so its text font is not checked.
      const bool sign = std::string(output->label()) == "X";
      EXPECT_EQ(output->box(), sign ? FL_NO_BOX : FL_PLASTIC_DOWN_BOX);
      EXPECT_EQ(output->color(), FL_WHITE);
      EXPECT_EQ(output->labelfont(), FL_HELVETICA_BOLD);
      EXPECT_EQ(output->labelsize(), 14);
      EXPECT_EQ(output->labelcolor(), FL_FOREGROUND_COLOR);
      EXPECT_EQ(output->align(), FL_ALIGN_LEFT);
      if (sign) {
        EXPECT_STREQ(output->value(), "");
      } else {
        EXPECT_EQ(output->textfont(), FL_HELVETICA_BOLD);
        EXPECT_EQ(output->textsize(), 14);
      }
    } else if (typeid(*child) == typeid(Fl_Box)) {
      EXPECT_EQ(child->box(), FL_NO_BOX);
      ASSERT_NE(child->image(), nullptr);
      EXPECT_EQ(child->image()->w(), 195);
      EXPECT_EQ(child->image()->h(), 1);
    }
  }
  // Relies on the logo button being the first child created.
  auto* logo = static_cast<Fl_Button*>(window_->child(0));
  EXPECT_EQ(logo->box(), FL_NO_BOX);
  ASSERT_NE(logo->image(), nullptr);
  EXPECT_EQ(logo->image()->w(), 252);
  EXPECT_EQ(logo->image()->h(), 34);
  EXPECT_EQ(logo->image()->d(), 3);
  EXPECT_STREQ(logo->tooltip(), MakerUrl());
  // Only the pointer is compared; calling it would launch the desktop's handler.
  EXPECT_EQ(logo->callback(), &OpenMakerSite);
}

TEST_F(CalculatorWindow, PickingAnotherEntryRecomputesAtOnce) {
  Pick(ui_.compression, 7);  // "HDV 720p"
  EXPECT_EQ(g_recomputations, 1);
  EXPECT_EQ(Video(), "2.38 MBytes/sec");
  EXPECT_EQ(Audio(), "192.00 KBytes/sec");
  EXPECT_EQ(Storage(), "9.24 GBytes");  // (2375000 + 192000) x 3600

  Pick(ui_.frame_size, 3);  // "1920x1080 (HD)": the one choice that calls back on change
  // The video rate is a fixed stream here and does not change with the frame size, but the
  // callback still counts.
  EXPECT_EQ(g_recomputations, 2);
  Pick(ui_.compression, 1);    // "10-bit YUV"
  Pick(ui_.frame_rate, 5);     // "29.97 fps"
  Pick(ui_.sample_size, 3);    // "24"
  Pick(ui_.channel_count, 4);  // "8"
  EXPECT_EQ(g_recomputations, 6);
  // 1920 x 1080 pixels x 8/3 bytes x 29.97 fps = 165722112, and audio is 48000 x 3 bytes x 8
  // channels = 1152000. Their sum, 166874112, is also the storage for one second below.
  EXPECT_EQ(Video(), "165.72 MBytes/sec");
  EXPECT_EQ(Audio(), "1.15 MBytes/sec");
  EXPECT_EQ(Storage(), "600.75 GBytes");

  Pick(ui_.time_span, 0);  // "1 second"
  EXPECT_EQ(Storage(), "166.87 MBytes");
}

TEST_F(CalculatorWindow, PickingTheSelectedEntryDoesNotRecompute) {
  // A marker that any recomputation would overwrite, backing up the counter.
  ui_.video_result->value("untouched");
  for (Fl_Choice* choice : {ui_.frame_size, ui_.frame_rate, ui_.compression, ui_.sample_rate,
                            ui_.sample_size, ui_.channel_count, ui_.time_span}) {
    // Picking the current row leaves the choice unchanged, so picked() skips the callback.
    Pick(choice, choice->value());
  }
  EXPECT_EQ(g_recomputations, 0);
  EXPECT_EQ(Video(), "untouched");
}

TEST_F(CalculatorWindow, MultiplierTakesEffectOnlyWhenTheFieldLosesFocus) {
  ASSERT_TRUE(ui_.multiplier->take_focus());
  ui_.multiplier->position(0, ui_.multiplier->size());  // select "1" so typing replaces it
  Type("2.5");
  // The text has changed but the results have not: typing alone doesn't call back.
  EXPECT_STREQ(ui_.multiplier->value(), "2.5");
  EXPECT_EQ(g_recomputations, 0);
  EXPECT_EQ(Storage(), "38.44 GBytes");

  ASSERT_TRUE(ui_.time_span->take_focus());  // focus moves on: the field calls back
  EXPECT_EQ(g_recomputations, 1);
  EXPECT_EQ(Storage(), "96.11 GBytes");
  EXPECT_EQ(Video(), "10.49 MBytes/sec");
  EXPECT_EQ(Audio(), "192.00 KBytes/sec");

  // Leaving the field again without changing it does nothing.
  ASSERT_TRUE(ui_.multiplier->take_focus());
  ASSERT_TRUE(ui_.frame_size->take_focus());
  EXPECT_EQ(g_recomputations, 1);
}

TEST_F(CalculatorWindow, MultiplierAcceptsOnlyNumberCharacters) {
  ASSERT_TRUE(ui_.multiplier->take_focus());
  ui_.multiplier->position(0, ui_.multiplier->size());
  Type("-1x,y");
  // The x, the comma and the y are each refused as typed, leaving what came before them.
  EXPECT_STREQ(ui_.multiplier->value(), "-1");
  ASSERT_TRUE(ui_.frame_size->take_focus());
  // Negative quantities take no prefix, which exposes the float rounding: 10679102 x 3600 is
  // 38444767200, but floats of this size are 4096 apart and the nearest is 38444765184.
  EXPECT_EQ(Storage(), "-38444765184.00 Bytes");
}

TEST_F(CalculatorWindow, EmptyMultiplierCountsAsZero) {
  ASSERT_TRUE(ui_.multiplier->take_focus());
  ui_.multiplier->position(0, ui_.multiplier->size());
  // Backspace is set up by hand because Type() sends printable characters only. With the whole
  // text selected, one press clears the field.
  Fl::e_keysym = FL_BackSpace;
  Fl::e_text = const_cast<char*>("");
  Fl::e_length = 0;
  Fl::handle(FL_KEYBOARD, nullptr);
  EXPECT_STREQ(ui_.multiplier->value(), "");
  ASSERT_TRUE(ui_.frame_size->take_focus());
  EXPECT_EQ(Storage(), "0.00 Bytes");
  EXPECT_EQ(Video(), "10.49 MBytes/sec");
}

TEST_F(CalculatorWindow, FixedStreamsIgnoreFrameSizeAndRateButStillRewriteTheFields) {
  Pick(ui_.compression, 8);  // "HDV 1080i"
  // The rate is 3125000, and 3.125 is an exact tie that rounds to the even digit, 3.12.
  ASSERT_EQ(Video(), "3.12 MBytes/sec");
  // Each row differs from the one selected before it, starting from row 0, so every pick runs the
  // callback.
  for (int row : {6, 2, 0}) {
    // The right answer equals the old one, so only a planted text can show that the field was
    // written again.
    ui_.video_result->value("stale");
    Pick(ui_.frame_size, row);
    EXPECT_EQ(Video(), "3.12 MBytes/sec");
  }
  for (int row : {9, 3}) {
    ui_.video_result->value("stale");
    Pick(ui_.frame_rate, row);
    EXPECT_EQ(Video(), "3.12 MBytes/sec");
  }
  // One pick of the compression, three of the frame size and two of the frame rate.
  EXPECT_EQ(g_recomputations, 6);
}

TEST_F(CalculatorWindow, AudioChoicesNeverChangeTheVideoRate) {
  const std::string video = Video();
  std::string audio = Audio();
  std::string storage = Storage();
  const struct {
    Fl_Choice* choice;
    int row;
  } picks[] = {{ui_.sample_rate, 4}, {ui_.sample_size, 4}, {ui_.channel_count, 8}};
  for (const auto& pick : picks) {
    Pick(pick.choice, pick.row);
    EXPECT_EQ(Video(), video);
    EXPECT_NE(Audio(), audio);
    EXPECT_NE(Storage(), storage);
    // Moves the baseline on, so each pick is compared with the one just before it and not with the
    // start.
    audio = Audio();
    storage = Storage();
  }
  EXPECT_EQ(Audio(), "6.14 MBytes/sec");
  Pick(ui_.channel_count, 0);  // "0": storage from the video rate alone
  EXPECT_EQ(Audio(), "0.00 Bytes/sec");
  EXPECT_EQ(Storage(), "37.75 GBytes");  // 10487102 x 3600
}

}  // namespace
}  // namespace bitflow
