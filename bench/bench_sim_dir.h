#pragma once
// A private card directory for the whole run of a benchmark program: KIVO_SIM_DIR names a
// fresh temporary directory before the first benchmark, removed when the program ends.

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace kivo::bench {

struct BenchSimDir {
  std::string path;
  BenchSimDir() {
    char tmpl[] = "/tmp/kivo-bench-XXXXXX";
    path = mkdtemp(tmpl);
    setenv("KIVO_SIM_DIR", path.c_str(), 1);
  }
  ~BenchSimDir() { std::filesystem::remove_all(path); }
};
inline BenchSimDir g_simDir;

}  // namespace kivo::bench
