// kivoctl lut and csc against the simulated card: a loaded curve reads back from the same bank,
// bad input is one line with exit status 2 and nothing written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "kivo/card/card.h"
#include "tests/support/kivoctl_run.h"
#include "tests/support/sim_card.h"

namespace {

using kivo::testing::RunKivoctl;

class KivoctlLut : public kivo::testing::SimCardTest {
 protected:
  kivo::testing::SimCard sim_{0x10538200};
};

TEST_F(KivoctlLut, LoadThenShowReturnsTheCurve) {
  auto load = RunKivoctl("lut load bt709 --lut 3 --bank 1 --direction 1");
  ASSERT_EQ(load.status, 0) << load.err;
  auto show = RunKivoctl("--json lut show --lut 3 --bank 1");
  ASSERT_EQ(show.status, 0) << show.err;
  const auto shown = nlohmann::json::parse(show.out);
  CKIVOCard card(0);
  double table[kLUTEntries];
  card.GenerateLUTCurve(kLUTCurveRec709, 1, table);
  for (const char* colour : {"red", "green", "blue"})
    for (uint32_t i = 0; i < kLUTEntries; ++i)
      ASSERT_EQ(shown[colour][i].get<int>(), static_cast<int>(std::floor(table[i] + 0.5)))
          << colour << " " << i;
  // The other bank of that LUT is still empty.
  const auto other = nlohmann::json::parse(RunKivoctl("--json lut show --lut 3 --bank 0").out);
  EXPECT_EQ(other["red"][1023], 0);
  // The plain listing names entry 1023 with its three values.
  const auto text = RunKivoctl("lut show --lut 3 --bank 1");
  EXPECT_NE(text.out.find("1023 1023 1023 1023\n"), std::string::npos);
}

TEST_F(KivoctlLut, ShowDrawsAPng) {
  ASSERT_EQ(RunKivoctl("lut load power --lut 1").status, 0);
  const std::string path = sim_dir_.path() + "/lut.png";
  const auto r = RunKivoctl("lut show --lut 1 --png " + path);
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream png(path, std::ios::binary);
  char magic[8] = {};
  png.read(magic, 8);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

TEST_F(KivoctlLut, BadInputIsOneLineAndWritesNothing) {
  const char* cases[] = {
      "lut load power --lut 9", "lut load power --lut 0", "lut load 8",
      "lut load sepia",         "lut load power --bank 2", "lut show --lut 9",
      "csc set --csc 9 --mode 1", "csc set --coefficients 1,2,3",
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
  const auto set = RunKivoctl("--json csc set --csc 2 --coefficients 4097,1,2,3,4,5,6,7,8,9 "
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
