// kivosink and kivosrc in real gst-launch-1.0 pipelines and a Python gi program
// (gst_probe.py) on the simulated card: what gst-inspect-1.0 lists, 60 frames played out, a
// capture of the routed channel that equals the played frames, the same through kivod, a server
// too old to move frames, the output route, UHD pictures, a source that follows its input's
// signal, the latency answers, a pipeline killed with SIGKILL, the refusals on the bus, and
// audio recorded from an input and played through a cable back into it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "kivo/hardware/autocirculate_records.h"
#include "kivo/video/input_picture.h"
#include "kivo/video/rp188_timecode.h"
#include "tests/remote/remote_test_support.h"
#include "tests/support/sim_dir.h"

namespace {

using namespace kivo::testing;

constexpr int kFileOctet = 31;
constexpr size_t kSdFrameBytes = 720 * 486 * 2;  // "525 59.94" in UYVY
const std::string kSdCaps = "video/x-raw,format=UYVY,width=720,height=486,framerate=30000/1001";
const std::string kHdCaps = "video/x-raw,format=UYVY,width=1920,height=1080,framerate=30000/1001";

#ifdef KIVO_GST_PLUGIN_DIR
const char* const kPluginDir = KIVO_GST_PLUGIN_DIR;
#else
const char* const kPluginDir = nullptr;
#endif
#ifdef KIVO_GST_PRELOAD
const char* const kPreload = KIVO_GST_PRELOAD;
#else
const char* const kPreload = nullptr;
#endif

bool HaveGStreamer() {
  return kPluginDir && std::system("command -v gst-launch-1.0 >/dev/null 2>&1") == 0 &&
         std::system("command -v gst-inspect-1.0 >/dev/null 2>&1") == 0;
}

class GstElements : public SimCardTest {
 protected:
  void SetUp() override {
    if (!HaveGStreamer()) GTEST_SKIP() << "GStreamer tools or the kivo plugin are not installed";
  }

  std::string File(const std::string& name) const { return sim_dir_.path() + "/" + name; }

  // A GStreamer tool that finds the plugin in the build tree and keeps its registry in this
  // test's directory; bounded to a minute.
  std::string Tool(const std::string& tool) const {
    std::string env =
        "env GST_PLUGIN_PATH=" + std::string(kPluginDir) + " GST_REGISTRY=" + File("registry.bin");
    if (kPreload) env += std::string(" LD_PRELOAD=") + kPreload + " ASAN_OPTIONS=detect_leaks=0";
    return env + " timeout 60 " + tool;
  }
  CommandResult Launch(const std::string& pipeline) const {
    return RunCommand(Tool("gst-launch-1.0 -m ") + pipeline + " 2>&1");
  }
  // gst_probe.py with `arguments`.
  std::string ProbeLine(const std::string& arguments) const {
    return Tool("/usr/bin/python3 " + std::string(KIVO_GST_PROBE) + " ") + arguments;
  }
  CommandResult Probe(const std::string& arguments) const {
    return RunCommand(ProbeLine(arguments) + " 2>&1");
  }
  bool HavePythonGStreamer() const {
    return std::system(
               "/usr/bin/python3 -c 'import gi; gi.require_version(\"Gst\", \"1.0\")' "
               ">/dev/null 2>&1") == 0;
  }
  // Puts a signal of `format` ("none": no signal) on input `input` of board 0.
  void SimInput(const std::string& input, const std::string& format) {
    ASSERT_EQ(RunCommand(Kivoctl("sim input " + input + " '" + format + "' 2>&1")).status, 0);
  }

  // A pipeline running in the background, its output in a file.
  struct Background {
    std::string out, rc;
    bool Done() const { return access(rc.c_str(), F_OK) == 0; }
    // Waits (at most a minute) for it to end; answers its exit status.
    int Wait() const {
      for (int i = 0; i < 1200 && !Done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return std::atoi(ReadFile(rc).c_str());
    }
  };
  Background LaunchInBackground(const std::string& pipeline, const std::string& name) const {
    return InBackground(Tool("gst-launch-1.0 -m ") + pipeline, name);
  }
  // `command` (a tool line) running in the background.
  Background InBackground(const std::string& command, const std::string& name) const {
    Background b{File(name + ".out"), File(name + ".rc")};
    const std::string line = "(" + command + " > " + b.out + " 2>&1; echo $? > " + b.rc +
                             ".tmp; mv " + b.rc + ".tmp " + b.rc + ") &";
    EXPECT_EQ(std::system(line.c_str()), 0);
    return b;
  }
  void PlayAndRecordThroughTheLoopback(const std::string& host,
                                       const std::function<std::string()>& serverLog);
  // Plays 6 frames of each case's caps on channel 1 and checks that the frame left on air,
  // read back by DMA, is one of them and the channel has the case's format.
  struct WholeFrameCase {
    std::string caps;
    size_t frameBytes;
    KIVOVideoFormat format;
  };
  void PlayWholeFrames(const std::vector<WholeFrameCase>& cases);
};

// The hash of each whole frame of `bytes` bytes in a file.
std::vector<size_t> FrameHashes(const std::string& path, size_t bytes) {
  std::ifstream in(path, std::ios::binary);
  std::vector<size_t> hashes;
  std::string frame(bytes, '\0');
  while (in.read(frame.data(), static_cast<std::streamsize>(bytes)))
    hashes.push_back(std::hash<std::string>{}(frame));
  return hashes;
}

// The place of each captured frame among the played ones (-1: not a played frame).
std::vector<int> PlacesOf(const std::vector<size_t>& captured, const std::vector<size_t>& played) {
  std::unordered_map<size_t, int> place;
  for (size_t i = 0; i < played.size(); ++i) place.emplace(played[i], static_cast<int>(i));
  std::vector<int> places;
  for (size_t h : captured) places.push_back(place.count(h) ? place[h] : -1);
  return places;
}

// Plays 150 moving frames on channel 1 (kept in a file as they go to the card) and records 30
// on channel 2, which the card's loopback feeds with channel 1's output; `host` is empty or the
// elements' host property. Each recorded frame is a played one, consecutive: none skipped, none
// repeated. `serverLog` tells what a server said when something fails.
void GstElements::PlayAndRecordThroughTheLoopback(const std::string& host,
                                                  const std::function<std::string()>& serverLog) {
  {
    CKIVOCard card(0);
    ASSERT_TRUE(card.WriteRegister(140, 8, 0xFF));  // frame buffer 2 takes frame buffer 1 (YUV)
  }
  const Background play =
      LaunchInBackground("videotestsrc num-buffers=150 pattern=smpte horizontal-speed=4 ! " +
                             kSdCaps + " ! tee name=t ! queue ! kivosink channel=1" + host +
                             " t. ! queue ! filesink location=" + File("played.raw"),
                         "play");
  CKIVOCard card(0);
  uint32_t first = 0, frame = 0;
  card.GetOutputFrame(0, first);
  for (int i = 0; i < 1000 && !play.Done() && card.GetOutputFrame(0, frame) && frame == first; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_NE(frame, first) << "nothing went on air: " << ReadFile(play.out) << serverLog();

  const CommandResult capture = Launch("kivosrc channel=2 num-buffers=30" + host + " ! " + kSdCaps +
                                       " ! filesink location=" + File("captured.raw"));
  ASSERT_EQ(capture.status, 0) << capture.out << serverLog();
  ASSERT_EQ(play.Wait(), 0) << ReadFile(play.out);

  const std::vector<int> places = PlacesOf(FrameHashes(File("captured.raw"), kSdFrameBytes),
                                           FrameHashes(File("played.raw"), kSdFrameBytes));
  ASSERT_EQ(places.size(), 30u);
  ASSERT_GE(places[0], 0);
  for (size_t i = 1; i < places.size(); ++i) EXPECT_EQ(places[i], places[0] + int(i)) << i;
}

void GstElements::PlayWholeFrames(const std::vector<WholeFrameCase>& cases) {
  for (const WholeFrameCase& c : cases) {
    SCOPED_TRACE(c.caps);
    const CommandResult r = Launch("videotestsrc num-buffers=6 pattern=smpte ! " + c.caps +
                                   " ! tee name=t ! queue ! kivosink channel=1 t. ! queue ! "
                                   "filesink location=" +
                                   File("played.raw"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("played=(uint)6, dropped=(uint)0;"), std::string::npos) << r.out;
    CKIVOCard card(0);
    KIVOVideoFormat format{};
    ASSERT_TRUE(card.GetVideoFormat(format, 0));
    EXPECT_EQ(format, c.format);
    uint32_t frame = 0;
    ASSERT_TRUE(card.GetOutputFrame(0, frame));
    std::vector<uint32_t> onAir(c.frameBytes / 4);
    ASSERT_TRUE(
        card.DmaReadFrame(1, frame, onAir.data(), static_cast<uint32_t>(c.frameBytes), true));
    const std::vector<size_t> played = FrameHashes(File("played.raw"), c.frameBytes);
    ASSERT_EQ(played.size(), 6u);
    const std::string onAirBytes(reinterpret_cast<const char*>(onAir.data()), c.frameBytes);
    EXPECT_GE(PlacesOf({std::hash<std::string>{}(onAirBytes)}, played)[0], 0);
  }
}

TEST_F(GstElements, InspectListsPadsAndProperties) {
  struct Case {
    const char* element;
    const char* pad;
    std::vector<const char*> caps;
    std::vector<const char*> properties;
  };
  const std::vector<const char*> video = {"format: { (string)UYVY, (string)YUY2, (string)v210",
                                          "width: 1920", "width: 3840"};
  const Case cases[] = {
      {"kivosink",
       "SINK template: 'sink'",
       video,
       {"board", "host", "channel", "mode", "output", "ring", "max-lateness"}},
      {"kivosrc",
       "SRC template: 'src'",
       video,
       {"board", "host", "channel", "mode", "input", "ring", "signal-timeout", "num-buffers"}},
      {"kivoaudiosrc",
       "SRC template: 'src'",
       {"format: S32LE", "rate: 48000", "channels: 16", "channels: 8", "channels: 2"},
       {"board", "host", "channel", "input"}},
      {"kivoaudiosink",
       "SINK template: 'sink'",
       {"format: S32LE", "rate: 48000", "channels: 16", "channels: 8", "channels: 2"},
       {"board", "host", "channel", "output", "buffer-time"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    const CommandResult r = RunCommand(Tool("gst-inspect-1.0 ") + c.element + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(c.pad), std::string::npos) << r.out;
    for (const char* caps : c.caps) EXPECT_NE(r.out.find(caps), std::string::npos) << caps;
    EXPECT_NE(r.out.find("Unsigned Integer. Range: 0 - 65535"), std::string::npos) << r.out;
    for (const char* property : c.properties)
      EXPECT_NE(r.out.find(std::string("  ") + property + " "), std::string::npos) << property;
  }
}

TEST_F(GstElements, SinkPlaysEveryFrameOnTime) {
  const Background play = LaunchInBackground(
      "videotestsrc num-buffers=60 ! " + kHdCaps + " ! kivosink channel=1", "play");
  // The channel's frame on air changes while the pipeline plays.
  std::set<uint32_t> onAir;
  CKIVOCard card(0);
  while (!play.Done()) {
    uint32_t frame = 0;
    if (card.GetOutputFrame(0, frame)) onAir.insert(frame);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string out = ReadFile(play.out);
  ASSERT_EQ(play.Wait(), 0) << out;
  EXPECT_GE(onAir.size(), 3u);
  // The pipeline runs on the card's clock.
  EXPECT_NE(out.find("New clock: kivosink0-clock"), std::string::npos) << out;
  EXPECT_NE(out.find("kivosink-stats, received=(uint)60, played=(uint)60, dropped=(uint)0;"),
            std::string::npos)
      << out;
  KIVOVideoFormat format{};
  ASSERT_TRUE(card.GetVideoFormat(format, 0));
  EXPECT_EQ(format, KIVO_FORMAT_1080p_2997);
  KIVOFrameBufferFormat fbFormat{};
  ASSERT_TRUE(card.GetFrameBufferFormat(0, fbFormat));
  EXPECT_EQ(fbFormat, KIVO_FBF_8BIT_YCBCR);
}

// Not held back by the clock, the sink fills its ring and then waits for the verticals that
// make room (it subscribes to them at its first wait): every frame plays, none is dropped.
TEST_F(GstElements, AnUnsyncedSinkIsPacedByItsFullRing) {
  const CommandResult r =
      Launch("videotestsrc num-buffers=30 ! " + kHdCaps + " ! kivosink channel=1 sync=false");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("kivosink-stats, received=(uint)30, played=(uint)30, dropped=(uint)0;"),
            std::string::npos)
      << r.out;
}

TEST_F(GstElements, SourceRecordsThePlayedFramesThroughTheLoopback) {
  PlayAndRecordThroughTheLoopback("", [] { return std::string(); });
}

TEST_F(GstElements, SourceStampsEachFrameWithItsCaptureTime) {
  SimInput("sdi2", "525 59.94");
  const CommandResult r = Launch("kivosrc channel=2 input=sdi2 num-buffers=8 ! " + kSdCaps +
                                 " ! fakesink silent=false -v");
  ASSERT_EQ(r.status, 0) << r.out;
  // One frame period apart (the card's verticals), whatever the process was doing.
  std::vector<double> pts;
  for (size_t at = r.out.find("pts: "); at != std::string::npos; at = r.out.find("pts: ", at + 1)) {
    int h = 0, m = 0;
    double s = 0;
    if (std::sscanf(r.out.c_str() + at, "pts: %d:%d:%lf", &h, &m, &s) == 3)
      pts.push_back(h * 3600.0 + m * 60.0 + s);
  }
  ASSERT_EQ(pts.size(), 8u) << r.out;
  EXPECT_NE(r.out.find("New clock: kivosrc0-clock"), std::string::npos) << r.out;
  for (size_t i = 1; i < pts.size(); ++i) EXPECT_NEAR(pts[i] - pts[i - 1], 1001.0 / 30000, 0.002);
  // 525 lines: bottom field first, in the caps and on every buffer.
  EXPECT_NE(r.out.find("field-order=(string)bottom-field-first"), std::string::npos) << r.out;
  // fakesink shows the flags in hex: 0x100000 interlaced, 0x200000 top field first.
  EXPECT_EQ(r.out.find("flags: 003"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("flags: 00100000"), std::string::npos) << r.out;
}

TEST_F(GstElements, SourceTakesTheFormatDetectedOnItsRoutedInput) {
  struct Case {
    uint32_t board;
    const char* input;  // on the simulated card
    const char* signal;
    KIVOOutputCrosspointID source;
    const char* caps;  // what the source negotiates
    KIVOVideoFormat format;
  };
  // Board 0 is the default model; board 1 a model with an HDMI input.
  ASSERT_EQ(RunCommand(Kivoctl("sim create 2>&1")).status, 0);
  ASSERT_EQ(RunCommand(Kivoctl("sim create --device TarsaEdge 2>&1")).status, 0);
  const Case cases[] = {
      {0, "sdi1", "720p 59.94", KIVO_XptSDIIn1,
       "width=(int)1280, height=(int)720, framerate=(fraction)60000/1001", KIVO_FORMAT_720p_5994},
      {1, "hdmi", "1080i 50.00", KIVO_XptHDMIIn,
       "width=(int)1920, height=(int)1080, framerate=(fraction)25/1", KIVO_FORMAT_1080i_5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const std::string board = " --board " + std::to_string(c.board);
    ASSERT_EQ(RunCommand(Kivoctl("sim input" + board + " " + c.input + " '" + c.signal + "' 2>&1"))
                  .status,
              0);
    {
      CKIVOCard card(static_cast<uint16_t>(c.board));
      ASSERT_TRUE(card.Connect(KIVO_XptFrameBuffer2Input, c.source));
      card.SetVideoFormat(KIVO_FORMAT_525_5994, false, false, 1);
    }
    const CommandResult r = Launch("kivosrc board=" + std::to_string(c.board) +
                                   " channel=2 num-buffers=2 ! fakesink -v");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(c.caps), std::string::npos) << r.out;
    KIVOVideoFormat format{};
    ASSERT_TRUE(CKIVOCard(static_cast<uint16_t>(c.board)).GetVideoFormat(format, 1));
    EXPECT_EQ(format, c.format);
  }
}

// 2K rasters and the 2K segmented-frame format (caps say progressive) reach the card whole: the
// frame left on air is one of the frames played.
TEST_F(GstElements, TwoKAndSegmentedFrameRastersPlayWhole) {
  PlayWholeFrames({
      {"video/x-raw,format=UYVY,width=2048,height=1080,framerate=24/1", 2048 * 1080 * 2,
       KIVO_FORMAT_1080p_2K_2400},
      // v210 lines of 2048 pixels are 5504 bytes long on the card and in GStreamer.
      {"video/x-raw,format=v210,width=2048,height=1556,framerate=24000/1001", 5504 * 1556,
       KIVO_FORMAT_1556psf_2K_2398},
      {"video/x-raw,format=BGRA,width=2048,height=1080,framerate=25/1", 2048 * 1080 * 4,
       KIVO_FORMAT_1080p_2K_25},
  });
}

TEST_F(GstElements, ThroughKivodTheSinkPlaysEveryFrame) {
  Kivod server(kFileOctet);
  const CommandResult r = Launch("videotestsrc num-buffers=60 ! " + kHdCaps +
                                 " ! kivosink channel=1 host=" + server.address());
  ASSERT_EQ(r.status, 0) << r.out << server.Log();
  EXPECT_NE(r.out.find("kivosink-stats, received=(uint)60, played=(uint)60, dropped=(uint)0;"),
            std::string::npos)
      << r.out;
  // kivod counts the verticals of the card it serves: the pipeline keeps the system clock.
  EXPECT_NE(r.out.find("New clock: GstSystemClock"), std::string::npos) << r.out;
  KIVOVideoFormat format{};
  ASSERT_TRUE(CKIVOCard(0).GetVideoFormat(format, 0));
  EXPECT_EQ(format, KIVO_FORMAT_1080p_2997);  // programmed on the served card
}

TEST_F(GstElements, ThroughKivodTheSourceRecordsThePlayedFrames) {
  Kivod server(kFileOctet);
  PlayAndRecordThroughTheLoopback(" host=" + server.address(), [&] { return server.Log(); });
}

TEST_F(GstElements, ThroughAVersion3ServerTheFormatArrivesAndTheMissingTransferIsAnError) {
  Kivod server(kFileOctet, {"--protocol-version", "3"});
  SimInput("sdi3", "525 59.94");
  struct Case {
    std::string pipeline;
    uint32_t channel;  // 0-based
  };
  const Case cases[] = {
      {"videotestsrc num-buffers=5 ! " + kSdCaps + " ! kivosink channel=1 host=" + server.address(),
       0},
      {"kivosrc channel=3 input=sdi3 num-buffers=5 host=" + server.address() + " ! " + kSdCaps +
           " ! fakesink",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pipeline);
    const CommandResult r = Launch(c.pipeline);
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("the card on " + server.address() +
                         " cannot circulate frames: its server speaks protocol version 3, which "
                         "has no ring set-up or frame transfer (version 4 has)"),
              std::string::npos)
        << r.out << server.Log();
    KIVOVideoFormat format{};
    ASSERT_TRUE(CKIVOCard(0).GetVideoFormat(format, c.channel));
    EXPECT_EQ(format, KIVO_FORMAT_525_5994);  // programmed on the served card
  }
}

TEST_F(GstElements, RefusalsAreClearBusErrors) {
  struct Case {
    std::string pipeline;
    const char* message;
  };
  // The simulated card (the default model) has no "720p 23.98"; sdi2 carries 1080i 50.
  SimInput("sdi2", "1080i 50.00");
  const std::string lacking = "video/x-raw,format=UYVY,width=1280,height=720,framerate=24000/1001";
  const std::string hd720 = "video/x-raw,width=1280,height=720";
  const Case cases[] = {
      {"videotestsrc num-buffers=1 ! " + lacking + " ! kivosink",
       "The card cannot carry video/x-raw"},
      // Caps the input cannot give fail negotiation; the card keeps its format.
      {"kivosrc input=sdi2 num-buffers=1 ! " + hd720 + " ! fakesink",
       "sdi2 carries 1080i 50.00, which downstream does not accept"},
      {"kivosrc input=sdi2 mode=\"720p 59.94\" num-buffers=1 ! fakesink",
       "sdi2 carries 1080i 50.00, not the mode 720p 59.94: set mode=auto"},
      {"kivosrc input=sdi3 signal-timeout=200 num-buffers=1 ! fakesink",
       "No signal on sdi3 of channel 2 within 200 ms"},
      {"videotestsrc num-buffers=1 ! " + kSdCaps + " ! kivosink board=7",
       "cannot open board 7 (see kivoctl list"},
      {"kivosrc board=7 num-buffers=1 ! fakesink", "cannot open board 7"},
      {"videotestsrc num-buffers=1 ! kivosink mode=1080x", "mode \"1080x\" is not a video format"},
      {"videotestsrc num-buffers=1 ! kivosink output=sdi9",
       "output \"sdi9\" is not a connector that transmits: use one of sdi1"},
      {"kivosrc input=sdi9 ! fakesink", "input \"sdi9\" is not a connector that receives"},
      {"audiotestsrc num-buffers=1 ! kivoaudiosink output=hdmi",
       "output \"hdmi\" carries no embedded audio: use sdi1-sdi8"},
      {"audiotestsrc num-buffers=1 ! kivoaudiosink board=7", "cannot open board 7"},
      // No device lays out I420: the pad refuses it before the pipeline runs.
      {"videotestsrc num-buffers=1 ! "
       "video/x-raw,format=I420,width=1920,height=1080,framerate=30000/1001 ! kivosink",
       "kivosink0 can't handle caps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pipeline);
    const CommandResult r = Launch(c.pipeline);
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
  KIVOStandard standard{};
  ASSERT_TRUE(CKIVOCard(0).GetStandard(standard, 1));
  EXPECT_NE(standard, KIVO_STANDARD_720);
  // A failed open posts its own error and no second, generic one.
  const CommandResult r = Launch("kivosrc board=7 ! fakesink");
  EXPECT_EQ(r.out.find("failed to post a proper error message"), std::string::npos) << r.out;
}

// The frames of a timecode read from a channel's RP188 registers (input mode: what its SDI
// input receives now), at 25 frames a second.
int64_t TimecodeFrames(CKIVOCard& card, uint32_t channel) {
  RP188Data data;
  EXPECT_TRUE(card.GetRP188Data(channel, data));
  const KIVOTimecode tc = UnpackTimecode(TimecodeWord(data.Low, data.High));
  return ((int64_t{tc.hours} * 60 + tc.minutes) * 60 + tc.seconds) * 25 + tc.frames;
}

// A buffer's timecode meta goes into the output's RP188 registers as its frame goes on air;
// kivosrc stamps each frame with the timecode its SDI input carries, which a sink on another
// channel sends on (the last one a few frames behind the input when the pipeline ends).
TEST_F(GstElements, TimecodeTravelsBetweenMetaAndTheRp188Registers) {
  if (!HavePythonGStreamer()) GTEST_SKIP() << "Python's GStreamer bindings are not installed";
  const CommandResult stamp =
      Probe("stamp video/x-raw,format=UYVY,width=1920,height=1080,framerate=25/1 30 kivosink");
  ASSERT_EQ(stamp.status, 0) << stamp.out;
  ASSERT_NE(stamp.out.find("\"errors\": []"), std::string::npos) << stamp.out;
  CKIVOCard card(0);
  // The last of 30 frames from 10:00:00:00.
  EXPECT_EQ(TimecodeFrames(card, 0), (10 * 3600 + 1) * 25 + 4);

  SimInput("sdi2", "1080p 25.00");
  const CommandResult r = Launch("kivosrc input=sdi2 num-buffers=20 ! kivosink channel=3");
  ASSERT_EQ(r.status, 0) << r.out;
  const int64_t sent = TimecodeFrames(card, 2), received = TimecodeFrames(card, 1);
  EXPECT_GT(sent, 0);
  EXPECT_GT(received, sent);
  EXPECT_LT(received - sent, 25);
}

// kivosrc captures the moving test signal of a simulated input whole: the frame numbers its
// pictures carry follow each other.
TEST_F(GstElements, SourceCapturesTheInputsMovingPictureFrameByFrame) {
  SimInput("sdi2", "1080i 59.94");
  const CommandResult r = Launch(
      "kivosrc input=sdi2 num-buffers=30 ! video/x-raw,format=v210 ! "
      "filesink location=" +
      File("input.raw"));
  ASSERT_EQ(r.status, 0) << r.out;
  const kivo::video::PictureRaster raster = kivo::video::PictureRaster::Of(
      KIVO_STANDARD_1080, KIVO_FG_1920x1080, KIVO_FBF_10BIT_YCBCR, true);
  const std::string bytes = ReadFile(File("input.raw"));
  ASSERT_EQ(bytes.size(), 30 * raster.FrameBytes());
  std::vector<uint32_t> numbers;
  for (size_t at = 0; at < bytes.size(); at += raster.FrameBytes()) {
    const auto number =
        kivo::video::ReadBlockRow(raster, reinterpret_cast<const uint8_t*>(bytes.data() + at));
    ASSERT_TRUE(number) << "frame " << numbers.size() << " has no block row";
    numbers.push_back(*number);
  }
  // Consecutive; a loaded machine may make the ring drop a frame or two.
  uint32_t skipped = 0;
  for (size_t i = 1; i < numbers.size(); ++i) {
    ASSERT_GT(numbers[i], numbers[i - 1]) << i;
    skipped += numbers[i] - numbers[i - 1] - 1;
  }
  EXPECT_LE(skipped, 2u);
}

// A pipeline killed with SIGKILL holds its channel's ring no longer than it lives: the next
// pipeline on the channel sets up its ring and runs, for the sink and for the source alike.
TEST_F(GstElements, APipelineKilledWithSigkillLeavesItsChannelFree) {
  SimInput("sdi2", "1080i 59.94");
  struct Case {
    std::string name, endless, next;
    uint32_t acChannel;
  };
  const Case cases[] = {
      {"sink", "videotestsrc is-live=true ! " + kHdCaps + " ! kivosink channel=1 name=doomed",
       "videotestsrc num-buffers=10 ! " + kHdCaps + " ! kivosink channel=1",
       kivo::kAcOutputChannels[0]},
      {"source", "kivosrc channel=2 input=sdi2 name=doomed ! fakesink",
       "kivosrc channel=2 input=sdi2 num-buffers=5 ! fakesink", kivo::kAcInputChannels[1]},
  };
  CKIVOCard card(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Background doomed = LaunchInBackground(c.endless, "doomed-" + c.name);
    // Its ring runs (at most 20 s), then the process is killed where it stands.
    kivo::AutoCirculateStatusRecord status{};
    for (int i = 0; i < 400 && status.state != kivo::kAcRunning && !doomed.Done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      card.AutoCirculateGetStatus(c.acChannel, status);
    }
    ASSERT_EQ(status.state, kivo::kAcRunning) << ReadFile(doomed.out);
    const std::string pattern = "'^gst-launch-1.0 .*name=doomed'";
    ASSERT_EQ(std::system(("pkill -KILL -f " + pattern).c_str()), 0);
    for (int i = 0; i < 200 && std::system(("pgrep -f " + pattern + " >/dev/null").c_str()) == 0;
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const CommandResult next = Launch(c.next);
    EXPECT_EQ(next.status, 0) << next.out;
    EXPECT_EQ(next.out.find("busy"), std::string::npos) << next.out;
  }
}

// Timecode meta through playout, a cable and capture: frames stamped from 10:00:00:00 play out
// of SDI 1, cabled into SDI 2; kivosrc stamps what it captures there with the timecode the
// cable carries, and a sink on channel 3 sends that on.
TEST_F(GstElements, TimecodeMetaTravelsThroughACable) {
  if (!HavePythonGStreamer()) GTEST_SKIP() << "Python's GStreamer bindings are not installed";
  ASSERT_EQ(RunCommand(Kivoctl("sim create 2>&1")).status, 0);
  ASSERT_EQ(RunCommand(Kivoctl("sim cable sdi1 sdi2 2>&1")).status, 0);
  const Background play = InBackground(
      ProbeLine("stamp video/x-raw,format=UYVY,width=1920,height=1080,framerate=25/1 100 "
                "'kivosink channel=1'"),
      "stamp");
  CKIVOCard card(0);
  for (int i = 0; i < 400 && !play.Done() && TimecodeFrames(card, 0) < 10 * 3600 * 25; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const CommandResult r = Launch("kivosrc input=sdi2 num-buffers=10 ! kivosink channel=3");
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(play.Wait(), 0) << ReadFile(play.out);
  const int64_t sent = TimecodeFrames(card, 2);
  EXPECT_GE(sent, 10 * 3600 * 25) << sent;
  EXPECT_LT(sent, 10 * 3600 * 25 + 100) << sent;
}

// The frequency of the tone in channel `channel` (1-based) of interleaved S32LE `bytes` of
// `channels` channels: from the median period between rising zero crossings (so that a break
// in the tone, or silence before it starts, does not move it); 0 with fewer than ten periods.
double ToneFrequency(const std::string& bytes, int channels, int channel) {
  const size_t frames = bytes.size() / 4 / channels;
  std::vector<int32_t> x(frames);
  for (size_t i = 0; i < frames; ++i)
    std::memcpy(&x[i], bytes.data() + (i * channels + channel - 1) * 4, 4);
  std::vector<size_t> periods;
  size_t last = 0;
  for (size_t i = 1; i < frames; ++i)
    if (x[i - 1] < 0 && x[i] >= 0) {
      if (last) periods.push_back(i - last);
      last = i;
    }
  if (periods.size() <= 10) return 0;
  std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
  return 48000.0 / double(periods[periods.size() / 2]);
}

// The largest magnitude of the samples of channel `channel` (1-based).
int64_t Peak(const std::string& bytes, int channels, int channel) {
  int64_t peak = 0;
  for (size_t at = (channel - 1) * 4; at + 4 <= bytes.size(); at += 4 * channels) {
    int32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    peak = std::max(peak, std::abs(int64_t{v}));
  }
  return peak;
}

// kivoaudiosrc records the line-up tone an SDI input carries (channel n at n x 250 Hz) in 2 or
// 16 channels of S32LE at 48 kHz.
TEST_F(GstElements, AudioSourceRecordsTheInputsToneAtItsFrequencies) {
  SimInput("sdi2", "1080i 59.94");
  for (int channels : {2, 16}) {
    SCOPED_TRACE(channels);
    const CommandResult r =
        Launch("kivoaudiosrc input=sdi2 num-buffers=50 ! audio/x-raw,channels=" +
               std::to_string(channels) + " ! filesink location=" + File("audio.raw"));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string bytes = ReadFile(File("audio.raw"));
    const size_t frames = bytes.size() / 4 / channels;
    ASSERT_EQ(frames, 50u * 480);
    for (int channel : {1, 2, channels})
      EXPECT_NEAR(ToneFrequency(bytes, channels, channel), 250.0 * channel,
                  250.0 * channel * 0.03)
          << channel;
  }
}

// The timestamp of the first buffer a sink of a `gst_probe.py first` answer received.
double FirstStamp(const std::string& out, const std::string& sink) {
  double pts = -1;
  const size_t at = out.find("\"" + sink + "\": {\"pts\": ");
  if (at != std::string::npos)
    std::sscanf(out.c_str() + at + sink.size() + 2, ": {\"pts\": %lf", &pts);
  return pts;
}

// kivosrc and kivoaudiosrc on one input in one pipeline stamp on the same (the card's) clock,
// in running time: started together, the first frame (captured at the first vertical after the
// start) lies within a frame of the start of the first audio buffer; an audio source added
// 300 ms after the start stamps its first buffer 300 ms on, among the frames of that time.
TEST_F(GstElements, AFrameAndItsAudioCarryTheSameTime) {
  if (!HavePythonGStreamer()) GTEST_SKIP() << "Python's GStreamer bindings are not installed";
  SimInput("sdi2", "1080i 59.94");
  const double frame = 1001.0 / 30000 * 1e9, audioBuffer = 10e6;
  const std::string audio = "kivoaudiosrc input=sdi2 num-buffers=20 ! fakesink name=audio";
  {
    const CommandResult r =
        Probe("first 'kivosrc input=sdi2 num-buffers=5 ! fakesink name=video " + audio + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const double a = FirstStamp(r.out, "audio"), v = FirstStamp(r.out, "video");
    ASSERT_GE(a, 0) << r.out;
    EXPECT_GT(v, a - audioBuffer) << r.out;
    EXPECT_LT(v, a + frame + audioBuffer) << r.out;
    EXPECT_NE(r.out.find("\"duration\": 10000000"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"clock\": {\"name\": \"kivosrc0-clock\"}"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"errors\": []"), std::string::npos) << r.out;
  }
  const CommandResult r =
      Probe("first 'kivosrc input=sdi2 num-buffers=30 ! fakesink name=video' '" + audio + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  const double a = FirstStamp(r.out, "audio"), v = FirstStamp(r.out, "video");
  ASSERT_GE(v, 0) << r.out;
  EXPECT_GE(a, 300e6) << r.out;
  EXPECT_LT(a, 500e6) << r.out;
  // Frames were captured on either side of the audio's start: the last of 30 is at about 1 s.
  const size_t last = r.out.rfind(']', r.out.find("\"audio\""));
  double lastFrame = 0;
  ASSERT_NE(last, std::string::npos) << r.out;
  ASSERT_EQ(std::sscanf(r.out.c_str() + r.out.rfind(' ', last), " %lf", &lastFrame), 1) << r.out;
  EXPECT_LT(v, a);
  EXPECT_GT(lastFrame, a + frame) << r.out;
  EXPECT_NE(r.out.find("\"errors\": []"), std::string::npos) << r.out;
}

// kivoaudiosink plays 2, 8 or 16 channels through audio system 3 out of SDI output 2; a cable
// carries them into SDI input 3, where kivoaudiosrc (system 1, 16 channels) records the played
// tone at its frequency in the played channels and silence above them. The sink reports the
// ring and the card's 40 ms margin as its latency.
TEST_F(GstElements, AudioSinkPlaysThroughACableIntoTheSource) {
  ASSERT_EQ(RunCommand(Kivoctl("sim create 2>&1")).status, 0);
  ASSERT_EQ(RunCommand(Kivoctl("sim cable sdi2 sdi3 2>&1")).status, 0);
  struct Case {
    int channels, frequency;
  };
  for (const Case c : {Case{2, 1000}, Case{8, 1500}, Case{16, 750}}) {
    SCOPED_TRACE(c.channels);
    const Background play = LaunchInBackground(
        "audiotestsrc freq=" + std::to_string(c.frequency) +
            " num-buffers=80 ! audio/x-raw,format=S32LE,rate=48000,channels=" +
            std::to_string(c.channels) + " ! kivoaudiosink channel=3 output=sdi2",
        "play" + std::to_string(c.channels));
    {
      CKIVOCard card(0);
      uint32_t system = 0, played = 0;
      for (int i = 0; i < 1000 && !play.Done() &&
                      (!card.ReadAudioOutputLastAddress(played, 2) || played == 0);
           ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ASSERT_NE(played, 0u) << ReadFile(play.out);
      ASSERT_TRUE(card.GetSDIOutputAudioSystem(1, system));
      EXPECT_EQ(system, 2u);
    }
    const CommandResult r = Launch(
        "kivoaudiosrc channel=1 input=sdi3 num-buffers=50 ! audio/x-raw,channels=16 ! filesink "
        "location=" +
        File("recorded.raw"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(play.Wait(), 0) << ReadFile(play.out);
    const std::string bytes = ReadFile(File("recorded.raw"));
    ASSERT_EQ(bytes.size(), 50u * 480 * 16 * 4);
    for (int channel : {1, c.channels})
      EXPECT_NEAR(ToneFrequency(bytes, 16, channel), c.frequency, c.frequency * 0.02) << channel;
    for (int channel = c.channels + 1; channel <= 16; ++channel)
      EXPECT_EQ(Peak(bytes, 16, channel), 0) << channel;
  }
  if (!HavePythonGStreamer()) return;
  // A ring of four 10 ms segments and the card's margin.
  const CommandResult r = Probe(
      "latency 'audiotestsrc is-live=true samplesperbuffer=480 num-buffers=50 ! "
      "audio/x-raw,format=S32LE,rate=48000,channels=8 ! kivoaudiosink buffer-time=40000 "
      "latency-time=10000'");
  ASSERT_EQ(r.status, 0) << r.out;
  double min = 0;
  const size_t at = r.out.find("\"min\": ");
  ASSERT_NE(at, std::string::npos) << r.out;
  ASSERT_EQ(std::sscanf(r.out.c_str() + at, "\"min\": %lf", &min), 1);
  EXPECT_GE(min, 80e6) << r.out;
  EXPECT_LT(min, 100e6) << r.out;
  EXPECT_NE(r.out.find("\"errors\": []"), std::string::npos) << r.out;
}

// gst-device-monitor-1.0 lists a source and a sink for every channel and every audio system of
// the local boards and, with KIVO_HOST, of the boards kivod serves, with their caps and the
// element line to use.
TEST_F(GstElements, DeviceMonitorListsEveryChannelLocalAndServed) {
  if (std::system("command -v gst-device-monitor-1.0 >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "gst-device-monitor-1.0 is not installed";
  ASSERT_EQ(RunCommand(Kivoctl("sim create 2>&1")).status, 0);
  Kivod server(kFileOctet);
  struct Case {
    const char* kind;
    const char* element;
    const char* role;  // "channel N capture" and the like
    const char* caps;
  };
  const Case cases[] = {
      {"Video/Source", "kivosrc", "channel %d capture",
       "width=3840, height=2160, framerate=60000/1001"},
      {"Video/Sink", "kivosink", "channel %d playout",
       "width=3840, height=2160, framerate=60000/1001"},
      {"Audio/Source", "kivoaudiosrc", "audio system %d record",
       "format=S32LE, layout=interleaved, rate=48000, channels=16"},
      {"Audio/Sink", "kivoaudiosink", "audio system %d play",
       "format=S32LE, layout=interleaved, rate=48000, channels=2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const CommandResult r = RunCommand("KIVO_HOST=" + server.address() + " " +
                                       Tool("gst-device-monitor-1.0 ") + c.kind + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    for (const std::string& where : {std::string(), " on " + server.address()})
      for (int number = 1; number <= 8; ++number) {
        char role[64];
        std::snprintf(role, sizeof role, c.role, number);
        EXPECT_NE(r.out.find("name  : Pellin Tempest board 0" + where + " " + role),
                  std::string::npos)
            << where << role << r.out;
      }
    EXPECT_NE(r.out.find(c.caps), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::string(c.element) + " host=" + server.address() + " channel=3"),
              std::string::npos)
        << r.out;
    // A device of one kind only: no video in the audio lists and the other way round.
    const bool audio = std::string(c.kind).rfind("Audio", 0) == 0;
    EXPECT_EQ(r.out.find(audio ? "video/x-raw" : "audio/x-raw"), std::string::npos) << r.out;
  }
}

// The sink routes its channel to the output it is given (by default the channel's own SDI
// output), turns the connector to transmit and sets the standard it sends.
TEST_F(GstElements, SinkRoutesItsChannelToItsOutput) {
  struct Case {
    std::string properties, caps;
    KIVOInputCrosspointID transmitter;
    KIVOOutputCrosspointID source;
    uint32_t sdi;
    KIVOStandard standard;
  };
  const Case cases[] = {
      {"channel=2", kHdCaps, KIVO_XptSDIOut2Input, KIVO_XptFrameBuffer2YUV, 1, KIVO_STANDARD_1080p},
      {"channel=1 output=SDI3", "video/x-raw,format=BGRA,width=720,height=486,framerate=30000/1001",
       KIVO_XptSDIOut3Input, KIVO_XptFrameBuffer1RGB, 2, KIVO_STANDARD_525},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.properties);
    CKIVOCard card(0);
    card.SetSDIDirection(c.sdi, false);
    const CommandResult r =
        Launch("videotestsrc num-buffers=3 ! " + c.caps + " ! kivosink " + c.properties);
    ASSERT_EQ(r.status, 0) << r.out;
    uint32_t source = 0;
    ASSERT_TRUE(card.ReadSourceOf(c.transmitter, source));
    EXPECT_EQ(source, static_cast<uint32_t>(c.source));
    bool transmits = false;
    ASSERT_TRUE(card.GetSDIDirection(c.sdi, transmits));
    EXPECT_TRUE(transmits);
    KIVOStandard standard{};
    ASSERT_TRUE(card.GetSDIOutputStandard(c.sdi, standard));
    EXPECT_EQ(standard, c.standard);
  }
}

// kivosrc follows its input: the caps of each signal's format only, a message when the signal
// goes and when it comes back in another format, and the field order of each interlaced one.
TEST_F(GstElements, SourceFollowsItsInputThroughLossAndFormatChanges) {
  if (!HavePythonGStreamer()) GTEST_SKIP() << "Python's GStreamer bindings are not installed";
  SimInput("sdi1", "720p 50");
  const CommandResult r = Probe("follow " + Kivoctl("") + "sdi1 none '1080i 50.00' '525 59.94'");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> expected = {
      "\"message\": \"signal\"",
      "width=(int)1280, height=(int)720, framerate=(fraction)50/1, "
      "interlace-mode=(string)progressive",
      "\"interlaced\": false",
      "\"message\": \"no-signal\", \"text\": \"no-signal, input=(string)sdi1, "
      "channel=(uint)2;\"",
      "format=(string)\\\"1080i\\\\ 50.00\\\"",
      "width=(int)1920, height=(int)1080, framerate=(fraction)25/1, "
      "interlace-mode=(string)interleaved, field-order=(string)top-field-first",
      "\"interlaced\": true, \"tff\": true",
      "width=(int)720, height=(int)486, framerate=(fraction)30000/1001, "
      "interlace-mode=(string)interleaved, field-order=(string)bottom-field-first",
      "\"interlaced\": true, \"tff\": false",
      "\"errors\": [], \"buffers\": 30",
  };
  size_t at = 0;
  for (const std::string& text : expected) {
    const size_t found = r.out.find(text, at);
    ASSERT_NE(found, std::string::npos) << text << " after " << at << " in " << r.out;
    at = found + text.size();
  }
}

// A playing sink answers the latency query with the frames its ring holds before air; a
// capturing source with one frame, up to the ring it keeps. The pipeline runs on the element's
// clock, calibrated on the channel's verticals to the card's rate (the simulated card's is the
// monotonic clock's).
TEST_F(GstElements, LatencyAndClockFollowTheChannel) {
  if (!HavePythonGStreamer()) GTEST_SKIP() << "Python's GStreamer bindings are not installed";
  SimInput("sdi2", "1080p 29.97");
  const double frame = 1001.0 / 30000 * 1e9;
  struct Case {
    std::string pipeline;
    double min, max;  // in frames (max -1: not checked)
    const char* clock;
  };
  // Each answer adds the element's latency to what the rest takes (a live videotestsrc, one
  // frame; the sink's processing deadline): at least the element's, less than two frames more.
  const std::string sd = "video/x-raw,format=UYVY,width=720,height=486,framerate=30000/1001";
  const Case cases[] = {
      {"videotestsrc is-live=true num-buffers=40 ! " + kHdCaps + " ! kivosink", 4, -1,
       "kivosink0-clock"},
      {"videotestsrc is-live=true num-buffers=40 ! " + sd + " ! kivosink ring=3", 2, -1,
       "kivosink0-clock"},
      {"kivosrc input=sdi2 num-buffers=40 ring=10 ! fakesink sync=true", 1, 9, "kivosrc0-clock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pipeline);
    const CommandResult r = Probe("latency '" + c.pipeline + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    double min = 0, max = 0, rate = 0;
    const size_t at = r.out.find("\"min\": ");
    ASSERT_NE(at, std::string::npos) << r.out;
    ASSERT_EQ(std::sscanf(r.out.c_str() + at, "\"min\": %lf, \"max\": %lf", &min, &max), 2);
    EXPECT_GE(min, c.min * frame) << r.out;
    EXPECT_LT(min, (c.min + 2) * frame) << r.out;
    if (c.max >= 0) {
      EXPECT_NEAR(max, c.max * frame, 1e6) << r.out;
    }
    const size_t clock = r.out.find("\"clock\": {\"name\": \"" + std::string(c.clock) + "\"");
    ASSERT_NE(clock, std::string::npos) << r.out;
    ASSERT_EQ(std::sscanf(r.out.c_str() + r.out.find("\"rate\": ", clock), "\"rate\": %lf", &rate),
              1);
    EXPECT_NEAR(rate, 1.0, 1e-4) << r.out;
    EXPECT_NE(r.out.find("\"errors\": []"), std::string::npos) << r.out;
  }
}

// UHD and 4K pictures go whole through a quad raster (the frame left on air is a played one,
// read back by DMA); kivoctl frame save sees the whole picture; a model without quad rasters
// refuses the caps.
TEST_F(GstElements, UhdPicturesPlayWholeThroughTheQuadRaster) {
  const std::string uhd = "video/x-raw,format=v210,width=3840,height=2160,framerate=30/1";
  PlayWholeFrames({{uhd, 10240 * 2160, KIVO_FORMAT_4x1920x1080p_3000},
                   {"video/x-raw,format=v210,width=4096,height=2160,framerate=24/1", 11008 * 2160,
                    KIVO_FORMAT_4x2048x1080p_2400}});
  const CommandResult save = RunCommand(Kivoctl("frame save " + File("frame.png") + " 2>&1"));
  ASSERT_EQ(save.status, 0) << save.out;
  EXPECT_NE(save.out.find("(4096 x 2160, 10 Bit YCbCr)"), std::string::npos) << save.out;

  // Board 0 exists since the first pipeline: the new model is board 1.
  ASSERT_EQ(RunCommand(Kivoctl("sim create --device TarsaEdge 2>&1")).status, 0);
  const CommandResult r = Launch("videotestsrc num-buffers=1 ! " + uhd + " ! kivosink board=1");
  EXPECT_NE(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("The card cannot carry video/x-raw"), std::string::npos) << r.out;
}

}  // namespace
