// Opening the maker's site: the address reaches the desktop handler, and nothing the handler
// prints reaches the program's own streams.
#include "bitflow/desktop_open.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "bitflow/calculator_window.h"

namespace bitflow {
namespace {

namespace fs = std::filesystem;

// A PATH whose only xdg-open records its arguments in a file and prints noise.
class FakeHandler : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("bitflow-open-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    record_ = dir_ / "opened";
    const fs::path script = dir_ / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "echo handler-stdout\n"
                          << "echo handler-stderr >&2\n"
                          << "printf '%s' \"$*\" > '" << record_.string() << ".tmp'\n"
                          << "mv '" << record_.string() << ".tmp' '" << record_.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    setenv("PATH", (dir_.string() + ":" + saved_path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    fs::remove_all(dir_);
  }

  // What the handler was given, once it has run (waits at most ten seconds).
  std::string Recorded() const {
    for (int i = 0; i < 1000 && !fs::exists(record_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(record_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
  fs::path record_;
  std::string saved_path_;
};

TEST_F(FakeHandler, LogoCallbackOpensTheMakerAddressQuietly) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  OpenMakerSite(nullptr, nullptr);
  const std::string opened = Recorded();
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(opened, MakerUrl());
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
}

// The logo's address names a file that exists (the installed README, else the source tree's).
TEST(MakerAddress, NamesAReadmeThatExists) {
  const std::string address = MakerUrl();
  ASSERT_EQ(address.rfind("file://", 0), 0u) << address;
  EXPECT_TRUE(fs::exists(address.substr(7))) << address;

  const fs::path there = fs::path(testing::TempDir()) / "bitflow-readme-there.md";
  std::ofstream(there) << "readme\n";
  const std::string present = "file://" + there.string();
  const std::string missing = "file://" + there.string() + ".missing";
  struct Case {
    std::initializer_list<const char*> addresses;
    std::string expected;
  };
  const Case cases[] = {
      {{missing.c_str(), present.c_str()}, present},
      {{present.c_str(), missing.c_str()}, present},
      {{"https://example.invalid/", present.c_str()}, "https://example.invalid/"},
      {{missing.c_str(), missing.c_str()}, missing},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstOpenableAddress(c.addresses), c.expected);
  fs::remove(there);
}

TEST_F(FakeHandler, AddressIsOneArgumentWhateverItHolds) {
  const char* address = "file:///tmp/a b;$(touch x)'\"";
  OpenWithDesktop(address);
  EXPECT_EQ(Recorded(), address);
}

}  // namespace
}  // namespace bitflow
