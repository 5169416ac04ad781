// Card memory mapped through the simulated driver: frame memory shared between opens and
// processes at full 64-bit addresses, the register window, auxiliary memory, frame addresses,
// release on close, and the FPGA design switch with its register save and restore.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "kivo/card/card.h"
#include "kivo/hardware/device_table.h"
#include "tests/support/sim_card.h"

namespace {

using kivo::testing::SimCard;

class MemoryMap : public kivo::testing::SimCardTest {};

// Mappings of the card image at a non-zero file offset (the windows; the control area that
// every open maps starts at offset 0).
int CountWindows(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  int count = 0;
  for (std::string line; std::getline(maps, line);) {
    if (line.find(path) == std::string::npos) continue;
    char offset[32] = {};
    std::sscanf(line.c_str(), "%*s %*s %31s", offset);
    if (std::strtoull(offset, nullptr, 16) != 0) ++count;
  }
  return count;
}

TEST_F(MemoryMap, FrameMemoryIsSharedBetweenOpensAndProcesses) {
  SimCard sim(DEVICE_ID_PELLIN_TEMPEST);
  CKIVOCard writer, reader;
  uintptr_t base = 0, other = 0;
  ASSERT_TRUE(writer.GetBaseAddress(base));
  ASSERT_TRUE(reader.GetBaseAddress(other));
  EXPECT_NE(base, other);  // two windows on the same memory
  // The last word of the card's memory is reachable: the window spans all frame units.
  const uint64_t last = uint64_t{DeviceCountFrameUnits(DEVICE_ID_PELLIN_TEMPEST)} * 0x800000 - 4;
  *reinterpret_cast<volatile uint32_t*>(base + last) = 0xC0FFEE;
  EXPECT_EQ(*reinterpret_cast<volatile uint32_t*>(other + last), 0xC0FFEEu);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CKIVOCard card;
    uintptr_t address = 0;
    if (!card.GetBaseAddress(address)) _exit(1);
    *reinterpret_cast<volatile uint32_t*>(address + 4096) = 0x5EED;
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(*reinterpret_cast<volatile uint32_t*>(base + 4096), 0x5EEDu);
}

TEST_F(MemoryMap, RegisterWindowHoldsTheMainRegistersAndLutWindows) {
  SimCard sim(DEVICE_ID_PELLIN_TEMPEST);
  CKIVOCard card;
  uintptr_t address = 0;
  ASSERT_TRUE(card.GetRegisterAddress(9, address));
  ASSERT_TRUE(card.WriteRegister(9, 0x1234ABCD));
  EXPECT_EQ(*reinterpret_cast<volatile uint32_t*>(address), 0x1234ABCDu);
  uintptr_t base = 0;
  ASSERT_TRUE(card.GetRegisterAddress(0, base));
  EXPECT_EQ(address, base + 36);
  *reinterpret_cast<volatile uint32_t*>(base + 511 * 4) = 77;
  EXPECT_EQ(sim.Get(511), 77u);
  EXPECT_TRUE(card.GetRegisterAddress(511, address));
  // Registers 512-2047 are the LUT windows, mapped with the main registers.
  ASSERT_TRUE(card.GetRegisterAddress(2047, address));
  *reinterpret_cast<volatile uint32_t*>(address) = 0x7F;
  EXPECT_EQ(sim.Get(2047), 0x7Fu);
  EXPECT_FALSE(card.GetRegisterAddress(2048, address));
  EXPECT_FALSE(card.GetRegisterAddress(0x40000000, address));  // no wrap past 32 bits
}

TEST_F(MemoryMap, AuxiliaryMemoryOutlivesTheOpen) {
  SimCard sim(DEVICE_ID_PELLIN_TEMPEST);
  {
    CKIVOCard card;
    uintptr_t aux = 0;
    ASSERT_TRUE(card.GetAuxMemoryAddress(aux));
    std::memcpy(reinterpret_cast<void*>(aux + 100), "aux", 4);
  }
  CKIVOCard card;
  uintptr_t aux = 0;
  ASSERT_TRUE(card.GetAuxMemoryAddress(aux));
  EXPECT_STREQ(reinterpret_cast<const char*>(aux + 100), "aux");
}

TEST_F(MemoryMap, CloseReleasesEveryWindow) {
  SimCard sim(DEVICE_ID_PELLIN_TEMPEST);
  {
    CKIVOCard card;
    uintptr_t address = 0;
    ASSERT_TRUE(card.GetBaseAddress(address));
    ASSERT_TRUE(card.GetRegisterAddress(1, address));
    ASSERT_TRUE(card.GetAuxMemoryAddress(address));
    EXPECT_EQ(CountWindows(sim.path()), 3);
    ASSERT_TRUE(card.UnmapRegisters());
    EXPECT_EQ(CountWindows(sim.path()), 2);
    EXPECT_TRUE(card.UnmapRegisters());  // nothing mapped: true
  }
  EXPECT_EQ(CountWindows(sim.path()), 0);
}

// Mapping a kind again keeps its one window, however often it is asked for.
TEST_F(MemoryMap, RepeatedMapsKeepOneWindowPerKind) {
  SimCard sim(DEVICE_ID_PELLIN_TEMPEST);
  CKIVOCard card;
  uintptr_t first = 0, registers = 0, aux = 0;
  ASSERT_TRUE(card.GetBaseAddress(first));
  ASSERT_TRUE(card.GetRegisterAddress(1, registers));
  ASSERT_TRUE(card.GetAuxMemoryAddress(aux));
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(card.MapFrameBuffers()) << i;
    ASSERT_TRUE(card.MapRegisters()) << i;
    ASSERT_TRUE(card.MapAuxMemory()) << i;
  }
  uintptr_t again = 0;
  ASSERT_TRUE(card.GetBaseAddress(again));
  EXPECT_EQ(again, first);
  EXPECT_EQ(CountWindows(sim.path()), 3);
  ASSERT_TRUE(card.Close());
  EXPECT_EQ(CountWindows(sim.path()), 0);
}

TEST_F(MemoryMap, FrameAddressesAreLinearOnWidgetBasedDevices) {
  SimCard sim(DEVICE_ID_PELLIN_TEMPEST);
  CKIVOCard card;
  uintptr_t base = 0, address = 0;
  ASSERT_TRUE(card.GetBaseAddress(base));
  const uint32_t size = card.GetFrameBufferByteSize();
  ASSERT_TRUE(card.SetPCIAccessFrame(2, 5));
  ASSERT_TRUE(card.GetPCIAccessFrameAddress(2, address));
  EXPECT_EQ(address, base + uint64_t{size} * 5);
  // A frame at or beyond the count addresses frame 0.
  ASSERT_TRUE(card.SetPCIAccessFrame(2, card.GetNumFrameBuffers()));
  ASSERT_TRUE(card.GetPCIAccessFrameAddress(2, address));
  EXPECT_EQ(address, base);
  // 48-bit RGB on a quad raster promises more frames than the memory holds: those frames
  // have no address, the ones that fit do.
  ASSERT_TRUE(card.SetVideoFormat(KIVO_FORMAT_4x2048x1080p_2500));
  ASSERT_TRUE(card.SetFrameBufferFormat(0, KIVO_FBF_48BIT_RGB));
  const uint64_t memory = uint64_t{DeviceCountFrameUnits(DEVICE_ID_PELLIN_TEMPEST)} * 0x800000;
  const uint32_t fitting = static_cast<uint32_t>(memory / card.GetFrameBufferByteSize());
  ASSERT_GT(card.GetNumFrameBuffers(), fitting);
  ASSERT_TRUE(card.SetPCIAccessFrame(0, fitting - 1));
  EXPECT_TRUE(card.GetPCIAccessFrameAddress(0, address));
  ASSERT_TRUE(card.SetPCIAccessFrame(0, fitting));
  EXPECT_FALSE(card.GetPCIAccessFrameAddress(0, address));
}

TEST_F(MemoryMap, OtherDevicesAnswerAFixedWindowPerChannel) {
  SimCard sim(DEVICE_ID_MARAV_SLATE);
  CKIVOCard card;
  uintptr_t base = 0, first = 0, second = 0;
  ASSERT_TRUE(card.GetBaseAddress(base));
  ASSERT_TRUE(card.SetPCIAccessFrame(0, 3));
  ASSERT_TRUE(card.SetPCIAccessFrame(1, 2));
  ASSERT_TRUE(card.GetPCIAccessFrameAddress(0, first));
  ASSERT_TRUE(card.GetPCIAccessFrameAddress(1, second));
  EXPECT_EQ(first, base);
  EXPECT_EQ(second, base);
}

TEST_F(MemoryMap, UnknownDeviceHasNoFrameMemory) {
  SimCard sim(0x12345678);
  CKIVOCard card;
  uintptr_t base = 0;
  EXPECT_FALSE(card.GetBaseAddress(base));
  EXPECT_TRUE(card.GetRegisterAddress(0, base));
}

TEST_F(MemoryMap, SwitchBitfileLoadsTheDesignAndRestoresSoftwareRegisters) {
  SimCard sim(DEVICE_ID_PELLIN_BREEZE);  // registers 0-150 are saved
  CKIVOCard card;
  // Registers whose saved copy cannot be read are written back as 0 when restored, so a
  // failed read shows which registers the switch restores.
  const uint32_t restored[] = {5, 47, 49, 64, 69, 126, 150};
  const uint32_t kept[] = {17, 48, 51, 63, 70, 125, 151};
  for (uint32_t reg : restored) sim.Set(reg, 0xAA00 + reg);
  for (uint32_t reg : kept) sim.Set(reg, 0xBB00 + reg);
  sim.FailReads({5, 47, 49, 64, 69, 126, 150, 17, 48, 51, 63, 70, 125, 151});
  sim.Set(9, 0x99);

  ASSERT_TRUE(card.SwitchBitfile(DEVICE_ID_PELLIN_BREEZE, 9));
  EXPECT_EQ(kivo::sim::LoadWord(sim.header().loadedDesign), 9u);
  for (uint32_t reg : restored) EXPECT_EQ(sim.Get(reg), 0u) << reg;
  for (uint32_t reg : kept) EXPECT_EQ(sim.Get(reg), 0xBB00 + reg) << reg;
  EXPECT_EQ(sim.Get(9), 0x99u);

  EXPECT_TRUE(card.SwitchBitfile(DEVICE_ID_PELLIN_BREEZE, 0));  // design 0: nothing to load
  EXPECT_EQ(kivo::sim::LoadWord(sim.header().loadedDesign), 9u);
}

}  // namespace
