// The per-channel audio mapping registers (173-180, written only) and the fields of the stereo
// compressor register (192).

#include "kivo/card/card_fields.h"
#include "kivo/hardware/register_map.h"

namespace {

// Gives the card class its methods for eight mapping registers and one compressor register. Each
// macro expands to complete member functions, so a call passes straight from the method to a
// single register access, with no state kept here. Multi-bit numbers go through the checked write
// and single bits through the flag write. The mapping methods have setters alone, while the
// compressor fields can also be read. Compressor bits 4-7 are reachable both as one number and as
// four flags: writing 5 as the number sets bits 4 and 6, which the flag getters then report.
constexpr RegisterField kMappingBits0To9{0x3FF, 0};
// Six bits, so values run from 0 to 63; 5 is stored as 0x50000. It shares no bit with the field at
// bits 0-9 or with the flags at bits 15 and 31.
constexpr RegisterField kMappingBits16To21{0x3F0000, 16};

}  // namespace

// The four fields of mapping register n (1-8).
#define KIVO_MAPPING(n)                                                                       \
  bool CKIVOCard::SetAudioChannelMappingCh##n##Bits0To9(uint32_t value) {                     \
    return WriteCheckedField(*this, kRegAudioChannelMappingCh##n, kMappingBits0To9, value);   \
  }                                                                                           \
  bool CKIVOCard::SetAudioChannelMappingCh##n##Bit15(bool flag) {                             \
    return WriteFlag(*this, kRegAudioChannelMappingCh##n, BitField(15), flag);                \
  }                                                                                           \
  bool CKIVOCard::SetAudioChannelMappingCh##n##Bits16To21(uint32_t value) {                   \
    return WriteCheckedField(*this, kRegAudioChannelMappingCh##n, kMappingBits16To21, value); \
  }                                                                                           \
  bool CKIVOCard::SetAudioChannelMappingCh##n##Bit31(bool flag) {                             \
    return WriteFlag(*this, kRegAudioChannelMappingCh##n, BitField(31), flag);                \
  }
// The number is pasted into both the method name and the register name, so it has to be a literal
// digit with a matching register constant and class declaration. A variable or named constant
// would be pasted as its own name and fail to compile.
KIVO_MAPPING(1)
KIVO_MAPPING(2)
KIVO_MAPPING(3)
KIVO_MAPPING(4)
KIVO_MAPPING(5)
KIVO_MAPPING(6)
KIVO_MAPPING(7)
KIVO_MAPPING(8)
#undef KIVO_MAPPING

// A stereo compressor field taken as a number, and one taken as a flag.
#define KIVO_COMPRESSOR_FIELD(Name, mask, shift)                                 \
  bool CKIVOCard::Set##Name(uint32_t value) {                                    \
    return WriteCheckedField(*this, kRegStereoCompressor, {mask, shift}, value); \
  }                                                                              \
  bool CKIVOCard::Get##Name(uint32_t& value) {                                   \
    return ReadField(*this, kRegStereoCompressor, {mask, shift}, value);         \
  }
#define KIVO_COMPRESSOR_FLAG(Name, bit)                                 \
  bool CKIVOCard::Set##Name(bool flag) {                                \
    return WriteFlag(*this, kRegStereoCompressor, BitField(bit), flag); \
  }                                                                     \
  bool CKIVOCard::Get##Name(bool& flag) {                               \
    return ReadFlag(*this, kRegStereoCompressor, BitField(bit), flag);  \
  }

// clang-format off
KIVO_COMPRESSOR_FIELD(StereoCompressorBits0To3,   0xF,         0)
KIVO_COMPRESSOR_FIELD(StereoCompressorBits4To7,   0xF0,        4)
KIVO_COMPRESSOR_FLAG(StereoCompressorBit4,                     4)
KIVO_COMPRESSOR_FLAG(StereoCompressorBit5,                     5)
KIVO_COMPRESSOR_FLAG(StereoCompressorBit6,                     6)
KIVO_COMPRESSOR_FLAG(StereoCompressorBit7,                     7)
KIVO_COMPRESSOR_FIELD(StereoCompressorBits8To10,  0x700,       8)
KIVO_COMPRESSOR_FIELD(StereoCompressorBits16To23, 0xFF0000,   16)
KIVO_COMPRESSOR_FIELD(StereoCompressorBits24To31, 0xFF000000, 24)
// clang-format on

#undef KIVO_COMPRESSOR_FLAG
#undef KIVO_COMPRESSOR_FIELD
