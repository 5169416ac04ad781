// The crosspoint select field accessors: one setter and one getter per row of
// select_accessors.inc, each a byte field of a select register.

#include "kivo/card/card.h"
#include "kivo/card/card_fields.h"

namespace {

constexpr uint32_t kByteMax = 0xFF;

RegisterField SelectByteField(uint32_t byte) { return {kByteMax << (8 * byte), 8 * byte}; }

bool WriteSelectByte(CKIVOCard& card, uint32_t registerNum, uint32_t byte, uint32_t output) {
  return output <= kByteMax && WriteField(card, registerNum, SelectByteField(byte), output);
}

bool ReadSelectByte(CKIVOCard& card, uint32_t registerNum, uint32_t byte, uint32_t* output) {
  return output && ReadField(card, registerNum, SelectByteField(byte), *output);
}

}  // namespace

#define KIVO_SELECT_ACCESSOR(name, registerNum, byte)         \
  bool CKIVOCard::SetSourceOf##name(uint32_t output) {        \
    return WriteSelectByte(*this, registerNum, byte, output); \
  }                                                           \
  bool CKIVOCard::GetSourceOf##name(uint32_t* output) {       \
    return ReadSelectByte(*this, registerNum, byte, output);  \
  }
#include "kivo/card/routing/select_accessors.inc"
