// The crosspoint catalogue and widget model: names, select descriptors and the reverse lookup,
// checked against the select register list and for uniqueness; the widget table's sharing.

#include "kivo/hardware/crosspoint_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "kivo/hardware/crosspoint_presence.h"
#include "kivo/hardware/crosspoint_widgets.h"
#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/register_tables.h"

namespace {

TEST(CrosspointCatalogue, NamesOfDefinedAndUndefinedIDs) {
  const std::tuple<int32_t, const char*, const char*, const char*> inputs[] = {
      {1, "KIVO_XptFrameBuffer1Input", "FB 1", "FB1"},
      {-1, "KIVO_INPUT_CROSSPOINT_INVALID", "???", ""},
      {0, "", "", ""},
      {134, "", "", ""},
      {106, "KIVO_Xpt4KDCQ1Input", "4K DownConv Q1", "4KDCQ1"},
      {123, "KIVO_XptProAmpInput", "Pro Amp", ""},
  };
  for (const auto& [id, identifier, display, shortName] : inputs) {
    SCOPED_TRACE(id);
    EXPECT_EQ(CrosspointInputName(id, false), identifier);
    EXPECT_EQ(CrosspointInputName(id, true), display);
    EXPECT_EQ(CrosspointInputShortName(id), shortName);
  }
  const std::tuple<uint32_t, const char*, const char*, const char*> outputs[] = {
      {0, "KIVO_XptBlack", "Black", "Black"},
      {255, "KIVO_XptRuntimeCalc", "Runtime Calc", ""},
      {3, "", "", ""},
      {256, "", "", ""},
      {static_cast<uint32_t>(-1), "", "", ""},
      {112, "KIVO_XptFrameBuffer1_425YUV", "425FB 1 YUV", "FB1YUV425"},
  };
  for (const auto& [id, identifier, display, shortName] : outputs) {
    SCOPED_TRACE(id);
    EXPECT_EQ(CrosspointOutputName(id, false), identifier);
    EXPECT_EQ(CrosspointOutputName(id, true), display);
    EXPECT_EQ(CrosspointOutputShortName(id), shortName);
  }
}

TEST(CrosspointCatalogue, DescriptorsAndReverseLookup) {
  EXPECT_EQ(CrosspointSelectDescriptor(45), (XptSelectDescriptor{138, 0xFF00, 8, 0}));
  EXPECT_EQ(CrosspointSelectDescriptor(41), XptSelectDescriptor{});
  EXPECT_EQ(CrosspointSelectDescriptor(0), XptSelectDescriptor{});
  EXPECT_EQ(CrosspointSelectDescriptor(-1), XptSelectDescriptor{});
  EXPECT_EQ(CrosspointSelectDescriptor(131), (XptSelectDescriptor{142, 1u << 29, 29, 0}));
  EXPECT_EQ(CrosspointSelectDescriptor(127), (XptSelectDescriptor{21, 0xFFFFFFFF, 0, 0}));

  const std::pair<XptSelectDescriptor, int32_t> lookups[] = {
      {{141, 0xFF0000, 16, 0}, 101},  // shared with 102
      {{136, 0xFF0000, 16, 0}, 130},  // shared with 129
      {{129, 7, 0, 0}, 41},           // SDI output standard fields
      {{130, 7, 0, 0}, 42},          {{169, 7, 0, 0}, 43},          {{170, 7, 0, 0}, 44},
      {{137, 0xFF, 0, 5}, -1},       // a value word never matches
      {{21, 0xFFFFFFFF, 0, 0}, -1},  // input 127 is not recognised
      {{250, 0xFF0000, 16, 0}, 90},  {{142, 1u << 29, 29, 0}, 131}, {{0, 0, 0, 0}, -1},
      {{137, 0xFF00, 0, 0}, -1},  // right register and mask, wrong shift
  };
  for (const auto& [descriptor, input] : lookups) {
    SCOPED_TRACE(descriptor.registerNum);
    EXPECT_EQ(CrosspointInputFromDescriptor(descriptor), input);
  }
}

// Every select field lies in a select register of the group list, or in one of the four
// documented other registers, is a whole byte (or input 131's bit), is held by one input only
// (but for the two documented pairs), and leads back to its input.
TEST(CrosspointCatalogue, SelectFieldsAgreeWithTheSelectRegisterList) {
  const std::set<uint32_t> groups(std::begin(kXptSelectGroupRegs),
                                  std::end(kXptSelectGroupRegs) - 1);
  const std::map<int32_t, uint32_t> otherRegisters = {{120, 95},  {123, 95},  {121, 192},
                                                      {122, 192}, {131, 142}, {127, 21}};
  const std::set<std::set<int32_t>> sharedPairs = {{101, 102}, {129, 130}};
  std::map<std::tuple<uint32_t, uint32_t, uint32_t>, std::set<int32_t>> owners;
  int withField = 0;
  for (int32_t input = kFirstInputCrosspoint; input <= kLastInputCrosspoint; ++input) {
    SCOPED_TRACE(input);
    const XptSelectDescriptor d = CrosspointSelectDescriptor(input);
    EXPECT_EQ(d.value, 0u);
    if (d.registerNum == 0) {
      EXPECT_TRUE(input >= 41 && input <= 44) << "only the SDI output standards have no field";
      EXPECT_FALSE(CrosspointIsRoutable(input));
      continue;
    }
    ++withField;
    owners[{d.registerNum, d.mask, d.shift}].insert(input);
    if (otherRegisters.count(input)) {
      EXPECT_EQ(d.registerNum, otherRegisters.at(input));
    } else {
      EXPECT_TRUE(groups.count(d.registerNum)) << d.registerNum;
    }
    if (input == 131) {
      EXPECT_EQ(CrosspointMaxSource(input), 1u);
    } else if (input == 127) {
      EXPECT_FALSE(CrosspointIsRoutable(input));
    } else {
      EXPECT_TRUE(d.shift == 0 || d.shift == 8 || d.shift == 16 || d.shift == 24);
      EXPECT_EQ(d.mask, 0xFFu << d.shift);
      EXPECT_EQ(CrosspointMaxSource(input), 255u);
    }
    const int32_t back = CrosspointInputFromDescriptor(d);
    if (input == 127) {
      EXPECT_EQ(back, -1);
    } else if (input == 102 || input == 129) {
      EXPECT_EQ(back, input == 102 ? 101 : 130);
    } else {
      EXPECT_EQ(back, input);
    }
  }
  EXPECT_EQ(withField, 129);
  for (const auto& [field, inputs] : owners) {
    if (inputs.size() > 1) {
      EXPECT_TRUE(sharedPairs.count(inputs)) << *inputs.begin();
    }
  }
}

std::string Folded(std::string_view text) {
  std::string folded(text);
  std::transform(folded.begin(), folded.end(), folded.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return folded;
}

// No name (identifier, display or short, letter case ignored) denotes two crosspoints of one
// kind, and each name finds its crosspoint.
TEST(CrosspointCatalogue, EveryNameIsUniqueAndFindsItsCrosspoint) {
  std::map<std::string, int32_t> inputNames;
  int inputs = 0;
  for (int32_t id = -5; id <= 300; ++id) {
    if (!CrosspointInputDefined(id)) continue;
    ++inputs;
    for (std::string_view name : {CrosspointInputName(id, false), CrosspointInputName(id, true),
                                  CrosspointInputShortName(id)}) {
      if (name.empty()) continue;
      const auto [it, fresh] = inputNames.emplace(Folded(name), id);
      EXPECT_TRUE(fresh || it->second == id) << name << " names " << it->second << " and " << id;
      EXPECT_EQ(FindInputCrosspoint(name), id) << name;
      EXPECT_EQ(FindInputCrosspoint(Folded(name)), id) << name;
    }
    EXPECT_EQ(FindInputCrosspoint(CrosspointInputName(id, false).substr(8)), id);
  }
  EXPECT_EQ(inputs, 133);

  std::map<std::string, uint32_t> outputNames;
  int outputs = 0;
  for (uint32_t id = 0; id <= 300; ++id) {
    if (!CrosspointOutputDefined(id)) continue;
    ++outputs;
    for (std::string_view name : {CrosspointOutputName(id, false), CrosspointOutputName(id, true),
                                  CrosspointOutputShortName(id)}) {
      if (name.empty()) continue;
      const auto [it, fresh] = outputNames.emplace(Folded(name), id);
      EXPECT_TRUE(fresh || it->second == id) << name << " names " << it->second << " and " << id;
      EXPECT_EQ(FindOutputCrosspoint(name), static_cast<int64_t>(id)) << name;
    }
  }
  EXPECT_EQ(outputs, 161);
  EXPECT_EQ(FindInputCrosspoint("SDIIn1"), -1);    // a source, not a destination
  EXPECT_EQ(FindOutputCrosspoint("SDIOut1"), -1);  // a destination, not a source
  EXPECT_EQ(FindInputCrosspoint(""), -1);
}

TEST(WidgetModel, SharedInputsEmptyWidgetsAndOutputOwners) {
  EXPECT_EQ(WidgetsOfInput(45), (std::vector<uint32_t>{16, 20}));
  EXPECT_EQ(WidgetsOfInput(51), (std::vector<uint32_t>{19, 23}));
  EXPECT_EQ(WidgetsOfInput(53), (std::vector<uint32_t>{60, 69}));
  EXPECT_TRUE(WidgetsOfInput(123).empty());

  std::set<int32_t> inputs{99};
  for (uint32_t w : {24u, 27u, 28u, 40u, 46u, 47u, 58u, 59u}) {
    SCOPED_TRACE(w);
    EXPECT_FALSE(WidgetInputs(w, inputs));
    EXPECT_TRUE(inputs.empty());
    EXPECT_TRUE(WidgetOutputs(w).empty());
  }
  EXPECT_TRUE(WidgetInputs(38, inputs));
  EXPECT_EQ(inputs, (std::set<int32_t>{85, 86, 87, 88}));
  EXPECT_FALSE(WidgetInputs(98, inputs));
  EXPECT_EQ(WidgetOutputs(92), (std::vector<uint32_t>{65, 66, 67, 151, 193, 194, 195}));

  uint32_t widget = 0;
  EXPECT_TRUE(WidgetOfOutput(8, widget));
  EXPECT_EQ(widget, 0u);
  EXPECT_TRUE(WidgetOfOutput(239, widget));
  EXPECT_EQ(widget, 97u);
  EXPECT_FALSE(WidgetOfOutput(0, widget));  // black has no widget
  EXPECT_EQ(widget, kNoWidget);
  EXPECT_FALSE(WidgetOfOutput(6, widget));  // the conversion module output has none either

  // Each output belongs to at most one widget and only to catalogue outputs; widget inputs are
  // catalogue inputs.
  std::map<uint32_t, int> owners;
  for (uint32_t w = 0; w < kNumWidgets; ++w) {
    for (uint32_t output : WidgetOutputs(w)) {
      EXPECT_TRUE(CrosspointOutputDefined(output)) << output;
      ++owners[output];
    }
    WidgetInputs(w, inputs);
    for (int32_t input : inputs) EXPECT_TRUE(CrosspointInputDefined(input)) << input;
  }
  for (const auto& [output, count] : owners) EXPECT_EQ(count, 1) << output;
}

TEST(WidgetModel, DevicePresence) {
  constexpr uint32_t kTempest = 0x10538200, kPellin = 0x10244800, kSlate = 0x10196500;
  EXPECT_FALSE(DeviceHasWidget(kTempest, kNumWidgets));
  EXPECT_TRUE(DeviceHasWidget(kTempest, 97));
  EXPECT_TRUE(DeviceHasInputCrosspoint(kTempest, 45));    // widget 20
  EXPECT_FALSE(DeviceHasInputCrosspoint(kTempest, 101));  // HDMI output: no widget 35
  EXPECT_TRUE(DeviceHasInputCrosspoint(kTempest, 131));   // owned by no widget, routable
  EXPECT_FALSE(DeviceHasInputCrosspoint(kTempest, 41));
  EXPECT_TRUE(DeviceHasOutputCrosspoint(kTempest, 0));
  EXPECT_TRUE(DeviceHasOutputCrosspoint(kPellin, 1));    // widget 10
  EXPECT_FALSE(DeviceHasOutputCrosspoint(kPellin, 2));   // widget 11
  EXPECT_FALSE(DeviceHasOutputCrosspoint(kSlate, 0));    // not built of widgets
  EXPECT_FALSE(DeviceHasOutputCrosspoint(kTempest, 3));  // unassigned
  // A device routes a field only in registers it implements (Pellin stops at 151).
  EXPECT_TRUE(DeviceCanRouteInput(kPellin, 1));
  EXPECT_FALSE(DeviceCanRouteInput(kPellin, 9));
  EXPECT_FALSE(DeviceCanRouteInput(kTempest, 127));
}

}  // namespace
