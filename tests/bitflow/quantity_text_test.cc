// Texts of quantities and reading of the multiplier field.
#include "bitflow/quantity_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace bitflow {
namespace {

float Above(float x) { return std::nextafter(x, std::numeric_limits<float>::infinity()); }
float Below(float x) { return std::nextafter(x, -std::numeric_limits<float>::infinity()); }

struct QuantityCase {
  float quantity;
  const char* text;
};

class QuantityText : public testing::TestWithParam<QuantityCase> {};

TEST_P(QuantityText, PrintsTwoDecimalsWithTheLargestPrefixExceeded) {
  EXPECT_EQ(FormatQuantity(GetParam().quantity), GetParam().text) << "for " << GetParam().quantity;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, QuantityText,
    testing::Values(QuantityCase{10487102.0f, "10.49 MBytes"}, QuantityCase{0.0f, "0.00 Bytes"},
                    QuantityCase{1.0f, "1.00 Bytes"}, QuantityCase{999.994f, "999.99 Bytes"},
                    // At most 1000 has no prefix; anything above takes "K".
                    QuantityCase{1000.0f, "1000.00 Bytes"}, QuantityCase{1000.5f, "1.00 KBytes"},
                    QuantityCase{Above(1000.0f), "1.00 KBytes"},
                    QuantityCase{999999.0f, "1000.00 KBytes"},
                    // Negative quantities never take a prefix.
                    QuantityCase{-1.0f, "-1.00 Bytes"}, QuantityCase{-1500.0f, "-1500.00 Bytes"},
                    QuantityCase{-38444765184.0f, "-38444765184.00 Bytes"},
                    QuantityCase{-0.0f, "-0.00 Bytes"}));

// Each power of 1000 up to the sixth: the threshold itself (or the float just below it) keeps
// the smaller prefix and shows 1000.00; the next float above takes the new prefix.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, QuantityText,
    testing::Values(
        QuantityCase{1e6f, "1000.00 KBytes"}, QuantityCase{Above(1e6f), "1.00 MBytes"},
        QuantityCase{1e9f, "1000.00 MBytes"}, QuantityCase{Above(1e9f), "1.00 GBytes"},
        // 1e12, 1e15 and 1e18 round to floats just below the threshold.
        QuantityCase{1e12f, "1000.00 GBytes"}, QuantityCase{Above(1e12f), "1.00 TBytes"},
        QuantityCase{1e15f, "1000.00 TBytes"}, QuantityCase{Above(1e15f), "1.00 PBytes"},
        QuantityCase{1e18f, "1000.00 PBytes"}, QuantityCase{Above(1e18f), "1.00 EBytes"},
        // Beyond the largest prefix the number simply grows.
        QuantityCase{1e21f, "1000.00 EBytes"}, QuantityCase{Below(1e21f), "1000.00 EBytes"},
        QuantityCase{0x1p80f, "1208925.82 EBytes"}));

TEST(QuantityText, PrintsTheLargestFloatsInFull) {
  const float largest = std::numeric_limits<float>::max();
  EXPECT_EQ(FormatQuantity(largest), "340282346638528872448.00 EBytes");
  EXPECT_EQ(FormatQuantity(-largest), "-340282346638528859811704183484516925440.00 Bytes");
}

struct MultiplierCase {
  const char* text;
  float value;
};

class Multiplier : public testing::TestWithParam<MultiplierCase> {};

TEST_P(Multiplier, ReadsTheLeadingDecimalNumber) {
  EXPECT_EQ(ParseMultiplier(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Multiplier,
    testing::Values(
        MultiplierCase{"", 0.0f}, MultiplierCase{"abc", 0.0f}, MultiplierCase{" 2.5x", 2.5f},
        MultiplierCase{"1e3", 1000.0f}, MultiplierCase{"-1", -1.0f}, MultiplierCase{"1", 1.0f},
        MultiplierCase{"+4", 4.0f}, MultiplierCase{"\t\n 7", 7.0f}, MultiplierCase{".5", 0.5f},
        MultiplierCase{"5.", 5.0f}, MultiplierCase{"-.25", -0.25f}, MultiplierCase{"2E-1", 0.2f},
        MultiplierCase{"0.1", 0.1f}, MultiplierCase{"1.5e+2", 150.0f},
        // Reading stops where the number ends.
        MultiplierCase{"1e", 1.0f}, MultiplierCase{"1e+", 1.0f}, MultiplierCase{"3 4", 3.0f},
        MultiplierCase{"1,5", 1.0f}, MultiplierCase{"2.5.1", 2.5f}, MultiplierCase{"7-1", 7.0f},
        // No number at all.
        MultiplierCase{"-", 0.0f}, MultiplierCase{".", 0.0f}, MultiplierCase{"+.e1", 0.0f},
        MultiplierCase{"e5", 0.0f}, MultiplierCase{" ", 0.0f},
        // Only decimal numbers: not hexadecimal, infinity or NaN spellings.
        MultiplierCase{"0x10", 0.0f}, MultiplierCase{"inf", 0.0f}, MultiplierCase{"nan", 0.0f},
        // Read as a double, then rounded to float: exactly 1 + 2^-24 plus a little rounds to
        // the double 1 + 2^-24, which rounds to even, 1. Reading straight into a float would
        // give the next float up.
        MultiplierCase{"1.0000000596046447753906250001", 1.0f},
        // Too large for a float.
        MultiplierCase{"1e39", std::numeric_limits<float>::infinity()},
        MultiplierCase{"1e999", std::numeric_limits<float>::infinity()},
        MultiplierCase{"-1e999", -std::numeric_limits<float>::infinity()},
        MultiplierCase{"1e-999", 0.0f}));

}  // namespace
}  // namespace bitflow
