// The call trace read back as an edit script: the statements the trace writes
// fill record variables field by field, and each call statement hands its
// code and record on. Scripts come from files a user names, so every number,
// index, count and name is checked before it is used.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct traceScriptError {
  int32_t line = 0;  // 1-based; 0 when the script as a whole is at fault
  std::string message;
};

// Called for each call statement with its line, code and record (null for the
// codes without one). The record lives in the reader's variables and stays
// valid for the call; the callee may write into it as RasterEdit does.
using traceScriptCall = std::function<void(int32_t line, int32_t code, void* record)>;

// Reads the script statement by statement; false at the first bad statement,
// with its line and a message, after the calls before it were made.
bool traceScriptRun(std::string_view text, const traceScriptCall& call, traceScriptError* error);
