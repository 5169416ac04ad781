// Remote forms of the device interface's operations: each is one client call on the object's
// connection to a remote device server, and succeeds when the call's result code is 0 (a
// register batch: also when the host names failed writes, which the batch's record reports).

#include <unistd.h>

#include <string>
#include <vector>

#include "kivo/device/driver_interface.h"
#include "kivo/device/remote_client.h"
#include "kivo/hardware/driver_messages.h"

// In _sockfd, -1 means no connection, so a socket that Checked or CloseRemote has closed is not
// closed twice; its number could by then belong to another open file.
CKIVODriverInterface::~CKIVODriverInterface() {
  if (_sockfd != -1) close(_sockfd);
}

// The braces build the client's link: socket, handle, protocol version. With _sockfd at -1 the
// call fails before anything is sent.
bool CKIVODriverInterface::WriteRegister(uint32_t registerNumber, uint32_t value, uint32_t mask,
                                         uint32_t shift) {
  return Checked(kivo::remote::WriteRegister({_sockfd, _remoteHandle, _remoteProtocolVersion},
                                             registerNumber, value, mask, shift)) == 0;
}

bool CKIVODriverInterface::ReadRegister(uint32_t registerNumber, uint32_t* value, uint32_t mask,
                                        uint32_t shift) {
  // Refused here because the client's decoder skips a null value and would still report success.
  if (!value) return false;
  return Checked(kivo::remote::ReadRegister({_sockfd, _remoteHandle, _remoteProtocolVersion},
                                            registerNumber, value, mask, shift)) == 0;
}

// A false answer can still have changed registerInfos: if the server stopped at the third
// element's register, the first two already hold their values.
bool CKIVODriverInterface::ReadRegisterMultiRemote(uint32_t count, uint32_t* failedRegisterNumber,
                                                   RegisterInfo* registerInfos) {
  if (count > 0 && !registerInfos) return false;
  return Checked(kivo::remote::ReadRegisters({_sockfd, _remoteHandle, _remoteProtocolVersion},
                                             count, failedRegisterNumber, registerInfos)) == 0;
}

bool CKIVODriverInterface::DriverMessage(MessageHeader* message,
                                         std::span<const uintptr_t> bufferAddresses) {
  if (!IsRemote() || !message || message->magic != kMessageMagic ||
      message->type != kMessageRegisterWrite || message->size != sizeof(RegisterWriteRecord) ||
      bufferAddresses.size() != RegisterWriteMessage::kBufferCount)
    return false;
  auto& record = *reinterpret_cast<RegisterWriteRecord*>(message);
  const uint32_t count = record.numRegs;
  // The product is taken in 64 bits so that a large count cannot wrap past the check: 0x80000000
  // registers need 0x100000000 bytes of indexes, which 32 bits would cut to 0.
  if (record.inRegInfos.byteCount < uint64_t{count} * sizeof(RegisterInfo) ||
      record.outBadRegIndexes.byteCount < uint64_t{count} * sizeof(uint16_t) ||
      (count != 0 && (!bufferAddresses[0] || !bufferAddresses[1])))
    return false;
  std::vector<uint32_t> failed(count);
  uint32_t failures = 0;
  const int result = Checked(kivo::remote::WriteRegisters(
      {_sockfd, _remoteHandle, _remoteProtocolVersion}, count,
      reinterpret_cast<const RegisterInfo*>(bufferAddresses[0]), failures, failed.data()));
  // A failed write still counts as a delivered batch, so true does not mean that every register
  // was written; outNumFailures tells. Other codes leave the record and the index buffer
  // untouched.
  if (result != kivo::remote::kResultOk && result != kivo::remote::kResultWriteFailed) return false;
  auto* badIndexes = reinterpret_cast<uint16_t*>(bufferAddresses[1]);
  for (uint32_t i = 0; i < failures; ++i) badIndexes[i] = static_cast<uint16_t>(failed[i]);
  record.outNumFailures = failures;
  return true;
}

bool CKIVODriverInterface::WaitForInterrupt(InterruptType type, uint32_t timeoutMilliseconds) {
  return Checked(kivo::remote::WaitForInterrupt({_sockfd, _remoteHandle, _remoteProtocolVersion},
                                                type, timeoutMilliseconds)) == 0;
}

// Results come back through the request's pointers: pointer1 for the status of command 4, pointer2
// for a transfer's status. A command the client does not handle fails unsent and keeps the
// connection.
bool CKIVODriverInterface::AutoCirculate(AutoCirculateRequest& request) {
  return Checked(kivo::remote::AutoCirculate({_sockfd, _remoteHandle, _remoteProtocolVersion},
                                             request)) == 0;
}

bool CKIVODriverInterface::DmaTransferRemote(uint32_t engine, bool toHost, uint32_t frame,
                                             uint32_t* buffer, uint32_t offset, uint32_t bytes,
                                             bool finalFlag) {
  return Checked(kivo::remote::DmaTransfer({_sockfd, _remoteHandle, _remoteProtocolVersion}, engine,
                                           toHost, frame, buffer, offset, bytes, finalFlag)) == 0;
}

bool CKIVODriverInterface::DriverGetBitFileInformation(BitfileInformation& info,
                                                       uint32_t bitfileType) {
  return Checked(kivo::remote::GetBitfileInformation(
             {_sockfd, _remoteHandle, _remoteProtocolVersion}, info, bitfileType)) == 0;
}

bool CKIVODriverInterface::DriverGetBuildInformation(BuildInformation& info) {
  return Checked(kivo::remote::GetBuildInformation({_sockfd, _remoteHandle, _remoteProtocolVersion},
                                                   info)) == 0;
}

bool CKIVODriverInterface::OpenRemote(uint16_t boardNumber, bool /*displayErrorMessage*/,
                                      uint32_t boardType, const char* hostName) {
  if (!hostName) {
    if (_sockfd != -1) close(_sockfd);
    _sockfd = -1;
    return false;
  }
  // A live connection to the same host is reused, so opening another board there costs only a new
  // open request.
  if (_sockfd == -1 || _hostName != hostName) {
    if (_sockfd != -1) close(_sockfd);
    _sockfd = -1;
    int socket = -1;
    if (kivo::remote::Connect(hostName, socket) != 0) {
      // Connect hands out its socket even when connecting fails, so it has to be closed here.
      if (socket != -1) close(socket);
      return false;
    }
    _sockfd = socket;
    _hostName = hostName;
  }

  int32_t handle = -1, version = 0;
  const int result = kivo::remote::OpenBoard(_sockfd, boardNumber, boardType, handle, version);
  // Closing depends on the code: an invalid handle came in a whole answer, so the connection stays
  // for the next attempt, while a time-out drops it.
  if (kivo::remote::EndsConnection(result)) {
    close(_sockfd);
    _sockfd = -1;
  }
  if (result != 0) {
    _remoteHandle = -1;
    return false;
  }
  _remoteHandle = handle;
  // Later requests are built with the version the server answered in, whichever the open was sent
  // with.
  _remoteProtocolVersion = version;
  _boardNumber = boardNumber;
  return true;
}

// Passes the code through unchanged; a plain refusal such as kResultReadFailed keeps the
// connection.
int CKIVODriverInterface::Checked(int result) {
  if (!kivo::remote::EndsConnection(result) || _sockfd == -1) return result;
  // The answer that did not come (or came wrong) could still arrive and be taken for the next
  // call's: the connection goes, and with it the remote handle's use. Calls now fail for want
  // of a socket until the object is opened again, which connects afresh.
  close(_sockfd);
  _sockfd = -1;
  _boardOpened = false;
  return result;
}

// Answers true only when there was a connection to close, so a second call in a row gives false.
bool CKIVODriverInterface::CloseRemote() {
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
