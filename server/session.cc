// kivod's answers: one handler per request type, found in a table. A handler performs the
// request on the device the handle names and fills the reply's fields (and the reply's data
// block, for a captured frame or a DMA towards the host); the table row says how large the
// reply body is and where its ok word sits.

#include "server/session.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kivo/hardware/autocirculate_records.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_table.h"
#include "server/log.h"
#include "server/request_decode.h"

namespace kivod {
namespace {

using namespace kivo;
using namespace kivo::remote;

// The data blocks of an exchange: the request's (inside the packet) and the reply's, which a
// handler grows and fills on success.
struct DataBlocks {
  const uint8_t* in;
  size_t inBytes;
  ByteBuffer& out;
  size_t outBytes = 0;
};

// Performs a request on `device`; fills the reply's fields and answers the ok word.
using DeviceHandler = bool (*)(CKIVOTestPattern& device, const Body& request, Body& reply,
                               DataBlocks& data);

bool ReadOne(CKIVOTestPattern& device, const Body& request, Body& reply, DataBlocks&) {
  uint32_t value = 0;
  const bool ok = device.ReadRegister(request.Word(word::kRegNumber), &value,
                                      request.Word(word::kRegMask), request.Word(word::kRegShift));
  reply.SetWord(word::kRegValue, ok ? value : 0);
  return ok;
}

bool WriteOne(CKIVOTestPattern& device, const Body& request, Body&, DataBlocks&) {
  return device.WriteRegister(request.Word(word::kRegNumber), request.Word(word::kRegValue),
                              request.Word(word::kRegMask), request.Word(word::kRegShift));
}

bool ReadMany(CKIVOTestPattern& device, const Body& request, Body& reply, DataBlocks&) {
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

bool AutoCirculateStatus(CKIVOTestPattern& device, const Body& request, Body& reply, DataBlocks&) {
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

bool AutoCirculateControl(CKIVOTestPattern& device, const Body& request, Body&, DataBlocks&) {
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

bool WaitInterrupt(CKIVOTestPattern& device, const Body& request, Body&, DataBlocks&) {
  const uint32_t type = request.Word(word::kWaitType);
  if (type >= kNumInterruptTypes) return false;
  const auto interrupt = static_cast<InterruptType>(type);
  // A wait needs the interrupt enabled and a subscription; the device keeps both (a held
  // subscription answers at once).
  kivo::platform::EventHandle event{};
  device.ConfigureInterrupt(true, interrupt);
  device.ConfigureSubscription(true, interrupt, event);
  return device.WaitForInterrupt(interrupt,
                                 std::min(request.Word(word::kWaitTimeout), kMaxInterruptWaitMs));
}

bool BitfileInfo(CKIVOTestPattern& device, const Body& request, Body& reply, DataBlocks&) {
  BitfileInformation info{};
  GetBitfileSelector(request, info);
  if (!device.DriverGetBitFileInformation(info, request.Word(word::kBitfileType))) return false;
  PutBitfileRecord(reply, info);
  return true;
}

bool BuildInfo(CKIVOTestPattern& device, const Body&, Body& reply, DataBlocks&) {
  BuildInformation info{};
  if (!device.DriverGetBuildInformation(info)) return false;
  reply.SetWord(word::kBuildValue1, info.value1);
  reply.SetWord(word::kBuildValue2, info.value2);
  if (uint8_t* text = reply.MutableBytes(word::kBuildText * 4, sizeof info.text))
    std::memcpy(text, info.text, sizeof info.text);
  return true;
}

bool DriverVersion(CKIVOTestPattern& device, const Body&, Body& reply, DataBlocks&) {
  uint32_t version = 0;
  if (!device.GetDriverVersion(version)) return false;
  reply.SetWord(word::kDriverVersion, version);
  return true;
}

// Renders and delivers a test pattern on the device with the client's settings. Settings the
// device does not have (a channel above 8, an unknown format or pattern) are refused.
bool TestPattern(CKIVOTestPattern& device, const Body& request, Body&, DataBlocks&) {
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

// The frame memory of the served card: its frame units, or up to its memory top (where
// top-down transfers reach), whichever is more. The card's driver checks each transfer against
// the frames of the format programmed; this bound is checked before any buffer is made.
uint64_t FrameMemoryBytes(CKIVOTestPattern& device) {
  const auto id = static_cast<uint32_t>(device.GetDeviceID());
  return std::max<uint64_t>(uint64_t{DeviceCountFrameUnits(id)} * DeviceFrameUnitSize(id),
                            DeviceMemoryTop(id));
}

bool AutoCirculateInit(CKIVOTestPattern& device, const Body& request, Body&, DataBlocks&) {
  AutoCirculateRequest command{};
  command.command = kAcInit;
  command.channel = request.Word(word::kInitChannel);
  command.value1 = request.Word(word::kInitFirstFrame);
  command.value2 = request.Word(word::kInitLastFrame);
  command.value3 = request.Word(word::kInitAudioSystem);
  command.count = request.Word(word::kInitCount);
  std::memcpy(command.flags, request.Bytes(word::kInitFlags * 4, sizeof command.flags),
              sizeof command.flags);
  return device.AutoCirculate(command);
}

// One transfer of the ring of the channel the request names: an output frame from the
// request's data block, or an input frame into the reply's, at most the client's buffer size.
bool AutoCirculateTransfer(CKIVOTestPattern& device, const Body& request, Body& reply,
                           DataBlocks& data) {
  const uint32_t command = request.Word(word::kXferCommand);
  const uint32_t channel = request.Word(word::kXferChannel);
  AcChannelPlace place{};
  if ((command != kAcTransfer && command != kAcTransferWithRouting &&
       command != kAcTransferWithRoutingEx) ||
      !AcChannelPlaceOf(channel, place))
    return false;
  const uint64_t limit = std::min<uint64_t>(kMaxFrameData, FrameMemoryBytes(device));
  const uint8_t* buffer = data.in;
  size_t bufferSize = data.inBytes;
  if (place.input) {
    bufferSize = request.Word(word::kXferBufferSize);
    if (data.inBytes != 0 || bufferSize == 0 || bufferSize > limit) return false;
    data.out.Grow(bufferSize, 0);
    buffer = data.out.data();
  } else if (bufferSize == 0 || bufferSize > limit) {
    return false;
  }
  AutoCirculateTransferDescription d =
      DescribeVideoTransfer(channel, buffer, static_cast<uint32_t>(bufferSize),
                            place.input ? 0 : static_cast<uint32_t>(bufferSize));
  AutoCirculateTransferStatus status{};
  uint32_t routing[kRoutingTableBytes / 4] = {};
  GetHostWords(request, word::kXferRouting, routing, std::size(routing));
  uint8_t extra[kTransferExtraBytes] = {};
  std::memcpy(extra, request.Bytes(word::kXferExtra * 4, sizeof extra), sizeof extra);
  const bool ok = command == kAcTransfer ? device.TransferAutoCirculate(&d, &status)
                  : command == kAcTransferWithRouting
                      ? device.TransferAutoCirculateWithRouting(&d, &status, routing)
                      : device.TransferAutoCirculateWithRoutingEx(&d, &status, routing, extra);
  if (!ok || (place.input && status.bytes > bufferSize)) return false;
  if (place.input) data.outBytes = status.bytes;
  PutHostWords(reply, word::kXferStatus, &status, sizeof status / 4);
  return true;
}

// One DMA transfer: towards the card from the request's data block, towards the host into the
// reply's. Ranges past the card's frame memory are refused before a buffer is made.
bool Dma(CKIVOTestPattern& device, const Body& request, Body&, DataBlocks& data) {
  const uint32_t engine = request.Word(word::kDmaEngine);
  const uint32_t toHost = request.Word(word::kDmaToHost);
  const uint32_t frame = request.Word(word::kDmaFrame);
  const uint32_t offset = request.Word(word::kDmaOffset);
  const uint32_t bytes = request.Word(word::kDmaBytes);
  const auto id = static_cast<uint32_t>(device.GetDeviceID());
  // The lock engine would lock kivod's memory, which means nothing to a client.
  if (engine == kDmaLockEngine || toHost > 1 || bytes > kMaxFrameData ||
      frame >= DeviceCountFrameUnits(id) || uint64_t{offset} + bytes > FrameMemoryBytes(device) ||
      data.inBytes != (toHost ? 0 : bytes))
    return false;
  uint8_t* buffer = const_cast<uint8_t*>(data.in);  // read only, towards the card
  if (toHost) {
    data.out.Grow(bytes, 0);
    buffer = data.out.data();
  }
  if (!device.DmaTransfer(engine, toHost == 1, frame, reinterpret_cast<uint32_t*>(buffer), offset,
                          bytes, request.Word(word::kDmaFinal) != 0))
    return false;
  if (toHost) data.outBytes = bytes;
  return true;
}

// kivod's handler of each request on an open handle, from the message rows (nullptr: the probe
// and the open, which the session answers itself).
struct HandlerRow {
  uint32_t request;
  DeviceHandler handler;
};

#define KIVO_REMOTE_MESSAGE(request, since, requestTags, answerTags, requestBody, dataWord,      \
                            answerBody, answerLimit, okWord, handler, badAnswerCode, handleText) \
  {request, handler},
const HandlerRow kHandlers[] = {
#include "kivo/device/remote_messages.inc"
};

DeviceHandler FindHandler(uint32_t request) {
  for (const HandlerRow& row : kHandlers)
    if (row.request == request) return row.handler;
  return nullptr;
}

}  // namespace

Session::Session(int32_t serverVersion, int clientId)
    : serverVersion_(serverVersion), clientId_(clientId), refusals_(clientId) {}

Session::~Session() = default;

size_t Session::Answer(uint8_t* packet, size_t size, PacketBuffer& reply, ByteBuffer& replyData,
                       size_t& replyDataBytes) {
  replyDataBytes = 0;
  Request request;
  std::string reason;
  if (!DecodeRequest(packet, size, serverVersion_, request, reason)) {
    refusals_("refused packet: %s; closing the connection", reason.c_str());
    return 0;
  }
  if (request.type == kMsgProbeQ) return AnswerProbe(reply);
  if (request.type == kMsgOpenQ) return AnswerOpen(request.body, reply);

  const RemoteMessage* message = FindRemoteMessage(request.type);
  const DeviceHandler handler = FindHandler(request.type);
  if (!message || !handler) {  // the decoder lets through only rows' requests
    refusals_("refused packet: no handler for type %u", request.type);
    return 0;
  }
  Body body;
  const size_t replySize = BeginPacket(
      reply, request.version, request.type + 1,
      message->answerBodyBytes ? message->answerBodyBytes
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
  DataBlocks data{request.data, request.dataBytes, replyData};
  body.SetWord(message->okWord, handler(*device->second, request.body, body, data) ? 1 : 0);
  if (data.outBytes != 0) {
    body.SetWord(word::kReplyDataLength, static_cast<uint32_t>(data.outBytes));
    AddPayload(reply, data.outBytes);
    replyDataBytes = data.outBytes;
  }
  return replySize;
}

size_t Session::AnswerProbe(PacketBuffer& reply) {
  Body body;
  const size_t size = BeginPacket(reply, serverVersion_, kMsgProbeR,
                                  FindRemoteMessage(kMsgProbeQ)->answerBodyBytes, body);
  body.SetWord(word::kProbeVersion, static_cast<uint32_t>(serverVersion_));
  return size;
}

size_t Session::AnswerOpen(const Body& request, PacketBuffer& reply) {
  const uint32_t board = request.Word(word::kOpenBoard);
  Body body;
  const size_t size = BeginPacket(reply, serverVersion_, kMsgOpenR,
                                  FindRemoteMessage(kMsgOpenQ)->answerBodyBytes, body);
  body.SetWord(word::kOpenBoard, board);
  body.SetWord(word::kOpenBoardType, request.Word(word::kOpenBoardType));
  int32_t handle = -1;
  if (board > 0xFFFF) {
    refusals_("refused open: no board %u", board);
  } else if (devices_.size() >= kMaxDevicesPerSession) {
    refusals_("refused open: %zu devices already open", devices_.size());
  } else {
    auto device = std::make_unique<CKIVOTestPattern>(static_cast<uint16_t>(board), false, 0, false,
                                                     nullptr, 0);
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
