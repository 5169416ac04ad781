/*
 * Fills in what the simulated SDI receivers report: VPID words when told an input's format, and
 * RP188 timecode on demand. Timecode is worked out at each read from the monotonic clock and the
 * signal's frame rate, or copied from the far end of a loopback cable. TimecodeBeforeRead
 * therefore has to run before the register itself is loaded; where no source applies, it returns
 * without a store.
 */
#include "kivo/sim/sim_timecode.h"

#include <optional>

#include "kivo/hardware/input_status_layout.h"
#include "kivo/hardware/register_tables.h"
#include "kivo/sim/sim_cables.h"
#include "kivo/sim/sim_engine.h"
#include "kivo/sim/sim_inputs.h"
#include "kivo/video/rp188_timecode.h"
#include "kivo/video/video_format_table.h"
#include "kivo/video/vpid.h"

namespace kivo::sim {
namespace {

constexpr uint64_t kNsPerSecond = 1000000000;

// The channel whose timecode registers include `registerNumber`.
std::optional<uint32_t> TimecodeChannel(uint32_t registerNumber) {
  for (uint32_t c = 0; c < RegisterTableEntries(kRP188Bits0_31Regs); ++c)
    if (kRP188Bits0_31Regs[c] == registerNumber || kRP188Bits32_63Regs[c] == registerNumber)
      return c;
  return std::nullopt;
}

// The timecode a signal of `format` carries now.
std::optional<uint64_t> ReceivedTimecode(KIVOVideoFormat format) {
  const KIVOFrameRate rate = GetFrameRateForFormat(format);
  const auto fraction = FrameRateFraction(rate);
  if (!fraction) return std::nullopt;
  using u128 = unsigned __int128;
  // The product needs 128 bits: with num 30000 it outgrows 64 bits after about a week of clock
  // time. Dividing last drops only the unfinished frame: 1001 s at 30000/1001 gives exactly 30000.
  const auto frames = static_cast<uint64_t>(u128{MonotonicNs()} * fraction->num /
                                            (u128{fraction->den} * kNsPerSecond));
  const auto tc = TimecodeOfFrame(frames, rate);
  return tc ? PackTimecode(*tc) : std::nullopt;
}

}  // namespace

void ReportSimVPID(const SimCardView& card, uint32_t input, KIVOVideoFormat format) {
  const auto group = SDIInput3GStatusGroup(input);
  if (!group) return;
  const auto words = format ? VPIDForFormat(format) : std::nullopt;
  const uint32_t a = words ? words->linkA : 0, b = words ? words->linkB : 0;
  StoreWord(*card.Register(kSDIInVPIDARegs[input]), ReverseVPIDBytes(a));
  StoreWord(*card.Register(kSDIInVPIDBRegs[input]), ReverseVPIDBytes(b));
  uint32_t& status = *card.Register(group->registerNumber);
  // Each flag follows its own word, so a zero link B word clears a B flag left by an earlier
  // signal even while A stays set.
  for (const auto& [bit, word] : {std::pair{k3GVPIDAPresentBit, a}, {k3GVPIDBPresentBit, b}}) {
    const uint32_t shift = group->shift + bit;
    MaskedStore(status, word != 0, 1u << shift, shift);
  }
}

bool IsTimecodeRegister(uint32_t registerNumber) {
  return TimecodeChannel(registerNumber).has_value();
}

void TimecodeBeforeRead(const SimMapping& mapping, uint32_t registerNumber) {
  const SimCardView& card = mapping.view();
  const auto channel = TimecodeChannel(registerNumber);
  if (!channel) return;
  const RegisterBit mode = kRP188ModeBits[*channel];
  if (!MaskedLoad(*card.Register(mode.registerNumber), 1u << mode.bit, mode.bit)) return;
  const uint32_t code = MaskedLoad(*card.Register(kRP188DBBRegs[*channel]),
                                   0xFFu << kRP188SourceShift, kRP188SourceShift);
  if (code >= kRP188SourceGroup) return;
  // The code counts within the channel's group, and the division finds the group's first input:
  // with groups of 4, channel 6 and code 1 select input 4 + 1 = 5.
  const uint32_t input = *channel / kRP188SourceGroup * kRP188SourceGroup + code;
  // A cable takes precedence over the input's own signal. The far channel's registers are copied
  // as they stand, not brought up to date first.
  if (const auto cable = CableSourceOf(mapping, input)) {
    const SimCardView& from = cable->card->view();
    for (const uint32_t* regs : {kRP188Bits0_31Regs, kRP188Bits32_63Regs})
      StoreWord(*card.Register(regs[*channel]), LoadWord(*from.Register(regs[cable->channel])));
    return;
  }
  const KIVOVideoFormat format = SimInputSignal(card, input);
  if (format == KIVO_FORMAT_UNKNOWN) return;
  const auto word = ReceivedTimecode(format);
  if (!word) return;
  StoreWord(*card.Register(kRP188Bits0_31Regs[*channel]), TimecodeLow(*word));
  StoreWord(*card.Register(kRP188Bits32_63Regs[*channel]), TimecodeHigh(*word));
}

}  // namespace kivo::sim
