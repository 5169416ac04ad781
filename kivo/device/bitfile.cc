// CKIVOBitfile: opening a bitfile, decoding its header and reading its bytes.

#include "kivo/device/bitfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "kivo/hardware/bitfile_format.h"
#include "kivo/hardware/design_names.h"

using namespace kivo;

namespace {

// The header fields in file order; 'e' holds the configuration length instead of a text.
constexpr char kTextKeys[] = {'a', 'b', 'c', 'd'};
constexpr const char* kTextFieldNames[] = {"design name", "part name", "date", "time"};

// The text of a field: its bytes up to the first NUL, never past the field.
std::string FieldText(const uint8_t* field, size_t length) {
  const char* text = reinterpret_cast<const char*>(field);
  return std::string(text, strnlen(text, length));
}

std::string KeyError(size_t nearOffset, char expected, uint8_t got) {
  return "ParseHeader failed at or near byte offset " + std::to_string(nearOffset) +
         ", expected '" + expected + "', instead got '" + static_cast<char>(got) + "'";
}

std::string UnterminatedError(size_t offset, char key, uint32_t length) {
  return "ParseHeader failed at or near byte offset " + std::to_string(offset) + ", field '" + key +
         "' (" + kTextFieldNames[key - 'a'] + ") holds no NUL within its " +
         std::to_string(length) + (length == 1 ? " byte" : " bytes");
}

std::string OverrunError(size_t offset, char key) {
  return "ParseHeader failed at or near byte offset " + std::to_string(offset) + ", field '" + key +
         "' runs past the end of the header";
}

uint32_t BigEndian(const uint8_t* bytes, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

CKIVOBitfile::CKIVOBitfile() { Init(); }

CKIVOBitfile::~CKIVOBitfile() { Close(); }

bool CKIVOBitfile::Open(const char* path) {
  if (!path) return Fail("Unable to open bitfile");
  return Open(std::string(path));
}

bool CKIVOBitfile::Open(const std::string& path) {
  Close();
  _headerBytes.clear();

  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Fail("Unable to open bitfile");
  if (static_cast<uint64_t>(st.st_size) > std::numeric_limits<int32_t>::max())
    return Fail("Bitfile too large: " + std::to_string(st.st_size) + " bytes");
  _fileSize = static_cast<uint32_t>(st.st_size);
  _file.open(path, std::ios::binary | std::ios::in);
  if (!_file.is_open()) return Fail("Unable to open bitfile");

  // The header ends with the first six bytes of the sync group.
  char byte;
  while (_headerBytes.size() < kBitfileMaxHeaderBytes && _file.get(byte)) {
    _headerBytes.push_back(static_cast<uint8_t>(byte));
    if (_headerBytes.size() >= 5 && FindSyncWord()) break;
  }
  if (!FindSyncWord()) return Fail("Couldn't find bit file sync word");

  std::string error;
  int32_t tail = 0;
  if (!ParseHeader(error, tail).empty()) return Fail(error);
  _programStreamOffset = static_cast<int32_t>(_headerBytes.size()) - tail;

  const uint64_t end = uint64_t{static_cast<uint32_t>(_programStreamOffset)} + _configurationLength;
  if (end > _fileSize)
    return Fail("Bitfile shorter than its header says: " + std::to_string(_configurationLength) +
                " bytes of configuration data from byte " + std::to_string(_programStreamOffset) +
                " need " + std::to_string(end) + " bytes, the file has " +
                std::to_string(_fileSize));
  _open = true;
  return true;
}

bool CKIVOBitfile::Fail(const std::string& error) {
  Close();
  _lastError = error;
  return false;
}

void CKIVOBitfile::Close() {
  if (_file.is_open()) _file.close();
  _file.clear();
  _open = false;
  _programStreamCount = 0;
  _fileStreamCount = 0;
  _programStreamOffset = 0;
  _lastError.clear();
  _partName.clear();
  _designName.clear();
  _time.clear();
  _date.clear();
}

std::string CKIVOBitfile::GetDate() { return _date; }
std::string CKIVOBitfile::GetTime() { return _time; }
std::string CKIVOBitfile::GetDesignName() { return _designName; }
std::string CKIVOBitfile::GetPartName() { return _partName; }

bool CKIVOBitfile::CanFlashDevice(uint32_t deviceID) {
  if (_designName.empty()) return false;
  if (_designName == DeviceDesignName(deviceID)) return true;
  for (const std::string& name : DeviceAcceptedDesignNames(deviceID))
    if (_designName == name) return true;
  return false;
}

int32_t CKIVOBitfile::GetDesignDeviceID() { return DesignNameToDeviceID(GetDesignName()); }

std::string CKIVOBitfile::GetLastError() { return _lastError; }

int32_t CKIVOBitfile::GetProgramStreamLength() {
  return _open ? static_cast<int32_t>(_configurationLength) : -1;
}

int32_t CKIVOBitfile::GetFileStreamLength() { return _open ? static_cast<int32_t>(_fileSize) : -1; }

int32_t CKIVOBitfile::ReadStream(uint8_t* buffer, uint32_t count, uint32_t offset, uint32_t limit,
                                 uint32_t& counted) {
  if (!_open || (!buffer && count)) return -1;
  const uint32_t wanted = std::min<uint64_t>(count, limit - counted);
  if (wanted == 0) return 0;
  _file.clear();
  _file.seekg(static_cast<std::streamoff>(offset) + counted);
  _file.read(reinterpret_cast<char*>(buffer), wanted);
  const auto got = static_cast<uint32_t>(_file.gcount());
  counted += got;
  return got == wanted ? static_cast<int32_t>(got) : -1;
}

int32_t CKIVOBitfile::GetProgramByteStream(uint8_t* buffer, uint32_t count) {
  const int32_t result = ReadStream(buffer, count, static_cast<uint32_t>(_programStreamOffset),
                                    _configurationLength, _programStreamCount);
  if (result < 0 && _open) std::printf("Unexpected EOF at %u bytes!\n", _programStreamCount);
  return result;
}

int32_t CKIVOBitfile::GetFileByteStream(uint8_t* buffer, uint32_t count) {
  const int32_t result = ReadStream(buffer, count, 0, _fileSize, _fileStreamCount);
  if (result < 0 && _open)
    _lastError = "Unexpected EOF at " + std::to_string(_fileStreamCount) + "bytes";
  return result;
}

std::string DesignNameFromField(const std::string& field) {
  size_t end = 0;
  for (; end < field.size(); ++end) {
    const char c = field[end];
    const bool wordChar =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!wordChar) break;
  }
  return field.substr(0, end);
}

void CKIVOBitfile::SetDesignName(const char* field) {
  if (field) _designName += DesignNameFromField(field);
}

bool CKIVOBitfile::FindSyncWord() {
  const size_t n = _headerBytes.size();
  return n >= 6 && std::memcmp(_headerBytes.data() + n - 6, kBitfileSyncGroup, 6) == 0;
}

std::string CKIVOBitfile::ParseHeader(std::string& error, int32_t& tail) {
  tail = 0;
  const uint8_t* bytes = _headerBytes.data();
  const size_t size = _headerBytes.size();
  auto fail = [&](std::string text) {
    error = std::move(text);
    return error;
  };
  if (size < sizeof kBitfilePrefix || std::memcmp(bytes, kBitfilePrefix, sizeof kBitfilePrefix))
    return fail("ParseHeader failed, byte mismatch in first 13 bytes");

  // A wrong key is reported "at or near" an offset that lies k bytes before the k-th key.
  size_t pos = sizeof kBitfilePrefix;
  std::string texts[4];
  for (size_t k = 0; k <= 4; ++k) {
    const char key = k < 4 ? kTextKeys[k] : 'e';
    const size_t lengthBytes = k < 4 ? 2 : 4;
    if (pos >= size) return fail(OverrunError(pos, key));
    if (bytes[pos] != key) return fail(KeyError(pos - k, key, bytes[pos]));
    if (size - pos - 1 < lengthBytes) return fail(OverrunError(pos, key));
    const uint32_t length = BigEndian(bytes + pos + 1, lengthBytes);
    pos += 1 + lengthBytes;
    if (k == 4) {
      _configurationLength = length;
      break;
    }
    if (size - pos < length) return fail(OverrunError(pos - 1 - lengthBytes, key));
    if (!std::memchr(bytes + pos, 0, length))
      return fail(UnterminatedError(pos - 1 - lengthBytes, key, length));
    texts[k] = FieldText(bytes + pos, length);
    pos += length;
  }
  SetDesignName(texts[0].c_str());
  _partName = texts[1];
  _date = texts[2];
  _time = texts[3];
  // The configuration data starts right after the configuration length.
  tail = static_cast<int32_t>(size - pos);
  error.clear();
  return error;
}

void CKIVOBitfile::Init() {
  _open = false;
  Close();
}
