#include "bitflow/quantity_text.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace bitflow {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the run of decimal digits at text[pos...].
std::size_t DigitRun(std::string_view text, std::size_t pos) {
  std::size_t end = pos;
  while (end < text.size() && IsDigit(text[end])) ++end;
  return end - pos;
}

// Length of the longest prefix of `text` (starting at `pos`) that reads as
// [sign] digits [. digits] [(e|E) [sign] digits], with at least one digit in the mantissa;
// 0 when there is no such prefix.
std::size_t DecimalNumberLength(std::string_view text, std::size_t pos) {
  std::size_t end = pos;
  if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
  const std::size_t integer_digits = DigitRun(text, end);
  end += integer_digits;
  std::size_t fraction_digits = 0;
  if (end < text.size() && text[end] == '.') {
    fraction_digits = DigitRun(text, end + 1);
    if (integer_digits + fraction_digits > 0) end += 1 + fraction_digits;
  }
  if (integer_digits + fraction_digits == 0) return 0;
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    std::size_t exponent = end + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    const std::size_t exponent_digits = DigitRun(text, exponent);
    if (exponent_digits > 0) end = exponent + exponent_digits;
  }
  return end - pos;
}

struct Prefix {
  int power;  // of 1000
  const char* format;
};

// Tested from the largest threshold down; the first one that the quantity exceeds wins.
constexpr std::array<Prefix, 6> kPrefixes{{
    {6, "%3.2f E"},
    {5, "%3.2f P"},
    {4, "%3.2f T"},
    {3, "%3.2f G"},
    {2, "%3.2f M"},
    {1, "%3.2f K"},
}};

constexpr double kBase = 1000.0;
constexpr std::size_t kTextCapacity = 2048;

double Threshold(int power) {
  double threshold = kBase;
  for (int i = 1; i < power; ++i) threshold *= kBase;
  return threshold;
}

}  // namespace

float ParseMultiplier(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  const std::size_t length = DecimalNumberLength(text, start);
  if (length == 0) return 0.0f;
  // strtod on exactly the validated digits: a correctly rounded double (±HUGE_VAL on overflow),
  // never the hexadecimal, "inf" or "nan" forms it would also accept.
  const std::string number(text.substr(start, length));
  return static_cast<float>(std::strtod(number.c_str(), nullptr));
}

std::string FormatQuantity(float x) {
  const double quantity = x;
  const char* format = "%3.2f ";
  double printed = quantity;
  for (const Prefix& prefix : kPrefixes) {
    const double threshold = Threshold(prefix.power);
    if (quantity > threshold) {
      format = prefix.format;
      printed = quantity / threshold;
      break;
    }
  }
  std::array<char, kTextCapacity> text{};
  std::snprintf(text.data(), text.size(), format, printed);
  return std::string(text.data()) + "Bytes";
}

}  // namespace bitflow
