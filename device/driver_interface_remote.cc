// Remote forms of the device interface's operations (connection to a remote device server).
// Interim: no remote client yet, so every remote operation answers false.

#include <unistd.h>

#include "device/driver_interface.h"

// Sends operations to a device server over one socket that the object owns. OpenRemote sets up the
// socket, board handle and protocol version; the calls pass these three to the client, and Checked
// inspects each result and drops the socket when the connection can no longer be used. CloseRemote
// ends the connection on request, and the destructor closes a socket that is still open.
CKIVODriverInterface::~CKIVODriverInterface() {
  if (_sockfd != -1) close(_sockfd);
}

bool CKIVODriverInterface::WriteRegister(uint32_t, uint32_t, uint32_t, uint32_t) { return false; }

bool CKIVODriverInterface::ReadRegister(uint32_t, uint32_t*, uint32_t, uint32_t) { return false; }

bool CKIVODriverInterface::ReadRegisterMultiRemote(uint32_t, uint32_t*, RegisterInfo*) {
  return false;
}

bool CKIVODriverInterface::WaitForInterrupt(InterruptType, uint32_t) { return false; }

bool CKIVODriverInterface::AutoCirculate(AutoCirculateRequest&) { return false; }

bool CKIVODriverInterface::DriverGetBitFileInformation(BitfileInformation&, uint32_t) {
  return false;
}

bool CKIVODriverInterface::DriverGetBuildInformation(BuildInformation&) { return false; }

bool CKIVODriverInterface::OpenRemote(uint16_t, bool, uint32_t, const char*) { return false; }

bool CKIVODriverInterface::CloseRemote() {
  // Also the case after Checked has closed the socket: the answer is false, and the handle and
  // version keep their values until the next open.
  if (_sockfd == -1) {
    _boardOpened = false;
    return false;
  }
  close(_sockfd);
  _boardOpened = false;
  _remoteProtocolVersion = 0;
  _remoteHandle = -1;
  _sockfd = -1;
  return true;
}
