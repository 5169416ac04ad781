// Format converter subcommands: convert modes|show|set (the conversion modes, the converter's
// fields and the FPGA design a mode needs) and framesync show|set (both frame synchronisers).

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "kivo/card/convert/conversion_modes.h"
#include "kivo/card/convert/converter_designs.h"
#include "kivo/card/convert/installed_design.h"
#include "kivo/video/video_format_table.h"
#include "kivo/video/video_names.h"
#include "tools/kivoctl/kivoctl.h"

namespace kivoctl {
namespace {

using json = nlohmann::ordered_json;

// Works on its own copy of the text, so the caller's string is unchanged.
std::string Lower(std::string text) {
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // a plain char above 127 can be.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A mode given by number 0-30 or by name ("1080i 59.94 to 525 59.94", any case).
KIVOConversionMode ParseConversionMode(const std::string& text) {
  // Names are tried before numbers because a name may itself start with a digit, as "1080i 59.94
  // to 525 59.94" does.
  for (uint32_t m = 0; m < kNumConversionModes; ++m) {
    const std::string name = GetConversionModeName(KIVOConversionMode{m});
    // Some modes have no name; without the first test an empty argument would match one of them.
    if (!name.empty() && Lower(name) == Lower(text)) return KIVOConversionMode{m};
  }
  // Text that starts with a digit but is no number makes ParseU32 throw. That error is dropped, so
  // the user gets the message below, which mentions names as well as numbers.
  if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
    std::optional<uint32_t> number;
    try {
      number = ParseU32(text, "mode");
    } catch (const CommandError&) {
    }
    // The highest mode is one below the count: 30 is taken, while 31 falls through to the error.
    if (number && *number < kNumConversionModes) return KIVOConversionMode{*number};
  }
  throw CommandError("no conversion mode '" + text +
                     "' (0-30, or a name such as \"1080i 59.94 to 525 59.94\"; "
                     "kivoctl convert modes lists them)");
}

// Gives "none" for 0, the bare number for a design without a name, and otherwise the number with
// the name in brackets. An empty name leaves out the brackets too.
std::string DesignText(uint32_t design) {
  if (design == 0) return "none";
  const std::string_view name = GetConverterDesignName(design);
  return std::to_string(design) + (name.empty() ? "" : " (" + std::string(name) + ")");
}

json ModeJson(KIVOConversionMode mode) {
  // The row is dereferenced without a test, so the mode must be one the table holds. ListModes
  // keeps to that by counting up to kNumConversionModes.
  const ConversionModeRow& row = *FindConversionMode(mode);
  return {{"mode", mode},
          {"name", GetConversionModeName(mode)},
          {"inputFormat", row.input},
          {"outputFormat", row.output},
          {"inputStandard", row.inputStandard},
          {"outputStandard", row.outputStandard},
          {"bit6", row.bit6},
          {"bit15", row.bit15},
          {"design", row.design}};
}

// Builds the JSON first and prints the table from it, so both forms of output show the same
// values.
void ListModes(const GlobalOptions& options) {
  json all = json::array();
  for (uint32_t m = 0; m < kNumConversionModes; ++m) all.push_back(ModeJson(KIVOConversionMode{m}));
  if (options.json) {
    PrintJson(all);
    return;
  }
  std::printf("%-4s %-32s %-3s %-4s %-4s %-5s %s\n", "Mode", "Conversion", "In", "Out", "Bit6",
              "Bit15", "Design");
  // Each number is read back as uint32_t to match the %u in the format; a json value cannot be
  // passed to printf itself.
  for (const json& m : all) {
    const std::string name = m["name"].get<std::string>();
    std::printf("%-4u %-32s %-3u %-4u %-4u %-5u %s\n", m["mode"].get<uint32_t>(),
                name.empty() ? "(no formats)" : name.c_str(), m["inputStandard"].get<uint32_t>(),
                m["outputStandard"].get<uint32_t>(), m["bit6"].get<uint32_t>(),
                m["bit15"].get<uint32_t>(), DesignText(m["design"].get<uint32_t>()).c_str());
  }
}

// Positional fields shown as numbers, each with its getter.
struct ShownField {
  const char* name;
  // A pointer to a member function, so that one loop can read any of the fields. It fits only
  // getters that fill a uint32_t.
  bool (CKIVOCard::*get)(uint32_t&);
};
// bit31 is not in this table because its getter fills a bool; ShowConverter reads it separately
// and adds it to the result.
constexpr ShownField kConverterFields[] = {
    {"bits4-5", &CKIVOCard::GetConversionControlBits4And5},
    {"bit6", &CKIVOCard::GetConversionControlBit6},
    {"bits8-10", &CKIVOCard::GetConversionControlBits8To10},
    {"bit15", &CKIVOCard::GetConversionControlBit15},
    {"bits16-17", &CKIVOCard::GetConversionControlBits16And17},
    {"bits20-22", &CKIVOCard::GetConversionControlBits20To22},
};
constexpr ShownField kDownConverter2Fields[] = {
    {"bits0-2", &CKIVOCard::GetDownConverter2Bits0To2},
    {"bits4-5", &CKIVOCard::GetDownConverter2Bits4And5},
    {"bit6", &CKIVOCard::GetDownConverter2Bit6},
    {"bits12-14", &CKIVOCard::GetDownConverter2Bits12To14},
    {"bits20-22", &CKIVOCard::GetDownConverter2Bits20To22},
};

// All or nothing: the first field that cannot be read ends the command, so the result never lacks
// a field.
json ReadFields(CKIVOCard& card, const ShownField* fields, size_t count) {
  json out = json::object();
  for (size_t i = 0; i < count; ++i) {
    uint32_t value = 0;
    // The inner brackets are needed: .* binds less tightly than a call, so the getter must be
    // picked before it is called.
    if (!(card.*fields[i].get)(value))
      throw OperationError(std::string("cannot read converter field ") + fields[i].name);
    out[fields[i].name] = value;
  }
  return out;
}

void PrintFields(const char* title, const json& fields) {
  std::printf("%s", title);
  // ordered_json keeps the order of insertion, so the fields appear in the order of their table
  // and not alphabetically.
  for (const auto& [name, value] : fields.items())
    std::printf(" %s=%u", name.c_str(), value.get<uint32_t>());
  std::printf("\n");
}

void ShowConverter(const GlobalOptions& options, CKIVOCard& card) {
  KIVOConversionMode mode = KIVO_CONVERSION_MODE_NONE;
  // A false result here is not an error. The fields may simply match none of the modes, and the
  // raw standards, rates and bits are still worth showing.
  const bool known = card.GetConversionMode(mode);
  KIVOStandard inStd = KIVO_STANDARD_UNKNOWN, outStd = KIVO_STANDARD_UNKNOWN;
  KIVOFrameRate inRate = KIVO_FRAMERATE_UNKNOWN, outRate = KIVO_FRAMERATE_UNKNOWN;
  bool bit31 = false;
  // These reads, unlike the mode, must all succeed; the first failure skips the rest.
  if (!card.GetConverterInputStandard(inStd) || !card.GetConverterOutputStandard(outStd) ||
      !card.GetConverterInputFrameRate(inRate) || !card.GetConverterOutputFrameRate(outRate) ||
      !card.GetConversionControlBit31(bit31))
    throw OperationError("cannot read the conversion control register");
  json fields = ReadFields(card, kConverterFields, std::size(kConverterFields));
  fields["bit31"] = bit31 ? 1 : 0;
  const json downConverter2 =
      ReadFields(card, kDownConverter2Fields, std::size(kDownConverter2Fields));
  // The mode counts only if the read succeeded and gave something other than none. The table
  // lookup below relies on this, as it dereferences the row.
  const bool hasMode = known && mode != KIVO_CONVERSION_MODE_NONE;
  const uint32_t needed = hasMode ? FindConversionMode(mode)->design : 0;
  const uint32_t loaded = InstalledDesign(card);
  if (options.json) {
    // Without a mode this is null and not a number, so that a script cannot mistake it for mode 0.
    PrintJson(json{{"mode", hasMode ? json(mode) : json(nullptr)},
                   {"name", hasMode ? GetConversionModeName(mode) : ""},
                   {"inputStandard", inStd},
                   {"outputStandard", outStd},
                   {"inputRate", inRate},
                   {"outputRate", outRate},
                   {"fields", fields},
                   {"downConverter2", downConverter2},
                   {"designNeeded", needed},
                   {"designLoaded", loaded}});
    return;
  }
  if (hasMode)
    std::printf("Conversion mode %u \"%s\"\n", mode, GetConversionModeName(mode).c_str());
  else
    std::printf("Conversion mode: none of the modes\n");
  // The names are turned into std::string because %s needs a terminating zero, which a string_view
  // does not promise.
  std::printf("  input:  standard %u \"%s\", rate %u \"%s\"\n", inStd,
              std::string(GetStandardName(inStd)).c_str(), inRate,
              std::string(GetFrameRateName(inRate)).c_str());
  std::printf("  output: standard %u \"%s\", rate %u \"%s\"\n", outStd,
              std::string(GetStandardName(outStd)).c_str(), outRate,
              std::string(GetFrameRateName(outRate)).c_str());
  PrintFields("  fields:", fields);
  PrintFields("  second down converter:", downConverter2);
  std::printf("  design: the mode needs %s; loaded %s\n", DesignText(needed).c_str(),
              DesignText(loaded).c_str());
}

// Says on standard error when the mode the converter reads back is not the mode just asked for,
// and why where that is known.
void SayWhatReadsBack(CKIVOCard& card, KIVOConversionMode asked) {
  // Called after a mode was set. It changes nothing on the card and prints nothing when the mode
  // reads back as asked; a difference is only a message, and the command goes on.
  KIVOConversionMode reported = KIVO_CONVERSION_MODE_NONE;
  if (!card.GetConversionMode(reported)) reported = KIVO_CONVERSION_MODE_NONE;
  if (reported == asked) return;
  // The mode asked for comes from ParseConversionMode and so has a row. The mode read back may be
  // none, hence a pointer that is tested before use.
  const ConversionModeRow& wanted = *FindConversionMode(asked);
  const ConversionModeRow* shown = FindConversionMode(reported);
  std::string why;
  // This cause is tested first: when both modes have the same standards, the read-back cannot tell
  // them apart whatever design is loaded.
  if (shown && shown->inputStandard == wanted.inputStandard &&
      shown->outputStandard == wanted.outputStandard)
    why = "the card tells modes apart by their input and output standards alone, and mode " +
          std::to_string(reported) + " has the same ones";
  else if (wanted.design != 0 && InstalledDesign(card) != wanted.design)
    why = "the mode needs design " + DesignText(wanted.design) + ", the card runs " +
          DesignText(InstalledDesign(card));
  // The second arm is made a std::string so that both arms of the conditional have one type.
  const std::string reportedText =
      shown ? "mode " + std::to_string(reported) + " \"" + GetConversionModeName(reported) + "\""
            : std::string("none of the modes");
  std::fprintf(stderr, "kivoctl: asked for conversion mode %u \"%s\"; the card reports %s%s\n",
               asked, GetConversionModeName(asked).c_str(), reportedText.c_str(),
               why.empty() ? "" : (" (" + why + ")").c_str());
}

// The frame synchroniser fields: name, largest value, accessors.
struct FrameSyncField {
  const char* name;
  // The largest value follows from the width of the field, 2^width - 1: bits 8 to 10 are three
  // bits and hold up to 7, bits 24 to 29 are six and hold up to 63.
  uint32_t largest;
  bool (CKIVOCard::*set)(bool, uint32_t);
  bool (CKIVOCard::*get)(bool, uint32_t&);
};
constexpr FrameSyncField kFrameSyncFields[] = {
    {"bits0-3", 15, &CKIVOCard::SetFrameSyncBits0To3, &CKIVOCard::GetFrameSyncBits0To3},
    {"bits4-7", 15, &CKIVOCard::SetFrameSyncBits4To7, &CKIVOCard::GetFrameSyncBits4To7},
    {"bits8-10", 7, &CKIVOCard::SetFrameSyncBits8To10, &CKIVOCard::GetFrameSyncBits8To10},
    {"bits24-29", 63, &CKIVOCard::SetFrameSyncBits24To29, &CKIVOCard::GetFrameSyncBits24To29},
};

// The selector of frame synchroniser 1 or 2.
bool CheckedFrameSync(int sync) {
  // The accessors choose the synchroniser by a bool: false is 1, true is 2. Any other number has
  // to be refused here, as the comparison below would turn it into 1.
  if (sync != 1 && sync != 2) throw CommandError("frame synchronisers are 1 and 2");
  return sync == 2;
}

struct FrameSyncWrite {
  // Points into the constant table kFrameSyncFields, which lives as long as the program, so copies
  // of this struct stay valid.
  const FrameSyncField* field;
  uint32_t value;
};

// "NAME=VALUE" into a field write, checked against the field's width.
FrameSyncWrite ParseFrameSyncWrite(const std::string& text) {
  // Without an equals sign eq is npos, substr gives the whole text and every field is skipped,
  // which leads to the error at the end.
  const size_t eq = text.find('=');
  const std::string name = text.substr(0, eq);
  for (const FrameSyncField& field : kFrameSyncFields) {
    if (eq == std::string::npos || Lower(name) != field.name) continue;
    const uint32_t value = ParseU32(text.substr(eq + 1), field.name);
    // "BITS8-10=7" becomes 7 for that field, since the case of the name does not matter;
    // "bits8-10=8" is refused here, before anything reaches the card.
    if (value > field.largest)
      throw CommandError(std::string(field.name) + " holds 0-" + std::to_string(field.largest) +
                         ": '" + text + "'");
    return {&field, value};
  }
  throw CommandError("not a frame synchroniser field: '" + text +
                     "' (bits0-3=N, bits4-7=N, bits8-10=N or bits24-29=N)");
}

json ReadFrameSync(CKIVOCard& card, bool selector) {
  json out = json::object();
  for (const FrameSyncField& field : kFrameSyncFields) {
    uint32_t value = 0;
    // Reads the fields through the table's getters in table order. The selector is turned back
    // into 1 or 2 only for the message.
    if (!(card.*field.get)(selector, value))
      throw OperationError("cannot read frame synchroniser " + std::to_string(selector ? 2 : 1));
    out[field.name] = value;
  }
  return out;
}

void ShowFrameSyncs(const GlobalOptions& options, CKIVOCard& card, const std::vector<int>& syncs) {
  json all = json::array();
  // All synchronisers are read before anything is printed, so a failed read on the second does not
  // leave half a listing.
  for (int sync : syncs)
    all.push_back({{"frameSync", sync}, {"fields", ReadFrameSync(card, sync == 2)}});
  if (options.json) {
    PrintJson(all);
    return;
  }
  for (const json& sync : all) {
    const std::string title = "Frame sync " + std::to_string(sync["frameSync"].get<int>()) + ":";
    PrintFields(title.c_str(), sync["fields"]);
  }
}

}  // namespace

void AddConvertCommands(CLI::App& app, GlobalOptions& options) {
  // Static, as the parser stores the argument here after this function has returned and the
  // callback reads it later.
  static std::string modeText;
  auto* convert = app.add_subcommand("convert", "Show or set the format converter's mode");
  convert->add_subcommand("modes", "List the conversion modes")->callback([&options] {
    ListModes(options);
  });
  // One lambda serves both the explicit show and the bare command, so the two cannot drift apart.
  // It captures only a reference to options, which must outlive the parse.
  auto show = [&options] {
    auto card = OpenCard(options);
    ShowConverter(options, *card);
  };
  convert->add_subcommand("show", "Show the converter's mode, fields and FPGA design")
      ->callback(show);
  ShowWhenBare(convert, show);
  auto* set = convert->add_subcommand("set", "Program a conversion mode (number or name)");
  set->add_option("MODE", modeText, "Mode 0-30, or e.g. \"1080i 59.94 to 525 59.94\"")->required();
  set->callback([&options] {
    // Parsed before the card is opened, so a mistyped mode is reported without touching the card.
    const KIVOConversionMode mode = ParseConversionMode(modeText);
    auto card = OpenCard(options);
    if (!card->SetConversionMode(mode))
      throw OperationError("the card did not take conversion mode " + std::to_string(mode));
    // Compares the mode read from the card with the one asked for. ShowConverter then prints the
    // state of the card too, not the request.
    SayWhatReadsBack(*card, mode);
    ShowConverter(options, *card);
  });

  // Shared by show and set. 0 means not given: show then lists both synchronisers, while set
  // requires a value.
  static int sync = 0;
  static std::vector<std::string> writes;
  auto* fs = app.add_subcommand("framesync", "Show or set the frame synchronisers' fields");
  auto* fsShow = fs->add_subcommand("show", "Show both frame synchronisers (or one)");
  fsShow->add_option("SYNC", sync, "Frame synchroniser 1 or 2 (default: both)")
      ->check(NumberIn("frame synchroniser", 1, 2));
  auto showSyncs = [&options] {
    // With no argument the list is 1 and 2, with an argument just that one.
    const std::vector<int> syncs = sync == 0 ? std::vector<int>{1, 2} : std::vector<int>{sync};
    if (sync != 0) CheckedFrameSync(sync);
    auto card = OpenCard(options);
    ShowFrameSyncs(options, *card, syncs);
  };
  fsShow->callback(showSyncs);
  ShowWhenBare(fs, showSyncs);
  auto* fsSet = fs->add_subcommand("set", "Write fields of one frame synchroniser");
  fsSet->add_option("SYNC", sync, "Frame synchroniser 1 or 2")
      ->check(NumberIn("frame synchroniser", 1, 2))
      ->required();
  fsSet->add_option("FIELD=VALUE", writes, "bits0-3, bits4-7, bits8-10 or bits24-29")->required();
  fsSet->callback([&options] {
    const bool selector = CheckedFrameSync(sync);
    // Every text is parsed before the card is opened, so a mistake in the last field leaves the
    // earlier ones unwritten as well.
    std::vector<FrameSyncWrite> parsed;
    for (const std::string& text : writes) parsed.push_back(ParseFrameSyncWrite(text));
    auto card = OpenCard(options);
    // Fields are written in the order given, so if one is named twice the later value stays:
    // bits0-3=1 bits0-3=2 ends as 2. The first write the card refuses stops the rest.
    for (const FrameSyncWrite& write : parsed)
      if (!((*card).*write.field->set)(selector, write.value))
        throw OperationError(std::string("cannot write ") + write.field->name +
                             " of frame synchroniser " + std::to_string(sync));
    // Reads the fields back from the card, so the listing shows what it now holds, including
    // fields that were not written.
    ShowFrameSyncs(options, *card, {sync});
  });
}

}  // namespace kivoctl
