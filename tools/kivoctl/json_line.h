#pragma once
// kivoctl's JSON output: every document is one line. Texts from files and cards are bytes, so
// a byte that is not UTF-8 becomes U+FFFD; rendering never aborts.

#include <cstdio>
#include <string>

namespace kivoctl {

// `document` as one line of JSON (without the newline).
template <typename Json>
std::string JsonLine(const Json& document) {
  return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Prints JsonLine(document) and a newline on standard output.
template <typename Json>
void PrintJson(const Json& document) {
  std::printf("%s\n", JsonLine(document).c_str());
}

}  // namespace kivoctl
