// Opens a card and reads and writes a register: the first program to read.
//
//   kivo_open_card [BOARD [HOST]]
//
// Opens board BOARD (default 0) on this computer, or on HOST through its kivod, prints what
// the card is, then sets video processor 1 to mix and reads the field back. Without a card it
// runs on a simulated one (see KIVO_SIM_DIR in kivoctl(1)).

#include <cstdio>
#include <cstdlib>
#include <string>

#include <kivo/card/card.h>
#include <kivo/hardware/register_map.h>

int main(int argc, char** argv) {
  const uint16_t board = argc > 1 ? static_cast<uint16_t>(std::atoi(argv[1])) : 0;
  const char* host = argc > 2 ? argv[2] : nullptr;

  // Constructing the card opens the device; destroying it closes it.
  CKIVOCard card(board, false, 0, host);
  if (!card.IsOpen()) {
    std::fprintf(stderr, "cannot open board %u\n", board);
    return 1;
  }
  std::string label;
  card.GetDeviceLabel(label);
  std::printf("%s: device ID 0x%08x\n", label.c_str(), static_cast<uint32_t>(card.GetDeviceID()));

  // A register field is (register, mask, shift). The mode of video processor 1 is bits 24-25
  // of RegVidProc1Control; the card applies mask and shift itself, so the other bits of the
  // register stay as they are.
  constexpr uint32_t kModeMask = 0x3000000;
  constexpr uint32_t kModeShift = 24;
  constexpr uint32_t kModeMix = 1;
  uint32_t before = 0;
  uint32_t after = 0;
  uint32_t whole = 0;
  if (!card.ReadRegister(RegVidProc1Control, before, kModeMask, kModeShift) ||
      !card.WriteRegister(RegVidProc1Control, kModeMix, kModeMask, kModeShift) ||
      !card.ReadRegister(RegVidProc1Control, after, kModeMask, kModeShift) ||
      !card.ReadRegister(RegVidProc1Control, whole)) {
    std::fprintf(stderr, "register access failed\n");
    return 1;
  }
  std::printf("video processor 1 mode: %u -> %u (register %u = 0x%08x)\n", before, after,
              static_cast<uint32_t>(RegVidProc1Control), whole);
  return 0;
}
