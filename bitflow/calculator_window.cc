/*
 * Builds the window from a table and keeps its results current. MakeWindow walks kLayout in order,
 * creates an FLTK widget for each row and stores those needed later through the row's member
 * pointer. A changed choice or multiplier reaches UpdateResults through Recompute, which reads
 * every selection afresh, so no rate is cached between calls. SetDefaults and UpdateResults
 * dereference the stored widget pointers, so MakeWindow has to run before either.
 */
#include "bitflow/calculator_window.h"

#include <FL/Enumerations.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_Item.H>

#include <array>
#include <span>
#include <string>
#include <vector>

#include "bitflow/desktop_open.h"
#include "bitflow/quantity_text.h"
#include "bitflow/rate_catalogue.h"

namespace bitflow {

const char* MakerUrl() {
  // Chosen once, on the first call. The static string keeps the returned pointer valid afterwards,
  // which the tooltip needs because FLTK stores the pointer and not a copy.
  static const std::string address =
      FirstOpenableAddress({BITFLOW_MAKER_URL, BITFLOW_SOURCE_README_URL});
  return address.c_str();
}

namespace {

using UI = RateCalculatorUI;

constexpr int kWindowWidth = 360;
constexpr int kWindowHeight = 595;
constexpr const char* kWindowTitle = "Tervak Data Rate Calculator";
constexpr const char* kWindowClass = "bitflow";  // matches the desktop entry's StartupWMClass
constexpr unsigned char kWindowGrey = 220;

constexpr const char* kSignLabel = "X";
constexpr const char* kResultLabel = "=     ";
constexpr Fl_Fontsize kChoiceFontSize = 12;
constexpr Fl_Fontsize kSignFontSize = 14;
constexpr Fl_Fontsize kResultFontSize = 14;

enum class Kind { kLogo, kGroup, kChoice, kSign, kRule, kResult, kMultiplier };

// One widget of the window, in creation order (later widgets lie on top of earlier ones).
struct WidgetRow {
  Kind kind;
  int x, y, w, h;
  // FLTK keeps this pointer without copying the text, so it must outlive the widget, as the string
  // literals used here do.
  const char* label = nullptr;
  std::span<const RateEntry> items = {};  // a choice's entries
  Fl_When when = FL_WHEN_RELEASE;         // when a choice calls back
  // Pointers to members let the table exist before any RateCalculatorUI does; MakeWindow applies
  // them to its own object.
  Fl_Choice* UI::*choice = nullptr;       // where a choice is kept
  Fl_Output* UI::*output = nullptr;       // where a result is kept
};

WidgetRow Logo(int x, int y, int w, int h) { return {Kind::kLogo, x, y, w, h}; }
WidgetRow Group(int x, int y, int w, int h, const char* label) {
  return {Kind::kGroup, x, y, w, h, label};
}
WidgetRow Choice(int x, int y, int w, const char* label, std::span<const RateEntry> items,
                 Fl_When when, Fl_Choice* UI::*field) {
  return {Kind::kChoice, x, y, w, 20, label, items, when, field};
}
WidgetRow Sign(int x, int y) { return {Kind::kSign, x, y, 40, 25, kSignLabel}; }
WidgetRow Rule(int x, int y) { return {Kind::kRule, x, y, 195, 5}; }
WidgetRow Result(int x, int y, Fl_Output* UI::*field) {
  return {Kind::kResult, x, y, 155, 25, kResultLabel, {}, FL_WHEN_RELEASE, nullptr, field};
}
WidgetRow Multiplier(int x, int y, const char* label) {
  return {Kind::kMultiplier, x, y, 60, 20, label};
}

// Each group row precedes the widgets inside its frame, since a frame created later would be
// painted over them. All seven choices, the three results and the multiplier need a row:
// UpdateResults dereferences every one, and a missing row would leave its pointer null.
const std::array kLayout{
    Logo(50, 10, 251, 35),
    Group(20, 70, 320, 185, "Video"),
    Choice(40, 100, 195, "Frame Size", kFrameSizes, FL_WHEN_CHANGED, &UI::frame_size),
    Sign(60, 130),
    Choice(80, 130, 155, "Frame Rate", kFrameRates, FL_WHEN_RELEASE, &UI::frame_rate),
    Sign(60, 170),
    Choice(80, 170, 155, "Compression", kCompressions, FL_WHEN_RELEASE, &UI::compression),
    Rule(40, 205),
    Result(80, 215, &UI::video_result),
    Group(20, 280, 320, 150, "Audio"),
    Choice(80, 295, 155, "Sample Rate", kSampleRates, FL_WHEN_RELEASE, &UI::sample_rate),
    Sign(60, 325),
    Choice(175, 325, 60, "Bits/Sample", kSampleSizes, FL_WHEN_RELEASE, &UI::sample_size),
    Sign(60, 355),
    Choice(175, 355, 60, "Channels", kChannelCounts, FL_WHEN_RELEASE, &UI::channel_count),
    Rule(40, 380),
    Result(80, 390, &UI::audio_result),
    Group(20, 455, 320, 120, "Storage"),
    Sign(60, 470),
    Choice(80, 470, 155, "Time", kTimeSpans, FL_WHEN_RELEASE, &UI::time_span),
    Sign(60, 500),
    Multiplier(175, 500, "Multiplier"),
    Rule(40, 525),
    Result(80, 535, &UI::storage_result),
};

// Start-up selection: the row each choice shows first.
struct DefaultRow {
  Fl_Choice* UI::*choice;
  int row;
};
// Rows are zero-based positions in the catalogue lists, so reordering a list silently changes what
// is selected at start-up.
constexpr std::array<DefaultRow, 7> kDefaultRows{{
    {&UI::frame_size, 0},     // "720x486 (NTSC)"
    {&UI::frame_rate, 0},     // "14.98 fps"
    {&UI::compression, 0},    // "8-bit YUV"
    {&UI::sample_rate, 2},    // "48.0 KHz"
    {&UI::sample_size, 1},    // "16"
    {&UI::channel_count, 1},  // "2"
    {&UI::time_span, 4},      // "1 hour"
}};
constexpr const char* kDefaultMultiplier = "1";

// The void pointer is the UI object that MakeChoice and MakeMultiplier registered, so that object
// must stay alive as long as its widgets can call back.
void Recompute(Fl_Widget*, void* ui) { static_cast<UI*>(ui)->UpdateResults(); }

// A widget carrying a label in bold Helvetica of the given size, in the foreground colour.
void StyleLabel(Fl_Widget* widget, Fl_Fontsize size, Fl_Align align) {
  widget->labeltype(FL_NORMAL_LABEL);
  widget->labelfont(FL_HELVETICA_BOLD);
  widget->labelsize(size);
  widget->labelcolor(FL_FOREGROUND_COLOR);
  widget->align(align);
}

// A white read-only field: a multiplication sign (no box, label only) or a result.
Fl_Output* MakeOutput(const WidgetRow& row, Fl_Boxtype box, Fl_Fontsize label_size) {
  // A new widget joins FLTK's current group, here the window under construction, which then owns
  // and deletes it.
  auto* output = new Fl_Output(row.x, row.y, row.w, row.h, row.label);
  output->box(box);
  output->color(FL_WHITE);
  output->selection_color(FL_SELECTION_COLOR);
  // Without FL_ALIGN_INSIDE the label is drawn outside the box, to its left: a sign placed at x =
  // 60 shows its "X" just before 60, clear of the choice starting at 80.
  StyleLabel(output, label_size, FL_ALIGN_LEFT);
  return output;
}

Fl_Choice* MakeChoice(const WidgetRow& row, UI* ui) {
  auto* choice = new Fl_Choice(row.x, row.y, row.w, row.h, row.label);
  choice->box(FL_PLASTIC_DOWN_BOX);
  choice->down_box(FL_PLASTIC_DOWN_BOX);
  choice->textfont(FL_HELVETICA_BOLD);
  choice->textsize(kChoiceFontSize);
  choice->color(FL_WHITE);
  choice->selection_color(FL_SELECTION_COLOR);
  StyleLabel(choice, kChoiceFontSize, FL_ALIGN_RIGHT);
  // Items copied from the catalogue as they are: add() would read '/', '&' and '_' specially.
  std::vector<Fl_Menu_Item> items(row.items.size() + 1, Fl_Menu_Item{});
  // The extra zeroed item ends the menu, as FLTK stops at a null text. Item i is catalogue row i,
  // so value() can serve directly as the row number.
  for (std::size_t i = 0; i < row.items.size(); ++i) items[i].text = row.items[i].label;
  // Duplicates the item array, so the local vector may go; the label texts are still the
  // catalogue's own.
  choice->copy(items.data());
  choice->when(row.when);
  choice->callback(Recompute, ui);
  return choice;
}

Fl_Float_Input* MakeMultiplier(const WidgetRow& row, UI* ui) {
  auto* input = new Fl_Float_Input(row.x, row.y, row.w, row.h, row.label);
  input->box(FL_PLASTIC_DOWN_BOX);
  input->textfont(FL_HELVETICA_BOLD);
  input->textsize(kChoiceFontSize);
  input->labelfont(FL_HELVETICA_BOLD);
  input->labelsize(kChoiceFontSize);
  input->align(FL_ALIGN_RIGHT);
  input->when(FL_WHEN_RELEASE);  // when the field loses focus after its text changed
  input->callback(Recompute, ui);
  return input;
}

}  // namespace

Fl_Double_Window* RateCalculatorUI::MakeWindow() {
  // Constructing the window makes it the current group, so the widgets created below become its
  // children until end().
  auto* window = new Fl_Double_Window(kWindowWidth, kWindowHeight, kWindowTitle);
  window->color(fl_rgb_color(kWindowGrey, kWindowGrey, kWindowGrey));
  // The class must be set before the window is first shown to take effect.
  window->xclass(kWindowClass);
  window->icons(images_.icons(), images_.icon_count());

  for (const WidgetRow& row : kLayout) {
    switch (row.kind) {
      case Kind::kLogo: {
        auto* button = new Fl_Button(row.x, row.y, row.w, row.h);
        button->box(FL_NO_BOX);
        button->image(images_.logo());
        button->tooltip(MakerUrl());
        button->callback(OpenMakerSite);
        break;
      }
      case Kind::kGroup: {
        // A new group also becomes current; left open, it would adopt the following widgets in
        // place of the window.
        auto* group = new Fl_Group(row.x, row.y, row.w, row.h, row.label);
        group->box(FL_PLASTIC_DOWN_BOX);
        group->labelfont(FL_HELVETICA_BOLD);
        group->align(FL_ALIGN_TOP | FL_ALIGN_LEFT);
        group->end();  // only a frame and caption; the widgets that follow lie on top of it
        break;
      }
      case Kind::kChoice:
        this->*row.choice = MakeChoice(row, this);
        break;
      case Kind::kSign:
        // The pointer is dropped because nothing reads a sign later; the window still owns it.
        MakeOutput(row, FL_NO_BOX, kSignFontSize);
        break;
      case Kind::kRule: {
        auto* rule = new Fl_Box(row.x, row.y, row.w, row.h);
        rule->image(images_.rule());
        break;
      }
      case Kind::kResult: {
        Fl_Output* result = MakeOutput(row, FL_PLASTIC_DOWN_BOX, kResultFontSize);
        result->textfont(FL_HELVETICA_BOLD);
        result->textsize(kResultFontSize);
        this->*row.output = result;
        break;
      }
      case Kind::kMultiplier:
        multiplier = MakeMultiplier(row, this);
        break;
    }
  }
  window->end();
  window->resizable(nullptr);  // fixed size

  frame_size->take_focus();
  SetDefaults();
  // Setting values from code runs no callback, so the first results are computed explicitly, after
  // the defaults are in place.
  UpdateResults();
  return window;
}

void RateCalculatorUI::SetDefaults() {
  for (const DefaultRow& row : kDefaultRows) (this->*row.choice)->value(row.row);
  multiplier->value(kDefaultMultiplier);
}

void RateCalculatorUI::UpdateResults() {
  const float video =
      ComputeVideoRate(frame_size->value(), frame_rate->value(), compression->value());
  const float audio =
      ComputeAudioRate(sample_rate->value(), sample_size->value(), channel_count->value());
  // Uses the rates themselves and not the displayed text, so rounding to two decimals does not
  // carry over. Multiplier text with no leading number, such as an empty field, counts as 0 and
  // makes its factor zero.
  const float storage =
      ComputeStorage(video, audio, time_span->value(), ParseMultiplier(multiplier->value()));

  // value() copies the text, so the temporary string may die at the end of the statement. A rate
  // of 1500000 reads "1.50 MBytes/sec".
  video_result->value((FormatQuantity(video) + "/sec").c_str());
  audio_result->value((FormatQuantity(audio) + "/sec").c_str());
  // This only marks the field for repainting; drawing happens later, from the event loop, and
  // shows the text set next.
  storage_result->redraw();
  storage_result->value(FormatQuantity(storage).c_str());

  // Runs last so that the listener sees all three fields updated. One set before MakeWindow is
  // also called for the start-up results.
  if (results_listener != nullptr) results_listener(*this);
}

// Both arguments go unused: the address comes from MakerUrl(), so the button opens exactly what
// its tooltip shows.
void OpenMakerSite(Fl_Widget*, void*) { OpenWithDesktop(MakerUrl()); }

}  // namespace bitflow
