// Driver messages: the register batch messages 'regR' and 'regW'. Each element is served as
// one register access record would be, so register faults and missing registers behave the
// same in a batch. The card can be told to refuse every message (fault injection), which
// sends the library down its one-by-one fallback.

#include <cstring>
#include <iterator>

#include "kivo/hardware/driver_messages.h"
#include "kivo/hardware/driver_records.h"
#include "kivo/sim/sim_driver.h"
#include "kivo/sim/sim_engine.h"

namespace kivo::sim {
namespace {

// The array a buffer field refers to, when the field is well formed, matches the full address
// carried beside the record and holds at least `bytes`; nullptr otherwise (and for 0 bytes).
template <typename T>
T* ResolveArray(const MessageBuffer& field, uintptr_t fullAddress, uint64_t bytes, bool* ok) {
  if (field.addressLow != kMessageBufferMarker || field.byteCount < bytes ||
      field.addressHigh != static_cast<uint32_t>(fullAddress) || (bytes && !fullAddress)) {
    *ok = false;
    return nullptr;
  }
  return reinterpret_cast<T*>(fullAddress);
}

// One whole-register read or one masked write through the register access handler.
bool AccessOne(SimHandle& handle, uint32_t direction, uint32_t number, uint32_t& value,
               uint32_t mask, uint32_t shift) {
  RegisterAccessRecord record = MakeRegisterAccessRecord(direction, number, value, mask, shift);
  platform::IoctlBuffer io;
  io.data = &record;
  io.size = sizeof record;
  if (!HandleRegisterAccess(handle, io)) return false;
  value = record.value;
  return true;
}

bool ServeRegisterRead(SimHandle& handle, RegisterReadRecord& m, const uintptr_t* addresses) {
  const uint64_t bytes = uint64_t{m.numRegs} * 4;
  bool ok = true;
  const auto* in = ResolveArray<const uint32_t>(m.inRegNums, addresses[0], bytes, &ok);
  auto* goodNumbers = ResolveArray<uint32_t>(m.outGoodRegNums, addresses[1], bytes, &ok);
  auto* values = ResolveArray<uint32_t>(m.outRegValues, addresses[2], bytes, &ok);
  if (!ok) return false;
  uint32_t read = 0;
  for (uint32_t i = 0; i < m.numRegs; ++i) {
    uint32_t value = 0;
    if (!AccessOne(handle, kDirectionGet, in[i], value, 0xFFFFFFFF, 0)) continue;
    goodNumbers[read] = in[i];
    values[read] = value;
    ++read;
  }
  m.outNumRegs = read;
  return true;
}

bool ServeRegisterWrite(SimHandle& handle, RegisterWriteRecord& m, const uintptr_t* addresses) {
  bool ok = true;
  const auto* in = ResolveArray<const RegisterInfo>(
      m.inRegInfos, addresses[0], uint64_t{m.numRegs} * sizeof(RegisterInfo), &ok);
  auto* badIndexes =
      ResolveArray<uint16_t>(m.outBadRegIndexes, addresses[1], uint64_t{m.numRegs} * 2, &ok);
  if (!ok) return false;
  uint32_t failures = 0;
  for (uint32_t i = 0; i < m.numRegs; ++i) {
    uint32_t value = in[i].registerValue;
    if (AccessOne(handle, kDirectionSet, in[i].registerNum, value, in[i].registerMask,
                  in[i].registerShift)) {
      continue;
    }
    badIndexes[failures++] = static_cast<uint16_t>(i);
  }
  m.outNumFailures = failures;
  return true;
}

template <typename Record>
// A message server gets the full addresses of the message's buffers in record order, as the
// port carries them beside the record.
using MessageServer = bool (*)(SimHandle&, Record&, const uintptr_t* addresses);

template <typename Record>
bool Serve(SimHandle& handle, platform::IoctlBuffer& io, MessageServer<Record> server) {
  constexpr size_t kBuffers = std::size(Record::kBuffers);
  if (io.size != sizeof(Record)) return false;
  auto& record = *static_cast<Record*>(io.data);
  if (record.trailer.magic != kMessageTrailerMagic) return false;
  // Without the full addresses the buffers cannot be reached: only empty ones are served.
  uintptr_t none[kBuffers] = {};
  const uintptr_t* addresses = none;
  if (io.bufferAddresses && io.bufferAddressCount == kBuffers)
    addresses = io.bufferAddresses;
  else if (io.bufferAddresses || io.bufferAddressCount)
    return false;
  if (!server(handle, record, addresses)) return false;
  io.bytesReturned = sizeof(Record);
  return true;
}

}  // namespace

bool HandleDriverMessage(SimHandle& handle, platform::IoctlBuffer& io) {
  if (LoadWord(handle.card().header->refuseMessages)) return false;
  if (io.size < sizeof(MessageHeader)) return false;
  const auto* header = static_cast<const MessageHeader*>(io.data);
  if (header->magic != kMessageMagic || header->size != io.size) return false;
  switch (header->type) {
    case kMessageRegisterRead:
      return Serve<RegisterReadRecord>(handle, io, ServeRegisterRead);
    case kMessageRegisterWrite:
      return Serve<RegisterWriteRecord>(handle, io, ServeRegisterWrite);
    case kMessageStatus:
      return ServeStatusMessage(handle, io);
    default:
      return false;
  }
}

}  // namespace kivo::sim
