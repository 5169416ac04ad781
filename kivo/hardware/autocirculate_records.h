#pragma once
// Auto-circulation: the request records the backend sends to the driver (kinds 6-9, 12, 14-16
// and 18), the blocks the caller hands in through the request's pointers (status, frame stamp,
// transfer description and transfer status), and the channel word that names one direction of
// one frame-buffer channel. Offsets are bytes from the start of each record.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kivo/hardware/driver_messages.h"
#include "kivo/hardware/driver_records.h"

namespace kivo {

// Request commands (word 0 of an AutoCirculateRequest).
enum AutoCirculateCommand : uint32_t {
  kAcInit = 0,
  kAcStart = 1,
  kAcStop = 2,
  kAcPause = 3,  // flag byte 1 pauses, 0 resumes
  kAcGetStatus = 4,
  kAcGetFrameStamp = 5,
  kAcFlush = 6,
  kAcPreroll = 7,
  kAcTransfer = 8,
  kAcAbort = 9,
  kAcStartAt = 10,  // start at the monotonic time (word 12 << 32) | word 8, in nanoseconds
  kAcTransferWithRouting = 11,
  kAcTransferWithRoutingEx = 12,
  kAcGetFrameStampEx = 13,
  kAcSetTask = 14,
  kAcCommand15 = 15,  // the local driver accepts it and does nothing (no record is sent)
};

// The channel word of auto-circulation: 0-17 name one direction of a frame-buffer channel
// (4 and 5 name none), 18 names no channel.
constexpr uint32_t kAcChannelNone = 18;
constexpr uint32_t kNumAcChannels = 18;
// The channel word of frame-buffer channel 0-7, by direction.
constexpr uint32_t kAcOutputChannels[8] = {0, 1, 6, 7, 10, 11, 12, 13};
constexpr uint32_t kAcInputChannels[8] = {2, 3, 8, 9, 14, 15, 16, 17};

// The frame-buffer channel and direction a channel word names; false for 4, 5 and 18 up.
struct AcChannelPlace {
  uint32_t channel;  // 0-7
  bool input;
};
constexpr bool AcChannelPlaceOf(uint32_t acChannel, AcChannelPlace& place) {
  for (uint32_t channel = 0; channel < 8; ++channel) {
    if (kAcOutputChannels[channel] == acChannel) {
      place = {channel, false};
      return true;
    }
    if (kAcInputChannels[channel] == acChannel) {
      place = {channel, true};
      return true;
    }
  }
  return false;
}

// Auto-circulation states, as the status record's word 4 reports them.
enum AutoCirculateState : uint32_t {
  kAcIdle = 0,
  kAcInitialised = 1,
  kAcStarting = 2,
  kAcRunning = 3,
  kAcPaused = 4,
  kAcStopping = 5,
};

// The 80-byte status record (command 4).
struct AutoCirculateStatusRecord {
  uint32_t channel;          // 0
  uint32_t state;            // 4
  uint32_t firstFrame;       // 8
  uint32_t lastFrame;        // 12
  uint32_t activeFrame;      // 16: the frame on air (output) or last captured (input)
  uint32_t framesProcessed;  // 20
  uint32_t framesDropped;    // 24
  uint32_t bufferLevel;      // 28: frames transferred and not yet played, or captured and not
                             //     yet transferred
  uint32_t audioSystem;      // 32
  uint32_t verticalLow;      // 36: the channel's vertical count now
  uint32_t timeLow;          // 40: monotonic nanoseconds now
  uint32_t timeHigh;         // 44
  uint32_t startTimeLow;     // 48: when circulation started
  uint32_t startTimeHigh;    // 52
  uint32_t reserved[3];      // 56-67
  uint8_t reservedByte;      // 68
  uint8_t flags[6];          // 69-74: flag bytes 1-6 of the init request
  uint8_t pad[5];            // 75-79
};
static_assert(sizeof(AutoCirculateStatusRecord) == 80);
static_assert(offsetof(AutoCirculateStatusRecord, flags) == 69);

// The 128-byte frame stamp record (commands 5 and 13). Words 0 and 16 are filled in by the
// caller; the driver answers the rest.
struct AutoCirculateFrameStamp {
  uint32_t channel;          // 0
  uint32_t reserved0;        // 4
  uint32_t frameTimeLow;     // 8: monotonic nanoseconds of the vertical the frame last went on
  uint32_t frameTimeHigh;    // 12  air (output) or was captured at (input); 0 when never
  uint32_t frame;            // 16
  uint32_t frameVertical;    // 20: the channel's vertical count at that time
  uint32_t currentTimeLow;   // 24: monotonic nanoseconds now
  uint32_t currentTimeHigh;  // 28
  uint32_t currentVertical;  // 32
  uint32_t activeFrame;      // 36
  uint32_t fieldId;          // 40: field of the channel now (0 for progressive formats)
  uint32_t reserved[21];     // 44-127
};
static_assert(sizeof(AutoCirculateFrameStamp) == 128);

// The 144-byte transfer description (commands 8, 11, 12). The host buffer addresses are split
// in two halves; the backend carries the full video address beside the record.
struct AutoCirculateTransferDescription {
  uint32_t channel;          // 0: the channel word
  uint32_t videoBufferLow;   // 4
  uint32_t videoBufferSize;  // 8: bytes the host buffer holds
  uint32_t videoDataSize;    // 12: bytes to move; 0 moves the whole buffer
  uint32_t audioBuffer;      // 16: audio buffer address (multiple of 4)
  uint32_t audioBufferSize;  // 20: bytes (multiple of 4); 0 for no audio
  uint32_t videoBufferHigh;  // 24
  uint32_t reserved[29];     // 28-143
};
static_assert(sizeof(AutoCirculateTransferDescription) == 144);

// The description of a video-only transfer for channel word `acChannel`: `bufferSize` bytes at
// `buffer` (the caller's, which must outlive the transfer), `dataSize` of them to move (0: all).
inline AutoCirculateTransferDescription DescribeVideoTransfer(uint32_t acChannel,
                                                              const void* buffer,
                                                              uint32_t bufferSize,
                                                              uint32_t dataSize) {
  AutoCirculateTransferDescription d{};
  const auto address = reinterpret_cast<uintptr_t>(buffer);
  d.channel = acChannel;
  d.videoBufferLow = static_cast<uint32_t>(address);
  d.videoBufferHigh = static_cast<uint32_t>(uint64_t{address} >> 32);
  d.videoBufferSize = bufferSize;
  d.videoDataSize = dataSize;
  return d;
}

// The 160-byte transfer status the driver answers.
struct AutoCirculateTransferStatus {
  uint32_t channel;          // 0
  uint32_t state;            // 4
  uint32_t frame;            // 8: the frame transferred
  uint32_t bytes;            // 12: bytes moved
  uint32_t bufferLevel;      // 16: after the transfer
  uint32_t framesProcessed;  // 20
  uint32_t framesDropped;    // 24
  uint32_t frameTimeLow;     // 28: input: when the frame was captured; output: when the frame
  uint32_t frameTimeHigh;    // 32  now on air went on air (0 while none has)
  uint32_t frameVertical;    // 36: the channel's vertical count at that time
  uint32_t reserved[30];     // 40-159
};
static_assert(sizeof(AutoCirculateTransferStatus) == 160);

// Kind 6 (56 bytes): the control commands.
struct AutoCirculateControlRecord {
  DriverRecordHeader header;
  uint32_t command;  // 24
  uint32_t channel;  // 28
  uint32_t value1;   // 32
  uint32_t value2;   // 36
  uint32_t value3;   // 40
  uint8_t flags[8];  // 44
  uint32_t pad;      // 52
};
static_assert(sizeof(AutoCirculateControlRecord) == 56);

// Kind 18 (88 bytes): init with a count above 1.
struct AutoCirculateInitMultiRecord {
  DriverRecordHeader header;
  uint32_t command;       // 24
  uint32_t channel;       // 28
  uint32_t value1;        // 32
  uint32_t value2;        // 36
  uint32_t value3;        // 40
  uint32_t count;         // 44
  uint32_t reserved[6];   // 48-71
  uint8_t flags[8];       // 72
  uint32_t reserved2[2];  // 80-87
};
static_assert(sizeof(AutoCirculateInitMultiRecord) == 88);
static_assert(offsetof(AutoCirculateInitMultiRecord, flags) == 72);

// Kind 7 (112 bytes): status.
struct AutoCirculateStatusRequest {
  DriverRecordHeader header;
  uint32_t command;                  // 24
  uint32_t channel;                  // 28
  AutoCirculateStatusRecord status;  // 32
};
static_assert(sizeof(AutoCirculateStatusRequest) == 112);

// Kind 8 (168 bytes) and kind 15 (208 bytes): frame stamps; kind 16 (208 bytes): a task.
struct AutoCirculateStampRequest {
  DriverRecordHeader header;
  uint32_t command;               // 24
  uint32_t channel;               // 28
  uint32_t frame;                 // 32
  uint32_t pad;                   // 36
  AutoCirculateFrameStamp stamp;  // 40
};
static_assert(sizeof(AutoCirculateStampRequest) == 168);

struct AutoCirculateStampExRequest {
  DriverRecordHeader header;
  uint32_t command;               // 24
  uint32_t channel;               // 28
  uint32_t frame;                 // 32
  uint32_t pad;                   // 36
  AutoCirculateFrameStamp stamp;  // 40
  uint8_t extra[36];              // 168
  uint32_t pad2;                  // 204
};
static_assert(sizeof(AutoCirculateStampExRequest) == 208);
static_assert(offsetof(AutoCirculateStampExRequest, extra) == 168);

// Kinds 9 (336 bytes), 12 (856) and 14 (888): transfers. The 160-byte transfer status travels in
// a separate output area.
struct AutoCirculateTransferRequest {
  DriverRecordHeader header;
  uint32_t command;                              // 24
  AutoCirculateTransferDescription description;  // 28
  uint8_t reserved[164];                         // 172-335
  uint8_t routingTable[516];                     // 336 (kinds 12 and 14)
  uint8_t extra[36];                             // 852 (kind 14)
};
static_assert(offsetof(AutoCirculateTransferRequest, routingTable) == 336);
static_assert(offsetof(AutoCirculateTransferRequest, extra) == 852);
static_assert(sizeof(AutoCirculateTransferRequest) == 888);
constexpr uint32_t kTransferRecordBytes = 336;
constexpr uint32_t kTransferRoutingRecordBytes = 856;
constexpr uint32_t kTransferRoutingExRecordBytes = 888;

// The status message ('stat', 120 bytes): the status record of command 4 in the message's own
// places. A fresh one has the header, the channel word, 0 elsewhere and 8 at offset 104.
struct AutoCirculateStatusMessage {
  MessageHeader header;      // 0
  uint32_t channel;          // 32
  uint32_t state;            // 36
  uint32_t firstFrame;       // 40
  uint32_t lastFrame;        // 44
  uint32_t activeFrame;      // 48: status word 16
  uint32_t notSet;           // 52
  uint32_t statusWords[11];  // 56: status words 24-64
  uint32_t optionWord;       // 100
  uint32_t eight;            // 104: always 8
  MessageTrailer trailer;    // 108
  uint32_t notSet2;          // 116
};
static_assert(sizeof(AutoCirculateStatusMessage) == 120);
static_assert(offsetof(AutoCirculateStatusMessage, optionWord) == 100);

// The option word of a status message: the value of the first flag set among status bytes
// 69-74, 0 when none is.
constexpr uint32_t kStatusOptionValues[6] = {1, 4, 8, 16, 32, 64};
inline uint32_t StatusOptionWord(const AutoCirculateStatusRecord& status) {
  for (int i = 0; i < 6; ++i)
    if (status.flags[i]) return kStatusOptionValues[i];
  return 0;
}

// Fills a status message from a status record: offsets 32-48 from status words 0-16, 56-96
// from words 24-64, the option word and 8 at offset 104.
inline void FillStatusMessage(AutoCirculateStatusMessage& message,
                              const AutoCirculateStatusRecord& status) {
  uint32_t words[20];
  std::memcpy(words, &status, sizeof words);
  std::memcpy(&message.channel, &words[0], 5 * sizeof(uint32_t));
  std::memcpy(message.statusWords, &words[6], sizeof message.statusWords);
  message.optionWord = StatusOptionWord(status);
  message.eight = 8;
}

// The frame stamp message the card level fills from a frame stamp record. The full address of
// the array of its buffer (offset 88) follows the record, as for every driver message.
struct AutoCirculateFrameStampRecordMessage {
  MessageHeader header;    // 0
  uint32_t words32[3];     // 32: stamp words 8, 12, 16
  uint32_t pad0;           // 44
  uint32_t words48[9];     // 48: stamp words 24-56
  uint32_t pad1;           // 84
  MessageBuffer buffer;    // 88
  uint32_t words112[3];    // 112: stamp words 64, 68, 72
  uint32_t pad2;           // 124
  uint32_t words128[9];    // 128: stamp words 88-120
  uint32_t pad3;           // 164
  uint32_t word168;        // 168: stamp word 124
  uint32_t zero172;        // 172
  uint32_t pad4;           // 176
  uint32_t words180[3];    // 180: stamp words 76, 80, 84
  MessageTrailer trailer;  // 192
};
static_assert(sizeof(AutoCirculateFrameStampRecordMessage) == 200);
static_assert(offsetof(AutoCirculateFrameStampRecordMessage, words180) == 180);
struct AutoCirculateFrameStampMessage {
  AutoCirculateFrameStampRecordMessage record;
  uintptr_t bufferAddress;  // the full address of the buffer's array (0: none)
};

// The transfer message ('xfer') carries its channel word at this offset.
constexpr uint32_t kTransferMessageChannelOffset = 584;

}  // namespace kivo
