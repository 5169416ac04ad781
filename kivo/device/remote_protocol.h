#pragma once
// The remote device protocol, shared by the client (device/remote_client) and the server
// (kivod): the packet layout, the message types, the tag of every message under each protocol
// version, and the body layouts both ends encode and decode.
//
// A packet is a 64-byte header (protocol version, message type, payload length: big-endian
// words, then zeros) followed by the payload: the message's tag text with its terminating zero
// byte, then the body. Body words travel big-endian; 64-bit fields as two host-order words, low
// word first; texts and opaque bytes as they are. Every word a message does not set is zero.

#include <array>
#include <cstddef>
#include <cstdint>

#include "kivo/hardware/driver_types.h"

namespace kivo::remote {

inline constexpr uint16_t kPort = 7474;
inline constexpr size_t kHeaderSize = 64;
inline constexpr size_t kMaxPayload = 8192;
inline constexpr size_t kMaxPacket = kHeaderSize + kMaxPayload;
// The version every open request carries.
inline constexpr int32_t kOpenRequestVersion = 3;
// The newest version spoken here: the first with the frame-moving messages (types 24-29).
inline constexpr int32_t kFrameVersion = 4;
inline constexpr int32_t kNewestVersion = kFrameVersion;
// The largest data block a transfer message carries: the largest frame buffer of the device
// table (eight frame units of 8 MB).
inline constexpr size_t kMaxFrameData = size_t{64} << 20;

// Message types; requests are even, their responses the next odd number.
enum RemoteMessageType : uint32_t {
  kMsgProbeQ = 0,  // asks a server for its protocol version (not sent by the device library)
  kMsgProbeR = 1,
  kMsgOpenQ = 2,
  kMsgOpenR = 3,
  kMsgRead1Q = 4,
  kMsgRead1R = 5,
  kMsgWrite1Q = 6,
  kMsgWrite1R = 7,
  kMsgGetACQ = 8,
  kMsgGetACR = 9,
  kMsgWaitIntQ = 10,
  kMsgWaitIntR = 11,
  kMsgGetBFIQ = 12,
  kMsgGetBFIR = 13,
  kMsgDLTPQ = 14,
  kMsgDLTPR = 15,
  kMsgReadMQ = 16,
  kMsgReadMR = 17,
  kMsgGetDVQ = 18,  // driver version (not sent by the device library)
  kMsgGetDVR = 19,
  kMsgACCtrlQ = 20,
  kMsgACCtrlR = 21,
  kMsgGetBIQ = 22,  // version 3 and up
  kMsgGetBIR = 23,
  kMsgACInitQ = 24,  // version 4 and up: auto-circulate ring set-up (command 0)
  kMsgACInitR = 25,
  kMsgACXferQ = 26,  // one auto-circulate transfer (commands 8, 11, 12), with data
  kMsgACXferR = 27,
  kMsgDmaQ = 28,  // one DMA transfer either way, with data
  kMsgDmaR = 29,
};
inline constexpr uint32_t kMessageTypeCount = 30;

// The two texts that name a message in its packets: the sentence of version 1 and the
// identifier of versions 2 and up; either is nullptr when there is none (then the sentence
// serves every version).
struct MessageTags {
  const char* sentence;
  const char* identifier;
};

// One request type and its answer (type request + 1), as the client and kivod both read them:
// one row each of remote_messages.inc, whose header describes the fields.
struct RemoteMessage {
  uint32_t request;
  int32_t since;  // the first version with the pair; versions 0 and 3 speak what 3 does
  MessageTags requestTags, answerTags;
  size_t requestBodyBytes;  // sent by the client, the least kivod accepts
  size_t dataLengthWord;    // the request body word naming its data block's length; 0: none
  size_t answerBodyBytes;   // sent by kivod, the least the client accepts; 0: by element count
  size_t answerLimitBytes;  // the most the client accepts
  size_t okWord;            // the answer word saying whether the card took it; 0: none
  int badAnswerCode;        // the client's result for an answer of the wrong type
  const char* handleText;   // the client's text for an answer with a bad handle
};
// The row of request type `request`; nullptr for any other type (answers included).
const RemoteMessage* FindRemoteMessage(uint32_t request);

// The tag of message `type` under protocol `version`: version 1 speaks sentences, version 2
// identifiers from type 4 on, version 4 and up identifiers of types 0-29, every other number is
// version 2 plus types 22 and 23. nullptr when the type does not exist in that version.
const char* MessageTag(int32_t version, uint32_t type);
// The type number the header carries for `type`: under version 1 the auto-circulate control
// messages travel as 8 and 9 and are told apart by their tags.
uint32_t HeaderType(int32_t version, uint32_t type);
// The message that a received header type and tag name under `version`; false when none does.
bool IdentifyMessage(int32_t version, uint32_t headerType, const char* tag, uint32_t& type);

// True for the messages that may carry a data block after their fixed body.
bool CarriesData(uint32_t type);
// Whether a header of `version`, header type `headerType` and payload length `payload` may
// announce more than kMaxPayload: a transfer request or response that speaks version 4 or
// later, with at most kMaxFrameData bytes of data.
bool LargePayloadAllowed(int32_t version, uint32_t headerType, uint32_t payload);
// The longest an exchange that moves `dataBytes` of frame data may take: 2 seconds, plus one
// millisecond per 4 KiB (a link slower than 4 MiB/s times out). At most about 18.4 seconds.
int ExchangeLimitMs(size_t dataBytes);

// Big-endian words in a byte buffer.
uint32_t LoadWord(const uint8_t* at);
void StoreWord(uint8_t* at, uint32_t value);

struct Header {
  int32_t version = 0;
  uint32_t type = 0;
  uint32_t payloadLength = 0;
};

// One packet: a zero-filled buffer of the largest packet size plus one zero byte, so that a tag
// read from any packet is terminated inside the buffer.
struct PacketBuffer {
  std::array<uint8_t, kMaxPacket + 1> bytes{};
  void Clear() { bytes.fill(0); }
  Header ReadHeader() const;
};

// The body of a message inside a packet buffer. Word and byte access is bounded by the buffer:
// reads beyond it answer 0, writes beyond it are dropped.
class Body {
 public:
  Body() = default;
  Body(uint8_t* base, size_t capacity) : base_(base), capacity_(capacity) {}
  uint32_t Word(size_t index) const;
  void SetWord(size_t index, uint32_t value);
  // `count` bytes from `offset`, or nullptr when they do not lie inside the buffer.
  const uint8_t* Bytes(size_t offset, size_t count) const;
  uint8_t* MutableBytes(size_t offset, size_t count);
  size_t capacity() const { return capacity_; }

 private:
  uint8_t* base_ = nullptr;
  size_t capacity_ = 0;
};

// Lays out a new message in `packet` (zero-filled first): header, tag and a zero body of
// `bodyBytes`. Returns the packet's total size, or 0 when the type does not exist under
// `version` or the payload would exceed kMaxPayload.
size_t BeginPacket(PacketBuffer& packet, int32_t version, uint32_t type, size_t bodyBytes,
                   Body& body);
// Lays out a message that carries `dataBytes` of data after its body: as BeginPacket, with the
// data counted in the header's payload length. Returns the size of the packet without the data
// (the data is sent from the caller's memory, see SendPacket), or 0 when the type carries no
// data, does not exist under `version`, or the data exceeds kMaxFrameData.
size_t BeginDataPacket(PacketBuffer& packet, int32_t version, uint32_t type, size_t bodyBytes,
                       size_t dataBytes, Body& body);
// Adds `dataBytes` to the payload length of a laid-out packet (a reply whose data is known only
// after its body was laid out).
void AddPayload(PacketBuffer& packet, size_t dataBytes);
// Sends the first `size` bytes of `packet` on a connected socket, repeating until all are gone;
// false on a send error. A peer that has gone raises no signal.
bool SendPacket(int socket, const PacketBuffer& packet, size_t size);
// Sends the first `size` bytes of `packet` and then `dataBytes` at `data` in one stream, without
// copying the data; false on a send error or when it is not all gone within `limitMs`.
bool SendPacket(int socket, const PacketBuffer& packet, size_t size, const void* data,
                size_t dataBytes, int limitMs);
// The body of a received packet whose tag is `tag`: it starts after the tag and its zero byte.
Body BodyAfterTag(PacketBuffer& packet, const char* tag);

// ---- Body layouts: word numbers from the start of the body -----------------------------------
namespace word {
inline constexpr size_t kHandle = 0;  // every body but the open's
inline constexpr size_t kOk = 1;      // responses of wait, auto-circulate, bitfile, test pattern,
                                      // build information and driver version
// Open request and response.
inline constexpr size_t kOpenBoard = 0, kOpenBoardType = 1, kOpenHandle = 2;
// Read1Q/Read1R/Write1Q/Write1R share one six-word layout.
inline constexpr size_t kRegNumber = 1, kRegValue = 2, kRegMask = 3, kRegShift = 4, kRegOk = 5;
// GetACQ and ACCtrlQ.
inline constexpr size_t kAcCommand = 2, kAcChannel = 3, kAcParameter = 10;
// WaitIntQ.
inline constexpr size_t kWaitType = 2, kWaitTimeout = 3;
// GetBFIQ/GetBFIR: the bitfile information record starts at word 3.
inline constexpr size_t kBitfileType = 2, kBitfileRecord = 3;
// DLTPQ: four test-pattern settings and the pattern number.
inline constexpr size_t kPatternSetting1 = 2, kPatternSetting2 = 3, kPatternSetting3 = 4,
                        kPatternSetting4 = 5, kPatternNumber = 6;
// ReadMQ/ReadMR: elements of four words (number, value, mask, shift) start at word 4.
inline constexpr size_t kMultiCount = 1, kMultiOk = 2, kMultiFailed = 3, kMultiElements = 4;
// GetBIR: two values, then 1024 bytes of text.
inline constexpr size_t kBuildValue1 = 2, kBuildValue2 = 3, kBuildText = 4;
// GetDVR.
inline constexpr size_t kDriverVersion = 2;
// ProbeR.
inline constexpr size_t kProbeVersion = 0;
// ACInitQ: the request fields command 0 uses; the eight flag bytes travel as they are in words
// 6 and 7. The multi-channel form is the same request with a count above 1. ACInitR: handle, ok.
inline constexpr size_t kInitChannel = 1, kInitFirstFrame = 2, kInitLastFrame = 3,
                        kInitAudioSystem = 4, kInitCount = 5, kInitFlags = 6;
// ACXferQ: the command (8, 11 or 12), the description's channel word, buffer size and data
// size, the length of the data block (the video bytes of an output frame; 0 for an input
// channel), then the routing table (129 words; commands 11 and 12) and the 36 extra bytes as
// they are (command 12).
inline constexpr size_t kXferCommand = 1, kXferChannel = 2, kXferBufferSize = 3, kXferDataSize = 4,
                        kXferDataLength = 5, kXferRouting = 6, kXferExtra = 135;
// DmaQ: engine, direction (1 towards the host, 0 towards the card), frame, offset in the frame,
// bytes, final flag, and the length of the data block (the bytes towards the card; else 0).
inline constexpr size_t kDmaEngine = 1, kDmaToHost = 2, kDmaFrame = 3, kDmaOffset = 4,
                        kDmaBytes = 5, kDmaFinal = 6, kDmaDataLength = 7;
// ACXferR and DmaR: handle, ok, the length of the data block (the captured frame's bytes of an
// input transfer; the bytes read of a DMA towards the host; else 0). ACXferR carries the 160-byte
// transfer status in words 3-42.
inline constexpr size_t kReplyDataLength = 2, kXferStatus = 3;
}  // namespace word

// Body sizes in bytes, for requests (as the client sends them) and for the responses kivod sends.
inline constexpr size_t kProbeBodyBytes = 4;
inline constexpr size_t kOpenBodyBytes = 12;
inline constexpr size_t kRegisterBodyBytes = 24;
inline constexpr size_t kGetACQBodyBytes = 104;
inline constexpr size_t kGetACRBodyBytes = 104;
inline constexpr size_t kACCtrlBodyBytes = 72;
inline constexpr size_t kWaitBodyBytes = 16;
inline constexpr size_t kBitfileBodyBytes = 12 + sizeof(BitfileInformation);  // 1040
inline constexpr size_t kTestPatternBodyBytes = 28;
inline constexpr size_t kGetBIQBodyBytes = 2056;
inline constexpr size_t kGetBIRBodyBytes = 16 + sizeof(BuildInformation::text);  // 1040
inline constexpr size_t kDriverVersionBodyBytes = 12;
inline constexpr size_t kStatusReplyBodyBytes = 8;  // handle and ok
inline constexpr size_t kMultiElementBytes = 16;
inline constexpr size_t MultiReadBodyBytes(size_t count) { return 16 + kMultiElementBytes * count; }
inline constexpr size_t kRoutingTableBytes = 516;  // a count word and 32 entries of four words
inline constexpr size_t kTransferExtraBytes = 36;
inline constexpr size_t kTransferStatusBytes = 160;
inline constexpr size_t kACInitBodyBytes = 32;
inline constexpr size_t kACXferQBodyBytes = 24 + kRoutingTableBytes + kTransferExtraBytes;  // 576
inline constexpr size_t kACXferRBodyBytes = 12 + kTransferStatusBytes;                      // 172
inline constexpr size_t kDmaQBodyBytes = 32;
inline constexpr size_t kDmaRBodyBytes = 12;

// The auto-circulate status record that command 4 answers: channel, state, first and last
// frame, further status words and six flag bytes.
inline constexpr size_t kAutoCirculateStatusBytes = 80;

// The four test-pattern settings of a remote download, in the order they travel.
struct TestPatternSettings {
  uint32_t channel = 0;
  uint32_t frameBufferFormat = 0;
  uint16_t componentMask = 0;
  uint8_t useDMA = 0;
};

// Shared record codecs.
// GetBFIQ carries only the FPGA selector of the caller's record.
void PutBitfileSelector(Body& body, const BitfileInformation& info);
void GetBitfileSelector(const Body& body, BitfileInformation& info);
// GetBFIR: the words at bytes 0, 4, 8, 12, 68 and 88 converted, bytes 16-67 copied; the rest of
// the caller's record is left as it was.
void PutBitfileRecord(Body& body, const BitfileInformation& info);
void GetBitfileRecord(const Body& body, BitfileInformation& info);
// GetACR: the status record's fields in words 3-25. Word 21, which the older versions leave
// unset, carries the frames processed (record bytes 20-23): kivod always fills it, and a
// response is read for it from version 4 on.
void PutAutoCirculateStatus(Body& body, const uint8_t (&record)[kAutoCirculateStatusBytes]);
void GetAutoCirculateStatus(const Body& body, int32_t version,
                            uint8_t (&record)[kAutoCirculateStatusBytes]);
// `count` host-order words at `record` into body words `firstWord` on, and back: the transfer
// status of ACXferR and the routing table of ACXferQ travel so.
void PutHostWords(Body& body, size_t firstWord, const void* record, size_t count);
void GetHostWords(const Body& body, size_t firstWord, void* record, size_t count);
// ReadMQ/ReadMR element `index`.
RegisterInfo GetElement(const Body& body, size_t index);
void PutElement(Body& body, size_t index, const RegisterInfo& element);

}  // namespace kivo::remote
