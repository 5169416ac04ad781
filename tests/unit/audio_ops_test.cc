// Audio systems against the simulated card: where each per-system field lands for several
// systems, the refusals of indexes and values that do not fit, buffer arithmetic, embedded input
// on small and large devices, source selection and its failures, SDI output assignment, the
// output source map, channel mapping and compressor fields, and the record position the card
// advances.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <thread>

#include "kivo/card/card.h"
#include "kivo/hardware/audio_layout.h"
#include "kivo/hardware/device_table.h"
#include "kivo/sim/sim_audio.h"
#include "kivo/sim/sim_engine.h"
#include "tests/support/opened_card.h"
#include "tests/support/sim_card.h"

namespace {

using kivo::testing::SimCard;

// The tables lean on what sets these three apart. kTempest takes system indexes 0 to 7, kGust
// shows the refusals of a two-system device, and kMorph has an SDI output at index 4 while it has
// none at index 2.
constexpr uint32_t kTempest = DEVICE_ID_PELLIN_TEMPEST;  // 8 inputs, outputs, audio systems
constexpr uint32_t kGust = DEVICE_ID_PELLIN_GUST;        // 2 of each, no extended controls
constexpr uint32_t kMorph = DEVICE_ID_TARSA_PEAK_MORPH;  // 2 of each, extended, widget 60

// Both helpers go through `sim_`, which is null until the test calls Open, so Open comes first.
// Calling it again swaps in a blank card with every register 0 and no faults armed. A failed
// ASSERT inside Open ends Open alone, not the test that called it.
class AudioOps : public kivo::testing::ModelCardTest {
 protected:
  // The main registers, to show that a refused call wrote nothing.
  std::array<uint32_t, 512> Snapshot() const {
    // Reads the image directly, so faults armed for the library do not disturb it. The range
    // covers every register number these tests name, the highest being 497.
    std::array<uint32_t, 512> regs{};
    for (uint32_t r = 0; r < regs.size(); ++r) regs[r] = sim_->Get(r);
    return regs;
  }
  // Fills the registers an audio call could touch with `pattern`; a write that leaves both a
  // pattern and its complement unchanged cannot have stored anything.
  void Scribble(uint32_t pattern) {
    // Registers missing from this list stay 0, so a refused call that stored a 0 there would go
    // unnoticed. A setter added to the refusal table needs its register here.
    for (uint32_t r : {19u, 24u, 25u, 87u, 129u, 130u, 190u, 192u, 240u, 241u, 267u, 278u, 280u,
                       449u, 452u, 453u, 495u, 496u, 497u})
      sim_->Set(r, pattern);
  }
};

using Call = std::function<bool(CKIVOCard&)>;

// System arguments count from 0 while the labels count from 1, so "system 3" is index 2. Argument
// order differs between setters: SetAudioControlBit18(1, 5) is value then system,
// SetAudioControlBit9(6, true) is system then value. The PCM rows show eight bits per system:
// index 5, pair 3 lands in register 497 at bit (5 - 4) * 8 + 3 = 11, and index 1, pair 7 in
// register 496 at bit 1 * 8 + 7 = 15.
TEST_F(AudioOps, PerSystemFieldsLandInTheirRegisters) {
  Open(kTempest);
  struct Case {
    const char* what;
    Call set;
    // Comparing the whole register also catches a setter that disturbs bits outside its field.
    // Buffer code 3 gives 3 << 29 = 0x60000000 and nothing else.
    uint32_t reg, expected;  // register and its whole value after the call from 0
  } cases[] = {
      {"8 channels, system 3", [](CKIVOCard& c) { return c.SetNumberAudioChannels(8, 2); }, 278,
       0x10000},
      {"16 channels, system 8", [](CKIVOCard& c) { return c.SetNumberAudioChannels(16, 7); }, 452,
       0x100000},
      {"buffer code 3, system 1", [](CKIVOCard& c) { return c.SetAudioBufferSize(3, 0); }, 24,
       0x60000000},
      {"bit 18, system 6", [](CKIVOCard& c) { return c.SetAudioControlBit18(1, 5); }, 444, 0x40000},
      {"bit 19, system 2", [](CKIVOCard& c) { return c.SetAudioControlBit19(1, 1); }, 240, 0x80000},
      {"bit 31, system 4", [](CKIVOCard& c) { return c.SetAudioControlBit31(1, 3); }, 279,
       0x80000000},
      {"bit 9, system 7", [](CKIVOCard& c) { return c.SetAudioControlBit9(6, true); }, 448, 0x200},
      {"bit 11, system 5", [](CKIVOCard& c) { return c.SetAudioControlBit11(4, true); }, 440,
       0x800},
      {"bit 8, system 1", [](CKIVOCard& c) { return c.SetAudioControlBit8(0, true); }, 24, 0x100},
      {"bit 0, system 8", [](CKIVOCard& c) { return c.SetAudioControlBit0(7, true); }, 452, 0x1},
      {"select bit 17, system 3", [](CKIVOCard& c) { return c.SetAudioSourceSelectBit17(2, true); },
       280, 0x20000},
      {"select bit 22, system 8", [](CKIVOCard& c) { return c.SetAudioSourceSelectBit22(1, 7); },
       453, 0x400000},
      {"delay low, system 3", [](CKIVOCard& c) { return c.SetAudioDelayBits0To12(2, 0x1ABC); }, 304,
       0x1ABC},
      {"delay high, system 8", [](CKIVOCard& c) { return c.SetAudioDelayBits16To28(7, 0x1FFF); },
       495, 0x1FFF0000},
      {"PCM system 6 pair 3", [](CKIVOCard& c) { return c.SetPCMControl(5, 3, true); }, 497,
       1u << 11},
      {"PCM system 2 pair 7", [](CKIVOCard& c) { return c.SetPCMControl(1, 7, true); }, 496,
       1u << 15},
      {"register 267, system 8", [](CKIVOCard& c) { return c.SetGlobalControl2AudioBit(7, true); },
       267, 1u << 11},
      {"whole control, system 7", [](CKIVOCard& c) { return c.WriteAudioControl(0x12345678, 6); },
       448, 0x12345678},
      {"output last address, system 4",
       [](CKIVOCard& c) { return c.WriteAudioOutputLastAddress(0x4000, 3); }, 285, 0x4000},
      {"system 1 delay (9 bits)", [](CKIVOCard& c) { return c.SetAudio1Delay(0x1FF); }, 19, 0x1FF},
      {"system 1 delay (13 bits)", [](CKIVOCard& c) { return c.SetAudioDelayBits0To12(0, 0x1E00); },
       19, 0x1E00},
      {"system 2 delay", [](CKIVOCard& c) { return c.SetAudio2Delay(0x1001); }, 87, 0x1001},
      {"system 1 bit 7", [](CKIVOCard& c) { return c.SetAudio1ControlBit7(1); }, 24, 0x80},
      {"system 1 buffer code", [](CKIVOCard& c) { return c.SetAudio1BufferSize(1); }, 24,
       0x20000000},
  };
  for (const Case& c : cases) {
    // Several rows share a register, five of them register 24, so the bits left by an earlier row
    // have to go first.
    sim_->Set(c.reg, 0);
    EXPECT_TRUE(c.set(*card_)) << c.what;
    EXPECT_EQ(sim_->Get(c.reg), c.expected) << c.what;
  }
  // Read back through the getters of a few of them.
  uint32_t value = 0;
  bool flag = false;
  // The getters are fed from registers written directly, so a setter and a getter that agree on a
  // wrong bit cannot hide each other.
  sim_->Set(497, 1u << 11);
  ASSERT_TRUE(card_->GetPCMControl(5, 3, flag));
  EXPECT_TRUE(flag);
  // One register holds both delay fields, 13 bits each: 0x0ABC1234 has 0xABC in bits 16 to 28 and
  // 0x1234 in bits 0 to 12.
  sim_->Set(495, 0x0ABC1234);
  ASSERT_TRUE(card_->GetAudioDelayBits16To28(7, value));
  EXPECT_EQ(value, 0xABCu);
  ASSERT_TRUE(card_->GetAudioDelayBits0To12(7, value));
  EXPECT_EQ(value, 0x1234u);
  // The bit is 4 plus the system index: index 5 reads bit 9 here, as index 7 set bit 11 in the
  // table above.
  sim_->Set(267, 1u << 9);
  ASSERT_TRUE(card_->GetGlobalControl2AudioBit(5, flag));
  EXPECT_TRUE(flag);
}

// The values sit just past their limits: 0x2000 needs 14 bits where the delay field has 13, 0x200
// needs 10 where system 1's fixed field has 9, and 1024 needs 11 where the mapping field has 10.
// For register 267 the bit is 4 plus the index, so index 8 would hit bit 12, still inside the
// register, and index 28 would be a shift by 32, past its end.
TEST_F(AudioOps, RefusedCallsWriteNothing) {
  Open(kTempest);
  struct Case {
    const char* what;
    Call call;
  } cases[] = {
      {"register 267 bit of system 9",
       [](CKIVOCard& c) { return c.SetGlobalControl2AudioBit(8, 1); }},
      {"register 267 bit of system 29",
       [](CKIVOCard& c) { return c.SetGlobalControl2AudioBit(28, 1); }},
      {"channels of system 9", [](CKIVOCard& c) { return c.SetNumberAudioChannels(8, 8); }},
      {"12 channels", [](CKIVOCard& c) { return c.SetNumberAudioChannels(12, 2); }},
      {"bit 18 of system 9", [](CKIVOCard& c) { return c.SetAudioControlBit18(1, 8); }},
      {"bit 18 set to 2", [](CKIVOCard& c) { return c.SetAudioControlBit18(2, 0); }},
      {"bit 31 set to 0", [](CKIVOCard& c) { return c.SetAudioControlBit31(0, 0); }},
      {"bit 3 of system 9", [](CKIVOCard& c) { return c.SetAudioControlBit3(1, 8); }},
      {"buffer code 4", [](CKIVOCard& c) { return c.SetAudioBufferSize(4, 0); }},
      {"bit 0 of system 9", [](CKIVOCard& c) { return c.SetAudioControlBit0(8, true); }},
      {"whole control of system 9", [](CKIVOCard& c) { return c.WriteAudioControl(1, 8); }},
      {"delay of system 9", [](CKIVOCard& c) { return c.SetAudioDelayBits0To12(8, 1); }},
      {"delay of 0x2000", [](CKIVOCard& c) { return c.SetAudioDelayBits16To28(0, 0x2000); }},
      {"system 1 delay of 0x200", [](CKIVOCard& c) { return c.SetAudio1Delay(0x200); }},
      {"PCM of system 9", [](CKIVOCard& c) { return c.SetPCMControl(8, 0, true); }},
      {"PCM of pair 8", [](CKIVOCard& c) { return c.SetPCMControl(0, 8, true); }},
      {"embedded input 8", [](CKIVOCard& c) { return c.SetEmbeddedAudioInput(8, 0); }},
      {"input source 40", [](CKIVOCard& c) { return c.SetAudioSystemInputSource(0, 40); }},
      {"input source 26", [](CKIVOCard& c) { return c.SetAudioSystemInputSource(1, 26); }},
      {"embedded source on input 9", [](CKIVOCard& c) { return c.SetAudioSource(0, 0, 9); }},
      {"source kind 4", [](CKIVOCard& c) { return c.SetAudioSourceKind(0, 4); }},
      {"source of system 9", [](CKIVOCard& c) { return c.SetAudioSource(8, 2, 0); }},
      {"output map pair 4", [](CKIVOCard& c) { return c.SetAudioOutputSourceMapPair(0, 4); }},
      {"output map selector 2", [](CKIVOCard& c) { return c.SetAudioOutputSourceMapPair(2, 0); }},
      {"bits 16-21 with system 5",
       [](CKIVOCard& c) { return c.SetAudioOutputSourceMapBits16To21(1, 5); }},
      {"bits 16-21 with low 16",
       [](CKIVOCard& c) { return c.SetAudioOutputSourceMapBits16To21(16, 0); }},
      {"bits 24-31 with low 8",
       [](CKIVOCard& c) { return c.SetAudioOutputSourceMapBits24To31(8, 1); }},
      {"bits 24-31 with system 16",
       [](CKIVOCard& c) { return c.SetAudioOutputSourceMapBits24To31(1, 16); }},
      {"SDI output 9", [](CKIVOCard& c) { return c.SetSDIOutputAudioSystem(8, 0); }},
      {"SDI output system 8", [](CKIVOCard& c) { return c.SetSDIOutputDS2AudioSystem(0, 8); }},
      {"mapping bits 0-9 of 1024",
       [](CKIVOCard& c) { return c.SetAudioChannelMappingCh3Bits0To9(1024); }},
      {"compressor bits 8-10 of 8", [](CKIVOCard& c) { return c.SetStereoCompressorBits8To10(8); }},
  };
  // One pattern alone could hide a write. Bit 18 is already 1 in 0xA5A5A5A5, so setting it changes
  // nothing there, but it is 0 in 0x5A5A5A5A, where the same write shows.
  for (uint32_t pattern : {0x5A5A5A5Au, 0xA5A5A5A5u}) {
    Scribble(pattern);
    // Taken once per pattern, since no row may change anything. If one does write, the rows after
    // it fail as well, and the first one reported is the culprit.
    const auto before = Snapshot();
    for (const Case& c : cases) {
      EXPECT_FALSE(c.call(*card_)) << c.what;
      EXPECT_EQ(Snapshot(), before) << c.what;
    }
  }
  // Getters of a system past the end answer false too, and the presetting ones show their preset.
  uint32_t value = 77;
  bool flag = true;
  KIVOAudioSource kind = 0;
  EXPECT_FALSE(card_->GetNumberAudioChannels(value, 8));
  EXPECT_FALSE(card_->GetAudioBufferBytes(value, 8));
  EXPECT_FALSE(card_->GetEmbeddedAudioInput(value, 8));
  EXPECT_EQ(value, 77u);
  EXPECT_FALSE(card_->GetGlobalControl2AudioBit(8, flag));
  EXPECT_FALSE(flag);
  EXPECT_FALSE(card_->GetAudioSource(8, kind, value));
  EXPECT_EQ(kind, KIVOAudioSourceNone);
  EXPECT_EQ(value, kNoEmbeddedAudioInput);
  // A null output pointer is answered with false. The cast gives the argument the type of the
  // pointer form, next to the reference form used above.
  EXPECT_FALSE(card_->GetNumberAudioChannels(static_cast<uint32_t*>(nullptr), 0));
}

// Indexes 0 and 1 both exist on this device, so the refusals come from the lacking extended
// controls and not from the index. The last call writes register 19, the same one
// SetAudioDelayBits0To12 uses for system 0, which shows that the register itself is still
// writable.
TEST_F(AudioOps, ExtendedControlsOnlyOnDevicesThatHaveThem) {
  Open(kGust);
  uint32_t value = 0;
  bool flag = false;
  EXPECT_FALSE(card_->SetAudioDelayBits0To12(0, 5));
  EXPECT_FALSE(card_->GetAudioDelayBits16To28(1, value));
  EXPECT_FALSE(card_->SetPCMControl(0, 0, true));
  EXPECT_FALSE(card_->GetPCMControl(0, 0, flag));
  EXPECT_EQ(sim_->Get(19), 0u);
  EXPECT_EQ(sim_->Get(496), 0u);
  EXPECT_TRUE(card_->SetAudio1Delay(5));  // the fixed field needs no extended controls
}

// Bit 20 alone decides for 16 channels, whatever bit 16 holds; without it, bit 16 chooses between
// 8 and 6. Register 440 is the control register of system index 4.
TEST_F(AudioOps, ChannelCountFromTheTwoBits) {
  Open(kTempest);
  struct Case {
    uint32_t control, count;
  } cases[] = {{0, 6}, {0x10000, 8}, {0x100000, 16}, {0x110000, 16}};
  for (const Case& c : cases) {
    sim_->Set(440, c.control);
    uint32_t count = 0;
    ASSERT_TRUE(card_->GetNumberAudioChannels(count, 4));
    EXPECT_EQ(count, c.count) << std::hex << c.control;
  }
  // 6 after 16 clears bit 20 and bit 16.
  sim_->Set(440, 0x110000);
  ASSERT_TRUE(card_->SetNumberAudioChannels(6, 4));
  EXPECT_EQ(sim_->Get(440), 0u);
  // Armed last, because from here on the library cannot read register 440. The getter has no
  // preset, so 99 has to survive.
  sim_->FailReads({440});
  uint32_t count = 99;
  EXPECT_FALSE(card_->GetNumberAudioChannels(count, 4));
  EXPECT_EQ(count, 99u);
}

// The wrap address is the buffer size less 1/256 of it: 0x400000 - 0x4000 = 0x3FC000 for code 1,
// and 0x800000 - 0x8000 = 0x7F8000 for code 3. Codes 0 and 2 both mean 1 MB, so a size does not
// lead back to a single code.
TEST_F(AudioOps, BufferSizeAndWrapAddress) {
  Open(kTempest);
  struct Case {
    uint32_t code, bytes, wrap;
  } cases[] = {{0, 0x100000, 0xFF000},
               {1, 0x400000, 0x3FC000},
               {2, 0x100000, 0xFF000},
               {3, 0x800000, 0x7F8000}};
  for (const Case& c : cases) {
    ASSERT_TRUE(card_->SetAudioBufferSize(c.code, 5));
    uint32_t bytes = 0, wrap = 0;
    ASSERT_TRUE(card_->GetAudioBufferBytes(bytes, 5));
    ASSERT_TRUE(card_->GetAudioWrapAddress(&wrap, 5));
    EXPECT_EQ(bytes, c.bytes) << c.code;
    EXPECT_EQ(wrap, c.wrap) << c.code;
  }
  // Register 444 is the control register of system index 5, which holds the buffer code.
  sim_->FailReads({444});
  uint32_t bytes = 1;
  EXPECT_FALSE(card_->GetAudioBufferBytes(bytes, 5));
  EXPECT_EQ(bytes, 1u);
}

// Arguments are value, then system. For system index 1 the call touches two registers: bit 22 of
// the select register 241 and bit 3 of the control register 240.
TEST_F(AudioOps, ControlBit3ClearsSelectBit22First) {
  Open(kTempest);
  sim_->Set(241, 0x400000);
  ASSERT_TRUE(card_->SetAudioControlBit3(1, 1));
  EXPECT_EQ(sim_->Get(241), 0u);
  EXPECT_EQ(sim_->Get(240), 0x8u);
  sim_->Set(241, 0x400000);
  ASSERT_TRUE(card_->SetAudioControlBit3(0, 1));
  EXPECT_EQ(sim_->Get(241), 0x400000u);  // clearing bit 3 leaves bit 22 alone
  // This proves the order. Register 241 still has bit 22 set and cannot be written, so the call
  // has to stop before it reaches register 240; were bit 3 set first, 240 would hold 0x8.
  sim_->FailWrites({241});
  EXPECT_FALSE(card_->SetAudioControlBit3(1, 1));
  EXPECT_EQ(sim_->Get(240), 0u);
}

// The register stores the two low bits of the input: bit 0 in bit 16 and bit 1 in bit 23. On
// kTempest the system supplies the rest, adding 4 for indexes 4 to 7: input 6 on system 4 stores 0
// and 1 and reads back as 4 + 2 = 6. On kGust the read-back follows bit 16 alone, so input 5 comes
// back as 1.
TEST_F(AudioOps, EmbeddedInputOnSmallAndLargeDevices) {
  struct Case {
    uint32_t device, input, system;
    bool accepted;
    uint32_t bit16, bit23;  // in the system's source select register
    uint32_t readBack;
  } cases[] = {
      {kGust, 5, 6, true, 1, 0, 1},    {kTempest, 5, 6, true, 1, 0, 5},
      {kTempest, 3, 1, true, 1, 1, 3}, {kTempest, 6, 4, true, 0, 1, 6},
      {kTempest, 2, 0, true, 0, 1, 2}, {kGust, 1, 0, true, 1, 0, 1},
      {kGust, 6, 1, true, 0, 1, 0},    {kGust, 2, 0, false, 0, 0, 0},  // would read back as input 0
      {kGust, 3, 1, false, 0, 0, 0},                                   // would read back as input 1
  };
  // The source select registers by system index; they are not evenly spaced, hence a table.
  const uint32_t selectRegs[] = {25, 241, 280, 281, 441, 445, 449, 453};
  for (const Case& c : cases) {
    // A new blank card for each row, so that a refused row can expect both bits to be 0.
    Open(c.device);
    const uint32_t reg = selectRegs[c.system];
    EXPECT_EQ(card_->SetEmbeddedAudioInput(c.input, c.system), c.accepted)
        << std::hex << c.device << std::dec << " input " << c.input;
    EXPECT_EQ(sim_->Field(reg, 0x10000, 16), c.bit16) << "input " << c.input;
    EXPECT_EQ(sim_->Field(reg, 0x800000, 23), c.bit23) << "input " << c.input;
    if (!c.accepted) continue;
    uint32_t input = 99;
    ASSERT_TRUE(card_->GetEmbeddedAudioInput(input, c.system));
    EXPECT_EQ(input, c.readBack) << std::hex << c.device << std::dec << " input " << c.input;
  }
  Open(kTempest);
  // Bits 23 and 16 are both set, which is 3, and system index 5 adds 4.
  sim_->Set(445, 0x810000);
  uint32_t input = 0;
  ASSERT_TRUE(card_->GetEmbeddedAudioInput(input, 5));
  EXPECT_EQ(input, 7u);
}

// The low 16 bits of the select register carry the source code, and bit 22 is set for embedded
// sources and clear for the others. The SDI input goes into bits 16 and 23 of the same register,
// so it is checked through GetAudioSource: source 21 on system 5 is input 7, that is 4 plus both
// bits.
TEST_F(AudioOps, SourceSelection) {
  Open(kTempest);
  // Systems 1-4 reach SDI inputs 1-4 and systems 5-8 inputs 5-8.
  struct Case {
    uint32_t system, inputSource;
    uint32_t reg, code, input, bit22;  // source select register and its fields afterwards
    KIVOAudioSource kind;
  } cases[] = {
      {5, 3, 445, 10, 0, 0, KIVOAudioSourceHDMI},
      {5, 1, 445, 9, 0, 0, KIVOAudioSourceAnalog},
      {1, 6, 241, 1, 2, 1, KIVOAudioSourceEmbedded},
      {1, 0, 241, 1, 0, 1, KIVOAudioSourceEmbedded},
      {2, 13, 280, 1, 3, 1, KIVOAudioSourceEmbedded},
      {5, 21, 445, 1, 7, 1, KIVOAudioSourceEmbedded},
  };
  for (const Case& c : cases) {
    sim_->Set(c.reg, 0);
    ASSERT_TRUE(card_->SetAudioSystemInputSource(c.system, c.inputSource)) << c.inputSource;
    EXPECT_EQ(sim_->Field(c.reg, 0xFFFF, 0), c.code) << c.inputSource;
    EXPECT_EQ(sim_->Field(c.reg, 0x400000, 22), c.bit22) << c.inputSource;
    KIVOAudioSource kind = 9;
    uint32_t input = 0;
    ASSERT_TRUE(card_->GetAudioSource(c.system, kind, input)) << c.inputSource;
    EXPECT_EQ(kind, c.kind) << c.inputSource;
    // For HDMI and analog sources there is no SDI input to report, and the getter answers the
    // "none" value instead of whatever the input bits hold.
    EXPECT_EQ(input, c.kind == KIVOAudioSourceEmbedded ? c.input : kNoEmbeddedAudioInput)
        << c.inputSource;
  }
  // Kind 1 has code 0; a code no kind has is refused with the preset left.
  ASSERT_TRUE(card_->SetAudioSourceKind(0, KIVOAudioSourceKind1));
  EXPECT_EQ(sim_->Field(25, 0xFFFF, 0), 0u);
  sim_->Set(25, 5);
  KIVOAudioSource kind = 0;
  EXPECT_FALSE(card_->GetAudioSourceKind(0, kind));
  EXPECT_EQ(kind, KIVOAudioSourceNone);
}

// Each group arms its fault only after the checks that need a working register, so every refusal
// has a single cause. Input 1 is valid on this device, so below it fails because of the write
// fault and not because of its index.
TEST_F(AudioOps, SourceFailuresAreReportedAsFailures) {
  Open(kGust);
  // Audio systems the device lacks.
  EXPECT_FALSE(card_->SetAudioSourceKind(2, KIVOAudioSourceAnalog));
  EXPECT_EQ(sim_->Get(280), 0u);
  // An embedded input the two-input device cannot select: nothing is written, not even the kind.
  sim_->Set(241, 0x5A5A);
  EXPECT_FALSE(card_->SetAudioSource(1, KIVOAudioSourceEmbedded, 2));
  EXPECT_FALSE(card_->SetAudioSystemInputSource(1, 6));  // input source 6 is SDI input 2
  EXPECT_EQ(sim_->Get(241), 0x5A5Au);
  // A failing write of the select register fails the whole selection.
  sim_->FailWrites({241});
  EXPECT_FALSE(card_->SetAudioSource(1, KIVOAudioSourceEmbedded, 1));
  EXPECT_FALSE(card_->SetAudioSystemInputSource(1, 3));
  // A failing read leaves the presets.
  sim_->FailReads({241});
  KIVOAudioSource kind = 0;
  uint32_t input = 0;
  EXPECT_FALSE(card_->GetAudioSource(1, kind, input));
  EXPECT_EQ(kind, KIVOAudioSourceNone);
  EXPECT_EQ(input, kNoEmbeddedAudioInput);
}

// The three bits of the system index are scattered. For the first stream, index bits 0, 1 and 2 go
// to register bits 30, 28 and 18; for the second stream to 31, 29 and 19. System 5 (binary 101) on
// the first stream thus gives bits 30 and 18, and system 6 (110) on the second gives 29 and 19.
TEST_F(AudioOps, SDIOutputAudioSystem) {
  struct Case {
    uint32_t device, output, system;
    bool secondStream, accepted;
    uint32_t reg, bits;  // the output control register afterwards
  } cases[] = {
      {kTempest, 0, 5, false, true, 129, (1u << 18) | (1u << 30)},
      {kTempest, 1, 6, true, true, 130, (1u << 19) | (1u << 29)},
      {kTempest, 7, 7, false, true, 477, (1u << 18) | (1u << 28) | (1u << 30)},
      {kTempest, 2, 3, true, true, 169, (1u << 29) | (1u << 31)},
      {kMorph, 4, 1, false, true, 337, 1u << 30},  // output 5 through widget 60
      {kMorph, 2, 1, false, false, 169, 0},        // no third output
      {kMorph, 0, 2, false, false, 129, 0},        // no third audio system
      {kGust, 4, 0, false, false, 337, 0},         // no widget 60
  };
  for (const Case& c : cases) {
    Open(c.device);
    const bool ok = c.secondStream ? card_->SetSDIOutputDS2AudioSystem(c.output, c.system)
                                   : card_->SetSDIOutputAudioSystem(c.output, c.system);
    EXPECT_EQ(ok, c.accepted) << std::hex << c.device << std::dec << " output " << c.output;
    EXPECT_EQ(sim_->Get(c.reg), c.bits) << "output " << c.output;
    uint32_t system = 0;
    const bool read = c.secondStream ? card_->GetSDIOutputDS2AudioSystem(c.output, system)
                                     : card_->GetSDIOutputAudioSystem(c.output, system);
    if (c.accepted) {
      EXPECT_TRUE(read);
      EXPECT_EQ(system, c.system);
    } else if (!read) {
      EXPECT_EQ(system, kNoAudioSystem);
    }
  }
  Open(kTempest);
  // The numbers in these names count from 1: SDIOut8 uses register 477, the one the table reaches
  // with output index 7.
  ASSERT_TRUE(card_->SetSDIOut6AudioSystem(4));
  EXPECT_EQ(sim_->Get(475), 1u << 18);
  uint32_t system = 0;
  ASSERT_TRUE(card_->GetSDIOut6AudioSystem(system));
  EXPECT_EQ(system, 4u);
  ASSERT_TRUE(card_->SetSDIOut8DS2AudioSystem(1));
  EXPECT_EQ(sim_->Get(477), 1u << 31);
}

// A pair (a, b) becomes two neighbouring nibbles: the low one is 4 * b + 2 * a and the high one is
// that plus 1. Pair (1, 2) gives 10 and 11, hence 0xBA; pair (0, 3) gives 12 and 13, hence 0xDC.
// The other two setters store their first argument in the low nibble and the system above it, as
// in 0x63 for (3, 6).
TEST_F(AudioOps, OutputSourceMap) {
  Open(kTempest);
  struct Case {
    const char* what;
    Call set;
    uint32_t field;  // register 190 afterwards
  } cases[] = {
      {"pair (1, 2)", [](CKIVOCard& c) { return c.SetAudioOutputSourceMapPair(1, 2); },
       0xBAu << 24},
      {"pair (0, 0)", [](CKIVOCard& c) { return c.SetAudioOutputSourceMapPair(0, 0); },
       0x10u << 24},
      {"pair (0, 3)", [](CKIVOCard& c) { return c.SetAudioOutputSourceMapPair(0, 3); },
       0xDCu << 24},
      {"bits 24-31 (3, 6)", [](CKIVOCard& c) { return c.SetAudioOutputSourceMapBits24To31(3, 6); },
       0x63u << 24},
      {"bits 16-21 (5, 3)", [](CKIVOCard& c) { return c.SetAudioOutputSourceMapBits16To21(5, 3); },
       0x35u << 16},
  };
  for (const Case& c : cases) {
    sim_->Set(190, 0);
    ASSERT_TRUE(c.set(*card_)) << c.what;
    EXPECT_EQ(sim_->Get(190), c.field) << c.what;
  }
  uint32_t a = 0, b = 0;
  sim_->Set(190, 0xBAu << 24);
  ASSERT_TRUE(card_->GetAudioOutputSourceMapPair(a, b));
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  // The plain getter answers 0 for a system of 9, and the raw form hands out the stored nibble
  // unchanged.
  sim_->Set(190, 0x93u << 24);  // system bits 28-31 hold 9
  ASSERT_TRUE(card_->GetAudioOutputSourceMapBits24To31(a, b));
  EXPECT_EQ(a, 3u);
  EXPECT_EQ(b, 0u);
  ASSERT_TRUE(card_->GetAudioOutputSourceMapBits24To31Raw(a, b));
  EXPECT_EQ(b, 9u);
  // 0x2F holds 0xF in the low nibble and 2 in the system bits. Either output pointer may be null
  // when the caller wants one half.
  sim_->Set(190, 0x2Fu << 16);
  uint32_t low = 0;
  ASSERT_TRUE(card_->GetAudioOutputSourceMapBits16To21(&low, nullptr));
  EXPECT_EQ(low, 0xFu);
  // Pointer forms preset before reading; a failed read leaves the presets.
  sim_->FailReads({190});
  uint32_t system = 0;
  EXPECT_FALSE(card_->GetAudioOutputSourceMapBits16To21(&low, &system));
  EXPECT_EQ(low, 0u);
  EXPECT_EQ(system, 8u);
  EXPECT_FALSE(card_->GetAudioOutputSourceMapPair(&a, &b));
  EXPECT_EQ(a, 2u);
  EXPECT_EQ(b, 8u);
  EXPECT_FALSE(card_->GetAudioOutputSourceMapBits24To31(&a, nullptr));
}

// Each channel has its own mapping register at 172 plus the channel number, from 173 for channel 1
// to 180 for channel 8. The compressor fields share register 192.
TEST_F(AudioOps, ChannelMappingAndCompressorFields) {
  Open(kTempest);
  struct Case {
    const char* what;
    Call set;
    uint32_t reg, expected;
  } cases[] = {
      {"ch1 bits 0-9", [](CKIVOCard& c) { return c.SetAudioChannelMappingCh1Bits0To9(0x3FF); }, 173,
       0x3FF},
      {"ch4 bit 15", [](CKIVOCard& c) { return c.SetAudioChannelMappingCh4Bit15(true); }, 176,
       0x8000},
      {"ch6 bits 16-21", [](CKIVOCard& c) { return c.SetAudioChannelMappingCh6Bits16To21(0x2A); },
       178, 0x2A0000},
      {"ch8 bit 31", [](CKIVOCard& c) { return c.SetAudioChannelMappingCh8Bit31(true); }, 180,
       0x80000000},
      {"compressor 0-3", [](CKIVOCard& c) { return c.SetStereoCompressorBits0To3(9); }, 192, 0x9},
      {"compressor 4-7", [](CKIVOCard& c) { return c.SetStereoCompressorBits4To7(0xA); }, 192,
       0xA0},
      {"compressor bit 6", [](CKIVOCard& c) { return c.SetStereoCompressorBit6(true); }, 192, 0x40},
      {"compressor 8-10", [](CKIVOCard& c) { return c.SetStereoCompressorBits8To10(5); }, 192,
       0x500},
      {"compressor 16-23", [](CKIVOCard& c) { return c.SetStereoCompressorBits16To23(0xC3); }, 192,
       0xC30000},
      {"compressor 24-31", [](CKIVOCard& c) { return c.SetStereoCompressorBits24To31(0x81); }, 192,
       0x81000000},
  };
  for (const Case& c : cases) {
    // Needed above all for the compressor rows, which would otherwise pile up in register 192.
    sim_->Set(c.reg, 0);
    ASSERT_TRUE(c.set(*card_)) << c.what;
    EXPECT_EQ(sim_->Get(c.reg), c.expected) << c.what;
  }
  // Bits 4-7 as a whole and the single bits are two views of one nibble.
  ASSERT_TRUE(card_->SetStereoCompressorBits4To7(0x5));
  bool bit4 = false, bit5 = true;
  ASSERT_TRUE(card_->GetStereoCompressorBit4(bit4));
  ASSERT_TRUE(card_->GetStereoCompressorBit5(bit5));
  EXPECT_TRUE(bit4);
  EXPECT_FALSE(bit5);
  ASSERT_TRUE(card_->SetStereoCompressorBit7(true));
  uint32_t nibble = 0;
  ASSERT_TRUE(card_->GetStereoCompressorBits4To7(nibble));
  EXPECT_EQ(nibble, 0xDu);
}

// ---- The record position the card advances --------------------------------------------------

TEST_F(AudioOps, RecordPositionAdvancesAtTheSampleRate) {
  Open(kTempest);
  // A fresh card records nothing.
  uint32_t position = 1;
  ASSERT_TRUE(card_->ReadAudioInputLastAddress(position, 2));
  EXPECT_EQ(position, 0u);
  // 16 channels into an 8 MB buffer: 64-byte frames, a wrap every 2.7 s.
  ASSERT_TRUE(card_->WriteAudioControl(0x60100000, 2));
  // The exact moments of the start and of the read are unknown, so clock readings are taken on
  // both sides of each. The shortest possible run is `readFrom - after` and the longest `readTo -
  // before`, which bounds the position however slowly the machine runs.
  const uint64_t before = kivo::sim::MonotonicNs();
  ASSERT_TRUE(card_->SetAudioControlBit0(2, true));
  const uint64_t after = kivo::sim::MonotonicNs();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const uint64_t readFrom = kivo::sim::MonotonicNs();
  ASSERT_TRUE(card_->ReadAudioInputLastAddress(position, 2));
  const uint64_t readTo = kivo::sim::MonotonicNs();
  EXPECT_EQ(position % 64, 0u);
  // The wrap comes after 0x7F8000 / 64 = 130560 frames, or 2.72 s; past that the position starts
  // over and the bounds mean nothing. The skip leaves the test here, so the pause and stop checks
  // are skipped with it.
  if (readTo - before > 2500000000) GTEST_SKIP() << "the machine stalled past one buffer wrap";
  const uint64_t frames = position / 64;
  EXPECT_GE(frames, (readFrom - after) * 48000 / 1000000000);
  // The extra frame allows for rounding down in the division.
  EXPECT_LE(frames, (readTo - before) * 48000 / 1000000000 + 1);

  // Paused, it holds; stopped, it reads 0 and stays there.
  ASSERT_TRUE(card_->SetAudioControlBit11(2, true));
  uint32_t paused = 0, later = 0;
  ASSERT_TRUE(card_->ReadAudioInputLastAddress(paused, 2));
  // Long enough to show a counter that still runs: 10 ms is 480 frames, or 30720 bytes.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(card_->ReadAudioInputLastAddress(later, 2));
  EXPECT_EQ(later, paused);
  EXPECT_GE(paused, position);
  ASSERT_TRUE(card_->SetAudioControlBit0(2, false));
  ASSERT_TRUE(card_->ReadAudioInputLastAddress(later, 2));
  EXPECT_EQ(later, 0u);
}

// The offset is computed for chosen times after the recorded start, so no sleeping is needed and
// the values are exact. `anchor` refers into the first card's image and must not be used once
// Open(kGust) has replaced that card.
TEST_F(AudioOps, RecordPositionWrapsAtTheWrapAddress) {
  Open(kTempest);
  ASSERT_TRUE(card_->SetAudioControlBit0(0, true));  // starts at offset 0, 6 channels, 1 MB
  const auto& anchor =
      sim_->view().StateAt<kivo::sim::SimAudioState>(kivo::sim::kAudioStateOffset)->systems[0];
  const uint64_t start = anchor.timeNs;
  struct Case {
    uint64_t afterNs;
    uint32_t offset;
  } cases[] = {
      {0, 0},
      {1000000000, 48000 * 24 - 0xFF000},  // 6 channels, 1 MB buffer: one wrap in a second
      {20833, 0},                          // not yet one frame (20833.3 ns each)
      {20834, 24},
      {906666667, 0},  // 43520 frames fill the wrap exactly
  };
  for (const Case& c : cases)
    EXPECT_EQ(kivo::sim::AudioRecordOffset(sim_->view(), 0, start + c.afterNs), c.offset)
        << c.afterNs;
  // A system the device lacks keeps the register as written.
  Open(kGust);
  // Register 284 is the input last address of system index 2, which kGust does not have, so the
  // value comes from the register and not from the clock.
  sim_->Set(284, 0x1234);
  uint32_t value = 0;
  ASSERT_TRUE(card_->ReadAudioInputLastAddress(value, 2));
  EXPECT_EQ(value, 0x1234u);
}

}  // namespace
