// Register batches: many registers in one driver message, or one by one when the driver does
// not take the message. On a card opened through kivod the message is the remote driver's: a
// write batch crosses as register batch requests (protocol version 4 and later).

#include <algorithm>
#include <cstdio>

#include "kivo/card/card.h"
#include "kivo/hardware/driver_messages.h"

namespace {

// The driver's answer to a read message is usable when it names at least one register, no more
// than were asked, and has value room matching the number room.
bool ReadAnswerUsable(const RegisterReadRecord& r) {
  return r.outGoodRegNums.byteCount != 0 && r.outNumRegs != 0 && r.outNumRegs <= r.numRegs &&
         r.outRegValues.byteCount != 0 && r.outRegValues.byteCount == r.outGoodRegNums.byteCount;
}

}  // namespace

bool CKIVOCard::ReadRegisters(const std::set<uint32_t>& registerNumbers,
                              std::map<uint32_t, uint32_t>& values) {
  values.clear();
  if (!IsOpen()) return false;

  RegisterReadMessage message(kMessageRegisterRead);
  FillRegisterReadMessage(message, registerNumbers);
  if (DriverMessage(message.Header(), message.BufferAddresses())) {
    const RegisterReadRecord& answer = message.record;
    if (!ReadAnswerUsable(answer)) return false;
    // Read from the arrays this message allocated (numRegs entries each), not from whatever
    // the answer's buffer fields now say.
    const auto* numbers = message.Array<uint32_t>(1);
    const auto* read = message.Array<uint32_t>(2);
    if (!numbers || !read) return false;
    for (uint32_t i = 0; i < answer.outNumRegs; ++i) values[numbers[i]] = read[i];
  } else {
    for (uint32_t number : registerNumbers) {
      uint32_t value = 0;
      if (ReadRegister(number, &value, 0xFFFFFFFF, 0)) values[number] = value;
    }
  }
  // A partial read is a failure, whichever way it was made.
  return std::all_of(registerNumbers.begin(), registerNumbers.end(),
                     [&values](uint32_t number) { return values.count(number) == 1; });
}

bool CKIVOCard::WriteRegisters(const std::vector<RegisterInfo>& registerInfos) {
  std::vector<uint32_t> failedIndexes;
  return WriteRegisters(registerInfos, failedIndexes);
}

bool CKIVOCard::WriteRegisters(const std::vector<RegisterInfo>& registerInfos,
                               std::vector<uint32_t>& failedIndexes) {
  failedIndexes.clear();
  RegisterWriteMessage message(kMessageRegisterWrite);
  FillRegisterWriteMessage(message, registerInfos);
  RegisterWriteRecord& record = message.record;
  auto* badIndexes = message.Array<uint16_t>(1);
  if (!DriverMessage(message.Header(), message.BufferAddresses())) {
    for (uint32_t i = 0; i < record.numRegs; ++i) {
      const RegisterInfo& info = registerInfos[i];
      if (WriteRegister(info.registerNum, info.registerValue, info.registerMask,
                        info.registerShift)) {
        continue;
      }
      if (badIndexes) badIndexes[record.outNumFailures] = static_cast<uint16_t>(i);
      ++record.outNumFailures;
    }
  }
  if (record.numRegs == 0 || record.outNumFailures == 0) return true;
  for (uint32_t i = 0; badIndexes && i < record.outNumFailures && i < record.numRegs; ++i)
    failedIndexes.push_back(badIndexes[i]);
  std::fprintf(stderr, "## DEBUG:  CKIVOCard::WriteRegisters failed:  setRegsParams:  %s\n",
               DescribeRegisterWriteMessage(message).c_str());
  return false;
}
