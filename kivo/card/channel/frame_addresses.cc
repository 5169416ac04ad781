// Host addresses of frames, registers and auxiliary memory in the mapped card memory.

#include "kivo/card/card.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_table.h"

bool CKIVOCard::GetBaseAddress(uintptr_t* address) { return address && GetBaseAddress(*address); }
bool CKIVOCard::GetBaseAddress(uintptr_t& address) {
  if (_frameBufferBase == 0 && !MapFrameBuffers()) return false;
  address = _frameBufferBase;
  return true;
}

bool CKIVOCard::GetPCIAccessFrameAddress(uint32_t channel, uintptr_t* address) {
  return address && GetPCIAccessFrameAddress(channel, *address);
}
bool CKIVOCard::GetPCIAccessFrameAddress(uint32_t channel, uintptr_t& address) {
  uint32_t frame = 0;
  GetPCIAccessFrame(channel, frame);
  if (frame >= GetNumFrameBuffers()) frame = 0;

  const auto id = static_cast<uint32_t>(_boardID);
  if (!DeviceIsWidgetBased(id)) {
    // A fixed window for channel 1 and one for every other channel.
    if (_frameBufferBase2 == 0 && !MapFrameBuffers()) return false;
    address = channel == 0 ? _frameBufferBase2 : _frameBufferBase3;
    return true;
  }
  if (_frameBufferBase == 0 && !MapFrameBuffers()) return false;
  // Frames are linear. The frame arithmetic can promise more frames than the memory holds
  // (48-bit RGB on quad rasters); such a frame has no address.
  const uint64_t offset = (uint64_t{GetFrameBufferByteSize()} * frame) & ~uint64_t{3};
  const uint64_t memory = uint64_t{DeviceCountFrameUnits(id)} * DeviceFrameUnitSize(id);
  if (offset + GetFrameBufferByteSize() > memory) return false;
  address = _frameBufferBase + offset;
  return true;
}

bool CKIVOCard::GetRegisterAddress(uint32_t registerNumber, uintptr_t* address) {
  return address && GetRegisterAddress(registerNumber, *address);
}
bool CKIVOCard::GetRegisterAddress(uint32_t registerNumber, uintptr_t& address) {
  if (_registerBase == 0 && !MapRegisters()) return false;
  const uint64_t offset = uint64_t{registerNumber} * 4;
  if (offset >= _registerWindowSize) return false;
  address = _registerBase + offset;
  return true;
}

bool CKIVOCard::GetAuxMemoryAddress(uintptr_t* address) {
  return address && GetAuxMemoryAddress(*address);
}
bool CKIVOCard::GetAuxMemoryAddress(uintptr_t& address) {
  if (_auxBase == 0 && !MapAuxMemory()) return false;
  address = _auxBase;
  return true;
}
