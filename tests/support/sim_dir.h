#pragma once
// A private simulated-card directory for one test: created empty, exported as
// KIVO_SIM_DIR for the duration of the test, removed with everything in it afterwards. Cards
// that enumeration creates in it are blank (KIVO_SIM_BLANK=1: every register 0, no design, an
// erased flash), as most tests expect; a test of the booted card unsets KIVO_SIM_BLANK or makes
// its card with PowerOn::kBooted.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace kivo::testing {

class SimDir {
 public:
  // The directory is made under `parent`.
  explicit SimDir(const std::string& parent = "/tmp") {
    std::string tmpl = parent + "/kivo-test-XXXXXX";
    char* made = mkdtemp(tmpl.data());
    EXPECT_NE(made, nullptr);
    path_ = made ? made : "";
    setenv("KIVO_SIM_DIR", path_.c_str(), 1);
    setenv("KIVO_SIM_BLANK", "1", 1);
  }
  ~SimDir() {
    unsetenv("KIVO_SIM_DIR");
    unsetenv("KIVO_SIM_BLANK");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  SimDir(const SimDir&) = delete;
  SimDir& operator=(const SimDir&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Base fixture for tests that touch a simulated card.
class SimCardTest : public ::testing::Test {
 protected:
  SimDir sim_dir_;
};

}  // namespace kivo::testing
