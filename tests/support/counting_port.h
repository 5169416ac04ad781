#pragma once
// A driver port in front of the simulated driver that counts what passes through it, for tests
// that check how many driver messages and single register accesses an operation used.

#include <functional>

#include "kivo/hardware/driver_messages.h"
#include "kivo/hardware/driver_records.h"
#include "kivo/platform/driver_port.h"
#include "kivo/sim/sim_driver.h"

namespace kivo::testing {

// The simulated driver, counting the messages it takes and the single register accesses, and
// optionally corrupting a message's answer the way a faulty driver would.
class CountingPort : public platform::DriverPort {
 public:
  std::vector<platform::DeviceInfo> Enumerate() override { return sim().Enumerate(); }
  platform::DeviceHandle Open(const std::string& path, bool shared) override {
    return sim().Open(path, shared);
  }
  void Close(platform::DeviceHandle handle) override { sim().Close(handle); }
  bool Ioctl(platform::DeviceHandle handle, uint32_t code, platform::IoctlBuffer& io) override {
    const bool ok = sim().Ioctl(handle, code, io);
    if (code == kDriverMessageIoctl) {
      messagesTaken += ok;
      if (ok && corruptAnswer) corruptAnswer(static_cast<MessageHeader*>(io.data));
    } else if (code == IoctlCodeForKind(kRecordRegisterAccess)) {
      ++singleAccesses;
    }
    return ok;
  }

  int messagesTaken = 0;
  int singleAccesses = 0;
  std::function<void(MessageHeader*)> corruptAnswer;

 private:
  static sim::SimDriver& sim() { return sim::TheSimDriver(); }
};

}  // namespace kivo::testing
