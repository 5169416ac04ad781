// Binds the simulated card driver as the driver port's default when the program starts, so
// every program without a card runs against it. Nothing below calls into this file: the
// binding goes through platform::SetDefaultDriverPort.

#include "kivo/platform/driver_port.h"
#include "kivo/sim/sim_driver.h"

namespace {

kivo::platform::DriverPort& SimulatedDriver() { return kivo::sim::TheSimDriver(); }

bool BindSimulatedDriver() {
  kivo::platform::SetDefaultDriverPort(&SimulatedDriver);
  return true;
}

}  // namespace

// Set by the binding at start-up. The static library names it in its link options, so a
// program linking the library statically keeps this object (and with it the binding).
extern "C" {
extern const bool kivo_sim_driver_bound;
const bool kivo_sim_driver_bound = BindSimulatedDriver();
}
