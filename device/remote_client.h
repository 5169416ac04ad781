#pragma once
// The remote device client: one call per remote operation, each a request packet and one
// response on the device object's TCP connection to a device server (port 7474). Calls return
// an integer result code, 0 for success (ResultCode). The client keeps no state: the socket,
// the remote handle and the protocol version live in the device object and come in as a Link.
//
// Every exchange reads the whole response its header announces, within 2 seconds (the multiple
// read: waits of up to 250 ms, 750 ms in all). A response that does not come in time, comes
// short, or is not the answer asked for ends with a code for which EndsConnection is true: the
// device object then closes the connection, so that no later call can take that response's
// bytes for its own answer. Server-side failures and invalid handles are reported as one line
// on standard output, socket errors on standard error.

#include <cstddef>
#include <cstdint>

#include "device/remote_protocol.h"
#include "hardware/driver_types.h"

namespace kivo::remote {

enum ResultCode : int {
  kResultOk = 0,
  kResultNoSocket = -1,  // also a failed look-up or connect
  kResultNotBuilt = -2,  // too large, or a message the protocol version lacks
  kResultSendFailed = -3,
  kResultHostClosed = -4,
  kResultWaitError = -5,
  kResultBadOpenResponse = -8,
  kResultShortResponse = -9,
  kResultBadReadResponse = -10,
  kResultBadWriteResponse = -11,
  kResultBadAutoCirculateResponse = -12,
  kResultBadWaitResponse = -13,
  kResultWaitFailed = -14,
  kResultAutoCirculateFailed = -15,
  kResultBitfileFailed = -16,
  kResultBadBitfileResponse = -17,
  kResultBadTestPatternResponse = -18,
  kResultTestPatternFailed = -19,
  kResultAutoCirculateStatusFailed = -22,
  kResultWriteFailed = -23,
  kResultReadFailed = -24,
  kResultBuildInfoFailed = -25,
  kResultBadBuildInfoResponse = -26,
  kResultInvalidHandle = 249,
  kResultTimedOut = 250,
  // Multiple read only.
  kResultMultiBadResponse = 235,
  kResultMultiFailed = 236,
  kResultMultiShortResponse = 247,
  kResultMultiWaitError = 251,
  kResultMultiHostClosed = 252,
  kResultMultiSendFailed = 253,
};

// True when a call that answered `result` has left its connection unusable (a time-out, a
// send or receive error, a short response, or a response of the wrong type, tag or size): the
// owner must close it.
bool EndsConnection(int result);

// What a call needs of the device object: its connection, remote handle and protocol version.
struct Link {
  int socket = -1;
  int32_t handle = -1;
  int32_t version = 0;
};

// Resolves `hostName` (IPv4, first address) and connects to port 7474. On a failed connect the
// socket that was made is still handed back in `socket` for the caller to close.
int Connect(const char* hostName, int& socket);
// Opens board `boardNumber` on the host; yields the remote handle and the protocol version the
// host speaks. The request always travels as version 3.
int OpenBoard(int socket, uint16_t boardNumber, uint32_t boardType, int32_t& handle,
              int32_t& version);
// On success *value = (register & mask) >> shift; on failure *value is left as it was.
int ReadRegister(const Link& link, uint32_t number, uint32_t* value, uint32_t mask, uint32_t shift);
int WriteRegister(const Link& link, uint32_t number, uint32_t value, uint32_t mask, uint32_t shift);
// One request for `count` elements (at most 510 under versions 2 and 3). Stores the server's
// failing register number; on failure only the elements before the failing one take values.
int ReadRegisters(const Link& link, uint32_t count, uint32_t* failedRegisterNumber,
                  RegisterInfo* elements);
// Command 4 fills the 80-byte status record at request.pointer1; commands 1, 2, 3, 6 and 9 are
// control requests (command 3 carries flag byte 0). Any other command is not sent (-2).
int AutoCirculate(const Link& link, AutoCirculateRequest& request);
int WaitForInterrupt(const Link& link, uint32_t interruptType, uint32_t timeoutMilliseconds);
int GetBitfileInformation(const Link& link, BitfileInformation& info, uint32_t bitfileType);
// Needs protocol version 3 or later; -2 under versions 1 and 2.
int GetBuildInformation(const Link& link, BuildInformation& info);
int DownloadTestPattern(const Link& link, const TestPatternSettings& settings,
                        uint32_t patternNumber);

// ---- Response decoding -----------------------------------------------------------------------
// Each call's handling of the whole response of `received` bytes in `packet` (the rest of
// the buffer zero): header, type and tag checks, the invalid-handle text, then the message's own
// fields. Exposed so that the decoding can be exercised without a connection.
int DecodeOpen(PacketBuffer& packet, size_t received, int32_t& handle, int32_t& version);
int DecodeReadRegister(PacketBuffer& packet, size_t received, uint32_t* value);
int DecodeWriteRegister(PacketBuffer& packet, size_t received, uint32_t number);
int DecodeReadRegisters(PacketBuffer& packet, size_t received, uint32_t count,
                        uint32_t* failedRegisterNumber, RegisterInfo* elements);
int DecodeAutoCirculateStatus(PacketBuffer& packet, size_t received,
                              uint8_t (&status)[kAutoCirculateStatusBytes]);
int DecodeAutoCirculateControl(PacketBuffer& packet, size_t received);
int DecodeWaitForInterrupt(PacketBuffer& packet, size_t received);
int DecodeBitfileInformation(PacketBuffer& packet, size_t received, BitfileInformation& info);
int DecodeBuildInformation(PacketBuffer& packet, size_t received, BuildInformation& info);
int DecodeTestPattern(PacketBuffer& packet, size_t received);

}  // namespace kivo::remote
