#include "kivo/platform/driver_port.h"

#include <atomic>

#include "kivo/sim/sim_driver.h"

namespace kivo::platform {
namespace {
std::atomic<DriverPort*> g_port{nullptr};
}  // namespace

DriverPort& GetDriverPort() {
  DriverPort* port = g_port.load(std::memory_order_acquire);
  return port ? *port : sim::TheSimDriver();
}

void SetDriverPort(DriverPort* port) { g_port.store(port, std::memory_order_release); }

}  // namespace kivo::platform
