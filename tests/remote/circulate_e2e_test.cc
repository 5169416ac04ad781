// kivoctl's playout and capture end to end, on the card here and through kivod: a 30-frame
// file played out of channel 1 while channel 2 records what its crosspoint routes to it (frame
// buffer 1), whole UHD pictures, and the refusals of bad input.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/remote/remote_test_support.h"
#include "tests/support/sim_dir.h"

namespace {

constexpr int kFileOctet = 33;                 // kivod's loopback addresses: 127.33.x.y
constexpr size_t kFrameBytes = 720 * 2 * 486;  // "525 59.94" in 8-bit YCbCr (format 1)
constexpr int kFrames = 30;

std::string Tool() {
  const char* dir = std::getenv("KIVO_TOOLS_DIR");
  return std::string(dir ? dir : ".") + "/kivoctl";
}

// Runs kivoctl with `args`; answers its exit status (standard error goes to `errFile`).
int Kivoctl(const std::string& args, const std::string& errFile = "/dev/null") {
  const int status = std::system((Tool() + " " + args + " >/dev/null 2>" + errFile).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string data(in ? static_cast<size_t>(in.tellg()) : 0, '\0');
  in.seekg(0);
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  return data;
}

class KivoctlCirculate : public kivo::testing::SimCardTest {
 protected:
  std::string Path(const char* name) { return sim_dir_.path() + "/" + name; }
  void PlayAndCapture(const std::string& host);
  void WriteFrames(const std::string& path, size_t frames, size_t extraBytes = 0) {
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < frames; ++i) out << std::string(kFrameBytes, char(i + 1));
    out << std::string(extraBytes, '\0');
  }
};

// Plays 30 frames out of channel 1 while channel 2 records; `host` is empty or the global
// option "--host ADDRESS " that sends every command through kivod.
void KivoctlCirculate::PlayAndCapture(const std::string& host) {
  const std::string played = Path("played.raw"), captured = Path("captured.raw");
  WriteFrames(played, kFrames);
  ASSERT_EQ(Kivoctl(host + "format set \"525 59.94\""), 0);
  ASSERT_EQ(Kivoctl(host + "fbformat set 1 --channel 1"), 0);
  ASSERT_EQ(Kivoctl(host + "fbformat set 1 --channel 2"), 0);
  ASSERT_EQ(Kivoctl(host + "write 140 8 --mask 0xFF"), 0);  // frame buffer 2 takes FB 1 YUV

  // Capture for 4 s of frames, playout starting meanwhile.
  const std::string captureErr = Path("capture.err");
  FILE* capture = popen((Tool() + " " + host + "capture " + captured +
                         " --channel 2 --frames 120 --ring 16 2>" + captureErr)
                            .c_str(),
                        "r");
  ASSERT_NE(capture, nullptr);
  // Playout starts once the capture ring runs (its first progress line).
  for (int i = 0; i < 200 && ReadAll(captureErr).find("captured") == std::string::npos; ++i)
    usleep(50000);
  const std::string playErr = Path("play.err");
  EXPECT_EQ(Kivoctl(host + "playout " + played + " --channel 1 --format \"525 59.94\" --fbformat 1",
                    playErr),
            0)
      << ReadAll(playErr);
  const int captureStatus = pclose(capture);
  ASSERT_TRUE(WIFEXITED(captureStatus) && WEXITSTATUS(captureStatus) == 0) << ReadAll(captureErr);
  const std::string progress = ReadAll(playErr);
  EXPECT_NE(progress.find("sent 30 of 30 file frames; the card played 30, dropped 0\n"),
            std::string::npos)
      << progress;

  // Every captured frame is whole, and frames 1-30 appear once each, in order, back to back.
  const std::string data = ReadAll(captured);
  ASSERT_EQ(data.size() % kFrameBytes, 0u);
  std::vector<int> marks;
  for (size_t at = 0; at < data.size(); at += kFrameBytes) {
    const std::string frame = data.substr(at, kFrameBytes);
    ASSERT_EQ(frame.find_first_not_of(frame[0]), std::string::npos) << "frame " << marks.size();
    marks.push_back(frame[0]);
  }
  const auto first = std::find(marks.begin(), marks.end(), 1);
  ASSERT_NE(first, marks.end());
  ASSERT_GE(marks.end() - first, kFrames);
  for (int i = 0; i < kFrames; ++i) EXPECT_EQ(first[i], i + 1) << "capture " << i;
}

TEST_F(KivoctlCirculate, CaptureRecordsThePlayedFramesInOrder) { PlayAndCapture(""); }

TEST_F(KivoctlCirculate, ThroughKivodCaptureRecordsThePlayedFramesInOrder) {
  kivo::testing::Kivod server(kFileOctet);
  PlayAndCapture("--host " + server.address() + " ");
}

// A UHD quad format moves whole pictures: four quadrants' worth of every frame played out of
// channel 1 is captured on channel 3 (same quad group), and frame save reads all of one.
TEST_F(KivoctlCirculate, UhdPicturesPlayAndCaptureWhole) {
  constexpr size_t kUhdBytes = 10240 * 2160;  // 3840x2160 in 10-bit YCbCr
  const std::string played = Path("uhd.raw"), captured = Path("uhd-captured.raw");
  {
    std::ofstream out(played, std::ios::binary);
    for (char mark = 1; mark <= 4; ++mark) out << std::string(kUhdBytes, mark);
  }
  ASSERT_EQ(Kivoctl("route set FB3 FB1"), 0);
  const std::string pidFile = Path("playout.pid"), playErr = Path("playout.err");
  ASSERT_EQ(std::system((Tool() + " playout " + played +
                         " --channel 1 --format \"4x1920x1080p 30.00\" --fbformat 10BIT_YCBCR "
                         "--loop >/dev/null 2>" +
                         playErr + " & echo $! > " + pidFile)
                            .c_str()),
            0);
  usleep(500000);
  const std::string err = Path("capture.err");
  EXPECT_EQ(Kivoctl("capture " + captured + " --channel 3 --frames 8", err), 0) << ReadAll(err);
  const std::string save = Path("save.out");
  EXPECT_EQ(std::system((Tool() + " frame save " + Path("uhd.png") + " > " + save).c_str()), 0);
  kill(std::atoi(ReadAll(pidFile).c_str()), SIGINT);
  EXPECT_NE(ReadAll(save).find("(3840 x 2160, 10 Bit YCbCr)"), std::string::npos) << ReadAll(save);
  // A looping playout counts the frames it sent in all, beside the file's own count.
  for (int i = 0; i < 100 && ReadAll(playErr).find("stopped") == std::string::npos; ++i)
    usleep(50000);
  unsigned sentInAll = 0;
  const std::string progress = ReadAll(playErr);
  const size_t last = progress.rfind("sent ");
  ASSERT_NE(last, std::string::npos) << progress;
  ASSERT_EQ(
      std::sscanf(progress.c_str() + last, "sent %u frames, looping a file of 4;", &sentInAll), 1)
      << progress;
  EXPECT_GT(sentInAll, 4u) << progress;

  const std::string data = ReadAll(captured);
  ASSERT_EQ(data.size(), 8 * kUhdBytes);
  std::vector<int> marks;
  for (size_t at = 0; at < data.size(); at += kUhdBytes) {
    const std::string frame = data.substr(at, kUhdBytes);
    ASSERT_EQ(frame.find_first_not_of(frame[0]), std::string::npos) << "frame " << marks.size();
    marks.push_back(frame[0]);
  }
  // Played frames once the playout runs (a sanitizer build on a busy machine may skip one).
  const auto first = std::find_if(marks.begin(), marks.end(), [](int m) { return m != 0; });
  ASSERT_LE(first - marks.begin(), 4);
  for (auto m = first; m != marks.end(); ++m) EXPECT_TRUE(*m >= 1 && *m <= 4) << *m;
  EXPECT_GE(std::set<int>(first, marks.end()).size(), 2u);
}

TEST_F(KivoctlCirculate, BadInputIsOneClearError) {
  const std::string partial = Path("partial.raw"), err = Path("err");
  WriteFrames(partial, 2, 100);
  EXPECT_EQ(Kivoctl("playout " + partial + " --channel 1 --format \"525 59.94\" --fbformat 1", err),
            2);
  EXPECT_NE(ReadAll(err).find("not a whole number of 699840-byte frames"), std::string::npos)
      << ReadAll(err);
  EXPECT_EQ(Kivoctl("playout " + partial + " --channel 9 --format \"525 59.94\" --fbformat 1", err),
            2);
  EXPECT_NE(ReadAll(err).find("channel must be 1-8"), std::string::npos);
  EXPECT_EQ(Kivoctl("capture " + Path("c.raw") + " --channel 2 --frames 5 --ring 300", err), 2);
  EXPECT_NE(ReadAll(err).find("--ring must be 2-255"), std::string::npos) << ReadAll(err);
  EXPECT_EQ(Kivoctl("wait vertical --channel 0", err), 2);
}

TEST_F(KivoctlCirculate, WaitVerticalPrintsRisingCounts) {
  FILE* out = popen((Tool() + " --json wait vertical --channel 3 --count 4").c_str(), "r");
  ASSERT_NE(out, nullptr);
  char line[4096] = {};
  ASSERT_NE(fgets(line, sizeof line, out), nullptr);
  EXPECT_EQ(pclose(out), 0);
  // Four verticals, each count above the one before.
  std::vector<unsigned> counts;
  for (const char* at = std::strstr(line, "\"count\":"); at; at = std::strstr(at + 1, "\"count\":"))
    counts.push_back(static_cast<unsigned>(std::strtoul(at + 8, nullptr, 10)));
  ASSERT_EQ(counts.size(), 4u) << line;
  EXPECT_GE(counts[0], 1u);
  for (size_t i = 1; i < counts.size(); ++i) EXPECT_GT(counts[i], counts[i - 1]) << line;
}

}  // namespace
