#include "kivo/sim/sim_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "kivo/hardware/device_caps.h"
#include "kivo/hardware/device_table.h"
#include "kivo/sim/sim_audio.h"
#include "kivo/sim/sim_design.h"
#include "kivo/sim/sim_engine.h"
#include "kivo/sim/sim_flash.h"
#include "kivo/sim/sim_inputs.h"
#include "kivo/sim/sim_lut.h"

namespace kivo::sim {
namespace {

constexpr const char* kCardPrefix = "card-";
constexpr const char* kCardSuffix = ".kivo";
constexpr const char* kDefaultModel = "PellinTempest";

// Mappings made by this process stay until the process ends (a card's control area is a few
// pages), so that opening a card costs no new mmap. A file replaced under the same name (other
// inode) gets a fresh mapping.
struct MappingCache {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<SimMapping>> byPath;
};

MappingCache& Cache() {
  static MappingCache cache;
  return cache;
}

bool IsCardFileName(const char* name) {
  size_t len = std::strlen(name), pre = std::strlen(kCardPrefix), suf = std::strlen(kCardSuffix);
  return len > pre + suf && std::strncmp(name, kCardPrefix, pre) == 0 &&
         std::strcmp(name + len - suf, kCardSuffix) == 0;
}

std::vector<std::string> ScanCards(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* entry = readdir(d))
      if (IsCardFileName(entry->d_name)) names.push_back(entry->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  for (auto& name : names) name = dir + "/" + name;
  return names;
}

bool MakeDirectory(const std::string& dir) {
  std::string partial;
  for (size_t pos = 0; pos != std::string::npos;) {
    pos = dir.find('/', pos + 1);
    partial = dir.substr(0, pos);
    if (!partial.empty() && mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Why `st` (of a directory entry, not followed) may not be used as the card directory; empty
// when it may.
std::string DirectoryProblem(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return "it is not a directory";
  if (st.st_uid != geteuid())
    return "it belongs to user " + std::to_string(st.st_uid) + ", not to you";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", st.st_mode & 07777);
    return std::string("other users can write to it (mode ") + mode + ")";
  }
  return "";
}

// The size a card image must have for everything its header places in it, or 0 when the
// header's layout is impossible (the reason in *why).
uint64_t NeededImageBytes(const SimCardHeader& h, std::string* why) {
  constexpr uint64_t kPage = 4096, kMaxRegion = uint64_t{1} << 36;
  if (h.frameMemoryOffset < kFrameMemoryOffset || h.frameMemoryOffset % kPage ||
      h.frameMemorySize > kMaxRegion) {
    *why = "its frame memory lies outside the image's layout";
    return 0;
  }
  uint64_t needed = std::max<uint64_t>(kFrameMemoryOffset, h.frameMemoryOffset + h.frameMemorySize);
  if (h.flashSize != 0) {
    if (h.flashSize != kFlashChipBytes || h.flashOffset % kPage ||
        h.flashOffset < h.frameMemoryOffset + h.frameMemorySize || h.flashOffset > kMaxRegion) {
      *why = "its configuration flash lies outside the image's layout";
      return 0;
    }
    needed = std::max(needed, h.flashOffset + h.flashSize);
  }
  return needed;
}

// Why a directory entry whose status (not followed) is `st` cannot be a card image of the
// user's; empty when it may be.
std::string FileProblem(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "a symbolic link, not a card image";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (st.st_uid != geteuid())
    return "it belongs to user " + std::to_string(st.st_uid) + ", not to you";
  return "";
}

// Why the image open at `fd` (whose status is `st`) cannot be used, empty when it can; reads
// its header into `header`.
std::string ImageProblem(int fd, const struct stat& st, SimCardHeader& header,
                         uint64_t& neededBytes) {
  if (std::string problem = FileProblem(st); !problem.empty()) return problem;
  if (static_cast<uint64_t>(st.st_size) < kControlMapSize ||
      pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
    return "not a card image (" + std::to_string(st.st_size) + " bytes)";
  if (header.magic != kSimMagic) return "not a card image";
  if (header.layoutVersion != kSimLayoutVersion)
    return "a card image of layout version " + std::to_string(header.layoutVersion) +
           ", this driver reads version " + std::to_string(kSimLayoutVersion) +
           " (remove the card and create it again)";
  std::string why;
  neededBytes = NeededImageBytes(header, &why);
  if (neededBytes == 0) return "damaged card image: " + why;
  if (static_cast<uint64_t>(st.st_size) < neededBytes)
    return "damaged card image: it is " + std::to_string(st.st_size) +
           " bytes long, its layout needs " + std::to_string(neededBytes);
  return "";
}

// A serial number text of eight characters, stored in registers 54 and 55.
void SeedSerialNumber(const SimCardView& card, uint32_t boardSequence) {
  char text[9];
  std::snprintf(text, sizeof text, "SIM%05u", boardSequence % 100000);
  uint32_t low = 0, high = 0;
  for (int i = 3; i >= 0; --i) low = (low << 8) | static_cast<uint8_t>(text[i]);
  for (int i = 7; i >= 4; --i) high = (high << 8) | static_cast<uint8_t>(text[i]);
  StoreWord(card.regs->main[54], low);
  StoreWord(card.regs->main[55], high);
}

uint32_t SequenceOf(const std::string& path) {
  const char* name = std::strrchr(path.c_str(), '/');
  name = name ? name + 1 : path.c_str();
  return static_cast<uint32_t>(std::strtoul(name + std::strlen(kCardPrefix), nullptr, 10));
}

}  // namespace

std::string CardDirectory() {
  if (const char* dir = std::getenv("KIVO_SIM_DIR"); dir && *dir) return dir;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
    return std::string(runtime) + "/kivo";
  return "/tmp/kivo-" + std::to_string(getuid());
}

SimMapping::~SimMapping() {
  if (base_) munmap(base_, kControlMapSize);
  if (frameBase_) munmap(frameBase_, frameSize_);
  if (fd_ >= 0) close(fd_);
}

bool SimMapping::Intact() const {
  struct stat st {};
  return fstat(fd_, &st) == 0 && static_cast<uint64_t>(st.st_size) >= neededBytes_;
}

uint8_t* SimMapping::frameMemory() const {
  std::call_once(frameOnce_, [this] { MapFrameMemory(); });
  return frameBase_;
}

uint64_t SimMapping::frameMemorySize() const {
  std::call_once(frameOnce_, [this] { MapFrameMemory(); });
  return frameSize_;
}

// Frame memory is mapped once per process and card, so transfers touch pages that are already
// mapped. The range must lie inside the file (a touch past its end would fault), and the file
// must still be the image this mapping was made of.
void SimMapping::MapFrameMemory() const {
  const uint64_t offset = frameOffset_, size = frameBytes_;
  if (size == 0 || !Intact()) return;
  void* frames =
      mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, static_cast<off_t>(offset));
  if (frames != MAP_FAILED) {
    frameBase_ = static_cast<uint8_t*>(frames);
    frameSize_ = size;
  }
}

std::shared_ptr<SimMapping> MapCard(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<SimMapping> {
    if (error) *error = path + ": " + why;
    return nullptr;
  };
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return fail("no card image there");
  if (std::string problem = FileProblem(st); !problem.empty()) return fail(problem);

  auto& cache = Cache();
  std::lock_guard lock(cache.mutex);
  // A mapping made before serves again while its file is the same, still whole and its header
  // unchanged; otherwise the image is checked afresh.
  if (auto it = cache.byPath.find(path); it != cache.byPath.end()) {
    const auto& mapping = it->second;
    const SimCardHeader& h = *mapping->view_.header;
    if (mapping->device_ == st.st_dev && mapping->inode_ == st.st_ino && S_ISREG(st.st_mode) &&
        static_cast<uint64_t>(st.st_size) >= mapping->neededBytes_ &&
        LoadWord(h.magic) == kSimMagic && LoadWord(h.layoutVersion) == kSimLayoutVersion &&
        h.frameMemoryOffset == mapping->frameOffset_ &&
        h.frameMemorySize == mapping->frameBytes_ && h.flashOffset == mapping->flashOffset_ &&
        h.flashSize == mapping->flashBytes_)
      return mapping;
  }

  // Never through a symbolic link: the image must be the user's own regular file.
  const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  SimCardHeader header{};
  uint64_t neededBytes = 0;
  const std::string problem =
      fstat(fd, &st) != 0 ? std::strerror(errno) : ImageProblem(fd, st, header, neededBytes);
  if (!problem.empty()) {
    close(fd);
    return fail(problem);
  }
  void* base = mmap(nullptr, kControlMapSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) {
    close(fd);
    return fail(std::string("cannot map it: ") + std::strerror(errno));
  }

  std::shared_ptr<SimMapping> mapping(new SimMapping());
  mapping->path_ = path;
  mapping->base_ = base;
  mapping->fd_ = fd;
  mapping->device_ = st.st_dev;
  mapping->inode_ = st.st_ino;
  mapping->neededBytes_ = neededBytes;
  // Where the frame memory lies is taken from the header as it was checked.
  mapping->frameOffset_ = header.frameMemoryOffset;
  mapping->frameBytes_ = header.frameMemorySize;
  mapping->flashOffset_ = header.flashOffset;
  mapping->flashBytes_ = header.flashSize;
  mapping->view_.header = static_cast<SimCardHeader*>(base);
  mapping->view_.regs =
      reinterpret_cast<SimRegisterFile*>(static_cast<char*>(base) + kRegisterFileOffset);
  cache.byPath[path] = mapping;
  return mapping;
}

std::string CardDirectoryProblem(bool create) {
  const std::string dir = CardDirectory();
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) {
    if (errno != ENOENT || !create) return "";
    if (!MakeDirectory(dir) || lstat(dir.c_str(), &st) != 0)
      return "cannot create the card directory " + dir + ": " + std::strerror(errno);
  }
  const std::string why = DirectoryProblem(st);
  if (why.empty()) return "";
  return "the card directory " + dir + " cannot be used: " + why +
         " (set KIVO_SIM_DIR to a directory of your own that only you can write)";
}

std::vector<std::string> ListCards(std::string* error) {
  const std::string dir = CardDirectory();
  if (std::string problem = CardDirectoryProblem(true); !problem.empty()) {
    if (error) *error = problem;
    return {};
  }
  std::vector<std::string> cards = ScanCards(dir);
  if (!cards.empty()) return cards;

  uint32_t model = DEVICE_ID_PELLIN_TEMPEST;
  const char* wanted = std::getenv("KIVO_SIM_DEVICE");
  if (!DeviceIDFromText(wanted && *wanted ? wanted : kDefaultModel, &model))
    DeviceIDFromText(kDefaultModel, &model);
  std::string failure;
  if (CreateCard(model, "", &failure, PowerOnOfNewCards()).empty() && error) *error = failure;
  return ScanCards(dir);
}

int BoardOfCard(const std::string& path) {
  const std::vector<std::string> cards = ListCards();
  const auto found = std::find(cards.begin(), cards.end(), path);
  return found == cards.end() ? -1 : static_cast<int>(found - cards.begin());
}

std::string CreateCard(uint32_t deviceId, const std::string& slot, std::string* error,
                       PowerOn powerOn) {
  const std::string dir = CardDirectory();
  if (std::string problem = CardDirectoryProblem(true); !problem.empty()) {
    *error = problem;
    return "";
  }
  if (slot.size() >= sizeof(SimCardHeader::slot)) {
    *error = "slot text too long: " + slot;
    return "";
  }
  std::vector<std::string> existing = ScanCards(dir);
  uint32_t sequence = existing.empty() ? 0 : SequenceOf(existing.back()) + 1;

  // Frame memory holds the device's frame units and reaches up to its memory top, where
  // top-down transfers count from.
  const uint64_t frameBytes = std::max<uint64_t>(
      uint64_t{DeviceCountFrameUnits(deviceId)} * 0x800000, DeviceMemoryTop(deviceId));
  for (;; ++sequence) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%04u%s", kCardPrefix, sequence, kCardSuffix);
    const std::string path = dir + "/" + name;
    // A temporary name of its own, created new (never an existing file or link).
    std::string temp = path + ".new-XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
      *error = "cannot create " + temp + ": " + std::strerror(errno);
      return "";
    }
    // Frame memory and flash stay sparse: only written pages take disk space.
    const uint64_t flashOffset = kFrameMemoryOffset + frameBytes;
    if (ftruncate(fd, static_cast<off_t>(flashOffset + kFlashChipBytes)) != 0) {
      *error = "cannot size " + temp + ": " + std::strerror(errno);
      close(fd);
      unlink(temp.c_str());
      return "";
    }
    SimCardHeader header{};
    header.magic = kSimMagic;
    header.layoutVersion = kSimLayoutVersion;
    header.deviceId = deviceId;
    std::memcpy(header.slot, slot.data(), slot.size());
    header.frameMemoryOffset = kFrameMemoryOffset;
    header.frameMemorySize = frameBytes;
    header.flashOffset = flashOffset;
    header.flashSize = kFlashChipBytes;
    for (uint32_t i = 0; i < kMaxRegisterFaults; ++i)
      header.failRead[i] = header.failWrite[i] = kNoRegister;
    bool written = pwrite(fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
    // A booted card's flash holds its installed bitfile (the array stores bytes complemented).
    if (written && powerOn == PowerOn::kBooted) {
      std::vector<uint8_t> bitfile = InstalledBitfile(deviceId);
      for (uint8_t& byte : bitfile) byte = static_cast<uint8_t>(~byte);
      written = pwrite(fd, bitfile.data(), bitfile.size(), static_cast<off_t>(flashOffset)) ==
                static_cast<ssize_t>(bitfile.size());
    }
    close(fd);
    // Publish the image complete under its final name; never replace an existing card.
    if (!written || link(temp.c_str(), path.c_str()) != 0) {
      int err = errno;
      unlink(temp.c_str());
      if (written && err == EEXIST) continue;
      *error = "cannot create " + path + ": " + std::strerror(err);
      return "";
    }
    unlink(temp.c_str());
    auto mapping = MapCard(path, error);
    if (!mapping) return "";
    ResetCard(mapping->view(), powerOn);
    SeedSerialNumber(mapping->view(), sequence + 1);
    return path;
  }
}

bool RemoveCard(const std::string& path, std::string* error) {
  if (unlink(path.c_str()) != 0) {
    *error = "cannot remove " + path + ": " + std::strerror(errno);
    return false;
  }
  // The pictures its inputs carried go with it.
  for (uint32_t input = 0; input < kNumDeviceInputs; ++input)
    unlink(SimInputImagePath(path, input).c_str());
  return true;
}

bool ArmRegisterFault(const SimCardView& card, bool write, uint32_t reg) {
  SimCardHeader& header = *card.header;
  uint32_t(&list)[kMaxRegisterFaults] = write ? header.failWrite : header.failRead;
  for (uint32_t i = 0; i < kMaxRegisterFaults; ++i)
    if (LoadWord(list[i]) == reg) return true;
  for (uint32_t i = 0; i < kMaxRegisterFaults; ++i) {
    if (LoadWord(list[i]) == kNoRegister) {
      StoreWord(list[i], reg);
      StoreWord(header.faultsArmed, LoadWord(header.faultsArmed) + 1);
      return true;
    }
  }
  return false;
}

void ClearRegisterFaults(const SimCardView& card) {
  SimCardHeader& header = *card.header;
  StoreWord(header.faultsArmed, 0);
  for (uint32_t i = 0; i < kMaxRegisterFaults; ++i) {
    StoreWord(header.failRead[i], kNoRegister);
    StoreWord(header.failWrite[i], kNoRegister);
  }
}

void ResetCard(const SimCardView& card, PowerOn powerOn) {
  uint32_t serialLow = LoadWord(card.regs->main[54]);
  uint32_t serialHigh = LoadWord(card.regs->main[55]);
  auto clear = [](uint32_t* words, size_t count) {
    for (size_t i = 0; i < count; ++i) StoreWord(words[i], 0);
  };
  clear(card.regs->main, kMainRegisterCount);
  clear(card.regs->sdi, kSdiRegisterCount);
  clear(card.regs->block, kBlockRegisterCount);
  clear(card.regs->virtualRegs, kVirtualRegisterCount);
  ResetLutMemory(card);
  StoreWord(card.regs->main[50], card.header->deviceId);
  StoreWord(card.regs->main[54], serialLow);
  StoreWord(card.regs->main[55], serialHigh);
  StoreWord(card.regs->virtualRegs[10002 - kVirtualRegisterFirst], kSimDriverVersion);

  SimCardHeader& h = *card.header;
  StoreWord(h.unplugged, 0);
  StoreWord(h.latencyUs, 0);
  StoreWord(h.refuseMessages, 0);
  StoreWord(h.faultsArmed, 0);
  for (uint32_t i = 0; i < kMaxRegisterFaults; ++i) {
    StoreWord(h.failRead[i], kNoRegister);
    StoreWord(h.failWrite[i], kNoRegister);
  }
  for (uint32_t& word : h.interruptEnable) StoreWord(word, 0);
  for (uint32_t& count : h.interruptCount) StoreWord(count, 0);
  ResetEngine(card);
  ResetSimInputs(card);
  ResetSimAudio(card);
  ResetFlash(card);
  ResetSimDesign(card);
  if (powerOn == PowerOn::kBooted) BootRegisters(card);
}

std::string InstanceIdFor(const std::string& path, const SimCardHeader& header) {
  std::string id = "SIM\\KIVO\\CARD" + std::to_string(SequenceOf(path));
  char slot[sizeof header.slot + 1] = {};
  std::memcpy(slot, header.slot, sizeof header.slot);
  if (slot[0]) id += std::string("&") + slot;
  return id;
}

}  // namespace kivo::sim
