#pragma once
// The simulated card driver: the driver port implementation that serves the card images of the
// card directory. Every record kind it understands has one handler; the dispatch table in
// sim_ioctl.cc maps control codes to handlers.

#include <memory>
#include <string>

#include "kivo/platform/driver_port.h"
#include "kivo/sim/sim_memory_map.h"
#include "kivo/sim/sim_store.h"

namespace kivo::sim {

// One open of a card: what a driver handle stands for.
struct SimHandle {
  int fd = -1;          // holds the share lock of the open
  uint32_t serial = 0;  // this open's number in the process (1, 2, ...), never reused
  std::shared_ptr<SimMapping> mapping;
  SimMemoryWindows windows;         // card memory mapped through this open
  uint32_t subscriptions[41] = {};  // event handle subscribed per interrupt type (0: none)
  const SimCardView& card() const { return mapping->view(); }
};

// Handles one record; true when the driver took it. `io.data` holds `io.size` bytes.
using IoctlHandler = bool (*)(SimHandle& handle, platform::IoctlBuffer& io);

// The handler for a control code, or nullptr when the driver does not know the code.
IoctlHandler FindIoctlHandler(uint32_t code);

// Record handlers, one per record family (each in its own file).
bool HandleRegisterAccess(SimHandle& handle, platform::IoctlBuffer& io);
// Driver messages ('regR', 'regW'); io.bufferAddresses lists the full addresses of their
// buffer fields in record order (a message without the list is served only when its buffers
// are empty). Refused while the card's refuse-messages fault is set.
bool HandleDriverMessage(SimHandle& handle, platform::IoctlBuffer& io);
// Memory map records: map (direction 1) frame memory, the register window or auxiliary memory,
// answering the full address in io.hostAddress; unmap (direction 2) the window at
// io.hostAddress. Windows live until unmapped or until the handle closes.
bool HandleMemoryMap(SimHandle& handle, platform::IoctlBuffer& io);

// Interrupt enable records (enable with direction 1, disable with 2) and event records
// (subscribe with direction 1, unsubscribe with 2, or with type 12 the count query of the type in
// word 32).
bool HandleInterruptEnable(SimHandle& handle, platform::IoctlBuffer& io);
bool HandleEvent(SimHandle& handle, platform::IoctlBuffer& io);

class SimDriver : public platform::DriverPort {
 public:
  std::vector<platform::DeviceInfo> Enumerate() override;
  platform::DeviceHandle Open(const std::string& path, bool shared) override;
  void Close(platform::DeviceHandle handle) override;
  bool Ioctl(platform::DeviceHandle handle, uint32_t code, platform::IoctlBuffer& io) override;
  // Every copy between host and frame memory goes through CopyCardMemory, which honours them.
  bool MovesHostStreams() const override { return true; }
};

// The process-wide simulated driver.
SimDriver& TheSimDriver();

}  // namespace kivo::sim
