#pragma once
// CKIVOBitfile: an FPGA bitfile opened for reading. Open checks and decodes the header (design
// name, part name, date, time, configuration length) and checks every length against the file;
// the object then hands out the bytes of the whole file or of the configuration data. Make it a
// local object for the length of one operation; it owns its file and closes it when destroyed.
//
// CDesignNameToDeviceIDMapMaker fills the process-wide map from design names to device IDs
// before main and empties it at exit; DesignNameToDeviceID looks a name up in it.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

class CKIVOBitfile {
 public:
  CKIVOBitfile();
  // Closes the file.
  virtual ~CKIVOBitfile();
  CKIVOBitfile(const CKIVOBitfile&) = delete;
  CKIVOBitfile& operator=(const CKIVOBitfile&) = delete;

  // Open(std::string(path)); false for a null path.
  virtual bool Open(const char* path);
  // Closes what was open, opens `path` and decodes its header. False, with the reason in
  // GetLastError() and everything else cleared, when the file cannot be read, has no sync group
  // within its first 182 bytes, has a malformed header, or is shorter than its header says.
  virtual bool Open(const std::string& path);
  // Closes the file; clears the counts, the offset, the texts and the last error.
  virtual void Close();
  virtual std::string GetDate();
  virtual std::string GetTime();
  virtual std::string GetDesignName();
  virtual std::string GetPartName();
  // True when the design name is `deviceID`'s design name or one the device also accepts. An
  // empty design name matches no device.
  virtual bool CanFlashDevice(uint32_t deviceID);
  // DesignNameToDeviceID(GetDesignName()): -1 when the name is not in the map.
  virtual int32_t GetDesignDeviceID();
  virtual std::string GetLastError();
  // The configuration length / the file size while open; -1 when closed.
  virtual int32_t GetProgramStreamLength();
  virtual int32_t GetFileStreamLength();
  // Copies up to `count` further bytes of the configuration data (which starts right after the
  // configuration length) into `buffer`; each call continues where the last one ended. Answers
  // the bytes copied (0 at the end), or -1 when closed or the file ends early.
  virtual int32_t GetProgramByteStream(uint8_t* buffer, uint32_t count);
  // The same over the whole file, from its first byte. A short file sets the last error.
  virtual int32_t GetFileByteStream(uint8_t* buffer, uint32_t count);
  // Appends the leading run of letters, digits and underscores of `field` to the design name.
  virtual void SetDesignName(const char* field);
  // True when the header bytes read so far end with the first six bytes of the sync group.
  virtual bool FindSyncWord();
  // Decodes the header bytes. Answers the error text ("" on success), also stored in `error`;
  // `tail` becomes the number of header bytes after the start of the configuration data.
  virtual std::string ParseHeader(std::string& error, int32_t& tail);
  // Clears the open flag, then Close.
  virtual void Init();

  // File offset of the configuration data while open, else 0.
  uint32_t GetProgramStreamOffset() const { return _programStreamOffset; }

 protected:
  std::ifstream _file;
  std::vector<uint8_t> _headerBytes;
  int32_t _programStreamOffset = 0;
  std::string _date;
  std::string _time;
  std::string _designName;
  std::string _partName;
  std::string _lastError;
  uint32_t _configurationLength = 0;
  uint32_t _fileSize = 0;
  bool _open = false;
  uint32_t _programStreamCount = 0;
  uint32_t _fileStreamCount = 0;

 private:
  // Reads up to `count` bytes from `offset + *counted` while *counted < `limit`; answers the
  // number read, or -1 when the file ends first.
  int32_t ReadStream(uint8_t* buffer, uint32_t count, uint32_t offset, uint32_t limit,
                     uint32_t& counted);
  // Close, then keep `error` as the last error; answers false.
  bool Fail(const std::string& error);
};

// Fills the design-name map before main and empties it at exit (one static object).
class CDesignNameToDeviceIDMapMaker {
 public:
  CDesignNameToDeviceIDMapMaker();
  virtual ~CDesignNameToDeviceIDMapMaker();
};

// The design name within a design field's text: its leading run of letters, digits and
// underscores ("top_a;UserID=0" gives "top_a").
std::string DesignNameFromField(const std::string& field);

// The device ID the map holds for `designName` (case-sensitive), or -1.
int32_t DesignNameToDeviceID(const std::string& designName);
// Number of names in the map.
size_t DesignNameMapSize();
