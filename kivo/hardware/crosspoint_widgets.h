#pragma once
// The widget model: the card family's processing blocks ("widgets", numbered 0-97) and the
// crosspoints each owns. An output crosspoint belongs to at most one widget; an input may belong
// to two (the SDI output inputs 45, 47, 49 and 51 to a single-input widget 16-19 and to the
// two-input widget 20-23; input 53 to widgets 60 and 69). Some widgets own no crosspoint. Free
// functions over one constant table (one row per widget); none touches hardware.

#include <cstdint>
#include <set>
#include <vector>

inline constexpr uint32_t kNumWidgets = 98;
inline constexpr uint32_t kNoWidget = 98;  // "no widget"

// Stores the widget that owns `output` (kNoWidget when none) and answers whether one does.
bool WidgetOfOutput(uint32_t output, uint32_t& widget);
// Empties `inputs`, inserts the input crosspoints of `widget`, answers whether there are any.
bool WidgetInputs(uint32_t widget, std::set<int32_t>& inputs);
// The output crosspoints of `widget` in increasing order (empty for none or a bad number).
std::vector<uint32_t> WidgetOutputs(uint32_t widget);
// The widgets that own `input`, in increasing order (empty when none).
std::vector<uint32_t> WidgetsOfInput(int32_t input);
