#pragma once
// kivod's log: one line per event on standard error, each written whole so that lines from
// several client threads never interleave.

namespace kivod {

// printf-style; "kivod: " goes in front and a line end after.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kivod
