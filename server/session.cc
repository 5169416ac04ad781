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
#include "kivo/platform/driver_port.h"
#include "kivo/platform/host_stream.h"
#include "server/data_source.h"
#include "server/log.h"
#include "server/request_decode.h"

namespace kivod {
namespace {

using namespace kivo;
using namespace kivo::remote;

// The data blocks of an exchange: the request's, as it arrives, and the reply's, which a
// handler fills on success: in `out` (grown as needed) or, for a frame sent straight from card
// memory, wherever the driver says the bytes are.
struct DataBlocks {
  DataSource& in;
  ByteBuffer& out;
  const uint8_t* outAt = nullptr;
  size_t outBytes = 0;
};

// A transfer on the served card with the host buffer it is given (the buffer's start; the
// handler knows its size).
using HostTransfer = bool (*)(void* context, void* host);

// The request's data block as a host stream: the driver's copy receives it into card memory.
class SocketFill : public platform::HostStream {
 public:
  explicit SocketFill(DataSource& source) : source_(source) {}
  bool Fill(uint8_t* to, uint64_t bytes) override { return source_.Read(to, bytes); }
  bool Take(const uint8_t*, uint64_t) override { return false; }

 private:
  DataSource& source_;
};

// A transfer towards the card from the request's data block: where the driver moves host
// streams the socket fills card memory directly; otherwise the block is gathered first.
// Whatever the transfer leaves unread is received and dropped; false when the connection broke
// (the transfer then fails, whatever it moved).
bool TransferFromRequest(DataBlocks& data, HostTransfer transfer, void* context) {
  const size_t bytes = data.in.size();
  bool ok = false;
  if (const uint8_t* whole = data.in.whole()) {
    ok = transfer(context, const_cast<uint8_t*>(whole));  // read only, towards the card
  } else if (platform::GetDriverPort().MovesHostStreams()) {
    SocketFill fill(data.in);
    platform::ScopedHostStream stream(bytes, fill);
    ok = stream.address() && transfer(context, stream.address());
  } else {
    data.out.Grow(bytes);
    ok = data.in.Read(data.out.data(), bytes) && transfer(context, data.out.data());
  }
  return data.in.Finish() && ok;
}

// The bytes a transfer towards the host reads from card memory, left there for kivod to send.
class CardMemoryTake : public platform::HostStream {
 public:
  bool Fill(uint8_t*, uint64_t) override { return false; }
  bool Take(const uint8_t* from, uint64_t bytes) override {
    at_ = from;
    bytes_ = bytes;
    return true;
  }
  const uint8_t* at() const { return at_; }
  uint64_t bytes() const { return bytes_; }

 private:
  const uint8_t* at_ = nullptr;
  uint64_t bytes_ = 0;
};

// A transfer of `bytes` towards the host into the reply's data block: where the driver moves
// host streams the reply is sent straight from card memory, otherwise from `out`.
bool TransferToReply(DataBlocks& data, size_t bytes, HostTransfer transfer, void* context) {
  if (platform::GetDriverPort().MovesHostStreams()) {
    CardMemoryTake take;
    platform::ScopedHostStream stream(bytes, take);
    if (stream.address()) {
      if (!transfer(context, stream.address()) || take.bytes() != bytes) return false;
      data.outAt = take.at();
      data.outBytes = bytes;
      return true;
    }
  }
  data.out.Grow(bytes);
  if (!transfer(context, data.out.data())) return false;
  data.outAt = data.out.data();
  data.outBytes = bytes;
  return true;
}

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

// Applies the elements as the served card applies a batch (one driver message, or one by one
// when its driver refuses messages) and names the failed ones.
bool WriteMany(CKIVOTestPattern& device, const Body& request, Body& reply, DataBlocks&) {
  // The decoder checked that the packet carries every announced element.
  const uint32_t count = request.Word(word::kBatchCount);
  std::vector<RegisterInfo> elements(count);
  for (uint32_t i = 0; i < count; ++i) elements[i] = GetElement(request, i, word::kBatchElements);
  std::vector<uint32_t> failed;
  const bool ok = device.WriteRegisters(elements, failed);
  reply.SetWord(word::kBatchFailures, static_cast<uint32_t>(failed.size()));
  for (size_t i = 0; i < failed.size(); ++i) reply.SetWord(word::kBatchFailed + i, failed[i]);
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
  const size_t bufferSize = place.input ? request.Word(word::kXferBufferSize) : data.in.size();
  if (bufferSize == 0 || bufferSize > limit || (place.input && data.in.size() != 0)) return false;
  struct Transfer {
    CKIVOTestPattern& device;
    const Body& request;
    uint32_t command, channel;
    uint32_t bufferSize;
    bool input;
    AutoCirculateTransferStatus status{};
  } t{device, request, command, channel, static_cast<uint32_t>(bufferSize), place.input};
  const HostTransfer run = [](void* context, void* host) {
    Transfer& t = *static_cast<Transfer*>(context);
    AutoCirculateTransferDescription d =
        DescribeVideoTransfer(t.channel, host, t.bufferSize, t.input ? 0 : t.bufferSize);
    uint32_t routing[kRoutingTableBytes / 4] = {};
    GetHostWords(t.request, word::kXferRouting, routing, std::size(routing));
    uint8_t extra[kTransferExtraBytes] = {};
    std::memcpy(extra, t.request.Bytes(word::kXferExtra * 4, sizeof extra), sizeof extra);
    const bool ok =
        t.command == kAcTransfer ? t.device.TransferAutoCirculate(&d, &t.status)
        : t.command == kAcTransferWithRouting
            ? t.device.TransferAutoCirculateWithRouting(&d, &t.status, routing)
            : t.device.TransferAutoCirculateWithRoutingEx(&d, &t.status, routing, extra);
    return ok && (!t.input || t.status.bytes <= t.bufferSize);
  };
  if (place.input) {
    // A captured frame goes back to the ring once the transfer commits, so it is copied out
    // before: the reply is sent from kivod's own buffer.
    data.out.Grow(bufferSize);
    if (!run(&t, data.out.data())) return false;
    data.outAt = data.out.data();
    data.outBytes = t.status.bytes;
  } else if (!TransferFromRequest(data, run, &t)) {
    return false;
  }
  PutHostWords(reply, word::kXferStatus, &t.status, sizeof t.status / 4);
  return true;
}

// One DMA transfer: towards the card from the request's data block, towards the host into the
// reply's. Ranges past the card's frame memory are refused before a byte moves.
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
      data.in.size() != (toHost ? 0 : bytes))
    return false;
  struct Transfer {
    CKIVOTestPattern& device;
    uint32_t engine, frame, offset, bytes;
    bool toHost, final;
  } t{device, engine, frame, offset, bytes, toHost == 1, request.Word(word::kDmaFinal) != 0};
  const HostTransfer run = [](void* context, void* host) {
    const Transfer& t = *static_cast<Transfer*>(context);
    return t.device.DmaTransfer(t.engine, t.toHost, t.frame, static_cast<uint32_t*>(host), t.offset,
                                t.bytes, t.final);
  };
  return toHost ? TransferToReply(data, bytes, run, &t) : TransferFromRequest(data, run, &t);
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

size_t Session::Answer(uint8_t* packet, size_t present, size_t size, const SocketTail& tail,
                       PacketBuffer& reply, ByteBuffer& replyData, const uint8_t*& replyDataAt,
                       size_t& replyDataBytes) {
  replyDataAt = nullptr;
  replyDataBytes = 0;
  Request request;
  std::string reason;
  if (!DecodeRequest(packet, present, size, serverVersion_, request, reason)) {
    refusals_("refused packet: %s; closing the connection", reason.c_str());
    // The client hears the close once it has sent its packet, as it would if the packet had
    // been received whole before it was refused (closing on unread bytes resets the connection).
    DataSource(nullptr, 0, size - std::min(present, size), tail).Finish();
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
  const size_t replySize =
      BeginPacket(reply, request.version, request.type + 1,
                  message->answerBodyBytes
                      ? message->answerBodyBytes
                      : CountedAnswerBodyBytes(request.type, request.body.Word(word::kMultiCount)),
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
    // The data block the request announced is received and dropped.
    DataSource source(request.data, request.dataPresent, request.dataBytes, tail);
    return source.Finish() ? replySize : 0;
  }
  body.SetWord(word::kHandle, static_cast<uint32_t>(handle));
  DataSource source(request.data, request.dataPresent, request.dataBytes, tail);
  DataBlocks data{source, replyData};
  const bool ok = handler(*device->second, request.body, body, data);
  if (source.broken()) {
    refusals_("refused packet: its data block ended early; closing the connection");
    return 0;
  }
  // A handler that leaves data unread (a refused transfer) has it dropped.
  if (!source.Finish()) return 0;
  body.SetWord(message->okWord, ok ? 1 : 0);
  if (ok && data.outBytes != 0) {
    body.SetWord(word::kReplyDataLength, static_cast<uint32_t>(data.outBytes));
    AddPayload(reply, data.outBytes);
    replyDataAt = data.outAt;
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
