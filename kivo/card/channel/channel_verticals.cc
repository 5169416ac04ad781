/*
 * Checks that a card has a channel and starts or ends its vertical events, with remote cards
 * branching off before any interrupt or subscription call.
 */
#include "kivo/card/channel/channel_verticals.h"

#include "kivo/hardware/register_tables.h"

bool CardHasChannel(CKIVOCard& card, uint32_t channel) {
  // Bounds the table index below: 7 passes, 8 is refused before the card is asked.
  if (channel >= 8) return false;
  uint32_t value = 0;
  if (card.IsRemote()) return card.ReadRegister(kChannelControlRegs[channel], value);
  return card.GetOutputVerticalInterruptCount(value, channel);
}

bool SubscribeChannelVertical(CKIVOCard& card, uint32_t channel, bool input) {
  if (card.IsRemote()) return true;
  // The interrupt is enabled first; if that fails, && skips the subscription and the result is
  // false.
  return input ? card.EnableInputInterrupt(channel) && card.SubscribeInputVerticalEvent(channel)
               : card.EnableOutputInterrupt(channel) && card.SubscribeOutputVerticalEvent(channel);
}

void UnsubscribeChannelVertical(CKIVOCard& card, uint32_t channel, bool input) {
  if (card.IsRemote()) return;
  if (input)
    card.UnsubscribeInputVerticalEvent(channel);
  else
    card.UnsubscribeOutputVerticalEvent(channel);
}
