/*
 * Turns crosspoint IDs into names and select fields, and names and fields back into IDs, using two
 * constant tables built from the .inc lists. Lookups by ID go through FindInput and FindOutput,
 * whose null result becomes the empty, zero or false answer of the public functions. Inputs are
 * found by subtracting the first ID, outputs through a byte index because their IDs have gaps;
 * compile-time checks hold the row order that both depend on. Lookups by name or descriptor scan
 * the rows in ID order, so the first match wins unless a special case has answered earlier.
 */
#include "kivo/hardware/crosspoint_catalogue.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>

namespace {

// The kind, not the mask, decides whether routing may use a field: kWholeReadOnly still yields a
// descriptor, but CrosspointMaxSource answers 0 for it and the reverse lookup passes over it.
enum class FieldKind : uint8_t { kNone, kByte, kBit, kWholeReadOnly };

struct SelectField {
  FieldKind kind;
  uint32_t registerNum, mask, shift;
};

constexpr SelectField NoSelect() { return {FieldKind::kNone, 0, 0, 0}; }
// Byte 2, for example, gives mask 0x00FF0000 and shift 16. The byte number must be 0 to 3, since
// the shift has to stay below 32.
constexpr SelectField SelectByte(uint32_t reg, uint32_t byte) {
  return {FieldKind::kByte, reg, 0xFFu << (8 * byte), 8 * byte};
}
constexpr SelectField SelectBit(uint32_t reg, uint32_t bit) {
  return {FieldKind::kBit, reg, 1u << bit, bit};
}
constexpr SelectField SelectWholeReadOnly(uint32_t reg) {
  return {FieldKind::kWholeReadOnly, reg, 0xFFFFFFFF, 0};
}

struct InputRow {
  int32_t id;
  std::string_view identifier, display, shortName;
  SelectField field;
};

struct OutputRow {
  uint32_t id;
  std::string_view identifier, display, shortName;
};

constexpr InputRow kInputs[] = {
#define KIVO_XPT_INPUT(id, suffix, display, shortName, field) \
  {id, "KIVO_Xpt" #suffix, display, shortName, field},
#include "kivo/hardware/crosspoint_inputs.inc"
};

constexpr OutputRow kOutputs[] = {
#define KIVO_XPT_OUTPUT(id, suffix, display, shortName) \
  {id, "KIVO_Xpt" #suffix, display, shortName},
#include "kivo/hardware/crosspoint_outputs.inc"
};

// Row i has to hold ID i + 1, because FindInput computes the row from the ID without comparing the
// two.
constexpr bool InputRowsFollowIDs() {
  for (size_t i = 0; i < std::size(kInputs); ++i) {
    if (kInputs[i].id != static_cast<int32_t>(i) + kFirstInputCrosspoint) return false;
  }
  return std::size(kInputs) == kLastInputCrosspoint;
}
static_assert(InputRowsFollowIDs(), "crosspoint_inputs.inc must list 1-133 in order");

// A strict increase rules out duplicate IDs and makes the last row the largest, so checking that
// one row keeps every index into kOutputIndex in bounds.
constexpr bool OutputRowsIncrease() {
  for (size_t i = 1; i < std::size(kOutputs); ++i) {
    if (kOutputs[i].id <= kOutputs[i - 1].id) return false;
  }
  return kOutputs[std::size(kOutputs) - 1].id <= kLastOutputCrosspoint;
}
static_assert(OutputRowsIncrease(), "crosspoint_outputs.inc must list IDs in increasing order");

// Output ID -> row index + 1 (0: unassigned).
constexpr std::array<uint8_t, kLastOutputCrosspoint + 1> kOutputIndex = [] {
  // Rows are stored one higher than their position so that the zero fill can mean unassigned: row
  // 0 is stored as 1. A byte holds at most 255, which limits the number of rows.
  std::array<uint8_t, kLastOutputCrosspoint + 1> index{};
  for (size_t i = 0; i < std::size(kOutputs); ++i)
    index[kOutputs[i].id] = static_cast<uint8_t>(i + 1);
  return index;
}();

// The SDI output standard fields (mask 7, shift 0 of the output control registers of outputs
// 1-4) that the reverse lookup recognises though the inputs have no select field.
struct StandardField {
  uint32_t registerNum;
  int32_t input;
};
constexpr StandardField kSDIOutputStandardFields[] = {
    {129, KIVO_XptSDIOut1Standard},
    {130, KIVO_XptSDIOut2Standard},
    {169, KIVO_XptSDIOut3Standard},
    {170, KIVO_XptSDIOut4Standard},
};

// Fields shared by two inputs answer this one in the reverse lookup.
constexpr int32_t kSharedFieldOwners[] = {KIVO_XptHDMIOutInput, KIVO_XptConversionModInput};

const InputRow* FindInput(int32_t input) {
  if (input < kFirstInputCrosspoint || input > kLastInputCrosspoint) return nullptr;
  return &kInputs[input - kFirstInputCrosspoint];
}

const OutputRow* FindOutput(uint32_t output) {
  if (output > kLastOutputCrosspoint || kOutputIndex[output] == 0) return nullptr;
  return &kOutputs[kOutputIndex[output] - 1];
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter because std::tolower is undefined for negative char values other
           // than EOF.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// True when `name` is one of the row's names.
template <typename Row>
bool RowHasName(const Row& row, std::string_view name) {
  constexpr std::string_view kPrefix = "KIVO_Xpt";
  // The row macros paste the prefix in front of every identifier, so this cut cannot start past
  // the end.
  const std::string_view suffix = row.identifier.substr(kPrefix.size());
  for (std::string_view candidate : {row.identifier, suffix, row.display, row.shortName}) {
    // Empty names are skipped; otherwise an empty search text would match the first row without a
    // short name.
    if (!candidate.empty() && SameTextIgnoringCase(candidate, name)) return true;
  }
  return false;
}

}  // namespace

std::string_view CrosspointInputName(int32_t input, bool display) {
  if (input == KIVO_INPUT_CROSSPOINT_INVALID)
    return display ? "???" : "KIVO_INPUT_CROSSPOINT_INVALID";
  const InputRow* row = FindInput(input);
  if (!row) return {};
  return display ? row->display : row->identifier;
}

std::string_view CrosspointOutputName(uint32_t output, bool display) {
  const OutputRow* row = FindOutput(output);
  if (!row) return {};
  return display ? row->display : row->identifier;
}

std::string_view CrosspointInputShortName(int32_t input) {
  const InputRow* row = FindInput(input);
  return row ? row->shortName : std::string_view{};
}

std::string_view CrosspointOutputShortName(uint32_t output) {
  const OutputRow* row = FindOutput(output);
  return row ? row->shortName : std::string_view{};
}

bool CrosspointInputDefined(int32_t input) { return FindInput(input) != nullptr; }
bool CrosspointOutputDefined(uint32_t output) { return FindOutput(output) != nullptr; }

XptSelectDescriptor CrosspointSelectDescriptor(int32_t input) {
  const InputRow* row = FindInput(input);
  if (!row) return {};
  return {row->field.registerNum, row->field.mask, row->field.shift, 0};
}

int32_t CrosspointInputFromDescriptor(const XptSelectDescriptor& descriptor) {
  // Catalogue descriptors have value 0, and register 0 marks an input without a field, so neither
  // case can name an input.
  if (descriptor.value != 0 || descriptor.registerNum == 0) return KIVO_INPUT_CROSSPOINT_INVALID;
  for (const StandardField& standard : kSDIOutputStandardFields) {
    if (descriptor == XptSelectDescriptor{standard.registerNum, 7, 0, 0}) return standard.input;
  }
  // This has to run before the scan, which goes in ID order and would answer 129 for the field it
  // shares with 130.
  for (int32_t owner : kSharedFieldOwners) {
    if (CrosspointSelectDescriptor(owner) == descriptor) return owner;
  }
  for (const InputRow& row : kInputs) {
    if (row.field.kind == FieldKind::kByte || row.field.kind == FieldKind::kBit) {
      if (CrosspointSelectDescriptor(row.id) == descriptor) return row.id;
    }
  }
  return KIVO_INPUT_CROSSPOINT_INVALID;
}

bool CrosspointIsRoutable(int32_t input) { return CrosspointMaxSource(input) != 0; }

uint32_t CrosspointMaxSource(int32_t input) {
  const InputRow* row = FindInput(input);
  if (!row) return 0;
  switch (row->field.kind) {
    case FieldKind::kByte:
    case FieldKind::kBit:
      // A byte field at shift 16 gives 0x00FF0000 >> 16 = 255; a single bit gives 1 wherever it
      // sits.
      return row->field.mask >> row->field.shift;
    case FieldKind::kNone:
    case FieldKind::kWholeReadOnly:
      return 0;
  }
  return 0;
}

int32_t FindInputCrosspoint(std::string_view name) {
  for (const InputRow& row : kInputs) {
    if (RowHasName(row, name)) return row.id;
  }
  return KIVO_INPUT_CROSSPOINT_INVALID;
}

// The 64-bit result leaves room for -1 beside the full range of uint32_t IDs.
int64_t FindOutputCrosspoint(std::string_view name) {
  for (const OutputRow& row : kOutputs) {
    if (RowHasName(row, name)) return row.id;
  }
  return -1;
}
