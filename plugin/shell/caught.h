// Where the module's doors (entry point, command wrappers, reactors) catch a
// C++ exception: the host's call goes on, one line goes to the debug log.
#pragma once

// Writes "where : Exception" to the debug log; never throws.
void LogCaught(const char *where) noexcept;

// Runs f; an exception out of it is logged under where and goes no further.
template <class F> void RunCaught(const char *where, F &&f) noexcept {
  try {
    f();
  } catch (...) {
    LogCaught(where);
  }
}
