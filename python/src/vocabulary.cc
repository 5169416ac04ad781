// The video vocabulary as Python enums: each an enum.IntEnum built at import from the library's
// own name table, so a member's name is the name the library prints ("1080i 59.94", "ARGB")
// and its value the register value. One row per enum.

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "kivo/card/channel/channel_types.h"
#include "kivo/video/video_format_table.h"
#include "kivo/video/video_names.h"
#include "python/src/bindings.h"

namespace kivo::python {
namespace {

std::string_view FrameBufferFormatName(uint32_t v) {
  const auto format = static_cast<KIVOFrameBufferFormat>(v);
  const std::string_view shortName = GetFrameBufferFormatShortName(format);
  // The short name is preferred and the display name fills in where there is none. If both are
  // empty, the value gets no member.
  return shortName.empty() ? GetFrameBufferFormatDisplayName(format) : shortName;
}

std::string_view ModeName(uint32_t v) {
  // The empty text for other values follows the rule of EnumRow::memberName, under which such a
  // value has no member.
  return v == KIVOModeDisplay ? "DISPLAY" : v == KIVOModeCapture ? "CAPTURE" : "";
}

// Describes one enum for both directions: AddVocabulary makes the members from it, and ToEnum and
// FromEnum check values against it. memberName is a plain function pointer, so a lambda in the
// table must not capture anything.
struct EnumRow {
  Vocabulary kind;
  const char* name;  // the Python class name
  const char* doc;
  // One past the highest value to try, not the number of members, since values without a name are
  // skipped.
  uint32_t count;
  std::string_view (*memberName)(uint32_t);  // "" for a value without a member
  const char* what;                          // for messages: "no video format 'x'"
};

const EnumRow kEnums[] = {
    {Vocabulary::kVideoFormat, "VideoFormat",
     "Video format: standard, raster, rate and scan (KIVOVideoFormat). Members are named as "
     "the library prints them: VideoFormat['1080i 59.94'].",
     kNumVideoFormats,
     [](uint32_t v) { return GetVideoFormatName(static_cast<KIVOVideoFormat>(v)); },
     "video format"},
    {Vocabulary::kFrameBufferFormat, "FrameBufferFormat",
     "Pixel layout of a frame buffer (KIVOFrameBufferFormat): FrameBufferFormat['ARGB'], "
     "FrameBufferFormat['10BIT_YCBCR'].",
     kNumFrameBufferFormats, FrameBufferFormatName, "frame-buffer format"},
    {Vocabulary::kStandard, "Standard", "Video standard, the line structure (KIVOStandard).",
     kNumStandards, [](uint32_t v) { return GetStandardName(static_cast<KIVOStandard>(v)); },
     "standard"},
    {Vocabulary::kFrameRate, "FrameRate", "Frame rate (KIVOFrameRate): FrameRate['59.94'].",
     kNumFrameRates, [](uint32_t v) { return GetFrameRateName(static_cast<KIVOFrameRate>(v)); },
     "frame rate"},
    {Vocabulary::kMode, "Mode", "Channel mode (KIVOMode): DISPLAY plays out, CAPTURE records.", 2,
     ModeName, "channel mode"},
};

const EnumRow& RowOf(Vocabulary kind) {
  // The result is used without a check for "not found", so each Vocabulary value needs a row in
  // kEnums.
  return *std::find_if(std::begin(kEnums), std::end(kEnums),
                       [kind](const EnumRow& row) { return row.kind == kind; });
}

// The enum classes, kept for the life of the process (never destroyed after the interpreter).
py::object*& ClassOf(Vocabulary kind) {
  // Indexed by the enum's own value but sized by the table, so the Vocabulary values must run from
  // 0 without gaps. The function returns a reference to the slot so that AddVocabulary can fill
  // it.
  static py::object* classes[std::size(kEnums)] = {};
  return classes[static_cast<size_t>(kind)];
}

bool SameText(std::string_view a, std::string_view b) {
  // The lengths are compared first, so std::equal cannot read past the end of the second text. The
  // casts are needed because tolower is undefined for a negative char.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

py::object ToEnum(Vocabulary kind, uint32_t value) {
  const EnumRow& row = RowOf(kind);
  // The class is there only after AddVocabulary has run. The same test decided there which values
  // became members, so calling the class with a value that passes cannot fail.
  if (value < row.count && !row.memberName(value).empty()) return (*ClassOf(kind))(value);
  // A value without a member still reaches Python, as a plain int. IntEnum members are ints too,
  // so callers can compare either kind with a number.
  return py::int_(value);
}

uint32_t FromEnum(Vocabulary kind, py::handle value) {
  const EnumRow& row = RowOf(kind);
  if (py::isinstance<py::str>(value)) {
    const std::string text = value.cast<std::string>();
    // Exact spelling is tried over the whole table before case is ignored, so names that differ
    // only in case stay distinct.
    for (uint32_t v = 0; v < row.count; ++v)
      if (row.memberName(v) == text) return v;
    for (uint32_t v = 0; v < row.count; ++v)
      if (!row.memberName(v).empty() && SameText(row.memberName(v), text)) return v;
    throw Error(std::string("no ") + row.what + " '" + text + "' (kivo." + row.name +
                " lists them)");
  }
  // An IntEnum member is itself an int, so members and plain numbers both pass this test. Other
  // types get ArgumentError, which Python code can also catch as TypeError.
  if (!py::isinstance<py::int_>(value))
    throw ArgumentError(std::string(row.what) + " must be a kivo." + row.name +
                        ", a name or a number, not " +
                        std::string(py::str(value.get_type().attr("__name__"))));
  const long long number = value.cast<long long>();
  // The order matters: the range is checked on the wide value before it is narrowed for the name
  // lookup, so 4294967296 is refused and not taken for 0.
  if (number < 0 || number >= row.count || row.memberName(static_cast<uint32_t>(number)).empty())
    throw Error(std::string("no ") + row.what + " " + std::to_string(number));
  return static_cast<uint32_t>(number);
}

void AddVocabulary(py::module_& m) {
  py::object intEnum = py::module_::import("enum").attr("IntEnum");
  for (const EnumRow& row : kEnums) {
    py::list members;
    // Values without a name are left out, so the members can have gaps in their numbers. Each
    // value is added once, so no member is an alias of another.
    for (uint32_t v = 0; v < row.count; ++v)
      if (const std::string_view name = row.memberName(v); !name.empty())
        members.append(py::make_tuple(std::string(name), v));
    // The module is named explicitly because an enum made by a call cannot rely on finding it, and
    // pickle looks the class up by module and name.
    py::object cls = intEnum(row.name, members, py::arg("module") = "kivo");
    cls.attr("__doc__") = row.doc;
    // str() of a member is its name, as the library prints it.
    cls.attr("__str__") =
        py::cpp_function([](py::object self) { return self.attr("name"); }, py::is_method(cls));
    m.attr(row.name) = cls;
    // ToEnum takes the class from this slot, so the slot must be filled before any method that
    // returns an enum is called.
    ClassOf(row.kind) = new py::object(cls);
  }
}

}  // namespace kivo::python
