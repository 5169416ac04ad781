#pragma once
// Per-channel and per-instance register tables: entry i is the register of channel (or
// instance) i + 1, taken by a 0-based index. Every table ends with a terminating 0 that is not an
// entry, so a table of eight registers occupies nine words; RegisterTableEntries gives the count.
// Only the operations that say so check an index against the count.

#include <cstddef>
#include <cstdint>

template <std::size_t N>
constexpr uint32_t RegisterTableEntries(const uint32_t (&)[N]) {
  return N - 1;
}

// Channels 1-8.
inline constexpr uint32_t kGlobalControlRegs[] = {0, 377, 378, 379, 380, 381, 382, 383, 0};
inline constexpr uint32_t kChannelControlRegs[] = {1, 5, 257, 260, 384, 388, 392, 396, 0};
inline constexpr uint32_t kChannelOutputFrameRegs[] = {3, 7, 258, 261, 385, 389, 393, 397, 0};
inline constexpr uint32_t kChannelInputFrameRegs[] = {4, 8, 259, 262, 386, 390, 394, 398, 0};
inline constexpr uint32_t kChannelPCIAccessFrameRegs[] = {2, 6, 289, 290, 387, 391, 395, 399, 0};
inline constexpr uint32_t kOutputTimingControlRegs[] = {14, 478, 479, 480, 481, 482, 483, 484, 0};
inline constexpr uint32_t kFrameBufferSizeRegs[] = {498, 499, 500, 501, 502, 503, 504, 505, 0};
inline constexpr uint32_t kRP188DBBRegs[] = {29, 64, 268, 273, 342, 418, 427, 436, 0};
inline constexpr uint32_t kRP188Bits0_31Regs[] = {30, 65, 269, 274, 340, 416, 425, 434, 0};
inline constexpr uint32_t kRP188Bits32_63Regs[] = {31, 66, 270, 275, 341, 417, 426, 435, 0};
// The RP188 mode bit of channels 1-8 (1: the channel's timecode registers show the timecode
// its source input receives), and the source code in bits 24-31 of the DBB register: SDI input
// (channel / 4) x 4 + code feeds the channel.
struct RegisterBit {
  uint32_t registerNumber, bit;
};
inline constexpr RegisterBit kRP188ModeBits[] = {{0, 28},   {0, 29},   {267, 28}, {267, 29},
                                                 {267, 30}, {267, 31}, {267, 26}, {267, 27}};
inline constexpr uint32_t kRP188SourceShift = 24;
inline constexpr uint32_t kRP188SourceGroup = 4;

// SDI outputs 1-8 and SDI inputs 1-8.
inline constexpr uint32_t kSDIOutControlRegs[] = {129, 130, 169, 170, 337, 475, 476, 477, 0};
inline constexpr uint32_t kSDIOutVPIDARegs[] = {234, 236, 271, 276, 338, 414, 423, 432, 0};
inline constexpr uint32_t kSDIOutVPIDBRegs[] = {235, 237, 272, 277, 339, 415, 424, 433, 0};
inline constexpr uint32_t kSDIInVPIDARegs[] = {188, 238, 306, 308, 410, 412, 421, 430, 0};
inline constexpr uint32_t kSDIInVPIDBRegs[] = {189, 239, 307, 309, 411, 413, 422, 431, 0};
// Two inputs share each status register: 1-2 in 232, 3-4 in 287, 5-8 in 457.
inline constexpr uint32_t kSDIInput3GStatusRegs[] = {232, 232, 287, 287, 457, 457, 457, 457, 0};

// Serial (RS-422) ports 1-2.
inline constexpr uint32_t kRS422ControlRegs[] = {72, 246, 0};

// Colour-space converters 1-8: the coefficient registers and the 64-register extended blocks.
inline constexpr uint32_t kCSCoefficients1_2Regs[] = {142, 147, 291, 296, 347, 460, 465, 470, 0};
inline constexpr uint32_t kCSCoefficients3_4Regs[] = {143, 148, 292, 297, 348, 461, 466, 471, 0};
inline constexpr uint32_t kCSCBlockRegs[] = {5120, 5184, 5248, 5312, 5376, 5440, 5504, 5568, 0};

// Video processors (mixers) 1-4.
inline constexpr uint32_t kVidProcControlRegs[] = {9, 247, 485, 488, 0};

// Audio systems 1-8.
inline constexpr uint32_t kAudioControlRegs[] = {24, 240, 278, 279, 440, 444, 448, 452, 0};
inline constexpr uint32_t kAudioSourceSelectRegs[] = {25, 241, 280, 281, 441, 445, 449, 453, 0};
inline constexpr uint32_t kAudioOutputLastAddrRegs[] = {26, 242, 283, 285, 442, 446, 450, 454, 0};
inline constexpr uint32_t kAudioInputLastAddrRegs[] = {27, 243, 284, 286, 443, 447, 451, 455, 0};
inline constexpr uint32_t kAudioDelayRegs[] = {19, 87, 304, 305, 492, 493, 494, 495, 0};

// Crosspoint select groups, in the order the signal router indexes them.
inline constexpr uint32_t kXptSelectGroupRegs[] = {
    136, 137, 138, 139, 140, 141, 163, 164, 191, 193, 250, 251, 263, 264, 301, 302, 303, 352, 356,
    357, 400, 400, 401, 403, 404, 405, 406, 407, 408, 409, 402, 439, 506, 507, 508, 509, 0};
