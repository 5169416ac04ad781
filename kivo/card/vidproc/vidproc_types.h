#pragma once
// The two 2-bit fields of a video processor control register. Values read back from a register
// are passed through raw, so a variable of either type may hold a value without a name (the
// layer control 3, or the preset 4 of an indexed mode read that did not happen).

#include <cstddef>
#include <cstdint>
#include <iterator>

// What the processor puts out: foreground only, a mix, a split, or background only.
enum VidProcMode : uint32_t {
  VidProcModeForegroundOn = 0,
  VidProcModeMix = 1,
  VidProcModeSplit = 2,
  VidProcModeForegroundOff = 3,
};

// How a layer's key is used. 3 has no name.
enum VidProcLayerControl : uint32_t {
  LayerControlFullRaster = 0,
  LayerControlShaped = 1,
  LayerControlUnshaped = 2,
};

// The names programs show for each mode and each layer control, indexed by value.
inline constexpr const char* kVidProcModeNames[] = {"Foreground On", "Mix", "Split",
                                                    "Foreground Off"};
inline constexpr const char* kVidProcLayerControlNames[] = {"Full Raster", "Shaped", "Unshaped"};
inline constexpr size_t kVidProcModeCount = std::size(kVidProcModeNames);
inline constexpr size_t kVidProcLayerControlCount = std::size(kVidProcLayerControlNames);
static_assert(kVidProcModeCount == VidProcModeForegroundOff + 1);
static_assert(kVidProcLayerControlCount == LayerControlUnshaped + 1);

// The name of a mode or layer control; nullptr for a value without one.
constexpr const char* VidProcModeName(uint32_t mode) {
  return mode < kVidProcModeCount ? kVidProcModeNames[mode] : nullptr;
}
constexpr const char* VidProcLayerControlName(uint32_t control) {
  return control < kVidProcLayerControlCount ? kVidProcLayerControlNames[control] : nullptr;
}

// A field of a video processor control register: value = (register & mask) >> shift.
struct VidProcField {
  uint32_t mask;
  uint32_t shift;
};
inline constexpr VidProcField kVidProcBit13Field{0x2000, 13};
inline constexpr VidProcField kVidProcForegroundField{0x300000, 20};
inline constexpr VidProcField kVidProcBackgroundField{0xC00000, 22};
inline constexpr VidProcField kVidProcModeField{0x3000000, 24};
inline constexpr uint32_t kVidProcBit27 = 0x8000000;  // a status bit, read with the whole register

// Reads `field` of register `reg` through `device` into `out` (a number, an enumeration, or a
// bool that becomes field != 0). On failure `out` keeps its value.
template <typename Device, typename T>
bool ReadVidProcField(Device& device, uint32_t reg, VidProcField field, T& out) {
  uint32_t raw = 0;
  if (!device.ReadRegister(reg, &raw, field.mask, field.shift)) return false;
  out = static_cast<T>(raw);
  return true;
}
