// Auto-circulation by channel word and by frame-buffer channel: requests, the stop sequence,
// status and frame stamp messages, transfers and the search for a free range of frames.

#include <cstring>
#include <set>

#include "kivo/card/card.h"

using namespace kivo;

namespace {

// Builds a request: command, channel word, three values, count, flags and pointers.
AutoCirculateRequest Request(uint32_t command, uint32_t acChannel, uint32_t value1 = 0,
                             uint32_t value2 = 0) {
  // Value-initialised, so that members a command does not set never carry stack garbage; callers
  // add count, flags and pointers afterwards.
  AutoCirculateRequest request{};
  request.command = command;
  request.channel = acChannel;
  request.value1 = value1;
  request.value2 = value2;
  return request;
}

// A fresh status message for `acChannel`: header, channel word, 8 at offset 104.
void InitStatusMessage(AutoCirculateStatusMessage& message, uint32_t acChannel) {
  // The whole message is cleared first, since the header and trailer set below would otherwise be
  // wiped too.
  std::memset(&message, 0, sizeof message);
  message.header.magic = kMessageMagic;
  message.header.type = kMessageStatus;
  message.header.size = sizeof message;
  message.header.fixed = 4;
  message.trailer.magic = kMessageTrailerMagic;
  message.channel = acChannel;
  message.eight = 8;
}

// Clears the body of a status message before a query, leaving its header (a fresh one when
// the caller's is not a status message header).
void ResetStatusMessage(AutoCirculateStatusMessage& message) {
  // The header has to be copied out before InitStatusMessage overwrites it. The trailer is not
  // kept; it is always a fresh one.
  const MessageHeader header = message.header;
  InitStatusMessage(message, kAcChannelNone);
  if (header.magic == kMessageMagic && header.type == kMessageStatus &&
      header.size == sizeof message)
    message.header = header;
}

bool ChannelWordValid(uint32_t acChannel) {
  // The place itself is thrown away; only whether the word has one counts.
  AcChannelPlace place{};
  return AcChannelPlaceOf(acChannel, place);
}

// The transfers refuse a description whose data size exceeds its buffer.
bool DescriptionFits(const AutoCirculateTransferDescription* description) {
  // A null description is refused, and a data size of 0 passes whatever the buffer size: 100 bytes
  // of data in an 80-byte buffer fail, 0 bytes do not.
  return description && !(description->videoDataSize != 0 &&
                          description->videoBufferSize < description->videoDataSize);
}

// Waits for field 0 on the frame-buffer channel of a channel word, in its direction. A word
// without a frame-buffer channel has nothing to wait on.
bool WaitForFieldZero(CKIVOCard& card, uint32_t acChannel) {
  AcChannelPlace place{};
  if (!AcChannelPlaceOf(acChannel, place)) return false;
  return place.input ? card.WaitForInputFieldID(0, place.channel)
                     : card.WaitForOutputFieldID(0, place.channel);
}

}  // namespace

// Turns a frame-buffer channel into the channel word of the ring its current mode selects. The
// channel forms below rely on it for their range and open checks.
bool CKIVOCard::GetAutoCirculateChannel(uint32_t channel, uint32_t& acChannel) {
  // Set before the checks, so a refused call leaves the "none" word and not a stale one.
  acChannel = kAcChannelNone;
  if (!IsOpen() || channel > 7) return false;
  KIVOMode mode = KIVOModeDisplay;
  // An unreadable mode counts as display, so the output word is chosen; only capture mode selects
  // the input word.
  if (!GetMode(channel, mode)) mode = KIVOModeDisplay;
  acChannel = mode == KIVOModeCapture ? kAcInputChannels[channel] : kAcOutputChannels[channel];
  return true;
}

bool CKIVOCard::AutoCirculateInitEx(uint32_t acChannel, int32_t firstFrame, int32_t lastFrame,
                                    uint32_t count, uint32_t audioSystem, uint8_t f0, uint8_t f1,
                                    uint8_t f2, uint8_t f3, uint8_t f4, uint8_t f5, uint8_t f6,
                                    uint8_t f7) {
  // A negative last frame is replaced by 10, whatever the first frame is; the first frame is
  // passed on unchanged apart from the cast.
  AutoCirculateRequest request = Request(kAcInit, acChannel, static_cast<uint32_t>(firstFrame),
                                         lastFrame < 0 ? 10 : static_cast<uint32_t>(lastFrame));
  request.value3 = audioSystem;
  request.count = count;
  const uint8_t flags[8] = {f0, f1, f2, f3, f4, f5, f6, f7};
  std::memcpy(request.flags, flags, sizeof flags);
  return AutoCirculate(request);
}

bool CKIVOCard::AutoCirculateInitLegacy(uint32_t acChannel, int32_t firstFrame, int32_t lastFrame,
                                        uint8_t f0, uint8_t f1, uint8_t f2, uint8_t f3, uint8_t f4,
                                        uint8_t f5, uint8_t f6, uint8_t f7, bool audioFlag) {
  // The older form circulates with a count of 1, and its audio flag becomes audio system 1 or 0.
  return AutoCirculateInitEx(acChannel, firstFrame, lastFrame, 1, audioFlag ? 1 : 0, f0, f1, f2, f3,
                             f4, f5, f6, f7);
}

// Picks the command from the values: both 0 gives the plain start, anything else the start-at
// command. The values travel in reverse order, so valueA 5 and valueB 9 are sent as value1 = 9 and
// value2 = 5.
bool CKIVOCard::AutoCirculateStart(uint32_t acChannel, uint32_t valueA, uint32_t valueB) {
  AutoCirculateRequest request =
      Request(valueA || valueB ? kAcStartAt : kAcStart, acChannel, valueB, valueA);
  return AutoCirculate(request);
}

// Stops in three steps: the stop request, a wait for field 0 so the ring can run out, then a
// status query that turns to an abort if the ring is still busy.
bool CKIVOCard::AutoCirculateStop(uint32_t acChannel) {
  AutoCirculateRequest request = Request(kAcStop, acChannel);
  if (!AutoCirculate(request)) return false;
  // The wait's result is ignored on purpose of the flow: a word without a frame-buffer channel
  // returns at once, and the status query below decides either way.
  WaitForFieldZero(*this, acChannel);
  AutoCirculateStatusRecord status{};
  if (AutoCirculateGetStatus(acChannel, status) && status.state != kAcIdle)
    return AutoCirculateAbort(acChannel);
  return true;  // the ring ended idle
}

// Unlike the stop, this neither waits nor checks the state afterwards; the request's own result is
// returned.
bool CKIVOCard::AutoCirculateAbort(uint32_t acChannel) {
  AutoCirculateRequest request = Request(kAcAbort, acChannel);
  return AutoCirculate(request);
}

bool CKIVOCard::AutoCirculateCommand3(uint32_t acChannel, uint8_t flag) {
  AutoCirculateRequest request = Request(kAcPause, acChannel);
  request.flags[0] = flag;
  return AutoCirculate(request);
}

bool CKIVOCard::AutoCirculateGetStatus(uint32_t acChannel, AutoCirculateStatusRecord& status) {
  // The channel word goes into the record as well as the request, and the record is handed over by
  // address, so it must stay alive until the call returns.
  status.channel = acChannel;
  AutoCirculateRequest request = Request(kAcGetStatus, acChannel);
  request.pointer1 = &status;
  return AutoCirculate(request);
}

bool CKIVOCard::AutoCirculateGetFrameStamp(uint32_t acChannel, uint32_t frame,
                                           AutoCirculateFrameStamp& stamp) {
  // Channel and frame are stored in the stamp and repeated in the request, where the frame travels
  // as value1.
  stamp.channel = acChannel;
  stamp.frame = frame;
  AutoCirculateRequest request = Request(kAcGetFrameStamp, acChannel, frame);
  request.pointer1 = &stamp;
  return AutoCirculate(request);
}

bool CKIVOCard::AutoCirculateGetFrameStampEx(uint32_t acChannel, uint32_t frame,
                                             AutoCirculateFrameStamp& stamp, void* extra) {
  stamp.channel = acChannel;
  stamp.frame = frame;
  AutoCirculateRequest request = Request(kAcGetFrameStampEx, acChannel, frame);
  request.pointer1 = &stamp;
  // The caller's extra block is passed on as given, null included; nothing here looks inside it.
  request.pointer2 = extra;
  return AutoCirculate(request);
}

bool CKIVOCard::AutoCirculateCommand6(uint32_t acChannel) {
  AutoCirculateRequest request = Request(kAcFlush, acChannel);
  return AutoCirculate(request);
}

bool CKIVOCard::AutoCirculateCommand15(uint32_t acChannel, uint32_t value) {
  AutoCirculateRequest request = Request(kAcCommand15, acChannel, value);
  return AutoCirculate(request);
}

bool CKIVOCard::AutoCirculateCommand7(uint32_t acChannel, uint32_t value) {
  AutoCirculateRequest request = Request(kAcPreroll, acChannel, value);
  return AutoCirculate(request);
}

bool CKIVOCard::TransferAutoCirculate(AutoCirculateTransferDescription* description,
                                      AutoCirculateTransferStatus* transferStatus) {
  // The size check comes before any request is built, so an oversized description never reaches
  // AutoCirculate. The two routing forms below start the same way.
  if (!DescriptionFits(description)) return false;
  // Transfers leave the request's channel word at 0 and hand over the description by address.
  AutoCirculateRequest request = Request(kAcTransfer, 0);
  request.pointer1 = description;
  request.pointer2 = transferStatus;
  return AutoCirculate(request);
}

bool CKIVOCard::TransferAutoCirculateWithRouting(AutoCirculateTransferDescription* description,
                                                 AutoCirculateTransferStatus* transferStatus,
                                                 const void* routingTable) {
  if (!DescriptionFits(description)) return false;
  AutoCirculateRequest request = Request(kAcTransferWithRouting, 0);
  request.pointer1 = description;
  request.pointer2 = transferStatus;
  // The request's pointers are not const, hence the cast; this function itself does not write to
  // the table.
  request.pointer3 = const_cast<void*>(routingTable);
  return AutoCirculate(request);
}

bool CKIVOCard::TransferAutoCirculateWithRoutingEx(AutoCirculateTransferDescription* description,
                                                   AutoCirculateTransferStatus* transferStatus,
                                                   const void* routingTable, const void* extra) {
  if (!DescriptionFits(description)) return false;
  AutoCirculateRequest request = Request(kAcTransferWithRoutingEx, 0);
  request.pointer1 = description;
  request.pointer2 = transferStatus;
  request.pointer3 = const_cast<void*>(routingTable);
  request.pointer4 = const_cast<void*>(extra);
  return AutoCirculate(request);
}

bool CKIVOCard::AutoCirculateCommand14(uint32_t acChannel, const void* extra) {
  AutoCirculateRequest request = Request(kAcSetTask, acChannel);
  request.pointer1 = const_cast<void*>(extra);
  return AutoCirculate(request);
}

namespace {

// Sets a ring up on a free range for one direction of `channel`.
bool InitChannelRing(CKIVOCard& card, bool input, uint32_t channel, uint32_t frameCount,
                     uint32_t audioSystem, uint32_t options, uint32_t count) {
  // Checked before the frame search, so a count of 256 is refused and not cut down to 0.
  if (count > 255) return false;  // the request carries one byte of count
  int32_t first = 0, last = 0;
  if (!card.FindFreeFrameRange(frameCount, first, last)) return false;
  // A channel above 7 must not index the eight-entry choice of words, so it gets the "none" word
  // and the outcome is left to AutoCirculate.
  const uint32_t acChannel =
      channel > 7 ? kAcChannelNone : (input ? kAcInputChannels : kAcOutputChannels)[channel];
  AutoCirculateRequest request =
      Request(kAcInit, acChannel, static_cast<uint32_t>(first), static_cast<uint32_t>(last));
  request.value3 = audioSystem;
  request.count = count & 0xFF;
  // Flag 0 tells whether an audio system was named: 0-7 set it, a larger number clears it, though
  // value3 carries the number in both cases.
  request.flags[0] = audioSystem <= 7 ? 1 : 0;
  constexpr int kOptionBitOfFlag[7] = {0, 2, 3, 4, 5, 6, 1};  // flags 1-7
  // Flag 1 + i takes the option bit listed at position i. Options 0x05 have bits 0 and 2 set and
  // so raise flags 1 and 2; options 0x02 raise only flag 7.
  for (int i = 0; i < 7; ++i) request.flags[1 + i] = (options >> kOptionBitOfFlag[i]) & 1;
  return card.AutoCirculate(request);
}

}  // namespace

// The direction comes from the choice of this call or the output one, not from the channel's mode.
// The start and stop calls by channel do follow the mode, so it must be capture for them to reach
// the ring set up here.
bool CKIVOCard::AutoCirculateInitInput(uint32_t channel, uint32_t frameCount, uint32_t audioSystem,
                                       uint32_t options, uint32_t count) {
  return InitChannelRing(*this, true, channel, frameCount, audioSystem, options, count);
}

bool CKIVOCard::AutoCirculateInitOutput(uint32_t channel, uint32_t frameCount, uint32_t audioSystem,
                                        uint32_t options, uint32_t count) {
  return InitChannelRing(*this, false, channel, frameCount, audioSystem, options, count);
}

bool CKIVOCard::AutoCirculateStartChannel(uint32_t channel, uint32_t valueA, uint32_t valueB) {
  uint32_t acChannel = kAcChannelNone;
  return GetAutoCirculateChannel(channel, acChannel) &&
         AutoCirculateStart(acChannel, valueA, valueB);
}

// Same sequence as AutoCirculateStop, but for a frame-buffer channel and with the status read as a
// message. With `abort` set it sends only the abort request.
bool CKIVOCard::AutoCirculateStopChannel(uint32_t channel, bool abort) {
  uint32_t acChannel = kAcChannelNone;
  if (!GetAutoCirculateChannel(channel, acChannel)) return false;
  AutoCirculateRequest request = Request(abort ? kAcAbort : kAcStop, acChannel);
  if (!AutoCirculate(request)) return false;
  // This return also ends the recursion below: the second call has `abort` set and leaves here, so
  // the nesting is one level deep.
  if (abort) return true;
  WaitForFieldZero(*this, acChannel);
  AutoCirculateStatusMessage message;
  // The word given here is only a placeholder, since the status query replaces it with the
  // channel's own; what counts is a valid header.
  InitStatusMessage(message, kAcOutputChannels[0]);
  if (AutoCirculateGetChannelStatus(channel, message) && message.state != kAcIdle)
    return AutoCirculateStopChannel(channel, true);
  return true;  // the ring ended idle
}

bool CKIVOCard::AutoCirculateCommand3Off(uint32_t channel) {
  uint32_t acChannel = kAcChannelNone;
  return GetAutoCirculateChannel(channel, acChannel) && AutoCirculateCommand3(acChannel, 0);
}

bool CKIVOCard::AutoCirculateCommand3On(uint32_t channel) {
  uint32_t acChannel = kAcChannelNone;
  return GetAutoCirculateChannel(channel, acChannel) && AutoCirculateCommand3(acChannel, 1);
}

bool CKIVOCard::AutoCirculateCommand6Channel(uint32_t channel) {
  uint32_t acChannel = kAcChannelNone;
  return GetAutoCirculateChannel(channel, acChannel) && AutoCirculateCommand6(acChannel);
}

bool CKIVOCard::AutoCirculateCommand7Channel(uint32_t channel, uint32_t value) {
  uint32_t acChannel = kAcChannelNone;
  return GetAutoCirculateChannel(channel, acChannel) && AutoCirculateCommand7(acChannel, value);
}

// Asks by driver message first and falls back to the older status request. Once the channel
// resolves to a word the result is true, whether or not a ring is running.
bool CKIVOCard::AutoCirculateGetChannelStatus(uint32_t channel,
                                              AutoCirculateStatusMessage& statusMessage) {
  // Done before the channel check, so a refused call still leaves a cleared message holding the
  // "none" word.
  ResetStatusMessage(statusMessage);
  uint32_t acChannel = kAcChannelNone;
  if (!GetAutoCirculateChannel(channel, acChannel)) return false;
  statusMessage.channel = acChannel;
  // A word without a place skips the driver message and goes straight to the fallback.
  if (ChannelWordValid(acChannel) && DriverMessage(&statusMessage.header)) return true;

  // The older request: the input ring first, then the output ring.
  for (uint32_t word : {kAcInputChannels[channel], kAcOutputChannels[channel]}) {
    // A fresh record for each ring, so nothing read for the input ring remains when the output
    // ring is asked. The first ring that is not idle wins, whatever the channel's mode.
    AutoCirculateStatusRecord status{};
    if (AutoCirculateGetStatus(word, status) && status.state != kAcIdle) {
      FillStatusMessage(statusMessage, status);
      return true;
    }
  }
  // Neither ring reported activity: the caller gets a newly built message with the output word,
  // which also replaces a header kept earlier.
  InitStatusMessage(statusMessage, kAcOutputChannels[channel]);
  return true;
}

// Fetches the stamp in the older record form and rearranges its words into the message. The
// message is not touched until the stamp has been read.
bool CKIVOCard::AutoCirculateGetChannelFrameStamp(uint32_t channel, uint32_t frame,
                                                  AutoCirculateFrameStampMessage& stampMessage) {
  uint32_t acChannel = kAcChannelNone;
  if (!GetAutoCirculateChannel(channel, acChannel)) return false;
  AutoCirculateFrameStamp stamp{};
  if (!AutoCirculateGetFrameStamp(acChannel, frame, stamp)) return false;
  // Indices into w are byte offsets divided by four, so w[19] is offset 76. The copy takes 128
  // bytes, and the stamp must be at least that large.
  uint32_t w[32];
  std::memcpy(w, &stamp, sizeof w);
  auto& m = stampMessage.record;
  // Words 0, 1 and 5 of the stamp are not carried over.
  m.words32[0] = w[2], m.words32[1] = w[3], m.words32[2] = w[4];
  std::memcpy(m.words48, &w[6], sizeof m.words48);
  m.words112[0] = w[16], m.words112[1] = w[17], m.words112[2] = w[18];
  // The destination's size sets the length, so words128 may hold at most 40 bytes; more would read
  // past w[31].
  std::memcpy(m.words128, &w[22], sizeof m.words128);
  m.word168 = w[31];
  m.zero172 = 0;
  m.words180[0] = w[19], m.words180[1] = w[20], m.words180[2] = w[21];
  // A 19-byte array at 88 takes the three words 76-84 as well.
  if (m.buffer.byteCount == 19 && stampMessage.bufferAddress)
    std::memcpy(reinterpret_cast<void*>(stampMessage.bufferAddress), &w[19], 12);
  return true;
}

bool CKIVOCard::AutoCirculateCommand15Channel(uint32_t channel, uint32_t value) {
  uint32_t acChannel = kAcChannelNone;
  return GetAutoCirculateChannel(channel, acChannel) && AutoCirculateCommand15(acChannel, value);
}

// Fills the channel word into a transfer message the caller built and sends it. The message is
// changed in place, and only after all the checks have passed.
bool CKIVOCard::AutoCirculateTransferMessage(uint32_t channel, MessageHeader* transferMessage) {
  uint32_t acChannel = kAcChannelNone;
  if (!transferMessage || !GetAutoCirculateChannel(channel, acChannel) ||
      !ChannelWordValid(acChannel))
    return false;
  // Only a well-formed message long enough to hold the channel word is written.
  const uint32_t size = transferMessage->size;
  // The size checks keep the channel word inside the stated length and stop the subtraction that
  // locates the trailer from wrapping below zero.
  if (transferMessage->magic != kMessageMagic || transferMessage->type != kMessageTransfer ||
      size < kTransferMessageChannelOffset + 4 ||
      size < sizeof(MessageHeader) + sizeof(MessageTrailer))
    return false;
  auto* bytes = reinterpret_cast<uint8_t*>(transferMessage);
  MessageTrailer trailer;
  // The trailer is found from the end of the stated size, and copied because that position need
  // not be aligned for the type.
  std::memcpy(&trailer, bytes + size - sizeof trailer, sizeof trailer);
  if (trailer.magic != kMessageTrailerMagic) return false;
  std::memcpy(bytes + kTransferMessageChannelOffset, &acChannel, sizeof acChannel);
  return DriverMessage(transferMessage);
}

// Finds the lowest run of frameCount frames that no circulating ring covers. It collects the used
// frames in a sorted set, then moves a candidate range past each used run until it fits.
bool CKIVOCard::FindFreeFrameRange(uint32_t frameCount, int32_t& firstFrame, int32_t& lastFrame) {
  // Both results are 0 on every failure, so the return value must be checked before they are used.
  firstFrame = lastFrame = 0;
  // Only the low byte counts: 260 searches for 4 frames, while 256 is refused just as 0 is.
  const int32_t n = static_cast<int32_t>(frameCount & 0xFF);
  if (!IsOpen() || n == 0) return false;
  const int32_t last = static_cast<int32_t>(GetNumFrameBuffers()) - 1;

  // Frames of circulating rings, clamped to the frames that exist.
  std::set<int32_t> used;
  // These are the words 0-17 without 4 and 5. Their order does not affect the result, because the
  // set sorts the frames and drops duplicates.
  constexpr uint32_t kSearchOrder[16] = {0, 1, 6, 7, 10, 11, 12, 13, 2, 3, 8, 9, 14, 15, 16, 17};
  for (uint32_t acChannel : kSearchOrder) {
    AutoCirculateStatusRecord status{};
    // A ring whose status cannot be read is treated like an idle one and blocks no frames.
    if (!AutoCirculateGetStatus(acChannel, status) || status.state == kAcIdle) continue;
    // The bounds are read as signed and clamped in 64 bits, so the loop covers existing frames
    // only and its counter cannot overflow. A range that is empty after clamping adds nothing.
    const int64_t from = std::max<int64_t>(0, static_cast<int32_t>(status.firstFrame));
    const int64_t to = std::min<int64_t>(last, static_cast<int32_t>(status.lastFrame));
    for (int64_t frame = from; frame <= to; ++frame) used.insert(static_cast<int32_t>(frame));
  }

  // With frames 0-6 and 10-16 used, a count of 4 tries 0-3, then 7-10, which hits frame 10, and
  // ends at 17-20. A count of 3 fits at 7-9.
  int32_t s = 0, e = n - 1;
  for (auto it = used.begin(); it != used.end();) {
    const int32_t d = *it;
    int32_t r = d;
    // Extends r over consecutive frames, so d to r is one unbroken run and the iterator already
    // stands on the next.
    for (++it; it != used.end() && *it == r + 1; ++it) r = *it;
    if (s < d && e < d) break;  // the candidate lies before this run
    // The candidate overlaps the run, so it restarts directly behind it; nothing lower can be free
    // for long enough.
    s = r + 1;
    e = s + n - 1;
  }
  // The range behind the last run may pass the end of the frames. Without frame buffers `last` is
  // -1, and every candidate fails here.
  if (s > last || e > last) return false;
  firstFrame = s;
  lastFrame = e;
  return true;
}
