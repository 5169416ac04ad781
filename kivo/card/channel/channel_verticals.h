#pragma once
// A frame-buffer channel's presence and its vertical subscription, alike for a card opened here
// and a card served by kivod. The remote protocol carries no interrupt counts and no
// subscriptions: a served card's verticals are waited for by its server, which enables and
// subscribes for each wait.

#include <cstdint>

#include "kivo/card/card.h"

// True when `card` has frame-buffer channel `channel` (0-7). A card opened here answers by its
// driver's vertical count for the channel; a served card by a read of the channel's control
// register.
bool CardHasChannel(CKIVOCard& card, uint32_t channel);

// Enables and subscribes to the input or output vertical of `channel`, so that the card's
// vertical waits for it answer. True when both succeeded; a served card answers true at once.
bool SubscribeChannelVertical(CKIVOCard& card, uint32_t channel, bool input);
// Ends the subscription; nothing to do for a served card.
void UnsubscribeChannelVertical(CKIVOCard& card, uint32_t channel, bool input);
