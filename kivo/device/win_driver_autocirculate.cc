// The local backend's AutoCirculate: the request's command chooses one driver record, which is
// filled from the request and the caller's blocks, sent, and its answer copied back.

#include <cstdio>
#include <cstring>

#include "kivo/device/win_driver_interface.h"
#include "kivo/hardware/autocirculate_records.h"
#include "kivo/platform/error_box.h"

using namespace kivo;

namespace {

// Fills a record header and answers the record's control code.
template <typename Record>
uint32_t Prepare(Record& record, uint32_t kind, uint32_t direction) {
  std::memset(static_cast<void*>(&record), 0, sizeof record);
  InitRecordHeader(record.header, kind, direction);
  return IoctlCodeForKind(kind);
}

// Copies what an init record carries of the request: command, channel, the three values and
// the flags.
template <typename Record>
void FillInit(Record& record, const AutoCirculateRequest& request) {
  record.command = request.command;
  record.channel = request.channel;
  record.value1 = request.value1;
  record.value2 = request.value2;
  record.value3 = request.value3;
  std::memcpy(record.flags, request.flags, sizeof record.flags);
}

}  // namespace

bool CKIVOWinDriverInterface::AutoCirculate(AutoCirculateRequest& request) {
  if (IsRemote()) {
    if (CKIVODriverInterface::AutoCirculate(request)) return true;
    DisplayError("KIVOAutoCirculateRemote failed");
    return false;
  }
  switch (request.command) {
    case kAcInit:
      return SendAutoCirculateInit(request);
    case kAcStart:
    case kAcStop:
    case kAcPause:
    case kAcFlush:
    case kAcPreroll:
    case kAcAbort:
    case kAcStartAt:
      return SendAutoCirculateControl(request);
    case kAcGetStatus:
      return SendAutoCirculateStatus(request);
    case kAcGetFrameStamp:
    case kAcGetFrameStampEx:
      return SendAutoCirculateFrameStamp(request);
    case kAcTransfer:
    case kAcTransferWithRouting:
    case kAcTransferWithRoutingEx:
      return SendAutoCirculateTransfer(request);
    case kAcSetTask:
      return SendAutoCirculateTask(request);
    case kAcCommand15:
      return true;  // nothing for the driver to do
    default:
      return false;  // no such command: nothing is sent
  }
}

bool CKIVOWinDriverInterface::SendAutoCirculateControl(const AutoCirculateRequest& request) {
  AutoCirculateControlRecord record;
  const uint32_t code = Prepare(record, kRecordAutoCirculateControl, kDirectionSet);
  record.command = request.command;
  record.channel = request.channel;
  if (request.command == kAcPause) record.flags[0] = request.flags[0];
  if (request.command == kAcPreroll || request.command == kAcStartAt)
    record.value1 = request.value1;
  if (request.command == kAcStartAt) record.value2 = request.value2;
  return SendRecord(code, &record, sizeof record);
}

bool CKIVOWinDriverInterface::SendAutoCirculateInit(const AutoCirculateRequest& request) {
  if (request.count <= 1) {
    AutoCirculateControlRecord record;
    const uint32_t code = Prepare(record, kRecordAutoCirculateControl, kDirectionSet);
    FillInit(record, request);
    return SendRecord(code, &record, sizeof record);
  }
  AutoCirculateInitMultiRecord record;
  const uint32_t code = Prepare(record, kRecordAutoCirculateInitMulti, kDirectionSet);
  FillInit(record, request);
  record.count = request.count;
  return SendRecord(code, &record, sizeof record);
}

bool CKIVOWinDriverInterface::SendAutoCirculateStatus(const AutoCirculateRequest& request) {
  if (!request.pointer1) return false;
  AutoCirculateStatusRequest record;
  const uint32_t code = Prepare(record, kRecordAutoCirculateStatus, kDirectionGet);
  record.command = request.command;
  record.channel = request.channel;
  if (!SendRecord(code, &record, sizeof record)) return false;
  std::memcpy(request.pointer1, &record.status, sizeof record.status);
  return true;
}

bool CKIVOWinDriverInterface::SendAutoCirculateFrameStamp(const AutoCirculateRequest& request) {
  if (!request.pointer1) return false;
  AutoCirculateStampExRequest record;
  const bool extended = request.command == kAcGetFrameStampEx;
  const uint32_t code = Prepare(
      record, extended ? kRecordAutoCirculateTask : kRecordAutoCirculateFrameStamp, kDirectionGet);
  record.command = request.command;
  record.channel = request.channel;
  record.frame = request.value1;
  std::memcpy(&record.stamp, request.pointer1, sizeof record.stamp);
  if (extended && request.pointer2)
    std::memcpy(record.extra, request.pointer2, sizeof record.extra);
  // The plain form is the extended record without its tail.
  const uint32_t size =
      extended ? sizeof(AutoCirculateStampExRequest) : sizeof(AutoCirculateStampRequest);
  if (!SendRecord(code, &record, size)) return false;
  std::memcpy(request.pointer1, &record.stamp, sizeof record.stamp);
  if (extended && request.pointer2)
    std::memcpy(request.pointer2, record.extra, sizeof record.extra);
  return true;
}

bool CKIVOWinDriverInterface::SendAutoCirculateTransfer(const AutoCirculateRequest& request) {
  if (!request.pointer1 || !request.pointer2) return false;
  AutoCirculateTransferRequest record;
  const uint32_t kind = request.command == kAcTransfer ? kRecordAutoCirculateTransfer
                        : request.command == kAcTransferWithRouting
                            ? kRecordAutoCirculateTransferRouting
                            : kRecordAutoCirculateTransferEx;
  const uint32_t size = request.command == kAcTransfer              ? kTransferRecordBytes
                        : request.command == kAcTransferWithRouting ? kTransferRoutingRecordBytes
                                                                    : kTransferRoutingExRecordBytes;
  const uint32_t code = Prepare(record, kind, kDirectionGet);
  record.command = request.command;
  std::memcpy(&record.description, request.pointer1, sizeof record.description);
  const AutoCirculateTransferDescription& d = record.description;
  if (d.audioBufferSize != 0) {
    if (d.audioBufferSize % 4 != 0) {
      DisplayError("TransferAutoCirculate failed - audio buffer size not mod 4");
      return false;
    }
    if (d.audioBuffer % 4 != 0) {
      DisplayError("TransferAutoCirculate failed - audio buffer address not mod 4");
      return false;
    }
  }
  if (request.command != kAcTransfer && request.pointer3)
    std::memcpy(record.routingTable, request.pointer3, sizeof record.routingTable);
  if (request.command == kAcTransferWithRoutingEx && request.pointer4)
    std::memcpy(record.extra, request.pointer4, sizeof record.extra);

  AutoCirculateTransferStatus status;
  std::memcpy(&status, request.pointer2, sizeof status);
  const uintptr_t videoBuffer = uintptr_t{d.videoBufferHigh} << 32 | d.videoBufferLow;
  if (SendRecordWithOutput(code, &record, size, &status, sizeof status, videoBuffer)) {
    std::memcpy(request.pointer2, &status, sizeof status);
    return true;
  }
  if (_displayErrorMessage) {
    const char* text = "The driver refused the transfer.";
    platform::ShowErrorBox("CKIVOWinDriverInterface", text);
    std::printf("AutoCirculate transfer failed: %s\n", text);
  }
  return false;
}

bool CKIVOWinDriverInterface::SendAutoCirculateTask(const AutoCirculateRequest& request) {
  if (!request.pointer1) return false;
  AutoCirculateStampExRequest record;
  const uint32_t code = Prepare(record, kRecordAutoCirculateTaskSet, kDirectionSet);
  record.command = request.command;
  record.channel = request.channel;
  std::memcpy(record.extra, request.pointer1, sizeof record.extra);
  return SendRecord(code, &record, sizeof record);
}
