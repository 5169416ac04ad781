/*
 * Draws a lookup table's three component curves, output code against input code, and writes the
 * picture as a PNG. WriteLutPlot paints title, axes, curves and legend on one canvas in that
 * order, so later parts cover earlier ones. X and Y turn codes into pixels for both the axes and
 * the curves, which keeps them in register.
 */
#include "tools/kivoctl/lut_plot.h"

#include <string_view>

#include "tools/kivoctl/plot_canvas.h"
#include "tools/kivoctl/png_file.h"

namespace kivoctl {
namespace {

// The plot area: one pixel column per two input codes, output codes 0-1023 over kPlotHeight.
constexpr int kLeft = 80, kTop = 50, kPlotWidth = 512, kPlotHeight = 384;
// The margins hold the labels; the picture comes to 622 by 494 pixels.
constexpr int kWidth = kLeft + kPlotWidth + 30, kHeight = kTop + kPlotHeight + 60;
constexpr int kMaxCode = kLUTEntries - 1;
constexpr int kTicks[] = {0, 256, 512, 768, 1023};
constexpr int kDash = 6;  // pixels of one colour where components coincide

constexpr Colour kBlack = {0, 0, 0}, kGrid = {225, 225, 225}, kDiagonal = {190, 190, 190};
struct Component {
  const char* name;
  Colour colour;
};
// The order must match the first index of LUTContents, since DrawCurves uses one index for both.
constexpr Component kComponents[3] = {
    {"red", {220, 0, 0}}, {"green", {0, 150, 0}}, {"blue", {0, 0, 230}}};

// Multiplying before dividing keeps the integer result exact to the pixel: code 0 lands on column
// 80, 512 on 335 and 1023 on 591.
int X(int code) { return kLeft + code * (kPlotWidth - 1) / kMaxCode; }
// Rows count downwards, so the code is subtracted: 0 lands on row 433 and 1023 on row 50.
int Y(int code) { return kTop + kPlotHeight - 1 - code * (kPlotHeight - 1) / kMaxCode; }

void DrawAxes(PlotCanvas& canvas) {
  for (int code : kTicks) {
    canvas.Line(X(code), kTop, X(code), kTop + kPlotHeight - 1, kGrid);
    canvas.Line(kLeft, Y(code), kLeft + kPlotWidth - 1, Y(code), kGrid);
  }
  // The line where output equals input, as a reference for the curves.
  canvas.Line(X(0), Y(0), X(kMaxCode), Y(kMaxCode), kDiagonal);
  // The axes lie one pixel outside the plot area, so a curve at code 0 does not cover them.
  canvas.Line(kLeft - 1, kTop, kLeft - 1, kTop + kPlotHeight, kBlack);
  canvas.Line(kLeft - 1, kTop + kPlotHeight, kLeft + kPlotWidth, kTop + kPlotHeight, kBlack);
  for (int code : kTicks) {
    const std::string label = std::to_string(code);
    canvas.Line(X(code), kTop + kPlotHeight, X(code), kTop + kPlotHeight + 5, kBlack);
    canvas.Text(X(code) - PlotCanvas::TextWidth(label) / 2, kTop + kPlotHeight + 9, label, kBlack);
    canvas.Line(kLeft - 6, Y(code), kLeft - 1, Y(code), kBlack);
    canvas.Text(kLeft - 10 - PlotCanvas::TextWidth(label), Y(code) - 7, label, kBlack);
  }
  constexpr std::string_view kInput = "input code", kOutput = "output code";
  canvas.Text(kLeft + (kPlotWidth - PlotCanvas::TextWidth(kInput)) / 2, kHeight - 20, kInput,
              kBlack);
  canvas.Text(8, kTop - 26, kOutput, kBlack);
}

void DrawLegend(PlotCanvas& canvas) {
  const int x = kLeft + 14;
  for (int c = 0; c < 3; ++c) {
    const int y = kTop + 12 + c * 20;
    // Three adjacent lines make a colour sample three pixels thick.
    for (int i = 0; i < 3; ++i) canvas.Line(x, y + 6 + i, x + 24, y + 6 + i, kComponents[c].colour);
    canvas.Text(x + 32, y, kComponents[c].name, kComponents[c].colour);
  }
}

// Each component as a connected line two pixels wide; at a column where several components
// share their output, one of them is drawn, in turns of kDash columns.
void DrawCurves(PlotCanvas& canvas, const LUTContents& contents) {
  int previous[3] = {};
  for (int code = 0; code < static_cast<int>(kLUTEntries); ++code) {
    const int x = X(code);
    for (int c = 0; c < 3; ++c) {
      // Entries above 1023 are clamped so that the curve stays inside the plot.
      const int y = Y(contents[c][code] > kMaxCode ? kMaxCode : contents[c][code]);
      int count = 0, turn = 0;
      // Counts the components on this pixel row and finds this one's place among them. Rows are
      // compared rather than codes, since neighbouring codes can share a row. The component always
      // matches itself, so count is at least 1 and the modulo below is valid.
      for (int other = 0; other < 3; ++other) {
        if (Y(contents[other][code] > kMaxCode ? kMaxCode : contents[other][code]) != y) continue;
        if (other == c) turn = count;
        ++count;
      }
      const int from = code == 0 ? y : previous[c];
      // Stored before the skip below, so a component that sits out its turn still resumes from the
      // right row.
      previous[c] = y;
      // With red and blue coinciding, columns 84-89 give 14 % 2 = 0 and show red; columns 90-95
      // give 1 and show blue.
      if ((x / kDash) % count != turn) continue;
      // The vertical stroke from the previous row to this one joins the points even where the
      // curve jumps.
      canvas.Line(x, from, x, y, kComponents[c].colour);
      canvas.Line(x, from - 1, x, y - 1, kComponents[c].colour);
    }
  }
}

}  // namespace

void WriteLutPlot(const std::string& path, const LUTContents& contents, const std::string& title) {
  PlotCanvas canvas(kWidth, kHeight);
  canvas.Text((kWidth - PlotCanvas::TextWidth(title)) / 2, 6, title, kBlack);
  DrawAxes(canvas);
  DrawCurves(canvas, contents);
  DrawLegend(canvas);
  WriteRgbPng(path, static_cast<uint32_t>(canvas.width()), static_cast<uint32_t>(canvas.height()),
              canvas.rgb());
}

}  // namespace kivoctl
