// The card directory and card images as untrusted input: a directory another user made or
// planted links in is refused (tested as a second user when run as root), a damaged image is
// refused with its reason before anything is mapped, keeps its board number so that nothing is
// written to another card, and neither kivoctl nor kivod crashes on it, also when the image is
// cut short while it is open.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kivo/card/card.h"
#include "kivo/sim/sim_store.h"
#include "tests/remote/remote_test_support.h"
#include "tests/support/kivoctl_run.h"
#include "tests/support/sim_card.h"

namespace {

namespace fs = std::filesystem;
using kivo::testing::RunKivoctl;
using kivo::testing::ToolResult;

constexpr int kFileOctet = 35;

// The first `bytes` bytes of a file (all of a small one).
std::string Slurp(const std::string& path, size_t bytes = 1 << 20) {
  std::ifstream in(path, std::ios::binary);
  std::string text(bytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(bytes));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

void Put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// ---- The card directory ---------------------------------------------------------------------

class CardDirectory : public kivo::testing::SimCardTest {
 protected:
  // Points KIVO_SIM_DIR at `dir` (made by `make`), then expects every way in to refuse it
  // with a line that names it and says `why`, creating nothing.
  void ExpectRefused(const std::string& dir, const std::function<void()>& make,
                     const std::string& why) {
    make();
    setenv("KIVO_SIM_DIR", dir.c_str(), 1);
    const std::string problem = kivo::sim::CardDirectoryProblem(true);
    EXPECT_NE(problem.find(dir), std::string::npos) << problem;
    EXPECT_NE(problem.find(why), std::string::npos) << problem;
    std::string error;
    EXPECT_TRUE(kivo::sim::ListCards(&error).empty());
    EXPECT_EQ(error, problem);
    EXPECT_EQ(kivo::sim::CreateCard(0x10538200, "", &error), "");
    const ToolResult create = RunKivoctl("sim create");
    EXPECT_NE(create.status, 0);
    EXPECT_NE(create.err.find(why), std::string::npos) << create.err;
    EXPECT_NE(RunKivoctl("info").status, 0);
    setenv("KIVO_SIM_DIR", sim_dir_.path().c_str(), 1);
  }
  std::string In(const char* name) const { return sim_dir_.path() + "/" + name; }
};

TEST_F(CardDirectory, AMissingDirectoryIsCreatedPrivate) {
  const std::string dir = In("new/cards");
  setenv("KIVO_SIM_DIR", dir.c_str(), 1);
  ASSERT_EQ(kivo::sim::ListCards().size(), 1u);
  struct stat st {};
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
  setenv("KIVO_SIM_DIR", sim_dir_.path().c_str(), 1);
}

TEST_F(CardDirectory, ADirectoryOthersCouldChangeIsRefused) {
  const std::string open = In("open"), link = In("link"), file = In("file");
  ExpectRefused(open, [&] { mkdir(open.c_str(), 0700), chmod(open.c_str(), 0777); },
                "other users can write to it (mode 0777)");
  ExpectRefused(link, [&] { fs::create_directory(In("real")), symlink(In("real").c_str(),
                                                                      link.c_str()); },
                "it is a symbolic link");
  ExpectRefused(file, [&] { Put(file, "x"); }, "it is not a directory");
  EXPECT_TRUE(fs::is_empty(In("real")));
}

TEST_F(CardDirectory, ImagesAreNeverReachedThroughALink) {
  kivo::testing::SimCard card(0x10538200);
  const std::string victim = In("victim.txt");
  Put(victim, "precious");
  symlink(victim.c_str(), In("card-0001.kivo").c_str());
  std::string error;
  EXPECT_EQ(kivo::sim::MapCard(In("card-0001.kivo"), &error), nullptr);
  EXPECT_NE(error.find("a symbolic link"), std::string::npos) << error;
  // The link keeps board number 1: creating a card takes board 2 and leaves the file alone.
  const ToolResult create = RunKivoctl("sim create");
  EXPECT_EQ(create.status, 0) << create.err;
  EXPECT_NE(create.out.find("created board 2"), std::string::npos) << create.out;
  EXPECT_EQ(Slurp(victim), "precious");
  EXPECT_NE(RunKivoctl("-b 1 write 51 1").status, 0);
  EXPECT_EQ(Slurp(victim), "precious");
}

// A second user for the test's lifetime (useradd; userdel afterwards). Only root can make one.
class SecondUser {
 public:
  SecondUser() {
    if (geteuid() != 0) return;
    const std::string name = "kivot" + std::to_string(getpid());
    if (std::system(("useradd -M -s /usr/sbin/nologin " + name + " 2>/dev/null").c_str()) != 0)
      return;
    name_ = name;
    if (const passwd* pw = getpwnam(name_.c_str())) uid_ = pw->pw_uid, gid_ = pw->pw_gid;
  }
  ~SecondUser() {
    if (!name_.empty()) std::system(("userdel " + name_ + " 2>/dev/null").c_str());
  }
  bool exists() const { return uid_ != 0; }
  uid_t uid() const { return uid_; }

  // Runs kivoctl as this user with the default card directory (no KIVO_SIM_DIR or
  // XDG_RUNTIME_DIR): /tmp/kivo-<uid>.
  ToolResult Kivoctl(const std::string& args) const {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
      dup2(out[1], 1), dup2(err[1], 2);
      unsetenv("KIVO_SIM_DIR"), unsetenv("XDG_RUNTIME_DIR");
      if (setgroups(0, nullptr) != 0 || setgid(gid_) != 0 || setuid(uid_) != 0) _exit(126);
      const char* dir = std::getenv("KIVO_TOOLS_DIR");
      const std::string command = std::string(dir ? dir : ".") + "/kivoctl " + args;
      execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
      _exit(127);
    }
    close(out[1]), close(err[1]);
    ToolResult result;
    for (auto [fd, text] : {std::pair{out[0], &result.out}, std::pair{err[0], &result.err}}) {
      char chunk[4096];
      for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) text->append(chunk, n);
      close(fd);
    }
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
  }

 private:
  std::string name_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

TEST(CardDirectoryOfAnotherUser, PlantedDirectoryAndLinksAreRefusedAndNothingIsOverwritten) {
  SecondUser victim;
  if (!victim.exists()) GTEST_SKIP() << "needs root to create a second user (useradd)";
  // The victim's own file, and the directory the victim's tools would use, made first by
  // someone else (root here) with mode 0777 and a planted temporary name.
  const std::string mine = "/tmp/kivo-victim-" + std::to_string(getpid());
  Put(mine, "precious");
  ASSERT_EQ(chown(mine.c_str(), victim.uid(), 0), 0);
  const std::string dir = "/tmp/kivo-" + std::to_string(victim.uid());
  fs::remove_all(dir);
  ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
  chmod(dir.c_str(), 0777);
  symlink(mine.c_str(), (dir + "/card-0000.kivo.new").c_str());
  EXPECT_EQ(victim.Kivoctl("list").status, 2);
  for (const char* args : {"sim create", "info"}) {
    const ToolResult r = victim.Kivoctl(args);
    EXPECT_GT(r.status, 0) << args;
    EXPECT_NE(r.err.find("the card directory " + dir + " cannot be used: it belongs to user 0"),
              std::string::npos)
        << args << ": " << r.err;
  }
  EXPECT_EQ(Slurp(mine), "precious");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1);  // only the planted link

  // A link in place of the directory is refused too.
  fs::remove_all(dir);
  ASSERT_EQ(symlink("/tmp", dir.c_str()), 0);
  const ToolResult linked = victim.Kivoctl("sim create");
  EXPECT_NE(linked.err.find("it is a symbolic link"), std::string::npos) << linked.err;
  fs::remove(dir);

  // With nobody in the way, the victim's first use makes a private directory and a card.
  const ToolResult fresh = victim.Kivoctl("sim list");
  EXPECT_EQ(fresh.status, 0) << fresh.err;
  struct stat st {};
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, victim.uid());
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // An image the victim does not own is refused.
  const std::string image = dir + "/card-0000.kivo";
  ASSERT_EQ(chown(image.c_str(), 0, 0), 0);
  const ToolResult foreign = victim.Kivoctl("sim list");
  EXPECT_NE(foreign.out.find("belongs to user 0"), std::string::npos) << foreign.out << foreign.err;
  fs::remove_all(dir);
  fs::remove(mine);
}

// ---- Damaged images -------------------------------------------------------------------------

class DamagedImages : public kivo::testing::SimCardTest {
 protected:
  // Board 0 is the one damaged, board 1 stays whole.
  kivo::testing::SimCard board0_{0x10538200};
  kivo::testing::SimCard board1_{0x10538200};
  uint64_t Size() const { return fs::file_size(board0_.path()); }
  void Cut(uint64_t bytes) { ASSERT_EQ(truncate(board0_.path().c_str(), bytes), 0); }
  void Poke(size_t offset, uint64_t value, size_t bytes) {
    const int fd = open(board0_.path().c_str(), O_WRONLY);
    ASSERT_EQ(pwrite(fd, &value, bytes, offset), static_cast<ssize_t>(bytes));
    close(fd);
  }
};

TEST_F(DamagedImages, EveryDamageIsRefusedWithItsReasonBeforeMapping) {
  using H = kivo::sim::SimCardHeader;
  struct Damage {
    const char* what;
    std::function<void()> apply;
    const char* reason;
  };
  const uint64_t whole = Size();
  const std::vector<Damage> damages = {
      {"cut to half", [&] { Cut(whole / 2); }, "its layout needs"},
      {"cut into the registers", [&] { Cut(100000); }, "not a card image"},
      {"empty", [&] { Cut(0); }, "not a card image (0 bytes)"},
      {"other magic", [&] { Poke(offsetof(H, magic), 0x1234, 4); },
       "not a card image"},
      {"other version", [&] { Poke(offsetof(H, layoutVersion), 3, 4); },
       "layout version 3"},
      {"frame memory past the end",
       [&] { Poke(offsetof(H, frameMemorySize), uint64_t{1} << 40, 8); },
       "frame memory lies outside"},
      {"unaligned flash", [&] { Poke(offsetof(H, flashOffset), 4097, 8); },
       "configuration flash lies outside"},
  };
  // The control area holds all that is written; the rest of the image is sparse.
  const std::string head = Slurp(board0_.path(), kivo::sim::kControlMapSize);
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    Put(board0_.path(), head);
    Cut(whole);
    d.apply();
    // A fresh inode, as a program that never mapped the card sees it, and this process (whose
    // mapping of the old one must not be reused).
    std::string error;
    EXPECT_EQ(kivo::sim::MapCard(board0_.path(), &error), nullptr);
    EXPECT_NE(error.find(d.reason), std::string::npos) << error;
    for (const char* args : {"info", "flash info", "-b 0 write 51 0x1234"}) {
      if (&d != &damages[0] && *args != '-') continue;  // each command once, then writes only
      const ToolResult r = RunKivoctl(args);
      EXPECT_GT(r.status, 0) << args << ": " << r.err;  // an error, not a signal
      EXPECT_NE(r.err.find(d.reason), std::string::npos) << args << ": " << r.err;
    }
    EXPECT_EQ(board1_.Get(51), 0u) << "written to the next card";
  }
}

TEST_F(DamagedImages, ADamagedBoardKeepsItsNumberEverywhere) {
  Cut(Size() / 2);
  const ToolResult list = RunKivoctl("sim list");
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("0  damaged: " + board0_.path() + ": damaged card image"),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("\n1  0x10538200"), std::string::npos) << list.out;
  const ToolResult reset = RunKivoctl("-b 0 sim reset");
  EXPECT_NE(reset.status, 0);
  EXPECT_NE(reset.err.find("board 0: " + board0_.path()), std::string::npos) << reset.err;
  EXPECT_EQ(RunKivoctl("-b 1 write 51 0x1234").status, 0);
  EXPECT_EQ(board1_.Get(51), 0x1234u);
  const ToolResult create = RunKivoctl("sim create");
  EXPECT_NE(create.out.find("created board 2"), std::string::npos) << create.out;
  EXPECT_EQ(RunKivoctl("-b 2 write 51 7").status, 0);
  const auto third = kivo::sim::MapCard(kivo::sim::ListCards().at(2));
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(kivo::sim::LoadWord(third->view().regs->main[51]), 7u);
  // A damaged card can be removed; the boards after it move up.
  const ToolResult removed = RunKivoctl("-b 0 sim remove");
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_NE(RunKivoctl("-b 0 read 51").out.find("0x00001234"), std::string::npos);
}

TEST_F(DamagedImages, KivodSurvivesADamagedCardAndOneCutShortWhileServed) {
  kivo::testing::Kivod server(kFileOctet);
  const std::string host = "--host " + server.address() + " ";
  kivo::testing::RemoteCard served(0, false, 0, server.host());
  CKIVOCard local(0);
  ASSERT_TRUE(served.IsOpen());
  ASSERT_TRUE(local.IsOpen());
  std::vector<uint32_t> frame(4096);
  const auto bytes = static_cast<uint32_t>(frame.size() * 4);
  ASSERT_TRUE(served.DmaReadFrame(1, 0, frame.data(), bytes, true));
  Cut(Size() / 2);
  // The opens that hold the card get failures, not a fault: in kivod's process and in this one.
  EXPECT_FALSE(served.DmaReadFrame(1, 0, frame.data(), bytes, true));
  EXPECT_FALSE(local.DmaReadFrame(1, 0, frame.data(), bytes, true));
  EXPECT_TRUE(served.IsFlashBlank(1)) << "an unreachable flash reads erased";
  for (const char* args : {"info", "flash info"}) {
    const ToolResult r = RunKivoctl(host + args);
    EXPECT_GT(r.status, 0) << args;
    EXPECT_TRUE(server.Running()) << args << "\n" << server.Log();
  }
  const ToolResult other = RunKivoctl(host + "-b 1 info");
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_TRUE(server.Running());
}

}  // namespace
