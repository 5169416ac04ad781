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

#include "hardware/driver_types.h"

namespace kivo::remote {

inline constexpr uint16_t kPort = 7474;
inline constexpr size_t kHeaderSize = 64;
inline constexpr size_t kMaxPayload = 8192;
inline constexpr size_t kMaxPacket = kHeaderSize + kMaxPayload;
// The version every open request carries; also the newest version spoken here.
inline constexpr int32_t kOpenRequestVersion = 3;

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
};
inline constexpr uint32_t kMessageTypeCount = 24;

// The tag of message `type` under protocol `version`: version 1 speaks sentences, version 2
// identifiers from type 4 on, every other number is version 2 plus types 22 and 23. nullptr when
// the type does not exist in that version.
const char* MessageTag(int32_t version, uint32_t type);
// The type number the header carries for `type`: under version 1 the auto-circulate control
// messages travel as 8 and 9 and are told apart by their tags.
uint32_t HeaderType(int32_t version, uint32_t type);
// The message that a received header type and tag name under `version`; false when none does.
bool IdentifyMessage(int32_t version, uint32_t headerType, const char* tag, uint32_t& type);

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
// Sends the first `size` bytes of `packet` on a connected socket, repeating until all are gone;
// false on a send error. A peer that has gone raises no signal.
bool SendPacket(int socket, const PacketBuffer& packet, size_t size);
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
// GetACR: the status record's fields in words 3-25.
void PutAutoCirculateStatus(Body& body, const uint8_t (&record)[kAutoCirculateStatusBytes]);
void GetAutoCirculateStatus(const Body& body, uint8_t (&record)[kAutoCirculateStatusBytes]);
// ReadMQ/ReadMR element `index`.
RegisterInfo GetElement(const Body& body, size_t index);
void PutElement(Body& body, size_t index, const RegisterInfo& element);

}  // namespace kivo::remote
