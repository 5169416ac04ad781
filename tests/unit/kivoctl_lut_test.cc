// kivoctl lut and csc against the simulated card: a loaded curve reads back from the same bank,
// bad input is one line with exit status 2 and nothing written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "kivo/card/card.h"
#include "tests/support/kivoctl_run.h"
#include "tests/support/png_picture.h"
#include "tests/support/sim_card.h"

namespace {

using kivo::testing::RunKivoctl;

class KivoctlLut : public kivo::testing::TempestCardTest {};

TEST_F(KivoctlLut, LoadThenShowReturnsTheCurve) {
  auto load = RunKivoctl("lut load bt709 --lut 3 --bank 1 --direction 1");
  ASSERT_EQ(load.status, 0) << load.err;
  auto show = RunKivoctl("--json lut show --lut 3 --bank 1");
  ASSERT_EQ(show.status, 0) << show.err;
  const auto shown = nlohmann::json::parse(show.out);
  CKIVOCard card(0);
  double table[kLUTEntries];
  card.GenerateLUTCurve(kLUTCurveRec709, 1, table);
  // The one curve must be found in all three colours. The table holds fractions, and floor(x +
  // 0.5) gives the nearest whole entry: 2.4 becomes 2 and 2.5 becomes 3.
  for (const char* colour : {"red", "green", "blue"})
    for (uint32_t i = 0; i < kLUTEntries; ++i)
      ASSERT_EQ(shown[colour][i].get<int>(), static_cast<int>(std::floor(table[i] + 0.5)))
          << colour << " " << i;
  // The other bank of that LUT is still empty.
  const auto other = nlohmann::json::parse(RunKivoctl("--json lut show --lut 3 --bank 0").out);
  // The last entry is a telling one, since the loaded curve holds 1023 there; a load that reached
  // both banks would show.
  EXPECT_EQ(other["red"][1023], 0);
  // The plain listing names entry 1023 with its three values.
  const auto text = RunKivoctl("lut show --lut 3 --bank 1");
  EXPECT_NE(text.out.find("1023 1023 1023 1023\n"), std::string::npos);
}

// The plot describes itself: a title, axes with their code values, and the three components
// in their colours; three equal components all show.
TEST_F(KivoctlLut, ShowDrawsAPlotThatDescribesItself) {
  ASSERT_EQ(RunKivoctl("lut load identity --lut 1").status, 0);
  const std::string path = sim_dir_.path() + "/lut.png";
  const auto r = RunKivoctl("lut show --lut 1 --png " + path);
  ASSERT_EQ(r.status, 0) << r.err;
  const kivo::testing::Picture plot = kivo::testing::ReadPng(path);
  ASSERT_GT(plot.width, 512u);
  ASSERT_GT(plot.height, 384u);
  auto count = [&](std::array<int, 3> colour, uint32_t top, uint32_t bottom) {
    int n = 0;
    for (uint32_t y = top; y < bottom; ++y)
      for (uint32_t x = 0; x < plot.width; ++x) n += plot.At(x, y) == colour;
    return n;
  };
  constexpr std::array<int, 3> kBlack = {0, 0, 0};
  EXPECT_GT(count(kBlack, 0, 24), 100) << "no title";
  // The y axis: one column black over the whole plot height.
  int longest = 0;
  for (uint32_t x = 0; x < plot.width; ++x) {
    int run = 0;
    for (uint32_t y = 0; y < plot.height; ++y) {
      run = plot.At(x, y) == kBlack ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  EXPECT_GE(longest, 384);
  for (const std::array<int, 3> colour : {std::array<int, 3>{220, 0, 0}, {0, 150, 0}, {0, 0, 230}})
    EXPECT_GT(count(colour, 0, plot.height), 300)
        << colour[0] << "," << colour[1] << "," << colour[2];
}

TEST_F(KivoctlLut, BadInputIsOneLineAndWritesNothing) {
  const char* cases[] = {"lut load power --lut 9",
                         "lut load power --lut 0",
                         "lut load 8",
                         "lut load sepia",
                         "lut load power --bank 2",
                         "lut show --lut 9",
                         "csc set --csc 9 --mode 1",
                         "csc set --coefficients 1,2,3",
                         "csc set --coefficients 8192,0,0,0,0,0,0,0,0,0"};
  for (const char* args : cases) {
    const auto r = RunKivoctl(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
  }
  EXPECT_EQ(sim_.Get(376), 0u);
  EXPECT_EQ(sim_.Get(512), 0u);
  EXPECT_EQ(sim_.Get(142), 0u);
}

TEST_F(KivoctlLut, CscSetThenShow) {
  const auto set = RunKivoctl(
      "--json csc set --csc 2 --coefficients 4097,1,2,3,4,5,6,7,8,9 "
      "--sd-matrix true --mode 2");
  ASSERT_EQ(set.status, 0) << set.err;
  const auto shown = nlohmann::json::parse(set.out);
  EXPECT_EQ(shown["coefficients"][0], 4097);
  EXPECT_EQ(shown["sdMatrix"], true);
  EXPECT_EQ(shown["mode"], 2);
  EXPECT_EQ(sim_.Field(147, 0x40000000, 30), 1u);
  const auto all = nlohmann::json::parse(RunKivoctl("--json csc show").out);
  EXPECT_EQ(all.size(), 8u);
  EXPECT_EQ(all[1]["coefficients"][9], 9);
}

}  // namespace
