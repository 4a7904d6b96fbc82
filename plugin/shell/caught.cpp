// The debug-log line of a caught exception. Writing it may itself fail (no
// memory left): then nothing is written.
#include "plugin/shell/caught.h"

#include "plugin/shell/debuglog.h"

void LogCaught(const char *where) noexcept {
  try {
    DebugLog(where, "Exception");
  } catch (...) {
  }
}
