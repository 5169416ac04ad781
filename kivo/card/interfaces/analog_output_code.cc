// The analog output code 0-14: a pair of fields of the analog output control register, bits
// 21-24 and bits 13-15. Codes 10 and 13 share their pair with 9 and 12 and read back as those.

#include <iterator>

#include "kivo/card/card_fields.h"
#include "kivo/hardware/register_map.h"

namespace {

constexpr CardField kHighField{kRegAnalogOutControl, {0x1E00000, 21}};
constexpr CardField kLowField{kRegAnalogOutControl, {0xE000, 13}};

// The pair of every code, by code.
struct CodePair {
  uint32_t high, low;
};
constexpr CodePair kCodePairs[] = {
    {12, 2}, {8, 2},  {9, 2},  {10, 2}, {1, 2}, {2, 2}, {12, 3}, {8, 3},
    {0, 3},  {12, 0}, {12, 0}, {12, 1}, {8, 0}, {8, 0}, {8, 1},
};
constexpr uint32_t kCodePreset = 6;

}  // namespace

bool CKIVOCard::SetAnalogOutputCode(uint32_t code) {
  if (code >= std::size(kCodePairs)) return false;
  return WriteField(*this, kHighField, kCodePairs[code].high) &&
         WriteField(*this, kLowField, kCodePairs[code].low);
}
bool CKIVOCard::GetAnalogOutputCode(uint32_t* code) { return code && GetAnalogOutputCode(*code); }
bool CKIVOCard::GetAnalogOutputCode(uint32_t& code) {
  code = kCodePreset;
  uint32_t high = 0, low = 0;
  if (!ReadField(*this, kHighField, high) || !ReadField(*this, kLowField, low)) return false;
  // The first code with the pair: 9 for (12, 0), 12 for (8, 0).
  for (uint32_t c = 0; c < std::size(kCodePairs); ++c) {
    if (kCodePairs[c].high == high && kCodePairs[c].low == low) {
      code = c;
      return true;
    }
  }
  return false;
}
