#include "kivo/platform/driver_port.h"

#include <atomic>

namespace kivo::platform {
namespace {

// What the port answers while no driver is bound: no devices, nothing opens.
class NoDriverPort : public DriverPort {
 public:
  std::vector<DeviceInfo> Enumerate() override { return {}; }
  DeviceHandle Open(const std::string&, bool) override { return kInvalidDevice; }
  void Close(DeviceHandle) override {}
  bool Ioctl(DeviceHandle, uint32_t, IoctlBuffer&) override { return false; }
};

std::atomic<DriverPort*> g_port{nullptr};
std::atomic<DriverPortBinding> g_default{nullptr};

}  // namespace

DriverPort& GetDriverPort() {
  if (DriverPort* port = g_port.load(std::memory_order_acquire)) return *port;
  if (DriverPortBinding binding = g_default.load(std::memory_order_acquire)) return binding();
  static NoDriverPort none;
  return none;
}

void SetDriverPort(DriverPort* port) { g_port.store(port, std::memory_order_release); }

void SetDefaultDriverPort(DriverPortBinding binding) {
  g_default.store(binding, std::memory_order_release);
}

}  // namespace kivo::platform
