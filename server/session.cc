// kivod's answers: one handler per request type, found in a table. A handler performs the
// request on the device the handle names and fills the reply's fields; the table row says how
// large the reply body is and where its ok word sits.

#include "server/session.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "server/log.h"
#include "server/request_decode.h"

namespace kivod {
namespace {

using namespace kivo::remote;

// Performs a request on `device`; fills the reply's fields and answers the ok word.
using DeviceHandler = bool (*)(CKIVOTestPattern& device, const Body& request, Body& reply);

bool ReadOne(CKIVOTestPattern& device, const Body& request, Body& reply) {
  uint32_t value = 0;
  const bool ok = device.ReadRegister(request.Word(word::kRegNumber), &value,
                                      request.Word(word::kRegMask), request.Word(word::kRegShift));
  reply.SetWord(word::kRegValue, ok ? value : 0);
  return ok;
}

bool WriteOne(CKIVOTestPattern& device, const Body& request, Body&) {
  return device.WriteRegister(request.Word(word::kRegNumber), request.Word(word::kRegValue),
                              request.Word(word::kRegMask), request.Word(word::kRegShift));
}

bool ReadMany(CKIVOTestPattern& device, const Body& request, Body& reply) {
  // The decoder checked that the packet carries every announced element.
  const uint32_t count = request.Word(word::kMultiCount);
  std::vector<RegisterInfo> elements(count);
  for (uint32_t i = 0; i < count; ++i) elements[i] = GetElement(request, i);
  uint32_t failed = 0;
  const bool ok = device.ReadRegisterMulti(count, &failed, elements.data());
  reply.SetWord(word::kMultiFailed, ok ? 0 : failed);
  for (uint32_t i = 0; i < count; ++i) PutElement(reply, i, elements[i]);
  return ok;
}

bool AutoCirculateStatus(CKIVOTestPattern& device, const Body& request, Body& reply) {
  uint8_t status[kAutoCirculateStatusBytes] = {};
  const uint32_t channel = request.Word(word::kAcChannel);
  std::memcpy(status, &channel, sizeof channel);
  AutoCirculateRequest command{};
  command.command = 4;
  command.channel = channel;
  command.pointer1 = status;
  if (!device.AutoCirculate(command)) return false;
  PutAutoCirculateStatus(reply, status);
  return true;
}

bool AutoCirculateControl(CKIVOTestPattern& device, const Body& request, Body&) {
  AutoCirculateRequest command{};
  command.command = request.Word(word::kAcCommand);
  command.channel = request.Word(word::kAcChannel);
  // The control message carries the commands that need no caller memory, and nothing else.
  constexpr uint32_t kControlCommands[] = {1, 2, 3, 6, 9};
  if (std::find(std::begin(kControlCommands), std::end(kControlCommands), command.command) ==
      std::end(kControlCommands))
    return false;
  if (command.command == 3) command.flags[0] = request.Word(word::kAcParameter) != 0;
  return device.AutoCirculate(command);
}

bool WaitInterrupt(CKIVOTestPattern& device, const Body& request, Body&) {
  const uint32_t type = request.Word(word::kWaitType);
  if (type >= kNumInterruptTypes) return false;
  const auto interrupt = static_cast<InterruptType>(type);
  // A wait needs a subscription; the device keeps it (a held one answers at once).
  kivo::platform::EventHandle event{};
  device.ConfigureSubscription(true, interrupt, event);
  return device.WaitForInterrupt(interrupt,
                                 std::min(request.Word(word::kWaitTimeout), kMaxInterruptWaitMs));
}

bool BitfileInfo(CKIVOTestPattern& device, const Body& request, Body& reply) {
  BitfileInformation info{};
  GetBitfileSelector(request, info);
  if (!device.DriverGetBitFileInformation(info, request.Word(word::kBitfileType))) return false;
  PutBitfileRecord(reply, info);
  return true;
}

bool BuildInfo(CKIVOTestPattern& device, const Body&, Body& reply) {
  BuildInformation info{};
  if (!device.DriverGetBuildInformation(info)) return false;
  reply.SetWord(word::kBuildValue1, info.value1);
  reply.SetWord(word::kBuildValue2, info.value2);
  if (uint8_t* text = reply.MutableBytes(word::kBuildText * 4, sizeof info.text))
    std::memcpy(text, info.text, sizeof info.text);
  return true;
}

bool DriverVersion(CKIVOTestPattern& device, const Body&, Body& reply) {
  uint32_t version = 0;
  if (!device.GetDriverVersion(version)) return false;
  reply.SetWord(word::kDriverVersion, version);
  return true;
}

// Renders and delivers a test pattern on the device with the client's settings. Settings the
// device does not have (a channel above 8, an unknown format or pattern) are refused.
bool TestPattern(CKIVOTestPattern& device, const Body& request, Body&) {
  const uint32_t channel = request.Word(word::kPatternSetting1);
  const uint32_t format = request.Word(word::kPatternSetting2);
  const uint32_t number = request.Word(word::kPatternNumber);
  if (channel >= 8 || format >= kNumFrameBufferFormats ||
      number >= device.GetTestPatternNames().size())
    return false;
  device.SetTestPatternChannel(channel);
  device.SetTestPatternFrameBufferFormat(static_cast<KIVOFrameBufferFormat>(format));
  device.SetComponentMask(static_cast<uint16_t>(request.Word(word::kPatternSetting3)));
  device.SetUseDMA(request.Word(word::kPatternSetting4) != 0);
  device.SetClientBuffer(nullptr);
  return device.DownloadTestPattern(static_cast<uint16_t>(number));
}

struct RequestRow {
  uint32_t request;
  size_t replyBodyBytes;  // 0: sized by the element count (the multiple read)
  size_t okWord;
  DeviceHandler handler;
};

const RequestRow kRequestTable[] = {
    {kMsgRead1Q, kRegisterBodyBytes, word::kRegOk, ReadOne},
    {kMsgWrite1Q, kRegisterBodyBytes, word::kRegOk, WriteOne},
    {kMsgGetACQ, kGetACRBodyBytes, word::kOk, AutoCirculateStatus},
    {kMsgWaitIntQ, kStatusReplyBodyBytes, word::kOk, WaitInterrupt},
    {kMsgGetBFIQ, kBitfileBodyBytes, word::kOk, BitfileInfo},
    {kMsgDLTPQ, kStatusReplyBodyBytes, word::kOk, TestPattern},
    {kMsgReadMQ, 0, word::kMultiOk, ReadMany},
    {kMsgGetDVQ, kDriverVersionBodyBytes, word::kOk, DriverVersion},
    {kMsgACCtrlQ, kStatusReplyBodyBytes, word::kOk, AutoCirculateControl},
    {kMsgGetBIQ, kGetBIRBodyBytes, word::kOk, BuildInfo},
};

const RequestRow* FindRow(uint32_t request) {
  for (const RequestRow& row : kRequestTable)
    if (row.request == request) return &row;
  return nullptr;
}

}  // namespace

Session::Session(int32_t serverVersion, int clientId)
    : serverVersion_(serverVersion), clientId_(clientId), refusals_(clientId) {}

Session::~Session() = default;

size_t Session::Answer(uint8_t* packet, size_t size, PacketBuffer& reply) {
  Request request;
  std::string reason;
  if (!DecodeRequest(packet, size, serverVersion_, request, reason)) {
    refusals_("refused packet: %s; closing the connection", reason.c_str());
    return 0;
  }
  if (request.type == kMsgProbeQ) return AnswerProbe(reply);
  if (request.type == kMsgOpenQ) return AnswerOpen(request.body, reply);

  const RequestRow* row = FindRow(request.type);
  if (!row) {  // the decoder lets through only types of this table, the probe and the open
    refusals_("refused packet: no handler for type %u", request.type);
    return 0;
  }
  Body body;
  const size_t replySize =
      BeginPacket(reply, request.version, request.type + 1,
                  row->replyBodyBytes ? row->replyBodyBytes
                                      : MultiReadBodyBytes(request.body.Word(word::kMultiCount)),
                  body);
  if (replySize == 0) {
    refusals_("refused packet: the reply to type %u does not fit a packet", request.type);
    return 0;
  }
  const auto handle = static_cast<int32_t>(request.body.Word(word::kHandle));
  auto device = devices_.find(handle);
  if (device == devices_.end()) {
    refusals_("refused request: unknown handle %d", handle);
    body.SetWord(word::kHandle, static_cast<uint32_t>(-1));
    return replySize;
  }
  body.SetWord(word::kHandle, static_cast<uint32_t>(handle));
  body.SetWord(row->okWord, row->handler(*device->second, request.body, body) ? 1 : 0);
  return replySize;
}

size_t Session::AnswerProbe(PacketBuffer& reply) {
  Body body;
  const size_t size = BeginPacket(reply, serverVersion_, kMsgProbeR, kProbeBodyBytes, body);
  body.SetWord(word::kProbeVersion, static_cast<uint32_t>(serverVersion_));
  return size;
}

size_t Session::AnswerOpen(const Body& request, PacketBuffer& reply) {
  const uint32_t board = request.Word(word::kOpenBoard);
  Body body;
  const size_t size = BeginPacket(reply, serverVersion_, kMsgOpenR, kOpenBodyBytes, body);
  body.SetWord(word::kOpenBoard, board);
  body.SetWord(word::kOpenBoardType, request.Word(word::kOpenBoardType));
  int32_t handle = -1;
  if (board > 0xFFFF) {
    refusals_("refused open: no board %u", board);
  } else if (devices_.size() >= kMaxDevicesPerSession) {
    refusals_("refused open: %zu devices already open", devices_.size());
  } else {
    auto device =
        std::make_unique<CKIVOTestPattern>(static_cast<uint16_t>(board), false, 0, false, nullptr, 0);
    if (device->IsOpen()) {
      handle = nextHandle_;
      nextHandle_ = nextHandle_ == INT32_MAX ? 1 : nextHandle_ + 1;
      devices_[handle] = std::move(device);
    } else {
      refusals_("refused open: board %u cannot be opened", board);
    }
  }
  body.SetWord(word::kOpenHandle, static_cast<uint32_t>(handle));
  return size;
}

}  // namespace kivod
