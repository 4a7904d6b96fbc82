// The vectorizer's error report: a dated entry in the log file qel.err of the
// current folder and, for severe reports, the installed error handler. The
// default handler throws vrError, which the conversion entry points catch and
// turn into a status; nothing here ends the process or jumps over frames.
#pragma once

#include <ctime>
#include <exception>

enum : int {
  VR_LEVEL_DEBUG = 0,
  VR_LEVEL_INFO = 1,
  VR_LEVEL_ADVISORY = 2,
  VR_LEVEL_WARNING = 3,
  VR_LEVEL_SEVERE = 4,
  VR_LEVEL_ERROR = 5,
  VR_LEVEL_FATAL = 6,
};

enum : int {
  VR_ERR_RASTER = 2,   // raster data cannot be read
  VR_ERR_NOMEM = 6,    // out of memory
  VR_ERR_INVALID = 7,  // invalid parameter or data, internal error
};

// Thrown by the default handler and by Err_Rtn: the report that ends a run.
class vrError : public std::exception {
 public:
  vrError(int level, int code, const char* message);
  const char* what() const noexcept override { return text; }
  int level;
  int code;

 private:
  char text[224];
};

using vrErrorHandler = void (*)(int level, const char* message, const void* dump, long length);
using vrSignalRoutine = void (*)(int signal);

void vrLogError(const char* file, long line, int level, int code, const char* message,
                const void* dump, long length);
vrErrorHandler vrSetErrorHandler(vrErrorHandler handler);
vrSignalRoutine vrSetSignalHook(vrSignalRoutine hook);
[[noreturn]] void Err_Rtn(const char* text, int code);

// Code of the last report that reached the handler; 0 at start.
extern int vrLastErrorCode;

// The clock the log entries are dated with (time() unless a test sets one);
// returns the previous clock.
using vrClock = std::time_t (*)();
vrClock vrSetLogClock(vrClock clock);

// Runs work and answers 0, or the code of the vrError that ended it, so that
// an entry point turns a fatal report into its status.
template <class Work>
int vrRunGuarded(Work&& work) {
  try {
    work();
    return 0;
  } catch (const vrError& e) {
    return e.code;
  }
}
