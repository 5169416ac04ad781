#pragma once
// The driver port: the few services of a card driver that the local backend needs. The
// backend never calls an operating-system API itself; it talks to the port installed here.
// The port takes its implementation from whoever installs it: a driver's library binds itself
// as the default when the program starts (on this platform the simulated card driver, sim/,
// does), and SetDriverPort() puts another in front of it (a test's port, a real driver).

#include <cstdint>
#include <string>
#include <vector>

namespace kivo::platform {

// One device found by enumeration.
struct DeviceInfo {
  std::string path;        // what Open() takes
  std::string instanceId;  // instance-ID text; a "DBnn" in it names the card's slot
  std::string problem;     // why the device cannot be opened (a damaged card); empty when it can
};

using DeviceHandle = int;
inline constexpr DeviceHandle kInvalidDevice = -1;

// One control exchange. The record in `data` is both input and output. Records laid out for a
// 32-bit host carry only the low half of a host address; the full address travels here, in
// (the address a record refers to) and out (an address the driver answers, e.g. a mapping).
// A driver message refers to several arrays: the full addresses of its buffer fields travel
// as a list, in the order of the fields in the record.
struct IoctlBuffer {
  void* data = nullptr;
  uint32_t size = 0;
  uintptr_t hostAddress = 0;
  const uintptr_t* bufferAddresses = nullptr;  // not owned
  uint32_t bufferAddressCount = 0;
  uint32_t bytesReturned = 0;  // answered by the driver
  // A record whose answer has a layout of its own names a separate output area; null means the
  // answer goes back into `data`.
  void* output = nullptr;
  uint32_t outputSize = 0;
};

class DriverPort {
 public:
  virtual ~DriverPort() = default;

  // The present devices in the driver's enumeration order (board number = index).
  virtual std::vector<DeviceInfo> Enumerate() = 0;
  // Opens a device for reading and writing; `shared` lets other openers in at the same time.
  // Returns kInvalidDevice on failure.
  virtual DeviceHandle Open(const std::string& path, bool shared) = 0;
  virtual void Close(DeviceHandle handle) = 0;
  // Sends one record with the given control code; true when the driver took it.
  virtual bool Ioctl(DeviceHandle handle, uint32_t code, IoctlBuffer& io) = 0;
  // True when a transfer whose host range is a host stream (host_stream.h) moves its bytes
  // through the stream; a driver that does not would read or write the reserved range.
  virtual bool MovesHostStreams() const { return false; }
};

// The port in use: the one SetDriverPort() installed, else the default binding's, else a port
// with no devices (enumeration empty, every open fails).
DriverPort& GetDriverPort();
// Installs `port` (not owned; must outlive its use), or restores the default with nullptr.
void SetDriverPort(DriverPort* port);

// The default implementation: a function answering the driver's port, called on each use
// while no port is installed. A driver's library sets it at start-up; the last call wins.
using DriverPortBinding = DriverPort& (*)();
void SetDefaultDriverPort(DriverPortBinding binding);

}  // namespace kivo::platform
