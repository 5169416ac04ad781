#pragma once
// The remote device client: one call per remote operation, each a request packet and one
// response on the device object's TCP connection to a device server (port 7474). Calls return
// an integer result code, 0 for success (ResultCode). The client keeps no state: the socket,
// the remote handle and the protocol version live in the device object and come in as a Link.
//
// Every exchange reads the whole response its header announces, within 2 seconds (the multiple
// read: waits of up to 250 ms, 750 ms in all; an exchange that moves frame data: the longer
// ExchangeLimitMs of its size). Frame data goes out of and comes into the caller's buffer
// directly. A response that does not come in time, comes
// short, or is not the answer asked for ends with a code for which EndsConnection is true: the
// device object then closes the connection, so that no later call can take that response's
// bytes for its own answer. Server-side failures and invalid handles are reported as one line
// on standard output, socket errors on standard error.

#include <cstddef>
#include <cstdint>

#include "kivo/device/remote_protocol.h"
#include "kivo/hardware/driver_types.h"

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
  kResultTransferFailed = -27,  // the server reported failure of an auto-circulate transfer
  kResultDmaFailed = -28,       // the server reported failure of a DMA transfer
  kResultBadDmaResponse = -29,
  kResultBadBatchWriteResponse = -30,  // a batch write answer of the wrong type or count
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
// Writes `count` elements in order as register batch requests (WriteMQ, version 4 and later;
// -2 before, nothing sent), at most kMaxBatchWrites to a request: a longer batch travels as
// several, in order. `failures` becomes the number of failed writes and `failedIndexes` (room
// for `count`) their 0-based indexes, ascending. 0 when every write succeeded, -23 when some
// failed; on any other code the requests after the one that failed are not sent.
int WriteRegisters(const Link& link, uint32_t count, const RegisterInfo* elements,
                   uint32_t& failures, uint32_t* failedIndexes);
// Command 4 fills the 80-byte status record at request.pointer1; commands 1, 2, 3, 6 and 9 are
// control requests (command 3 carries flag byte 0). Under version 4 and later also command 0
// (ring set-up, ACInitQ) and the transfers 8, 11 and 12 (ACXferQ): pointer1 is the transfer
// description, pointer2 the transfer status the answer fills, pointer3 the routing table
// (11, 12), pointer4 the 36 extra bytes (12). An output channel's frame (the description's data
// size, or its whole buffer when that is 0) travels in the request; an input channel's captured
// frame comes back into the description's buffer, at most its size. A description with audio
// is not sent (-2): the remote form carries video only. Any other command, and commands 0, 8,
// 11 and 12 under versions 1-3, are not sent (-2); the connection stays usable.
int AutoCirculate(const Link& link, AutoCirculateRequest& request);
// One DMA transfer of `bytes` between `buffer` and frame `frame` at `offset` (DmaQ, version 4
// and later; -2 before, and for engine 0, which locks host memory and means nothing remotely,
// or more than kMaxFrameData bytes). Towards the card the bytes travel in the request; towards
// the host the answer's bytes land in `buffer`.
int DmaTransfer(const Link& link, uint32_t engine, bool toHost, uint32_t frame, uint32_t* buffer,
                uint32_t offset, uint32_t bytes, bool finalFlag);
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
// The answer to a batch of `count` writes into `failures` and `failedIndexes` (room for
// `count`); an answer whose count or indexes do not agree with the batch and its ok word is a
// bad answer (-30), with `failures` 0.
int DecodeWriteRegisters(PacketBuffer& packet, size_t received, uint32_t count, uint32_t& failures,
                         uint32_t* failedIndexes);
int DecodeAutoCirculateStatus(PacketBuffer& packet, size_t received,
                              uint8_t (&status)[kAutoCirculateStatusBytes]);
int DecodeAutoCirculateControl(PacketBuffer& packet, size_t received);
int DecodeWaitForInterrupt(PacketBuffer& packet, size_t received);
int DecodeBitfileInformation(PacketBuffer& packet, size_t received, BitfileInformation& info);
int DecodeBuildInformation(PacketBuffer& packet, size_t received, BuildInformation& info);
int DecodeTestPattern(PacketBuffer& packet, size_t received);
int DecodeAutoCirculateInit(PacketBuffer& packet, size_t received);
// The fixed part of a transfer or DMA answer (its data block was received apart).
int DecodeTransfer(PacketBuffer& packet, size_t received, uint8_t (&status)[kTransferStatusBytes]);
int DecodeDma(PacketBuffer& packet, size_t received);

}  // namespace kivo::remote
