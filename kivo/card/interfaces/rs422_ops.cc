// The RS-422 serial ports: parity (bits 12-13) and baud rate (bits 16-18) of the port's control
// register, on devices that have the port. Each setting is one masked write.

#include <algorithm>
#include <iterator>
#include <optional>

#include "kivo/card/card_fields.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/register_tables.h"

namespace {

constexpr RegisterField kParityField{0x3000, 12};  // bit 12 and bit 13 together
constexpr RegisterField kParityBit13{0x2000, 13};
constexpr RegisterField kBaudRateField{0x70000, 16};

// Parity codes 1 and 2 as the value of bits 12-13; code 0 sets bit 13 and keeps bit 12.
constexpr uint32_t kParityBits[] = {0, 0b00, 0b01};
constexpr uint32_t kParityOfBit13 = 0;
constexpr uint32_t kParityCount = 3;

// Baud rates by the value of bits 16-18.
constexpr uint32_t kBaudRates[] = {38400, 19200, 9600};

// The control register of `port` when the device has that port.
std::optional<uint32_t> PortRegister(CKIVOCard& card, uint32_t port) {
  if (port >= RegisterTableEntries(kRS422ControlRegs) ||
      !DeviceHasSerialPort(static_cast<uint32_t>(card.GetDeviceID()), port))
    return std::nullopt;
  return kRS422ControlRegs[port];
}

}  // namespace

bool CKIVOCard::SetRS422Parity(uint32_t port, uint32_t parity) {
  if (parity >= kParityCount) return false;
  const auto reg = PortRegister(*this, port);
  if (!reg) return false;
  if (parity == kParityOfBit13) return WriteField(*this, *reg, kParityBit13, 1);
  return WriteField(*this, *reg, kParityField, kParityBits[parity]);
}
bool CKIVOCard::GetRS422Parity(uint32_t port, uint32_t* parity) {
  return parity && GetRS422Parity(port, *parity);
}
bool CKIVOCard::GetRS422Parity(uint32_t port, uint32_t& parity) {
  const auto reg = PortRegister(*this, port);
  uint32_t bits = 0;
  if (!reg || !ReadField(*this, *reg, kParityField, bits)) return false;
  parity = (bits & 0b10) ? 0 : (bits & 0b01) ? 2 : 1;
  return true;
}

bool CKIVOCard::SetRS422BaudRate(uint32_t port, uint32_t rate) {
  const auto* found = std::find(std::begin(kBaudRates), std::end(kBaudRates), rate);
  if (found == std::end(kBaudRates)) return false;
  const auto reg = PortRegister(*this, port);
  return reg && WriteField(*this, *reg, kBaudRateField,
                           static_cast<uint32_t>(found - std::begin(kBaudRates)));
}
bool CKIVOCard::GetRS422BaudRate(uint32_t port, uint32_t* rate) {
  return rate && GetRS422BaudRate(port, *rate);
}
bool CKIVOCard::GetRS422BaudRate(uint32_t port, uint32_t& rate) {
  const auto reg = PortRegister(*this, port);
  uint32_t code = 0;
  if (!reg || !ReadField(*this, *reg, kBaudRateField, code) || code >= std::size(kBaudRates))
    return false;
  rate = kBaudRates[code];
  return true;
}
