// Video processor and mixer registers: the card's whole-register accessors, the indexed field
// accessors with their index check and presets, and CLumo2VidProc's per-processor shortcuts, all
// through the full chain to the simulated card.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kivo/signals/lumo2_vid_proc.h"
#include "kivo/sim/sim_store.h"
#include "tests/support/sim_dir.h"

namespace {

using kivo::sim::LoadWord;
using kivo::sim::StoreWord;

// Board 0 of a fresh card directory, created as `model` (a short name).
class VidProcRegisters : public kivo::testing::SimCardTest {
 protected:
  // The variable is set only around construction, because the model has to be in place when the
  // board is created, and clearing it keeps it from affecting later opens. The test then maps the
  // same card a second time, so it can look at registers without going through card_. A failed
  // ASSERT here returns from this helper only, not from a test body that called it.
  void OpenBoard(const char* model = "PellinTempest") {
    setenv("KIVO_SIM_DEVICE", model, 1);
    card_ = std::make_unique<CLumo2VidProc>(0, false, 0);
    unsetenv("KIVO_SIM_DEVICE");
    ASSERT_TRUE(card_->IsOpen());
    mapping_ = kivo::sim::MapCard(kivo::sim::ListCards().at(0));
    ASSERT_NE(mapping_, nullptr);
  }
  void SetUp() override { OpenBoard(); }

  // Reg and SetReg go straight to the mapped storage, past card_, so they check the accessors
  // independently and still work while a read fault is armed.
  uint32_t Reg(uint32_t n) { return LoadWord(*mapping_->view().Register(n)); }
  void SetReg(uint32_t n, uint32_t value) { StoreWord(*mapping_->view().Register(n), value); }
  // The register number is stored before the fault is armed. Only slot 0 is used, so a second call
  // replaces the register chosen by the first.
  void FailReads(uint32_t reg) {
    auto& h = *mapping_->view().header;
    StoreWord(h.failRead[0], reg);
    StoreWord(h.faultsArmed, 1);
  }

  std::unique_ptr<CLumo2VidProc> card_;
  std::shared_ptr<kivo::sim::SimMapping> mapping_;
};

// One whole-register accessor pair; `set` is null for the read-only line count.
struct WholeRegister {
  const char* name;
  uint32_t reg;
  // The exact pointer types matter: the reference and pointer getters share one name, and the
  // field's type picks the overload when the table is initialised.
  bool (CKIVOCard::*set)(uint32_t);
  bool (CKIVOCard::*getRef)(uint32_t&);
  bool (CKIVOCard::*getPtr)(uint32_t*);
};

// Both Get entries are spelled alike; the first resolves to the reference overload and the second
// to the pointer overload, from the order of the fields in WholeRegister.
#define WHOLE(name, reg) \
  { #name, reg, &CKIVOCard::Set##name, &CKIVOCard::Get##name, &CKIVOCard::Get##name }

const WholeRegister kWholeRegisters[] = {
    WHOLE(VidProcXptControl, 10),
    WHOLE(SplitControl, 12),
    {"LineCount", 18, nullptr, &CKIVOCard::GetLineCount, &CKIVOCard::GetLineCount},
    WHOLE(PanControl, 15),
    WHOLE(VidProc1Control, 9),
    WHOLE(VidProc2Control, 247),
    WHOLE(VidProc3Control, 485),
    WHOLE(VidProc4Control, 488),
    WHOLE(Mixer1Coefficient, 11),
    WHOLE(Mixer2Coefficient, 248),
    WHOLE(Mixer3Coefficient, 486),
    WHOLE(Mixer4Coefficient, 489),
    WHOLE(FlatMatteValue, 13),
    WHOLE(FlatMatte2Value, 249),
    WHOLE(FlatMatte3Value, 487),
    WHOLE(FlatMatte4Value, 490),
};
#undef WHOLE

TEST_F(VidProcRegisters, WholeRegisterAccessorsReachTheirOwnRegister) {
  CKIVOCard& card = *card_;
  for (const WholeRegister& w : kWholeRegisters) {
    SCOPED_TRACE(w.name);
    if (w.set) {
      // A pattern with bits spread over the whole word shows that the setter stores it unmasked
      // and unshifted.
      ASSERT_TRUE((card.*w.set)(0xDEADBEEF));
      EXPECT_EQ(Reg(w.reg), 0xDEADBEEFu);
    }
    // Adding the register number makes the stored value unique to the row, for example 0x8000000B
    // for register 10, so a getter wired to another row's register could not return it.
    SetReg(w.reg, 0x80000001u + w.reg);
    uint32_t byRef = 0, byPtr = 0;
    ASSERT_TRUE((card.*w.getRef)(byRef));
    ASSERT_TRUE((card.*w.getPtr)(&byPtr));
    EXPECT_EQ(byRef, 0x80000001u + w.reg);
    EXPECT_EQ(byPtr, byRef);
    EXPECT_FALSE((card.*w.getPtr)(nullptr));

    // A failed read leaves the out-parameter as the caller set it.
    FailReads(w.reg);
    uint32_t kept = 77;
    EXPECT_FALSE((card.*w.getRef)(kept));
    EXPECT_EQ(kept, 77u);
    // Resets the card so that the next row does not start from the values this one stored.
    kivo::sim::ResetCard(mapping_->view(), kivo::sim::PowerOn::kBlank);
  }
}

TEST_F(VidProcRegisters, WholeRegisterSettersTouchNoOtherRegister) {
  CKIVOCard& card = *card_;
  for (const WholeRegister& w : kWholeRegisters) {
    if (!w.set) continue;
    SCOPED_TRACE(w.name);
    kivo::sim::ResetCard(mapping_->view(), kivo::sim::PowerOn::kBlank);
    std::vector<uint32_t> before(512);
    // The snapshot is taken after the reset and compared below, so the test needs no assumption
    // about what a reset card holds.
    for (uint32_t r = 0; r < 512; ++r) before[r] = Reg(r);
    // Writing the complement of the old value flips all 32 bits of the target, so a bit the setter
    // dropped would show up as unchanged.
    ASSERT_TRUE((card.*w.set)(before[w.reg] ^ 0xFFFFFFFF));
    for (uint32_t r = 0; r < 512; ++r) {
      EXPECT_EQ(Reg(r), r == w.reg ? before[r] ^ 0xFFFFFFFF : before[r]) << "register " << r;
    }
  }
}

// The fields of a control register, each written through the indexed accessors of processor 1
// (register 247): only the field's bits change.
TEST_F(VidProcRegisters, IndexedFieldWritesChangeOnlyTheirField) {
  struct Case {
    const char* name;
    std::function<bool(CKIVOCard&)> write;
    uint32_t bits;  // the field's bits after the write, within the mask
    uint32_t mask;
  };
  // The expected bits are the field value shifted into place: foreground control starts at bit 20,
  // background at 22 and mode at 24. Unshaped, which is 2, therefore gives 0x200000 in the
  // foreground and Shaped, which is 1, gives 0x400000 in the background. The bit 13 case passes 5
  // to show that a value other than 1 still sets just that single bit.
  const Case cases[] = {
      {"bit 13", [](CKIVOCard& c) { return c.SetMixerControlBit13(1, 5); }, 0x2000, 0x2000},
      {"foreground",
       [](CKIVOCard& c) { return c.SetMixerForegroundControl(1, LayerControlUnshaped); }, 0x200000,
       0x300000},
      {"background",
       [](CKIVOCard& c) { return c.SetMixerBackgroundControl(1, LayerControlShaped); }, 0x400000,
       0xC00000},
      {"mode", [](CKIVOCard& c) { return c.SetMixerMode(1, VidProcModeForegroundOff); }, 0x3000000,
       0x3000000},
  };
  // Zeros reveal bits set outside the field, ones reveal bits wrongly cleared or a field not
  // cleared before the write. For the foreground case over all ones, 0xFFFFFFFF loses 0x300000 and
  // gains 0x200000, leaving 0xFFEFFFFF.
  for (const uint32_t background : {0x00000000u, 0xFFFFFFFFu, 0xA5A5A5A5u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " over " + std::to_string(background));
      SetReg(247, background);
      ASSERT_TRUE(c.write(*card_));
      EXPECT_EQ(Reg(247), (background & ~c.mask) | c.bits);
    }
  }
}

TEST_F(VidProcRegisters, IndexedFieldReads) {
  SetReg(488, 0x0B902000);  // mode 3, background 2, foreground 1, bit 27 set, bit 13 set
  // Both flags start opposite to the expected result, so a getter that returned true without
  // storing anything would be caught.
  bool bit13 = false, clear = true;
  VidProcLayerControl fg{}, bg{};
  VidProcMode mode{};
  ASSERT_TRUE(card_->GetMixerControlBit13(3, bit13));
  ASSERT_TRUE(card_->GetMixerForegroundControl(3, fg));
  ASSERT_TRUE(card_->GetMixerBackgroundControl(3, &bg));
  ASSERT_TRUE(card_->GetMixerMode(3, &mode));
  // The result is inverted: it is true when bit 27 is 0, so the set bit in register 488 must give
  // false.
  ASSERT_TRUE(card_->GetMixerBit27Clear(3, clear));
  EXPECT_TRUE(bit13);
  EXPECT_EQ(fg, LayerControlShaped);
  EXPECT_EQ(bg, LayerControlUnshaped);
  EXPECT_EQ(mode, VidProcModeForegroundOff);
  EXPECT_FALSE(clear);

  // Index 0 is register 9. With bit 27 alone the answer is false, and with the register at zero it
  // is true; the pointer overload is used here, the reference one above.
  SetReg(9, 0x08000000);
  ASSERT_TRUE(card_->GetMixerBit27Clear(0, &clear));
  EXPECT_FALSE(clear);
  SetReg(9, 0);
  ASSERT_TRUE(card_->GetMixerBit27Clear(0, &clear));
  EXPECT_TRUE(clear);

  // The unnamed layer control 3 is passed through.
  SetReg(9, 0x00300000);
  ASSERT_TRUE(card_->GetMixerForegroundControl(0, fg));
  EXPECT_EQ(static_cast<uint32_t>(fg), 3u);

  EXPECT_FALSE(card_->GetMixerMode(0, static_cast<VidProcMode*>(nullptr)));
  EXPECT_FALSE(card_->GetMixerBit27Clear(0, static_cast<bool*>(nullptr)));
}

TEST_F(VidProcRegisters, IndexBeyondTheProcessorCountIsRefusedWithThePresets) {
  // SetUp has already created board 0 as the default model, so it is closed and removed first;
  // only then can OpenBoard create it again as another model and find it at position 0.
  card_.reset();
  kivo::sim::RemoveCard(kivo::sim::ListCards().at(0), nullptr);
  OpenBoard("MaravGale");  // two video processors
  // The seeds hold mode 1, background 3 and foreground 1. Mode and foreground differ from the
  // presets expected below, so a read that got past the index check would be noticed.
  SetReg(488, 0x01D00000);
  SetReg(485, 0x01D00000);

  VidProcMode mode = VidProcModeMix;
  EXPECT_FALSE(card_->GetMixerMode(3, mode));
  // The refused read overwrites the caller's Mix with 4, a value the two-bit mode field cannot
  // hold, so it cannot be mistaken for a mode read from the card. Layer controls are preset to 3
  // instead, which a register can hold, so there only the return value tells the two apart.
  EXPECT_EQ(static_cast<uint32_t>(mode), 4u);
  VidProcLayerControl control = LayerControlShaped;
  EXPECT_FALSE(card_->GetMixerForegroundControl(3, control));
  EXPECT_EQ(static_cast<uint32_t>(control), 3u);
  control = LayerControlShaped;
  EXPECT_FALSE(card_->GetMixerBackgroundControl(2, &control));
  EXPECT_EQ(static_cast<uint32_t>(control), 3u);
  bool flag = true;
  EXPECT_FALSE(card_->GetMixerControlBit13(2, flag));
  EXPECT_FALSE(card_->GetMixerBit27Clear(2, flag));
  EXPECT_TRUE(flag);

  // Indexes 2 and 3 would map to registers 485 and 488; the seeds must survive all four refused
  // writes.
  EXPECT_FALSE(card_->SetMixerMode(2, VidProcModeSplit));
  EXPECT_FALSE(card_->SetMixerForegroundControl(3, LayerControlFullRaster));
  EXPECT_FALSE(card_->SetMixerBackgroundControl(3, LayerControlFullRaster));
  EXPECT_FALSE(card_->SetMixerControlBit13(2, true));
  EXPECT_EQ(Reg(485), 0x01D00000u);
  EXPECT_EQ(Reg(488), 0x01D00000u);

  // Index 1 is within the count; the numbered shortcuts make no check at all.
  EXPECT_TRUE(card_->SetMixerMode(1, VidProcModeSplit));
  EXPECT_EQ(Reg(247), 0x02000000u);
  // ForegroundOn is mode 0, so the write only clears bits 24 and 25: 0x01D00000 becomes
  // 0x00D00000, although the board counts just two processors.
  EXPECT_TRUE(card_->SetVidProc4Mode(VidProcModeForegroundOn));
  EXPECT_EQ(Reg(488), 0x00D00000u);
}

TEST_F(VidProcRegisters, FailedIndexedReadsLeaveThePreset) {
  // Index 0 is valid here, so the failure comes from the register read itself, and the caller sees
  // the same 4 and 3 as after a refused index.
  FailReads(9);
  VidProcMode mode = VidProcModeMix;
  EXPECT_FALSE(card_->GetMixerMode(0, mode));
  EXPECT_EQ(static_cast<uint32_t>(mode), 4u);
  VidProcLayerControl control = LayerControlShaped;
  EXPECT_FALSE(card_->GetMixerBackgroundControl(0, control));
  EXPECT_EQ(static_cast<uint32_t>(control), 3u);
  bool flag = true;
  EXPECT_FALSE(card_->GetMixerBit27Clear(0, flag));
  EXPECT_TRUE(flag);
}

TEST_F(VidProcRegisters, Processor1Bits11To12) {
  SetReg(9, 0xFFFFFFFF);
  // The value 2 sets bit 12 and clears bit 11, so from all ones only 0x800 disappears.
  ASSERT_TRUE(card_->SetVidProc1ControlBits11_12(2));
  EXPECT_EQ(Reg(9), 0xFFFFF7FFu);
  uint32_t value = 0;
  ASSERT_TRUE(card_->GetVidProc1ControlBits11_12(&value));
  EXPECT_EQ(value, 2u);
  EXPECT_FALSE(card_->GetVidProc1ControlBits11_12(nullptr));
}

// CLumo2VidProc's shortcuts for processor n reach register 9, 247, 485 or 488 and nothing else.
struct Shortcuts {
  uint32_t control, coefficient;
  bool (CLumo2VidProc::*setMode)(VidProcMode);
  bool (CLumo2VidProc::*getMode)(VidProcMode&);
  // The bool chooses the layer: false is the foreground, true the background.
  bool (CLumo2VidProc::*setLayer)(bool, VidProcLayerControl);
  bool (CLumo2VidProc::*getLayer)(bool, VidProcLayerControl&);
  bool (CLumo2VidProc::*setCoefficient)(uint32_t);
  // Returns the coefficient itself and has no success flag, unlike the getters above it.
  uint32_t (CLumo2VidProc::*getCoefficient)();
};
// The processor number is pasted into the method names, so it must be a literal digit from 1 to 4,
// as the methods are numbered.
#define SHORTCUTS(n, control, coefficient)                                                     \
  {                                                                                            \
    control, coefficient, &CLumo2VidProc::SetVidProc##n##Mode,                                 \
        &CLumo2VidProc::GetVidProc##n##Mode, &CLumo2VidProc::SetVidProc##n##LayerControl,      \
        &CLumo2VidProc::GetVidProc##n##LayerControl, &CLumo2VidProc::SetMixer##n##Coefficient, \
        &CLumo2VidProc::GetMixer##n##Coefficient                                               \
  }
const Shortcuts kShortcuts[] = {SHORTCUTS(1, 9, 11), SHORTCUTS(2, 247, 248), SHORTCUTS(3, 485, 486),
                                SHORTCUTS(4, 488, 489)};
#undef SHORTCUTS

TEST_F(VidProcRegisters, ShortcutsReachOnlyTheirProcessor) {
  CLumo2VidProc& card = *card_;
  for (int n = 0; n < 4; ++n) {
    const Shortcuts& s = kShortcuts[n];
    SCOPED_TRACE("processor " + std::to_string(n + 1));
    kivo::sim::ResetCard(mapping_->view(), kivo::sim::PowerOn::kBlank);
    SetReg(s.control, 0x08803800);  // background unshaped, bit 27 and bits 11-13 set
    std::vector<uint32_t> before(512);
    for (uint32_t r = 0; r < 512; ++r) before[r] = Reg(r);

    ASSERT_TRUE((card.*s.setMode)(VidProcModeMix));
    // Mix adds 0x01000000 and the unshaped foreground 0x00200000 to the seed 0x08803800, which
    // gives 0x09A03800 with bit 27 and bits 11 to 13 intact.
    ASSERT_TRUE((card.*s.setLayer)(false, LayerControlUnshaped));
    EXPECT_EQ(Reg(s.control), 0x09A03800u);
    // FullRaster is 0, so this write must clear bit 23 and leave the foreground field next to it
    // alone.
    ASSERT_TRUE((card.*s.setLayer)(true, LayerControlFullRaster));
    EXPECT_EQ(Reg(s.control), 0x09203800u);
    ASSERT_TRUE((card.*s.setCoefficient)(0x10000));
    EXPECT_EQ(Reg(s.coefficient), 0x10000u);

    VidProcMode mode{};
    // The background starts as Shaped because the expected FullRaster is 0, which a zeroed
    // variable would match without any read.
    VidProcLayerControl fg{}, bg = LayerControlShaped;
    ASSERT_TRUE((card.*s.getMode)(mode));
    ASSERT_TRUE((card.*s.getLayer)(false, fg));
    ASSERT_TRUE((card.*s.getLayer)(true, bg));
    EXPECT_EQ(mode, VidProcModeMix);
    EXPECT_EQ(fg, LayerControlUnshaped);
    EXPECT_EQ(bg, LayerControlFullRaster);
    EXPECT_EQ((card.*s.getCoefficient)(), 0x10000u);

    for (uint32_t r = 0; r < 512; ++r) {
      if (r == s.control || r == s.coefficient) continue;
      EXPECT_EQ(Reg(r), before[r]) << "register " << r;
    }
  }
}

TEST_F(VidProcRegisters, ModeWriteKeepsTheLayerControls) {
  // Control 3 has no name in the enum, yet a mode write must carry it through unchanged.
  SetReg(247, 0x00C00000);  // background control 3
  ASSERT_TRUE(card_->SetVidProc2Mode(VidProcModeMix));
  EXPECT_EQ(Reg(247), 0x01C00000u);
  VidProcLayerControl bg{};
  ASSERT_TRUE(card_->GetVidProc2LayerControl(true, bg));
  EXPECT_EQ(static_cast<uint32_t>(bg), 3u);
}

TEST_F(VidProcRegisters, ShortcutReadFailures) {
  // A nonzero coefficient is stored first, so the 0 returned below can only come from the failed
  // read.
  SetReg(11, 0x8000);
  FailReads(11);
  EXPECT_EQ(card_->GetMixer1Coefficient(), 0u);
  FailReads(9);
  // Unlike GetMixerMode, which leaves 4 after a failure, the shortcut keeps the caller's value.
  VidProcMode mode = VidProcModeSplit;
  EXPECT_FALSE(card_->GetVidProc1Mode(mode));
  EXPECT_EQ(mode, VidProcModeSplit);
  EXPECT_FALSE(card_->GetVidProc1Mode(static_cast<VidProcMode*>(nullptr)));
}

}  // namespace
